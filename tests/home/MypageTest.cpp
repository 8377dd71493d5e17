// The home screen: the login-bonus decision on entry, the status box, the
// mini buttons with their badges and where each button leads, the rescue
// thank-you, the leader tap and the tutorial's touch guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Campaign/SmallCampaignLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/PresentManager.h"
#include "Home/MypageScene.h"
#include "HomeTestSupport.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"
#include "engine/ui/TableView.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/WebViewLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Unit/UnitDetailLayer.h"
#include "engine/ui/ControlButton.h"

namespace {

using hometest::findIn;
using hometest::HomeEnvironment;
using hometest::parse;

// Compared as a whole string, both by the answer rules and by requestsTo, so a change to the page
// or the page size the home asks for has to be made here too.
constexpr const char* kPresentUrl = "http://game.test/api/present?page=1&per=50";

// Fixture that can enter the home several times in one test. Each entry builds a new scene, while
// the settings, the player and the backend's rules stay as the previous steps left them; many
// tests rely on that to check what a second visit shows.
class MypageTest : public ::testing::Test {
protected:
    // Creates the home, optionally with a unit to open at once, and makes it the running scene.
    // The layer belongs to that scene, so a pointer from an earlier entry must not be used after
    // the next one. EXPECT is used because ASSERT cannot return a value.
    MypageLayer* enter(const std::string& unitId = "") {
        MypageScene* scene = MypageScene::create(unitId);
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        env.run(scene);
        return scene->getLayer();
    }
    // A key that was never stored reads as 0, the same as one stored as 0.
    int setting(const char* key) { return engine::UserDefault::getInstance()->getIntegerForKey(key, 0); }
    void set(const char* key, int value) { engine::UserDefault::getInstance()->setIntegerForKey(key, value); }
    // Counts exact matches of the URL among the recorded requests, whatever their method. Each
    // comparison adds 0 or 1.
    std::size_t requestsTo(const std::string& url) const {
        std::size_t n = 0;
        for (const auto& r : env.backend->requests()) n += r.url == url;
        return n;
    }
    // Searches the running scene, so a dialog on a scene that is still waiting to run is not
    // found. Null when there is none.
    DialogLayer* dialog() const { return findIn<DialogLayer>(env.running()); }
    // Sets the count through the account's JSON, replacing name and age along with it. The login
    // bonus decision compares this count with the one stored under kLoggedCountKey.
    static void loggedCount(int count) {
        Player::sharedInstance()->setAccountWithJson(
            parse(std::string(R"({"name":"テスト","age":-1,"logged_count":)") + std::to_string(count) + "}"));
    }
    // One prize row for day 1, enough to make the login info non-empty. Whether a bonus is due
    // still depends on the login count.
    static void loginPrize() {
        engine::Array* rows = engine::Array::create();
        engine::Dictionary* row = engine::Dictionary::create();
        row->setObject(engine::String::create("1"), "login_prize_id");
        row->setObject(engine::String::create("1"), "day");
        rows->addObject(row);
        Player::sharedInstance()->setLoginInfo(rows);
    }
    HomeEnvironment env;
};

TEST_F(MypageTest, LoginBonusIsConsideredOncePerLoginCount) {
    // Same count: no bonus whatever the login info holds.
    loggedCount(3);
    set(MypageLayer::kLoggedCountKey, 3);
    // The info is filled on purpose: with an empty one the test could not tell whether the equal
    // counts or the missing prizes held the bonus back.
    loginPrize();
    MypageLayer* home = enter();
    EXPECT_FALSE(home->isLoginBonusShown());
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);

    // A new count with empty info: stored, and the normal entry goes on.
    loggedCount(4);
    // The new count alone must not start the bonus scene. It is still stored, so the same login is
    // not considered again on the next entry.
    Player::sharedInstance()->setLoginInfo(engine::Array::create());
    home = enter();
    EXPECT_FALSE(home->isLoginBonusShown());
    EXPECT_EQ(setting(MypageLayer::kLoggedCountKey), 4);
    EXPECT_NE(home->getPresentButton(), nullptr);
}

TEST_F(MypageTest, DueLoginBonusTakesOverBeforeAnythingIsBuilt) {
    loggedCount(5);
    loginPrize();
    env.backend->clearRequests();
    // Music calls so far. Comparing with this number later shows that the entry started no music,
    // whatever was played before.
    std::size_t music = env.audioCalls(engine::RecordingAudioBackend::Kind::PlayMusic).size();
    MypageLayer* home = enter();
    EXPECT_TRUE(home->isLoginBonusShown());
    EXPECT_EQ(setting(MypageLayer::kLoggedCountKey), 5);
    // At this point the bonus scene is only waiting to run; after env.deliver() below it is the
    // running one. Both states are checked.
    EXPECT_EQ(HomeEnvironment::nextName(), "LoginBonusScene");
    EXPECT_EQ(home->getPresentButton(), nullptr);
    EXPECT_EQ(home->getSmallCampaign(), nullptr);
    EXPECT_EQ(env.audioCalls(engine::RecordingAudioBackend::Kind::PlayMusic).size(), music);
    // Gives a present request the chance to go out, so the zero below means that none was made and
    // not that it was merely late.
    env.deliver();
    EXPECT_EQ(requestsTo(kPresentUrl), 0u);
    EXPECT_EQ(env.runningName(), "LoginBonusScene");
}

TEST_F(MypageTest, StatusBoxBarsStayInRangeWhateverTheTables) {
    // The player's values on entry and the two bars expected: experience as a whole percent from 0
    // to 100, action points as a fraction from 0 to 1. For 625 experience at level 5, (625 - 500)
    // / 250 gives 50; 30 of 50 points give 0.6.
    struct Case {
        int level, exp, ap, limit;
        int percent;
        float rate;
    };
    // Fixture levels: level n needs 50 (n - 1) more, so level 5 starts at 500
    // and level 6 needs 250 more.
    const Case cases[] = {
        {5, 500, 30, 50, 0, 0.6f},   {5, 625, 50, 50, 50, 1.0f}, {100, 999999, 10, 50, 100, 0.2f},
        {5, 625, 30, 0, 50, 0.0f},   // no limit: an empty bar, no division by zero
        {0, 0, 0, 50, 100, 0.0f},
    };
    // The player is set first and the home entered anew for each case, so the bars are worked out
    // from these values.
    for (const Case& c : cases) {
        PlayerModel* player = Player::sharedInstance();
        player->setLevel(c.level);
        player->setExp(c.exp);
        player->setActionPoint(c.ap);
        player->setActionPointLimit(c.limit);
        MypageLayer* home = enter();
        EXPECT_EQ(home->getExperiencePercent(), c.percent) << c.level << "/" << c.exp;
        EXPECT_FLOAT_EQ(home->getActionPointRate(), c.rate) << c.ap << "/" << c.limit;
    }
    // A levels row needing no experience gives a full bar, not a division by zero.
    ASSERT_TRUE(env.execOnDb("UPDATE levels SET exp = 0 WHERE level = 6"));
    // The last case left the level at 0. Level 5 is the one whose next row is the level 6 just set
    // to need nothing.
    Player::sharedInstance()->setLevel(5);
    EXPECT_EQ(enter()->getExperiencePercent(), 100);
}

TEST_F(MypageTest, BadgesFollowWhatThePlayerHasSeen) {
    MypageLayer* home = enter();
    EXPECT_NE(home->getNewsBadge(), nullptr) << "notices never opened";
    EXPECT_NE(home->getFriendBadge(), nullptr) << "friend menu never opened";
    // The news and friend badges are there right after entry, but the present badge depends on the
    // answer to the present request, so it is judged only after delivery.
    env.deliver();
    EXPECT_EQ(requestsTo(kPresentUrl), 1u);
    EXPECT_EQ(home->getPresentBadge(), nullptr) << "no presents held";

    // Two presents arrive, one seen: the present button is badged.
    env.backend->clearRules();
    env.backend->answer("GET", kPresentUrl, 200,
                        R"({"data":{"playerpresents":[{"id":"1","thing_type":"Currency","thing_id":2,"quantity":10},)"
                        R"({"id":"2","thing_type":"Currency","thing_id":2,"quantity":20}]}})");
    set(MypageLayer::kPresentCountKey, 1);
    set(MypageLayer::kLastMessageTimeKey, 1);
    set(MypageLayer::kFriendCountKey, 0);
    // Two presents against a seen count of 1 give the badge. The settings and the answer have to
    // be in place before this entry, which asks for the presents again.
    home = enter();
    env.deliver();
    EXPECT_NE(home->getPresentBadge(), nullptr);
    EXPECT_EQ(home->getFriendBadge(), nullptr) << "friend menu seen with no friends since";
}

TEST_F(MypageTest, NoticesOpenOnceAndTheirBadgeIsGoneForGood) {
    MypageLayer* home = enter();
    env.deliver();
    ASSERT_NE(home->getNewsBadge(), nullptr);
    // The tap has to do three things at once: open the web view on the home, take the badge away
    // and store the time that keeps it away on the next entry.
    env.tapNode(home->getNewsButton());
    EXPECT_NE(findIn<WebViewLayer>(home), nullptr);
    EXPECT_EQ(home->getNewsBadge(), nullptr);
    EXPECT_FLOAT_EQ(home->getNewsButton()->getScale(), 1.0f);
    EXPECT_EQ(setting(MypageLayer::kNewsLastUpdateTimeKey), 1);
    home = enter();
    EXPECT_EQ(home->getNewsBadge(), nullptr);
}

TEST_F(MypageTest, ButtonsLeadWhereTheyName) {
    // Presents: none held gives the dialog; held ones open the present box.
    MypageLayer* home = enter();
    // The present request made on entry must be answered before any tap, because the buttons
    // ignore touches while a request is in flight. The same step follows the later entries.
    env.deliver();
    env.tapNode(home->getPresentButton());
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeOk);
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    // Removed by hand so that the next tap on the button is not caught by the dialog.
    dialog()->removeDialog();

    // Put straight into the manager, without a new entry. The same button on the same home now
    // leads elsewhere, so the list is looked at when the button is tapped.
    PresentManager::sharedInstance()->addPresentsWithJson(
        parse(R"([{"id":"7","thing_type":"Currency","thing_id":2,"quantity":10}])"));
    env.tapNode(home->getPresentButton());
    // Opening the box stores how many presents were held, here 1, which is the number the badge is
    // later measured against.
    EXPECT_EQ(setting(MypageLayer::kPresentCountKey), 1);
    EXPECT_EQ(HomeEnvironment::nextName(), "PresentboxScene");
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "PresentboxScene");

    // The step above replaced the home with the present box, so a fresh one is needed and the old
    // pointer is not used again.
    home = enter();
    env.deliver();
    env.tapNode(home->getFriendButton());
    EXPECT_EQ(HomeEnvironment::nextName(), "FriendMenuScene");

    // The coin shop: the shop menu until the age is given.
    home = enter();
    env.deliver();
    env.tapNode(home->getShopButton());
    auto* menu = findIn<PurchaseList>(home);
    ASSERT_NE(menu, nullptr);
    menu->onPushedHeaderBack();
    // Lets the menu go before the button is tapped a second time.
    env.app->stepFrame();
    // The age changes while the home stays up, and the next tap opens the coin shop directly, so
    // the age too is read at the tap.
    Player::sharedInstance()->setAccountWithJson(parse(R"({"name":"テスト","age":20})"));
    env.tapNode(home->getShopButton());
    EXPECT_NE(findIn<PurchaseLayer>(home), nullptr);
}

// The home's own login-bonus dialog: the one-off rows of the login count's day, else the repeating rows of
// the largest day dividing the count (the fixture: day 1 for every count, day 7 for multiples of seven).
TEST_F(MypageTest, TheLoginBonusDialogListsTheThingsOfTheLoginCount) {
    // A login count and the prize lines expected for it. Count 14 is divisible by both 1 and 7 and
    // takes the rows of day 7; count 5 falls back to day 1; count 0 has no lines at all.
    struct Case {
        int count;
        const char* lines;
    };
    const Case cases[] = {
        {1, "・ゴールド  1000個ゲット！\n・赤の装甲片  2個ゲット！"},
        {5, "・ゴールド  100個ゲット！"},
        {14, "・ゼルトコイン  5個ゲット！\n・ゼルヴァ・ガンナー  1個ゲット！"},
        {0, ""},
    };
    for (const Case& c : cases) {
        std::string lines = c.lines;
        // The newline before the prize lines belongs to them and goes when there are none. For
        // count 0 the day line is therefore followed by three newlines and then the closing note.
        std::string expected = "毎日ログインすればプレゼントが豪華に！\n \n通算ログイン" + std::to_string(c.count) +
                               "日目！\n" + (lines.empty() ? "" : "\n" + lines) + "\n\n※ボーナスはすでに反映済みです。";
        EXPECT_EQ(MypageLayer::loginBonusText(c.count), expected) << c.count;
    }
    // Count and stored count are made equal, so that the entry builds the home instead of going to
    // the bonus scene. The dialog is then opened by a direct call.
    loggedCount(7);
    set(MypageLayer::kLoggedCountKey, 7);
    MypageLayer* home = enter();
    DialogLayer* bonus = home->showLoginBonus();
    ASSERT_NE(bonus, nullptr);
    env.app->stepFrame();
    EXPECT_EQ(bonus->getKind(), kDialogLayerTypeLoginBonus);
    EXPECT_NE(bonus->getMessageLabel()->getString().find("通算ログイン7日目！"), std::string::npos);
    bonus->onAgreeButtonClick();
    env.app->stepFrame();
    EXPECT_EQ(dialog(), nullptr);
}

// The present box is opened with or without presents, with the tap sound.
TEST_F(MypageTest, PresentNoneOpensThePresentBoxWhateverItHolds) {
    MypageLayer* home = enter();
    env.deliver();
    // Makes sure the list is empty, the case in which the present button would show a dialog
    // instead of going to the box.
    ASSERT_EQ(PresentManager::sharedInstance()->getPresentListAsCcarray()->count(), 0u);
    // Effects played so far; the call must add exactly one.
    std::size_t sounds = env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect).size();
    home->onPresentNone();
    EXPECT_EQ(env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect).size(), sounds + 1);
    EXPECT_EQ(HomeEnvironment::nextName(), "PresentboxScene");
    EXPECT_EQ(dialog(), nullptr);
}

// The shop menu waits inert under the coin shop it opened and comes back whole when that closes.
TEST_F(MypageTest, TheShopMenuComesBackWhenItsCoinShopCloses) {
    MypageLayer* home = enter();
    env.deliver();
    env.tapNode(home->getShopButton());
    auto* menu = findIn<PurchaseList>(home);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getEntries().size(), 4u);
    // Opens the coin shop from the menu. The menu is not destroyed by this, so the pointer stays
    // good and the rest of the test watches the same object.
    menu->onPushedCoin();
    env.app->stepFrame();
    // While covered, the menu has neither entries nor touch, so a tap meant for the coin shop
    // cannot reach it.
    EXPECT_TRUE(menu->getEntries().empty());
    EXPECT_FALSE(menu->isTouchEnabled());
    PurchaseLayer* coins = findIn<PurchaseLayer>(env.running());
    ASSERT_NE(coins, nullptr);
    coins->onPushedClose();
    env.app->stepFrame();
    EXPECT_EQ(findIn<PurchaseLayer>(env.running()), nullptr);
    EXPECT_EQ(menu->getEntries().size(), 4u);
    // The table is asked as well as the entry list, since restored entries would not show unless
    // the table took them up again.
    EXPECT_EQ(menu->getTableView()->getNumberOfCells(), 4u);
    EXPECT_TRUE(menu->isTouchEnabled());
}

TEST_F(MypageTest, ButtonsWaitWhileARequestIsInFlight) {
    env.backend->clearRules();
    // The request is sent but gets no answer, which keeps the network manager busy for the whole
    // test.
    env.backend->noAnswer("GET", kPresentUrl, true);
    MypageLayer* home = enter();
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest()) << "the present request is out";
    // Taps a point 10 by 10 from the button's own origin. Had the three taps worked, they would
    // have given a new scene, the dialog for an empty list and the web view; the three checks
    // below cover these.
    env.app->tap(home->getFriendButton()->convertToWorldSpace(engine::Vec2(10, 10)));
    env.app->tap(home->getPresentButton()->convertToWorldSpace(engine::Vec2(10, 10)));
    env.app->tap(home->getNewsButton()->convertToWorldSpace(engine::Vec2(10, 10)));
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    EXPECT_EQ(findIn<WebViewLayer>(home), nullptr);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(MypageTest, RescueThanksShowsOnceAfterTheBonusStep) {
    PlayerModel* player = Player::sharedInstance();
    // Two friends and one other player were helped: 2 * 100 + 1 * 50 is the 250 gold, and 2 + 1
    // the three rescues, in the texts checked below.
    player->setRescuerName("ロボ太");
    player->setRescuerFrindCount(2);
    player->setRescuerOtherCount(1);
    enter();
    env.deliver();
    EXPECT_EQ(dialog(), nullptr) << "a second passes first";
    // Passes the one-second delay with a little to spare.
    env.app->runFor(1.1f);
    DialogLayer* thanks = dialog();
    ASSERT_NE(thanks, nullptr);
    std::vector<std::string> texts;
    // Collects the texts of all labels under the dialog. It is a std::function and not a plain
    // lambda because it calls itself for the children.
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (auto* l = dynamic_cast<ZVLabel*>(n)) texts.push_back(l->getString());
        for (engine::Node* c : n->getChildren()) walk(c);
    };
    walk(thanks);
    // Fixture: 100 gold per friend, 50 per other player.
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("ロボ太さんなどのフレンドから\nミッション救援のお礼が届いています！"));
    EXPECT_TRUE(has("ミッション救援回数3回\nゼルトゴールド250枚ゲット！"));
    EXPECT_TRUE(has("※ボーナスはすでに反映済みです。"));
    // Agreeing clears the rescuer's name and friend count, which is why the second entry below
    // stays quiet even after the delay.
    thanks->onAgreeButtonClick();
    EXPECT_EQ(player->getRescuerName(), "");
    EXPECT_EQ(player->getRescuerFrindCount(), 0);

    enter();
    env.deliver();
    env.app->runFor(1.1f);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(MypageTest, LeaderPictureOpensItsDetailAndTheStartUnitOpensOnEntry) {
    HomeEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":3}])");
    Player::sharedInstance()->setplayerCardId("11");
    MypageLayer* home = enter();
    env.deliver();
    ASSERT_NE(home->getChildByTag(MypageLayer::kLeaderTag), nullptr);
    // A tap on the leader's area, given in design coordinates; the leader node was checked first,
    // since without it there would be nothing to open.
    env.app->tap(misc::getScreenXY(200, 400));
    auto* detail = findIn<UnitDetailLayer>(home);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->getUnitId(), "11");
    EXPECT_EQ(detail->getMode(), 8);
    // The detail layer has to be gone before the next tap, or the search after it would find the
    // old one.
    detail->onBack();
    env.app->stepFrame();
    env.app->tap(misc::getScreenXY(700, 400));  // outside the leader's area
    EXPECT_EQ(findIn<UnitDetailLayer>(home), nullptr);

    // The unit given on entry opens its detail at once, without a tap or a delivered answer, and
    // in mode 9 where the leader tap gives mode 8.
    home = enter("11");
    detail = findIn<UnitDetailLayer>(home);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->getMode(), 9);
}

TEST_F(MypageTest, HomeRegistersItsTutorialKeysAndTakesThemAlongWhenItLeaves) {
    MypageLayer* home = enter();
    // Tutorial steps find their targets by these names, so renaming one in the home would leave a
    // step without its node.
    for (const char* key : {"shop_button", "ttt_namespace_button", "ttt_status_area", "ttt_currency_area",
                            "ttt_log_area", "ttt_presentbox_area", "ttt_friend_area", "ttt_footer_base_area"})
        EXPECT_NE(TutorialLayer::getRegisteredNode(key), nullptr) << key;
    EXPECT_NE(home->getChildByTag(MypageLayer::kLogLayerTag), nullptr);
    EXPECT_NE(home->getSmallCampaign(), nullptr);
    EXPECT_EQ(home->getSmallCampaign()->getPageCount(), 3);
    // An empty scene replaces the home. Its keys must go with it, or a later lookup would return a
    // node that no longer exists.
    env.run(engine::Scene::create());
    env.app->stepFrame();
    EXPECT_EQ(TutorialLayer::getRegisteredNode("shop_button"), nullptr);
    EXPECT_EQ(TutorialLayer::getRegisteredNode("ttt_status_area"), nullptr);
}

TEST_F(MypageTest, TutorialTouchGuardNeverOutlivesTheHome) {
    // The main tutorial is at the home step: the home runs the step's
    // script, and the guard it raised comes down with the first speech line.
    TutorialDirector::sharedInstance()->setProgress(9, 0);
    MypageLayer* home = enter();
    EXPECT_TRUE(LightLoadingLayer::isShow());
    EXPECT_EQ(TutorialLayer::getNotifyName(), MypageLayer::kTouchGuardNotification);
    EXPECT_NE(home, nullptr);
    // Enough time for the script to reach its first speech line, which takes down the guard and
    // clears the registered notification.
    env.app->runFor(0.3f);
    EXPECT_EQ(env.runningName(), "MypageScene");
    EXPECT_FALSE(LightLoadingLayer::isShow());
    EXPECT_TRUE(TutorialLayer::getNotifyName().empty());
    TutorialLayer::postNotification();  // nothing left to call

    // A home left before any speech line takes its guard with it.
    TutorialLayer::hide();
    // Progress is unchanged, so the guard is raised again. This time no time passes before the
    // home is replaced, and leaving it must be enough to lower the guard.
    home = enter();
    EXPECT_TRUE(LightLoadingLayer::isShow());
    env.run(engine::Scene::create());
    env.app->stepFrame();
    EXPECT_FALSE(LightLoadingLayer::isShow());

    // On a home that stays, the first speech line frees the touches.
    TutorialDirector::sharedInstance()->setProgress(10, 2047);
    // At this progress the entry raises no guard, so the steps below register the notification and
    // raise the guard by hand.
    home = enter();
    EXPECT_FALSE(LightLoadingLayer::isShow());
    TutorialLayer::addNotification(home, engine::callfuncO_selector(&MypageLayer::checkTutorialTouchGuard),
                                   MypageLayer::kTouchGuardNotification, nullptr);
    LightLoadingLayer::show(true, nullptr);
    // The check does run, but it finds no speech overlay on the home and so must leave the guard
    // up.
    TutorialLayer::postNotification();
    EXPECT_TRUE(LightLoadingLayer::isShow()) << "no overlay found: the guard stays";
}

}  // namespace
