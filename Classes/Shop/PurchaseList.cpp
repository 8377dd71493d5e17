/*
 * Shows the four articles sold for coins as table rows, leads on to the detail popup, the coin
 * shop or the legal notice, and takes in the server's answers to purchases. init builds the menu
 * through showList; from then on m_entries drives the table, its size giving the row count and its
 * order the button tags. Opening the coin shop empties m_entries and closing it fills them again,
 * so row code has to cope with an empty list. PurchasePopup sends the requests with this layer as
 * target, and the respond methods update the managers before the display.
 */
#include "Shop/PurchaseList.h"

#include <cstdio>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplate.h"
#include "Data/ItemTemplateManager.h"
#include "Data/Player.h"
#include "Misc/RecordTable.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchasePopup.h"
#include "Shop/SpecifiedCommercialTransactionsLayer.h"
#include "Shop/VerificationLayer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

engine::Vec2 d(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// The anchor is the top-left corner, so a position fixes where the first line starts and longer or
// multi-line text grows to the right and down. Returns null when the label cannot be made, which
// the callers check.
ZVLabel* shadowed(const std::string& text, float size) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    label->setColor(engine::Color3B(255, 255, 255));
    label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    return label;
}

// The fixed text takes 12 bytes in UTF-8 and an int at most 11, so 48 bytes hold the whole string.
std::string holdingsText(int n) {
    char text[48];
    std::snprintf(text, sizeof text, "所持数：%d", n);
    return text;
}

// Gives a static null value for a non-object or a missing key, so lookups can be chained and
// tested with is<>() without a check in between. A found member is a reference into v, so v has to
// outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>() || !v.contains(key)) return none;
    return v.get(key);
}

}  // namespace

// Each match overwrites the quantity instead of adding to it: matching items with 4 and then 7
// give 7, not 11. Null items and items without a template are skipped.
int PurchaseList::holdingsOf(int categoryType) {
    int quantity = 0;
    for (Item* item : ItemManager::sharedInstance()->getItemList()) {
        ItemTemplate* tpl = item ? ItemTemplateManager::sharedInstance()->getItemTemplate(item->getItemId()) : nullptr;
        if (tpl && tpl->getItemCategoryType() == categoryType) quantity = item->getQuantity();
    }
    return quantity;
}

// PurchasePopup::request puts this number in the reason text of every request, and for the battle
// items also in the body as the id. The default serves kPurchaseTypeUnit, so a new type without
// its own case would go out as 1001009.
int PurchaseList::articleOf(PurchaseType type) {
    switch (type) {
        case kPurchaseTypeStorm: return 1001006;
        case kPurchaseTypeCharge: return 1001007;
        case kPurchaseTypeFriend: return 1001008;
        default: return 1001009;
    }
}

// The popup shows these names while the rows show the titles in menuEntries; the texts are the
// same and have to be changed together.
const char* PurchaseList::nameOf(PurchaseType type) {
    switch (type) {
        case kPurchaseTypeStorm: return "ヴィリウムストーム";
        case kPurchaseTypeCharge: return "ヴィリウムチャージ";
        case kPurchaseTypeFriend: return "フレンド登録数追加+5";
        default: return "ユニット所持枠追加+5";
    }
}

const char* PurchaseList::iconOf(PurchaseType type) {
    switch (type) {
        case kPurchaseTypeStorm: return "bic/misc/icon/icon_storm.png";
        case kPurchaseTypeCharge: return "bic/misc/icon/icon_charge.png";
        default: return "dlc/mypage/fliend_btn.png";
    }
}

// A failed init deletes the object directly, as autorelease has not been called yet. On success
// the caller gets an autoreleased layer and has to add it to a parent or retain it to keep it.
PurchaseList* PurchaseList::create() {
    auto* layer = new PurchaseList();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

PurchaseList::~PurchaseList() {
    // Done in the destructor body because m_source is destroyed right after it, before the base
    // Layer; the table must not be left pointing at a source that is gone.
    RecordTable::detachTable(m_view);
    // Balances the retain calls in showList.
    if (m_stormLabel) m_stormLabel->release();
    if (m_chargeLabel) m_chargeLabel->release();
}

bool PurchaseList::init() {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    showList();
    // An age of -1 means none was given. The entry layer lies over the finished menu and gets
    // onPushedCoin as its callback, the same method the coin tab uses.
    if (Player::sharedInstance()->getAge() == -1) {
        if (VerificationLayer* entry =
                VerificationLayer::create(this, engine::callfunc_selector(&PurchaseList::onPushedCoin)))
            addChild(entry, 50);
    }
    return true;
}

// The order here is the row order, and the row index becomes the tag of the details button. The
// type picks the article in the popup; the last number is the item category whose holdings the row
// shows.
std::vector<PurchaseList::PurchaseData> PurchaseList::menuEntries() {
    return {
        {"ヴィリウムストーム", "ミッション中敵ユニット全員を画面右端まで吹き飛ばすこと\nができるお助けアイテムです",
         "bic/misc/icon/icon_storm.png", kPurchaseTypeStorm, 3},
        {"ヴィリウムチャージ",
         "ミッション中ヴィリウムをミッション開始時の1.5倍回復し\nさらにコンティニューするほど回復するお助けアイテムです",
         "bic/misc/icon/icon_charge.png", kPurchaseTypeCharge, 2},
        {"フレンド登録数追加+5", "フレンド登録数の上限を増やします。", "dlc/mypage/fliend_btn.png", kPurchaseTypeFriend, 0},
        {"ユニット所持枠追加+5", "ユニット所持枠の上限を増やします。", "dlc/mypage/fliend_btn.png", kPurchaseTypeUnit, 0},
    };
}

void PurchaseList::showList() {
    // The categories 3 (storm) and 2 (charge) have to agree with holdingsCategory in menuEntries
    // and with the choice in buildCell.
    m_stormLabel = shadowed(holdingsText(holdingsOf(3)), 16);
    m_chargeLabel = shadowed(holdingsText(holdingsOf(2)), 16);
    // The labels move between cells and are without a parent in between, so the layer keeps its
    // own reference; otherwise a reload that drops the cells could free them.
    if (m_stormLabel) m_stormLabel->retain();
    if (m_chargeLabel) m_chargeLabel->retain();
    // Filled before the table source is made, because the source takes its row count from here and
    // buildCell reads the rows from here.
    m_entries = menuEntries();
    // The coin tab: its picture over the band between the header and the
    // item list (the list would hide it and take its taps), the whole picture
    // the button.
    if (engine::ControlButton* toCoins = misc::createControlButton("dlc/purchase/choice_coin.png")) {
        toCoins->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        engine::Size size = toCoins->getContentSize();
        float height = misc::getScreenRate(60);
        // Scales the picture evenly to the wanted height: with a height of 60 and a picture 120
        // high the factor is 0.5. A picture without height keeps its scale, which avoids a
        // division by zero.
        if (size.height > 0.0f) toCoins->setScale(height / size.height);
        toCoins->setPosition(misc::getScreenXY(200, 530));
        // One below the layer's own -127, since the layer claims each touch it is offered by
        // returning true from ccTouchBegan.
        toCoins->setTouchPriority(-128);
        toCoins->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseList::onPushedCoinButton),
                                                     engine::ControlEvent::TOUCH_UP_INSIDE);
        toCoins->setTag(kCoinTabTag);
        addChild(toCoins, 6);
    }
    if (engine::ControlButton* law = misc::createControlButton("dlc/purchase/law_btn.png")) {
        law->setPosition(misc::getScreenXY(550, 605));
        law->setTouchPriority(-128);
        law->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseList::onPushedLaw),
                                                 engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(law, 5);
    }
    engine::Vec2 cell = d(850, 100);
    // The callback holds a plain this pointer, which is sound only while the layer lives; the
    // layer owns the source.
    m_source = std::make_unique<RecordTable>(engine::Size(cell.x, cell.y), static_cast<unsigned>(m_entries.size()),
                                             [this](engine::TableViewCell* c, unsigned i) { buildCell(c, i); });
    m_view = RecordTable::attach(this, m_source.get(), engine::Vec2(720, 375), misc::getScreenXY(125, 124), -129);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeCoinGold, "ショップ", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&PurchaseList::onPushedHeaderBack));
        addChild(header, 10);
    }
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
}

void PurchaseList::buildCell(engine::Node* cell, unsigned index) {
    // Rows asked for while m_entries is empty, as during the coin shop, are left blank.
    if (index >= m_entries.size()) return;
    const PurchaseData& entry = m_entries[index];
    engine::Sprite* bar = engine::Sprite::create("dlc/purchase/bar.png");
    // An empty sprite stands in for a missing picture; its zero size then skips the scaling below,
    // which would divide by zero.
    if (!bar) bar = engine::Sprite::create();
    bar->setAnchorPoint(engine::Vec2(0, 0));
    const engine::Size& size = bar->getContentSize();
    if (size.width > 0 && size.height > 0) {
        // Width and height are stretched separately to fill a 680 by 100 row: a bar 340 wide gets
        // a factor of 2 when the screen rate is 1.
        bar->setScaleX(misc::getScreenRate(680) / size.width);
        bar->setScaleY(misc::getScreenRate(100) / size.height);
    }
    cell->addChild(bar, 0);
    float w = misc::getScreenRate(680), h = misc::getScreenRate(100);
    if (engine::Sprite* icon = engine::Sprite::create(entry.icon)) {
        icon->setPosition(engine::Vec2(w * 0.08f, h * 0.5f));
        cell->addChild(icon, 1);
    }
    if (ZVLabel* title = shadowed(entry.title, 25)) {
        title->setPosition(engine::Vec2(w * 0.15f, h * 0.85f));
        cell->addChild(title, 2);
    }
    if (ZVLabel* description = shadowed(entry.description, 15)) {
        description->setPosition(engine::Vec2(w * 0.15f, h * 0.55f));
        cell->addChild(description, 2);
    }
    // Category 0, used by the friend and unit rows, matches neither label and shows no holdings.
    ZVLabel* holdings = entry.holdingsCategory == 3 ? m_stormLabel : entry.holdingsCategory == 2 ? m_chargeLabel : nullptr;
    if (holdings) {
        // The one label moves to the cell that shows it now.
        holdings->removeFromParentAndCleanup(false);
        holdings->setPosition(engine::Vec2(w * 0.68f, h * 0.75f));
        cell->addChild(holdings, 2);
    }
    if (engine::ControlButton* details = misc::createControlButton("dlc/purchase/details_btn.png")) {
        details->setPosition(d(610, 50));
        details->setTouchPriority(-129);
        // The tag carries the row back to onPushedDetails, which subtracts the same 100: row 2
        // gets 102 and is read as 2 again.
        details->setTag(100 + static_cast<int>(index));
        details->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PurchaseList::onPushedDetails),
                                                     engine::ControlEvent::TOUCH_UP_INSIDE);
        cell->addChild(details, 3);
    }
}

void PurchaseList::onPushedDetails(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    int index = node ? node->getTag() - 100 : -1;
    // Refuses a sender that is not a node (-1), a tag below 100, and any tag while m_entries is
    // empty.
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return;
    misc::playSe(9006);
    if (PurchasePopup* popup = PurchasePopup::create(m_entries[static_cast<std::size_t>(index)].type))
        addChild(popup, 40);
}

// Changes the text of the shared labels in place, so the table needs no reload.
void PurchaseList::refreshHoldings() {
    if (m_stormLabel) m_stormLabel->setString(holdingsText(holdingsOf(3)));
    if (m_chargeLabel) m_chargeLabel->setString(holdingsText(holdingsOf(2)));
}

void PurchaseList::onPushedCoin() {
    m_entries.clear();
    // The count goes to 0 before the reload, so that the reload asks for no rows.
    if (m_source) m_source->setCount(0);
    if (m_view) m_view->reloadData();
    setTouchEnabled(false);
    misc::playSe(9006);
    // The menu waits below, inert, and comes back whole when the coin shop closes.
    if (PurchaseLayer* coins = PurchaseLayer::show())
        coins->setOnCloseCallback(this, engine::callfunc_selector(&PurchaseList::onCoinShopClosed));
    else
        onCoinShopClosed();
}

void PurchaseList::onCoinShopClosed() {
    // A menu that has already been left must not be filled again. This also runs straight from
    // onPushedCoin when the coin shop could not be shown, so the menu does not stay empty and
    // inert.
    if (m_closed) return;
    m_entries = menuEntries();
    if (m_source) m_source->setCount(static_cast<unsigned>(m_entries.size()));
    if (m_view) m_view->reloadData();
    refreshHoldings();
    setTouchEnabled(true);
}

void PurchaseList::onPushedHeaderBack() {
    if (m_closed) return;
    m_closed = true;
    misc::playSe(9001);
    // The header is a child of this layer and its callback is still running, so the extra
    // reference keeps the layer alive through the removal; autorelease gives it back later.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}

void PurchaseList::onPushedLaw(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    if (SpecifiedCommercialTransactionsLayer* law = SpecifiedCommercialTransactionsLayer::create()) addChild(law, 60);
}

void PurchaseList::respondPurchase(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Hidden before the answer is checked, so the loading layer that the popup put up goes away on
    // failure too.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The checks stop at the first failure: only a completed response is parsed, and only a parsed
    // answer is checked for playerdata.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer, {"playerdata"})) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& pd = member(answer, "playerdata");
    // Currencies and items are each replaced only when the answer holds an array for them;
    // otherwise the manager keeps what it has.
    if (member(pd, "playercurrencies").is<picojson::array>())
        CurrencyManager::sharedInstance()->initWithJsonValue(member(pd, "playercurrencies"));
    if (member(pd, "playeritems").is<picojson::array>()) ItemManager::sharedInstance()->initWithJson(member(pd, "playeritems"));
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
    DialogLayer::showDialog("交換しました！", misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                            nullptr, nullptr, true);
    // Has to follow the ItemManager update, since it counts from that list.
    refreshHoldings();
}

// Shared by the friend and unit purchases; the flag only chooses which limit the message reports.
void PurchaseList::respondLimit(engine::network::HttpResponse* response, bool friends) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer, {"playerdata"})) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& pd = member(answer, "playerdata");
    if (member(pd, "playercurrencies").is<picojson::array>())
        CurrencyManager::sharedInstance()->initWithJsonValue(member(pd, "playercurrencies"));
    // Has to come before the message, which reads the new limit back from the player.
    if (pd.is<picojson::object>()) Player::sharedInstance()->initWithJson(pd);
    if (HeaderFooterLayer* header = HeaderFooterLayer::sharedInstance()) header->refresh();
    char text[128];
    if (friends) {
        // The old limit is worked out from the new one, as one purchase adds five places: a new
        // limit of 35 is shown as 30 → 35.
        int limit = Player::sharedInstance()->getFriendCountLimit();
        std::snprintf(text, sizeof text, "フレンド人数枠を拡張しました!\n%d人 → %d人", limit - 5, limit);
    } else {
        int limit = Player::sharedInstance()->getCardCountLimit();
        std::snprintf(text, sizeof text, "ユニット所持枠を拡張しました!\n%d → %d", limit - 5, limit);
    }
    DialogLayer::showDialog(text, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
}

void PurchaseList::respondAddFriendPurchase(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    respondLimit(response, true);
}

void PurchaseList::respondAddUnitPurchase(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    respondLimit(response, false);
}

void PurchaseList::onExit() {
    // With the rows gone, buildCell and onPushedDetails do nothing for any index after the layer
    // has left the scene.
    m_entries.clear();
    setTouchEnabled(false);
    engine::Layer::onExit();
}
