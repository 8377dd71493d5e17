// The coin shop: the month's limit by age band as a table, the purchase
// through the local test store with the local server's real answer, the
// receipt queued before it is posted and kept when the server does not
// accept it, and the store's answer after the shop has closed.
#include <gtest/gtest.h>

#include <functional>

#include "Misc/DialogLayer/DialogLayer.h"
#include "Network/NetworkManager.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"
#include "Shop/PurchasePopup.h"
#include "Shop/SpecifiedCommercialTransactionsLayer.h"
#include "Shop/VerificationLayer.h"
#include "engine/ui/EditBox.h"
#include "Misc/ZVLabel.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "ShopTestSupport.h"
#include "Title/TitleScene.h"
#include "engine/scene/Director.h"
#include "engine/ui/ControlButton.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;
using shoptest::ShopEnvironment;

TEST(CoinShop, ThePurchaseStageByAgeAndSpending) {
    struct Case { std::vector<int> prices; int age; int spent; int stage; };
    const Case cases[] = {
        {{120, 600, 1200, 5000}, 15, 4000, 2},   // 1200 would pass 5000
        {{120, 600, 1200, 5000}, -1, 4000, 2},   // no age: under 16
        {{120, 600, 1200, 5000}, 17, 0, 4},
        {{120, 600, 20000, 5000}, 17, 1, 2},
        {{120, 600, 1200, 5000}, 25, 999999, 4},  // no limit
        {{120, 600, 1200, 5000}, 16, 20000, 0},
        {{5000, 120}, 12, 0, 2},
        {{6000, 120}, 12, 0, 0},                 // table order: everything after the first refused too
    };
    for (const Case& c : cases)
        EXPECT_EQ(PurchaseLayer::purchaseStage(c.prices, c.age, c.spent), c.stage) << c.age << " " << c.spent;
}

TEST(CoinShop, TheBirthMonthIsCheckedBoxByBox) {
    struct Case { const char* year; const char* month; int birthday; };
    const Case cases[] = {{"1990", "5", 199005}, {"1990", "05", 199005}, {"199", "05", 0},  {"1990", "", 0},
                          {"2026", "1", 0},      {"2025", "12", 202512},  {"1900", "1", 0}, {"1990", "13", 0},
                          {"19a0", "1", 0}};
    for (const Case& c : cases) EXPECT_EQ(VerificationLayer::parseBirthday(c.year, c.month, 2026), c.birthday) << c.year;
    EXPECT_EQ(VerificationLayer::ageAt(200901, 2026, 12), 17);
    EXPECT_EQ(VerificationLayer::ageAt(200912, 2026, 11), 16);
    EXPECT_NE(VerificationLayer::bandText(15).find("5000"), std::string::npos);
    EXPECT_NE(VerificationLayer::bandText(20).find("制限無し"), std::string::npos);
}

TEST(CoinShop, APackBoughtInTheTestStoreIsCreditedAndLeavesTheQueue) {
    ShopEnvironment env;
    env.startShopServer();
    int coins = CurrencyManager::sharedInstance()->getCurrencyQuantity(1);
    engine::Layer* stage = env.stage();
    PurchaseLayer* shop = PurchaseLayer::create();
    stage->addChild(shop);
    env.app->stepFrame();
    ASSERT_TRUE(env.answered());  // the month's spending
    EXPECT_EQ(shop->getSpent(), 0);
    EXPECT_EQ(shop->getStage(), 5);  // no age: 5000 yen, and every pack fits
    shop->onPushedExchangeButton(GachaEnvironment::buttonTagged(shop, 101), engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.agreeDialog());
    // The store answered at once; the receipt is queued and being posted.
    EXPECT_EQ(PurchaseService::queuedReceipts().size(), 1u);
    ASSERT_TRUE(env.answered());
    EXPECT_TRUE(PurchaseService::queuedReceipts().empty());
    EXPECT_EQ(CurrencyManager::sharedInstance()->getCurrencyQuantity(1), coins + 26);
    EXPECT_EQ(shop->getSpent(), 600);
}

// The month's spending is the server's at every opening, not the amount kept on the device: a payment the
// device does not know of (made on another device; here the kept amount set back) still counts.
TEST(CoinShop, EachOpeningAsksTheServerForTheMonthsSpending) {
    ShopEnvironment env;
    env.startShopServer();
    engine::Layer* stage = env.stage();
    PurchaseLayer* shop = PurchaseLayer::create();
    stage->addChild(shop);
    env.app->stepFrame();
    ASSERT_TRUE(env.answered());
    shop->onPushedExchangeButton(GachaEnvironment::buttonTagged(shop, 101), engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.agreeDialog());
    ASSERT_TRUE(env.answered());
    ASSERT_EQ(shop->getSpent(), 600);
    shop->onPushedClose();
    env.app->stepFrame();
    struct Case {
        int kept;
        int spent;
    };
    for (const Case& k : {Case{0, 600}, Case{-1, 600}, Case{4900, 600}}) {
        SCOPED_TRACE(k.kept);
        Player::sharedInstance()->setPaymentAmount(k.kept);
        PurchaseLayer* again = PurchaseLayer::create();
        stage->addChild(again);
        EXPECT_EQ(again->getStage(), 0);  // nothing is sold before the answer
        env.app->stepFrame();
        ASSERT_TRUE(env.answered());
        EXPECT_EQ(again->getSpent(), k.spent);
        EXPECT_EQ(again->getStage(), 4);  // 4400 yen left: the 5000-yen pack is refused
        again->onPushedClose();
        env.app->stepFrame();
    }
}

// The node of the running scene drawn last (highest z order, then latest added).
engine::Node* topmostOfScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    engine::Node* top = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (!top || child->getZOrder() >= top->getZOrder()) top = child;
    return top;
}

// On each road to the coin shop (inside the home's layer; over the running
// scene from the others menu's shop list, through its coin tab) the purchase
// question is drawn above everything, and its yes buys.
TEST(CoinShop, ThePurchaseQuestionIsTheTopmostNodeOnEachRoad) {
    for (bool fromShopList : {false, true}) {
        SCOPED_TRACE(fromShopList ? "others menu shop list" : "home");
        ShopEnvironment env;
        env.startShopServer();
        engine::Layer* stage = env.stage();
        PurchaseLayer* shop = nullptr;
        if (fromShopList) {
            PurchaseList* list = PurchaseList::create();
            stage->addChild(list, 100);
            auto* tab = dynamic_cast<engine::ControlButton*>(list->getChildByTag(PurchaseList::kCoinTabTag));
            ASSERT_NE(tab, nullptr);
            EXPECT_TRUE(tab->isVisible());
            list->onPushedCoinButton(tab, engine::ControlEvent::TOUCH_UP_INSIDE);
            shop = findIn<PurchaseLayer>(engine::Director::getInstance()->getRunningScene());
        } else {
            shop = PurchaseLayer::create();
            stage->addChild(shop, 100);
        }
        ASSERT_NE(shop, nullptr);
        env.app->stepFrame();
        ASSERT_TRUE(env.answered());
        shop->onPushedExchangeButton(GachaEnvironment::buttonTagged(shop, 101), engine::ControlEvent::TOUCH_UP_INSIDE);
        DialogLayer* question = dynamic_cast<DialogLayer*>(topmostOfScene());
        ASSERT_NE(question, nullptr) << "the question is under something";
        ASSERT_NE(question->getFirstButton(), nullptr);
        env.tapNode(question->getFirstButton());
        env.app->stepFrame();
        ASSERT_TRUE(env.answered());
        EXPECT_EQ(shop->getSpent(), 600);
    }
}

TEST(CoinShop, AReceiptTheServerDoesNotAcceptStaysQueuedForTheTitle) {
    ShopEnvironment env;
    env.startShopServer();
    httplib::Client c("127.0.0.1", env.server->port());
    engine::Layer* stage = env.stage();
    // The store answers while the coin shop is already gone: the purchase service still keeps the receipt.
    PurchaseLayer* shop = PurchaseLayer::create();
    stage->addChild(shop);
    env.answered();  // the month's spending, asked at the opening
    c.Post("/__control", R"({"fail":{"count":1,"path":"/api/payment","status":500}})", "application/json");
    PurchaseService::sharedInstance()->purchase("com.example.robolane.coin5", 120);
    EXPECT_EQ(PurchaseService::queuedReceipts().size(), 1u);
    shop->onPushedClose();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(PurchaseService::queuedReceipts().size(), 1u);
    EXPECT_FALSE(PurchaseService::sharedInstance()->getLastError().empty());
    // The title posts it again and the server credits it.
    int coins = CurrencyManager::sharedInstance()->getCurrencyQuantity(1);
    std::string queued = PurchaseService::queuedReceipts()[0];
    std::string form = TitleLayer::receiptForm(Player::sharedInstance()->getUserId(), queued);
    // With the game's own credentials, as every request of the title.
    std::string cookie = NetworkManager::cookieLine(NetworkManager::makeDigest()).substr(7);
    auto r = c.Post("/zv/Coin/OrderI", httplib::Headers{{"COOKIE", cookie}}, form, "application/x-www-form-urlencoded;");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    env.logIn();
    EXPECT_EQ(CurrencyManager::sharedInstance()->getCurrencyQuantity(1), coins + 5);
}

TEST(CoinShop, APaymentPostWaitsForARequestInFlightInsteadOfBeingDropped) {
    ShopEnvironment env;
    env.startShopServer();
    env.stage();
    // Another screen's request is outstanding when the store answers.
    ApiManager::sharedInstance()->getPresent(nullptr, nullptr);
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest());
    PurchaseService::sharedInstance()->purchase("com.example.robolane.coin5", 120);
    ASSERT_TRUE(env.runUntil([] { return PurchaseService::sharedInstance()->isPosting(); }));
    ASSERT_TRUE(env.answered());
    EXPECT_TRUE(PurchaseService::queuedReceipts().empty());
}

TEST(ShopMenu, ThePopupCountsFrom1To99AndBuildsTheRequest) {
    GachaEnvironment env;
    env.stage();
    PurchasePopup* storm = PurchasePopup::create(kPurchaseTypeStorm);
    for (int i = 0; i < 11; ++i) storm->addBuyCount(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(storm->getCount(), 12);
    PurchasePopup::Request r = storm->request();
    EXPECT_EQ(r.path, "rareshop");
    EXPECT_EQ(r.body, R"({"rare":{"id":1001006,"quantity":12,"options":{"reason":"shop:1001006"}}})");
    for (int i = 0; i < 100; ++i) storm->addBuyCount(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(storm->getCount(), 99);
    for (int i = 0; i < 100; ++i) storm->reduceBuyCount(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(storm->getCount(), 1);
    PurchasePopup* unit = PurchasePopup::create(kPurchaseTypeUnit);
    EXPECT_EQ(unit->request().path, "player/thinguse");
    EXPECT_NE(unit->request().body.find("\"usetype\":3"), std::string::npos);
}

// The popup's invisible close spot sits in the window's top-right corner above every other touch, and a tap on it
// closes the popup together with its window.
TEST(ShopMenu, TheInvisibleCloseSpotClosesThePopupAndItsWindow) {
    GachaEnvironment env;
    engine::Layer* stage = env.stage();
    PurchasePopup* popup = PurchasePopup::create(kPurchaseTypeStorm);
    ASSERT_NE(popup, nullptr);
    stage->addChild(popup);
    env.app->stepFrame();
    engine::ControlButton* spot = popup->getCloseSpot();
    ASSERT_NE(spot, nullptr);
    DialogLayer* dialog = findIn<DialogLayer>(env.running());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(spot->getParent(), dialog->getWindow());
    const engine::Size window = dialog->getWindow()->getContentSize();
    EXPECT_FLOAT_EQ(spot->getPositionX(), window.width * 0.95f);
    EXPECT_FLOAT_EQ(spot->getPositionY(), window.height * 0.94f);
    EXPECT_EQ(spot->getTouchPriority(), -200);
    EXPECT_EQ(spot->getOpacity(), 0);
    engine::WeakRef<PurchasePopup> weak(popup);
    env.tapNode(spot);
    env.app->stepFrame();
    EXPECT_FALSE(weak.get());
    EXPECT_EQ(findIn<DialogLayer>(env.running()), nullptr);
    EXPECT_EQ(env.sounds().back(), 9001);
}

TEST(ShopMenu, WithoutAgeTheBirthMonthEntryComesFirst) {
    GachaEnvironment env;
    engine::Layer* stage = env.stage();
    PurchaseList* list = PurchaseList::create();
    stage->addChild(list);
    EXPECT_NE(findIn<VerificationLayer>(list), nullptr);
    EXPECT_EQ(list->getEntries().size(), 4u);
}

// A birth year of three digits is refused with the message, whose OK opens the entry again.
TEST(ShopMenu, AWrongBirthDateIsRefusedWithTheMessageAndTheEntryAgain) {
    GachaEnvironment env;
    engine::Layer* stage = env.stage();
    PurchaseList* list = PurchaseList::create();
    stage->addChild(list);
    env.app->stepFrame();
    EditBoxDialogLayer* entry = findIn<EditBoxDialogLayer>(env.running());
    ASSERT_NE(entry, nullptr);
    entry->getEditBox()->typeText("199");
    entry->getSecondEditBox()->typeText("04");
    entry->onAgreeButtonClick();
    env.app->stepFrame();
    DialogLayer* message = nullptr;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        auto* d = dynamic_cast<DialogLayer*>(n);
        if (d && !d->isRemoved() && !dynamic_cast<EditBoxDialogLayer*>(d)) message = d;
        for (engine::Node* child : n->getChildren()) walk(child);
    };
    walk(env.running());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->getMessageLabel()->getString(), "生年月日を正しく入力してください。");
    message->onAgreeButtonClick();
    env.app->stepFrame();
    EditBoxDialogLayer* again = findIn<EditBoxDialogLayer>(env.running());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, entry);
}

TEST(LegalNotice, EveryFourthScrollReportTicksAndCloseLeavesTheShop) {
    GachaEnvironment env;
    engine::Layer* stage = env.stage();
    SpecifiedCommercialTransactionsLayer* notice = SpecifiedCommercialTransactionsLayer::create();
    stage->addChild(notice);
    EXPECT_FALSE(SpecifiedCommercialTransactionsLayer::noticeText().empty());
    for (int i = 0; i < 3; ++i) notice->scrollViewDidScroll(nullptr);
    EXPECT_EQ(notice->getScrollCounter(), 3);
    notice->scrollViewDidScroll(nullptr);
    EXPECT_EQ(notice->getScrollCounter(), 0);
    std::vector<int> sounds = env.sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 9002), 1);
    notice->onClose();
    EXPECT_EQ(findIn<SpecifiedCommercialTransactionsLayer>(stage), nullptr);
}

// With the notice open over the shop menu, the back key closes the notice alone; the next one the menu.
TEST(LegalNotice, TheBackKeyClosesTheNoticeAndLeavesTheMenu) {
    GachaEnvironment env;
    engine::Layer* stage = env.stage();
    PurchaseList* list = PurchaseList::create();
    ASSERT_NE(list, nullptr);
    stage->addChild(list);
    env.app->stepFrame();
    list->onPushedLaw(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    ASSERT_NE(findIn<SpecifiedCommercialTransactionsLayer>(stage), nullptr);
    env.app->backKey();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(findIn<SpecifiedCommercialTransactionsLayer>(stage), nullptr);
    EXPECT_NE(findIn<PurchaseList>(stage), nullptr);
}

}  // namespace
