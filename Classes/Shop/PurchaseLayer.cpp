/*
 * Sells coin packs within a monthly spending limit that depends on the player's age. init() lists
 * the packs and asks the server for the amount spent; respondPaymentLimit() stores it in m_spent
 * and has setPurchaseStage() work out m_stage, the number of rows from the top that may be bought.
 * A tap on a row is checked against m_stage, confirmed in a dialog and handed to PurchaseService,
 * whose credit callback updates both values again. The layer is registered there as listener and
 * must be taken off before it goes away.
 */
#include "Shop/PurchaseLayer.h"

#include <cstdio>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/DbUtilities.h"
#include "Data/Player.h"
#include "Data/RecordValues.h"
#include "Misc/RecordTable.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "Shop/PurchaseList.h"
#include "Shop/PurchaseService.h"
#include "Shop/SpecifiedCommercialTransactionsLayer.h"
#include "engine/base/Log.h"
#include "engine/host/Host.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using RecordValues::at;
using RecordValues::countOf;
using RecordValues::intOf;
using RecordValues::textOf;

namespace {

engine::Vec2 d(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// The anchor is the label's top left corner, so the position given is where the text starts and
// its upper edge.
ZVLabel* text(engine::Node* parent, const std::string& s, float size, const engine::Vec2& at) {
    ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setPosition(at);
    parent->addChild(label, 2);
    return label;
}

}  // namespace

PurchaseLayer* PurchaseLayer::create() {
    auto* layer = new PurchaseLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

PurchaseLayer* PurchaseLayer::show() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    PurchaseLayer* layer = scene ? create() : nullptr;
    // At z 100 the layer lies just below the item list, which onPushedItem() adds to the scene at
    // 101.
    if (layer) scene->addChild(layer, 100);
    return layer;
}

PurchaseLayer::~PurchaseLayer() {
    // The table is cut off from its source first, because m_source is destroyed with the members,
    // before the base class part of the layer.
    RecordTable::detachTable(m_view);
    // Repeated here for a layer that is removed without onPushedClose(); the service would
    // otherwise keep a pointer to a deleted layer.
    PurchaseService::sharedInstance()->clearListener(this);
    if (m_packs) m_packs->release();
}

// Up to 15 years the limit is 5000 yen a month, from 16 to 19 it is 20000, and from 20 on -1
// stands for no limit.
int PurchaseLayer::limitForAge(int age) {
    if (age <= 15) return 5000;
    if (age >= 20) return -1;
    return 20000;
}

// Gives the index of the first pack that costs more than what is left, which is also the number of
// packs open before it. At age 15 with 2500 spent, 2500 is left: prices 120, 600, 3000, 5000 give
// 2. An exact fit is still allowed. A cheaper pack placed after the first one too dear is closed
// as well, so the result suits a list with rising prices.
int PurchaseLayer::purchaseStage(const std::vector<int>& prices, int age, int spent) {
    int count = static_cast<int>(prices.size());
    int limit = limitForAge(age);
    if (limit < 0) return count;
    for (int i = 0; i < count; ++i)
        if (prices[static_cast<std::size_t>(i)] > limit - spent) return i;
    return count;
}

// Must run after each change of m_spent. The prices are taken in row order, so that m_stage can be
// compared directly with a row index. The rows need no redraw, as the stage is checked only at the
// tap.
void PurchaseLayer::setPurchaseStage() {
    std::vector<int> prices;
    for (std::size_t i = 0; i < countOf(m_packs); ++i) prices.push_back(intOf(at(m_packs, i), "price"));
    m_stage = purchaseStage(prices, Player::sharedInstance()->getAge(), m_spent);
}

bool PurchaseLayer::init() {
    if (!engine::Layer::init()) return false;
    m_packs = DbUtilities::sharedInstance()->getPurchases();
    if (!m_packs) {
        // A missing list is replaced by an empty one, retained to match the destructor's release,
        // so the rest of the setup needs no null check.
        m_packs = engine::Array::create();
        m_packs->retain();
    }
    // Nothing is sold until the month's spending is known, and it is asked afresh at every opening: the
    // amount kept from the login misses payments made since on another device and a new month, and a store
    // purchase the server then refuses would be paid before the refusal.
    m_stage = 0;
    m_spent = Player::sharedInstance()->getPaymentAmount();
    // The answer goes to respondPaymentLimit(), which opens the packs on success and leads back
    // out of the shop on failure.
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + "payment", "payment_limit", this,
        engine::network::httpresponse_selector(&PurchaseLayer::respondPaymentLimit));
    LightLoadingLayer::show(true, nullptr);
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    engine::Sprite* picture = engine::Sprite::create("dlc/purchase/choice_item.png");
    if (picture) {
        picture->setPosition(misc::getScreenXY(480, 340));
        addChild(picture, 0);
        engine::Size size = picture->getContentSize();
        if (engine::ControlButton* toItems = misc::createControlButton(
                engine::Size(misc::getScreenRate(320), misc::getScreenRate(60)))) {
            toItems->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            // The button is made from a size alone and laid over the picture. Its centre is at
            // 1.75 times 320, or 560 units, so it spans 400 to 720.
            toItems->setPosition(engine::Vec2(misc::getScreenRate(320) * 1.75f, size.height * 0.9f));
            toItems->setTouchPriority(kTouchPriority);
            toItems->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseLayer::onPushedItemButton),
                                                         engine::ControlEvent::TOUCH_UP_INSIDE);
            picture->addChild(toItems, 1);
        }
    }
    if (engine::ControlButton* law = misc::createControlButton("dlc/purchase/law_btn.png")) {
        law->setPosition(misc::getScreenXY(550, 605));
        law->setTouchPriority(kTouchPriority);
        law->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseLayer::onPushedLaw),
                                                 engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(law, 5);
    }
    // A store that only stands in for the platform's says so.
    std::string storeName = engine::host::Host::current()->testStoreName();
    if (!storeName.empty()) {
        if (ZVLabel* note = ZVLabel::create(storeName + "（実際の支払いは発生しません）", misc::getScreenRate(18))) {
            note->setPosition(misc::getScreenXY(480, 110));
            addChild(note, 5);
        }
    }
    engine::Vec2 cell = d(850, 100);
    // The row count is fixed here, which holds because m_packs is not loaded again later. The row
    // builder captures this layer, so the source must not outlive it.
    m_source = std::make_unique<RecordTable>(engine::Size(cell.x, cell.y), static_cast<unsigned>(countOf(m_packs)),
                                             [this](engine::TableViewCell* c, unsigned i) { buildCell(c, i); });
    m_view = RecordTable::attach(this, m_source.get(), engine::Vec2(720, 375), misc::getScreenXY(125, 124), -129);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeCoinGold, "ショップ", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&PurchaseLayer::onPushedClose));
        addChild(header, 10);
    }
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);

    std::vector<std::string> products;
    // One entry per pack in row order, including an empty one for a pack without a product.
    for (std::size_t i = 0; i < countOf(m_packs); ++i) {
        std::string product = textOf(at(m_packs, i), "product_id");
        engine::logDebug("productId[%d] = %s", static_cast<int>(i), product.c_str());
        products.push_back(product);
    }
    zv::StoreKitForAndroid::sharedStoreKitForAndroid()->setProductData(products);
    PurchaseService::sharedInstance()->setListener(this, engine::callfunc_selector(&PurchaseLayer::onPaymentCredited),
                                                   engine::callfunc_selector(&PurchaseLayer::onPaymentFailed));
    return true;
}

void PurchaseLayer::buildCell(engine::Node* cell, unsigned index) {
    engine::Dictionary* pack = at(m_packs, index);
    engine::Sprite* bar = engine::Sprite::create("dlc/purchase/bar.png");
    if (!bar) bar = engine::Sprite::create();
    bar->setAnchorPoint(engine::Vec2(0, 0));
    const engine::Size& size = bar->getContentSize();
    if (size.width > 0 && size.height > 0) {
        bar->setScaleX(misc::getScreenRate(680) / size.width);
        bar->setScaleY(misc::getScreenRate(100) / size.height);
    }
    cell->addChild(bar, 0);
    if (engine::Sprite* coin = engine::Sprite::create("bic/misc/icon/coin.png")) {
        coin->setAnchorPoint(engine::Vec2(0, 1));
        coin->setPosition(d(25, 90));
        cell->addChild(coin, 1);
    }
    text(cell, textOf(pack, "name"), 24, d(115, 80));
    char price[96];
    int addition = intOf(pack, "addition");
    if (addition != 0) std::snprintf(price, sizeof price, "%d円（おまけ%d個）", intOf(pack, "price"), addition);
    else std::snprintf(price, sizeof price, "%d円", intOf(pack, "price"));
    text(cell, price, 22, d(115, 45));
    if (engine::ControlButton* buy = misc::createControlButton("dlc/purchase/buy_btn.png")) {
        buy->setPosition(d(610, 50));
        buy->setTouchPriority(-129);
        // The tag is the only link from a button to its pack: onPushedExchangeButton() subtracts
        // the same base to get the row back.
        buy->setTag(kButtonTagBase + static_cast<int>(index));
        buy->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseLayer::onPushedExchangeButton),
                                                 engine::ControlEvent::TOUCH_UP_INSIDE);
        cell->addChild(buy, 3);
    }
}

void PurchaseLayer::onPushedExchangeButton(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node || m_closed) return;
    int index = node->getTag() - kButtonTagBase;
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    engine::Dictionary* pack = index >= 0 ? at(m_packs, static_cast<std::size_t>(index)) : nullptr;
    if (!pack) return;
    // Kept for onAgreePurchase(), because the dialog's callbacks carry no argument.
    m_index = index;
    // With a stage of 2, rows 0 and 1 can be bought and row 2 gets the limit message.
    if (index < m_stage) {
        DialogLayer::showDialog(textOf(pack, "name") + "を購入しますか?", misc::getScreenXY(480, 320),
                                kDialogLayerTypeYesNo, this, engine::callfunc_selector(&PurchaseLayer::onAgreePurchase),
                                this, engine::callfunc_selector(&PurchaseLayer::onDisagreePurchase));
        return;
    }
    // Opened with an empty text; the message is added as a separate label so that its two lines
    // can be aligned left.
    DialogLayer* dialog = DialogLayer::showDialog("", misc::getScreenXY(480, 350), kDialogLayerTypeOk, nullptr, nullptr,
                                                  nullptr, nullptr,
                                                  engine::String::create("bic/dialog/window/verification.png"), true);
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    if (!window) return;
    if (ZVLabel* label = ZVLabel::create("今月購入できる金額の上限に達しています。\n来月以降に購入をお願いいたします。",
                                         misc::getScreenRate(24))) {
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setPosition(engine::Vec2(window->getContentSize().width / 2, window->getContentSize().height / 2));
        window->addChild(label, 5);
    }
}

void PurchaseLayer::onAgreePurchase() {
    engine::log("PurchaseLayer::onAgreePurchase():%d", m_index);
    engine::Dictionary* pack = m_index >= 0 ? at(m_packs, static_cast<std::size_t>(m_index)) : nullptr;
    if (!pack) return;
    // The pack's own store product; a pack without one is not sold.
    std::string product = textOf(pack, "product_id");
    engine::log("send products %s", product.c_str());
    if (product.empty()) {
        DialogLayer::showDialog("この商品は現在購入できません。", misc::getScreenCenter(), kDialogLayerTypeOk, nullptr,
                                nullptr, nullptr, nullptr);
        return;
    }
    PurchaseService::sharedInstance()->purchase(product, intOf(pack, "price"));
}

void PurchaseLayer::onDisagreePurchase() { engine::log("PurchaseLayer::onDisagreePurchase()"); }

// The new total is read from Player and the stage worked out again, because a payment can close
// further packs: at age 16 with 19000 spent, only packs up to 1000 stay open.
void PurchaseLayer::onPaymentCredited() {
    m_spent = Player::sharedInstance()->getPaymentAmount();
    setPurchaseStage();
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
}

// Nothing to take back: m_spent and m_stage are not changed when a purchase starts, only when it
// is credited.
void PurchaseLayer::onPaymentFailed() {}

void PurchaseLayer::respondPaymentLimit(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The order matters: the body is parsed only after the request succeeded, and data is read as
    // an object only after the answer was accepted and its type checked.
    if (network->onNetworkRequestComplete(response) && Utilities::httpResponseToJSON(response, answer) &&
        AnswerRule::accept(answer, {"data"}) && answer.get("data").is<picojson::object>()) {
        Player::sharedInstance()->initWithJson(answer.get("data"));
        m_spent = Player::sharedInstance()->getPaymentAmount();
        // A negative amount would be subtracted from the limit and so raise it above the age's
        // maximum.
        if (m_spent < 0) m_spent = 0;
        setPurchaseStage();
        return;
    }
    // m_stage is still 0 here, so no pack has been opened, and the error's callback closes the
    // layer.
    network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                           engine::callfunc_selector(&PurchaseLayer::onPushedClose));
}

void PurchaseLayer::onPushedClose() {
    // The back button and the network error both lead here; the second call must not remove the
    // layer or report the closing again.
    if (m_closed) return;
    m_closed = true;
    misc::playSe(9001);
    setTouchEnabled(false);
    PurchaseService::sharedInstance()->clearListener(this);
    // Target and selector are copied out first, because removing the layer may delete it; after
    // that line no member may be touched.
    engine::Ref* target = m_closeTarget.get();
    engine::SEL_CallFunc selector = m_closeSelector;
    m_closeTarget.reset();
    removeFromParentAndCleanup(true);
    if (target && selector) (target->*selector)();
}

void PurchaseLayer::setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_closeTarget.reset(target);
    m_closeSelector = selector;
}

void PurchaseLayer::onPushedItemButton(engine::Ref*, engine::ControlEvent) { onPushedItem(); }

void PurchaseLayer::onPushedItem() {
    setTouchEnabled(false);
    misc::playSe(9006);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (PurchaseList* list = PurchaseList::create()) {
        // Added to the scene beside this layer, not as its child, and one step above the z 100
        // used by show().
        if (scene) scene->addChild(list, 101);
    }
}

void PurchaseLayer::onPushedLaw(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // A child at z 50 covers the header at 10 and goes away together with this layer.
    if (SpecifiedCommercialTransactionsLayer* law = SpecifiedCommercialTransactionsLayer::create()) addChild(law, 50);
}

void PurchaseLayer::onExit() {
    // Also covers a removal that did not go through onPushedClose().
    setTouchEnabled(false);
    engine::Layer::onExit();
}
