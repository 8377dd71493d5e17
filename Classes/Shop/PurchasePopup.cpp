/*
 * Takes one article from choosing a count, through a yes/no question, to the purchase request. The
 * count window's OK leads to showConfirm, and agreeing there leads to onAgreePurchase, which sends
 * what request() builds from m_type and m_count. The answer goes to the parent PurchaseList, not
 * to the popup, so the popup has to be a direct child of that list. Agreeing, declining and
 * closing all end in onBack, which removes the popup once.
 */
#include "Shop/PurchasePopup.h"

#include <cstdio>

#include <picojson.h>

#include "Data/Currency.h"
#include "Data/CurrencyManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// fx and fy are fractions of the window size: in a window of 600 by 400, 0.45 and 0.62 give the
// point (270, 248). A null window gives null, so callers keep a null label.
ZVLabel* addText(engine::Node* window, const std::string& text, float size, float fx, float fy, const engine::Vec2& anchor) {
    if (!window) return nullptr;
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    const engine::Size& s = window->getContentSize();
    label->setAnchorPoint(anchor);
    label->setPosition(engine::Vec2(s.width * fx, s.height * fy));
    window->addChild(label, 5);
    return label;
}

engine::ControlButton* addButton(engine::Node* window, const char* picture, float fx, float fy, engine::Ref* target,
                                 engine::SEL_CCControlHandler handler) {
    if (!window) return nullptr;
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    const engine::Size& s = window->getContentSize();
    button->setPosition(engine::Vec2(s.width * fx, s.height * fy));
    // Below the -127 to -129 used by the shop menu underneath, so these buttons do not compete
    // with it on equal terms.
    button->setTouchPriority(-200);
    button->addTargetWithActionForControlEvents(target, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    window->addChild(button, 6);
    return button;
}

}  // namespace

PurchasePopup* PurchasePopup::create(PurchaseType type) {
    auto* popup = new PurchasePopup();
    if (!popup->initWith(type)) {
        delete popup;
        return nullptr;
    }
    popup->autorelease();
    return popup;
}

bool PurchasePopup::initWith(PurchaseType type) {
    if (!engine::Layer::init()) return false;
    m_type = type;
    m_count = 1;
    // The unit price is also written out as 1 in the label text below; both have to change
    // together.
    m_price = 1;
    m_name = PurchaseList::nameOf(type);
    // OK goes on to showConfirm, while closing the window goes to onBack and drops the popup.
    DialogLayer* dialog = DialogLayer::showDialog("", misc::getScreenXY(480, 320), kDialogLayerTypeOk, this,
                                                  engine::callfunc_selector(&PurchasePopup::showConfirm), this,
                                                  engine::callfunc_selector(&PurchasePopup::onBack),
                                                  engine::String::create("bic/dialog/window/purchase.png"), true);
    // Kept so that onBack can take the count window down together with the popup.
    m_dialog.reset(dialog);
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    if (window) {
        if (engine::Sprite* icon = engine::Sprite::create(PurchaseList::iconOf(type))) {
            icon->setPosition(engine::Vec2(window->getContentSize().width * 0.35f, window->getContentSize().height * 0.65f));
            window->addChild(icon, 5);
        }
        addText(window, m_name, 24, 0.5f, 0.8f, engine::Vec2(0.5f, 0.5f));
        addText(window, "単価：  1", 20, 0.45f, 0.68f, engine::Vec2(0, 0.5f));
        m_totalLabel = addText(window, "", 20, 0.45f, 0.62f, engine::Vec2(0, 0.5f));
        m_countLabel = addText(window, "", 33, 0.5f, 0.42f, engine::Vec2(0.5f, 0.5f));
        // Only the battle items can be bought in numbers. Friend and unit purchases get no arrows
        // and stay at 1, which the "limit - 5" message in PurchaseList relies on.
        if (type == kPurchaseTypeStorm || type == kPurchaseTypeCharge) {
            addButton(window, "bic/misc/button/right_arrow_btn.png", 0.7f, 0.42f, this,
                      engine::cccontrol_selector(&PurchasePopup::addBuyCount));
            addButton(window, "bic/misc/button/left_arrow_btn.png", 0.3f, 0.42f, this,
                      engine::cccontrol_selector(&PurchasePopup::reduceBuyCount));
        }
        // An invisible close spot in the window's top-right corner, beside the dialog's own close button.
        if (engine::ControlButton* close = addButton(window, "bic/misc/button/x_btn.png", 0.95f, 0.94f, this,
                                                     engine::cccontrol_selector(&PurchasePopup::onBackButton))) {
            close->setOpacity(0);
            m_closeSpot = close;
        }
    }
    // Fills the total and count labels, which were created with empty text.
    refresh();
    return true;
}

// Has to run after each change of m_count: with a price of 1 and a count of 3 it writes a total of
// 3 and 3個. Labels that were not created are passed over.
void PurchasePopup::refresh() {
    char text[48];
    std::snprintf(text, sizeof text, "合計：  %d", m_price * m_count);
    if (m_totalLabel) m_totalLabel->setString(text);
    std::snprintf(text, sizeof text, "%d個", m_count);
    if (m_countLabel) m_countLabel->setString(text);
}

void PurchasePopup::addBuyCount(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // The count stays within 1 to 99 together with reduceBuyCount; at the limit the sound still
    // plays but the number stands.
    if (m_count < 99) ++m_count;
    refresh();
}

void PurchasePopup::reduceBuyCount(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    if (m_count > 1) --m_count;
    refresh();
}

void PurchasePopup::showConfirm() {
    char text[256];
    std::snprintf(text, sizeof text, "%sを\n%d個交換しますか？\n \n必要ゼルトコイン：%d", m_name.c_str(), m_count,
                  m_count * m_price);
    // Agree sends the request; disagree or close drops the popup as well.
    DialogLayer* dialog = DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                                                  engine::callfunc_selector(&PurchasePopup::onAgreePurchase), this,
                                                  engine::callfunc_selector(&PurchasePopup::onBack),
                                                  engine::String::create("bic/dialog/window/confirmation.png"), true);
    engine::Node* window = dialog ? dialog->getWindow() : nullptr;
    if (window) {
        if (engine::Sprite* icon = engine::Sprite::create(PurchaseList::iconOf(m_type))) {
            icon->setPosition(engine::Vec2(window->getContentSize().width * 0.5f, window->getContentSize().height * 0.7f));
            // The friend and unit types share one picture, which is shown smaller here than the
            // battle item icons.
            if (m_type == kPurchaseTypeFriend || m_type == kPurchaseTypeUnit) icon->setScale(0.8f);
            window->addChild(icon, 5);
        }
    }
}

// Builds the request without sending it. Method 1 is sent as POST and 2 as PUT by onAgreePurchase.
PurchasePopup::Request PurchasePopup::request() const {
    int shop = PurchaseList::articleOf(m_type);
    std::string reason = "shop:" + std::to_string(shop);
    if (m_type == kPurchaseTypeStorm || m_type == kPurchaseTypeCharge) {
        char body[160];
        // Three storms give id 1001006, quantity 3 and reason shop:1001006. With a count of at
        // most 99 the body is at most 73 characters, well within the buffer.
        std::snprintf(body, sizeof body, "{\"rare\":{\"id\":%d,\"quantity\":%d,\"options\":{\"reason\":\"%s\"}}}", shop,
                      m_count, reason.c_str());
        return Request{"rareshop", 1, body, "rareshop"};
    }
    Currency* coin = CurrencyManager::sharedInstance()->getCurrency(1);
    std::string id = coin ? coin->getId() : std::string();
    // Friend and unit places are bought by using up the currency itself, with usetype 2 or 3
    // telling them apart. picojson serializes the id as a quoted and escaped JSON string; the
    // other values are numbers or fixed text and need no escaping.
    std::string body = "{\"things\":{\"Currency\":[{\"id\":" + picojson::value(id).serialize() +
                       ",\"quantity\":" + std::to_string(m_count) +
                       ",\"usetype\":" + std::to_string(m_type == kPurchaseTypeFriend ? 2 : 3) +
                       ",\"options\":{\"reason\":\"" + reason + "\"}}]}}";
    return Request{"player/thinguse", 2, body, "thinguse"};
}

void PurchasePopup::onAgreePurchase() {
    // The list receives the answer because the popup is removed before it arrives. Without a list
    // as parent, or while another request is running, nothing is sent and the popup just closes.
    auto* list = dynamic_cast<PurchaseList*>(getParent());
    if (!list || NetworkManager::sharedInstance()->isRequest()) {
        onBack();
        return;
    }
    Request r = request();
    // Friend and unit answers change a limit and battle item answers change the holdings, so each
    // kind needs its own handler in PurchaseList.
    engine::network::SEL_HttpResponse handler =
        m_type == kPurchaseTypeFriend   ? engine::network::httpresponse_selector(&PurchaseList::respondAddFriendPurchase)
        : m_type == kPurchaseTypeUnit   ? engine::network::httpresponse_selector(&PurchaseList::respondAddUnitPurchase)
                                        : engine::network::httpresponse_selector(&PurchaseList::respondPurchase);
    if (r.method == 1)
        NetworkManager::sharedInstance()->NetworkRequestPost(ServerConfig::domainUrl() + r.path, r.body, r.tag, list, handler);
    else
        NetworkManager::sharedInstance()->NetworkRequestPut(ServerConfig::domainUrl() + r.path, r.body, r.tag, list, handler);
    // Stays up after the popup has gone; the respond methods of PurchaseList hide it when the
    // answer comes.
    LightLoadingLayer::show(true, nullptr);
    // The popup always goes, whatever the request was.
    onBack();
}

void PurchasePopup::onBack() {
    // Several buttons and onAgreePurchase lead here. The flag is set before anything else, so a
    // second or nested call neither repeats the sound nor removes the popup twice.
    if (m_done) return;
    m_done = true;
    misc::playSe(9001);
    // The count window goes with the popup, whichever of its close buttons was pressed.
    if (DialogLayer* dialog = m_dialog.get()) dialog->removeDialog();
    // Kept alive to the end of the frame: the caller may still be on the stack.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
}
