/*
 * Builds the sale popup and carries one sale from the arrow taps to the server's answer. init
 * fails unless both the master data and the player's store know the item, and it ends in update,
 * which the arrows also call after moving m_quantity. update brings the quantity back into range,
 * so sellRequest can send m_quantity as it stands. The answer replaces the currency and item
 * stores before onClickClose makes the list below read them again.
 */
#include "Item/ItemSellLayer.h"

#include <picojson.h>

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplate.h"
#include "Data/ItemTemplateManager.h"
#include "Item/ItemListScene.h"
#include "Item/ItemRules.h"
#include "Item/ItemTexts.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);
const engine::Color3B kRed(255, 0, 0);

engine::Vec2 rate(float x, float y) { return engine::Vec2(misc::getScreenRate(x), misc::getScreenRate(y)); }

std::string text1(const char* pattern, long long value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Null when the picture gives no button, so callers that keep the result must test it before use.
// The event is the caller's choice: the arrows act on touch down, while OK and close wait for the
// release inside the button.
engine::ControlButton* popupButton(engine::Node* parent, const char* picture, const engine::Vec2& at,
                                   engine::Ref* target, engine::SEL_CCControlHandler action, engine::ControlEvent event) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(at);
    button->setTouchPriority(ItemSellLayer::kTouchPriority);
    button->addTargetWithActionForControlEvents(target, action, event);
    parent->addChild(button, 3);
    return button;
}

// May answer null like popupButton; update and the text getters test the labels they keep for that
// reason.
ZVLabel* popupLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                    const engine::Vec2& anchor) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label, 2);
    return label;
}

// An item without a stack counts as 0, which clampSale still turns into a quantity of 1.
int heldQuantity(int itemId) {
    Item* item = ItemManager::sharedInstance()->getItemData(itemId);
    return item ? item->getQuantity() : 0;
}

}  // namespace

ItemSellLayer* ItemSellLayer::create(int itemId) {
    auto* layer = new ItemSellLayer();
    if (layer->init(itemId)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Null when init failed, so only a template that init retained is released here.
ItemSellLayer::~ItemSellLayer() {
    if (m_template) m_template->release();
}

// The nesting is things, then Item, then a list with one entry of id and quantity. The id is that
// of the held stack, not the item id of the master data.
std::string ItemSellLayer::saleBody(const std::string& uniqueId, int quantity) {
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create(uniqueId), "id");
    entry->setObject(engine::Integer::create(quantity), "quantity");
    engine::Array* items = engine::Array::create();
    items->addObject(entry);
    engine::Dictionary* things = engine::Dictionary::create();
    things->setObject(items, "Item");
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(things, "things");
    return Utilities::outputDictionary(body);
}

bool ItemSellLayer::init(int itemId) {
    if (!engine::Layer::init()) return false;
    m_itemId = itemId;
    m_template = ItemTemplateManager::sharedInstance()->getItemTemplate(itemId);
    if (!m_template || !ItemManager::sharedInstance()->getItemData(itemId)) {
        engine::log("ItemSellLayer::init: item %d is not held or not known", itemId);
        // The template is not retained yet at this point. create deletes the layer after a false,
        // and the destructor would otherwise release a reference that was never taken.
        m_template = nullptr;
        return false;
    }
    m_template->retain();
    // Read once: the upper limit stays at this number while the popup is open.
    m_held = heldQuantity(itemId);

    // Everything inside the popup is placed in a frame of 450 by 300 units from its lower left
    // corner, so x 225 is its middle. Subtracting half the size centres the frame on the screen.
    engine::Node* popup = engine::Node::create();
    engine::Vec2 size = rate(450, 300);
    popup->setContentSize(engine::Size(size.x, size.y));
    popup->setPosition(misc::getScreenCenter() - size * 0.5f);
    addChild(popup, 1);
    if (engine::Sprite* dim = engine::Sprite::create("bic/dialog/popupbg.png")) {
        dim->setPosition(misc::getScreenCenter());
        float w = dim->getContentSize().width, h = dim->getContentSize().height;
        // Each axis is stretched on its own to fill the display, whatever the proportions of the
        // picture. The test above keeps an empty picture from dividing by zero.
        if (w > 0 && h > 0) dim->setScaleX(misc::getDisplayWD() / w), dim->setScaleY(misc::getDisplayHT() / h);
        addChild(dim, 0);
    }
    if (engine::Sprite* window = engine::Sprite::create("bic/dialog/window/sell.png")) {
        window->setPosition(size * 0.5f);
        popup->addChild(window, 0);
        const engine::Size& w = window->getContentSize();
        // The close button is a child of the window picture, so its place is a share of that
        // picture's size and follows it if the picture changes.
        popupButton(window, "bic/misc/button/x_btn.png", engine::Vec2(w.width * 0.95f, w.height * 0.94f), this,
                    engine::cccontrol_selector(&ItemSellLayer::onClose), engine::ControlEvent::TOUCH_UP_INSIDE);
    }
    if (engine::Sprite* picture = misc::createThingThumbnail(itemId, "Item")) {
        engine::Size p = picture->getContentSize();
        // The longer side is brought to 80 units and the other follows in proportion: at a screen
        // rate of 1, a picture of 160 by 100 gets scale 0.5 and becomes 80 by 50.
        if (p.width > 0 && p.height > 0)
            picture->setScale(misc::getScreenRate(80) / std::max(p.width, p.height));
        picture->setPosition(rate(160, 190));
        popup->addChild(picture, 1);
    }
    int owned = CurrencyManager::sharedInstance()->getGoldQuantity();
    popupLabel(popup, text1(JP::TXT_ITEM_SELL_BEFORE, owned), 15, rate(275, 205), engine::Vec2(0, 0.5f));
    // Created empty, as is the quantity label; the update at the end of init fills both.
    m_after = popupLabel(popup, "", 15, rate(275, 180), engine::Vec2(0, 0.5f));
    if (engine::Sprite* box = engine::Sprite::create("bic/dialog/box_black.png")) {
        box->setPosition(rate(225, 115));
        popup->addChild(box, 1);
    }
    m_quantityLabel = popupLabel(popup, "", 30, rate(225, 110), engine::Vec2(0.5f, 0.5f));
    m_minus = popupButton(popup, "bic/misc/button/left_arrow_btn.png", rate(90, 115), this,
                          engine::cccontrol_selector(&ItemSellLayer::onMinus), engine::ControlEvent::TOUCH_DOWN);
    m_plus = popupButton(popup, "bic/misc/button/right_arrow_btn.png", rate(360, 110), this,
                         engine::cccontrol_selector(&ItemSellLayer::onPlus), engine::ControlEvent::TOUCH_DOWN);
    popupButton(popup, "bic/misc/button/ok_btn.png", rate(225, 40), this, engine::cccontrol_selector(&ItemSellLayer::onOk),
                engine::ControlEvent::TOUCH_UP_INSIDE);
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    // Must come after the arrows and labels are made, since update skips those that are still
    // null. It also sets the first state of the arrows: with one item held, both start disabled.
    update();
    return true;
}

// Steps without looking at the limit; update pulls the number back if it went too far.
void ItemSellLayer::onClickPlus() {
    ++m_quantity;
    update();
}

void ItemSellLayer::onClickMinus() {
    --m_quantity;
    update();
}

// Clamps, then shows the result. With 3 held, a quantity of 4 becomes 3 with plus disabled, and 0
// becomes 1 with minus disabled. The clamped value is written back to m_quantity, so extra steps
// do not pile up beyond the limits.
void ItemSellLayer::update() {
    ItemRules::SaleQuantity s = ItemRules::clampSale(m_quantity, m_held);
    m_quantity = s.quantity;
    if (m_minus) {
        m_minus->setEnabled(s.minusEnabled);
        m_minus->setColor(s.minusEnabled ? kWhite : kGrey);
    }
    if (m_plus) {
        m_plus->setEnabled(s.plusEnabled);
        m_plus->setColor(s.plusEnabled ? kWhite : kRed);
    }
    if (m_quantityLabel) m_quantityLabel->setString(text1(JP::TXT_ITEM_SELL_QUANTITY, m_quantity));
    // With 1000 gold, a price of 50 and a quantity of 3 this gives 1150. It is only a forecast for
    // the label; the closing message takes its figure from the answer.
    long long after = ItemRules::goldAfterSale(CurrencyManager::sharedInstance()->getGoldQuantity(),
                                               static_cast<int>(m_template ? m_template->getPrice() : 0), m_quantity);
    if (m_after) m_after->setString(text1(JP::TXT_ITEM_SELL_AFTER, after));
}

std::string ItemSellLayer::getQuantityText() const { return m_quantityLabel ? m_quantityLabel->getString() : ""; }
std::string ItemSellLayer::getAfterText() const { return m_after ? m_after->getString() : ""; }

void ItemSellLayer::onClickOK() { sellRequest(); }

void ItemSellLayer::sellRequest() {
    NetworkManager* network = NetworkManager::sharedInstance();
    Item* item = ItemManager::sharedInstance()->getItemData(m_itemId);
    // A cover that is already up means a request or redraw is running, so a second tap on OK sends
    // nothing. The stack is looked up again here because its unique id is needed for the body.
    if (!item || LightLoadingLayer::isShow()) return;
    // Under the cover the sale waits for any request out, then goes.
    LightLoadingLayer::show(true, nullptr);
    network->NetworkRequestMustArrive(ServerConfig::domainUrl() + kPath, 2, saleBody(item->getUniqueId(), m_quantity),
                                      kTag, this,
                                      engine::network::httpresponse_selector(&ItemSellLayer::networkRequestComplete));
}

void ItemSellLayer::networkRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Taken down first, so that the error path, which returns early, does not leave the screen
    // covered.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The tests run from left to right and stop at the first failure: the JSON is parsed only
    // after the network check, and the rule sees only a parsed answer. On failure the stores stay
    // untouched and closing is left to the callback of the error report.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&ItemSellLayer::onClickClose));
        return;
    }
    // Must be read before the currencies are replaced below, or the message would show the same
    // amount twice.
    int before = CurrencyManager::sharedInstance()->getGoldQuantity();
    const picojson::value& playerdata = answer.get("playerdata");
    // An answer without playerdata gives a null value here, which is no object, so the stores keep
    // what they had.
    if (playerdata.is<picojson::object>()) {
        const picojson::value& currencies = playerdata.get("playercurrencies");
        if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
        ItemManager::sharedInstance()->initWithJson(playerdata.get("playeritems"));
    }
    int after = CurrencyManager::sharedInstance()->getGoldQuantity();
    char message[256];
    std::snprintf(message, sizeof message, JP::TXT_ITEM_SELL_AFTER_MESSAGE, before, after);
    DialogLayer::showSellCompleteDialog(message, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                        nullptr);
    // Comes after the stores are filled, since closing makes the list build its rows from them.
    onClickClose();
}

void ItemSellLayer::onClickClose() {
    // The close button, a finished sale and the error callback can each get here; the flag makes
    // the second call do nothing.
    if (m_closed) return;
    m_closed = true;
    // Removal from the parent may drop the last reference, so the layer is held until this method
    // returns.
    engine::RetainScope keep(this);
    // The parent has to be asked before the removal. Under any other parent the popup just closes.
    if (auto* list = dynamic_cast<ItemListLayer*>(getParent())) {
        // The row data is renewed before the redraw, so a stack that was sold out does not come
        // back as a cell.
        if (ItemListTVC* controller = list->getItemListTVC()) controller->refreshDataManager();
        list->refreshCell();
    }
    removeFromParentAndCleanup(true);
}
