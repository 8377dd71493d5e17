/*
 * Builds a popup over the current screen with two notes, a button to the contact form and a close
 * button. The layer takes touches itself and registers for the back key, so while it is open it
 * stands in front of what lies below. The contact button builds an address from the configured
 * site and the player's id and hands it to the platform to open. The close button and the back key
 * end in the same handler, which removes the layer; onExit then gives up the back key
 * registration.
 */
#include "Others/InquiryLayer.h"

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Others/OthersConstants.h"
#include "Others/OthersScene.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

InquiryLayer* InquiryLayer::create() {
    auto* layer = new InquiryLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool InquiryLayer::init() {
    if (!engine::Layer::init()) return false;
    // Each picture, label and button is optional: one that cannot be created is skipped, and init
    // still succeeds.
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    if (engine::Sprite* window = engine::Sprite::create("bic/inquiry/window.png")) {
        window->setPosition(misc::getScreenXY(480, 330));
        addChild(window, 0);
    }
    auto label = [&](const char* text, float y, const engine::Color3B& colour) {
        if (ZVLabel* l = ZVLabel::create(text, misc::getScreenRate(22))) {
            l->setColor(colour);
            l->setPosition(misc::getScreenXY(480, y));
            addChild(l, 1);
        }
    };
    label("お問い合わせ前に、ヘルプをご確認ください\n\nヘルプで不明な点がありましたら\n下記よりお問い合わせください\n", 425,
          engine::Color3B(255, 255, 255));
    label("注意事項\nお問い合わせは日本語のみ受け付けています。\nお問い合わせの内容によっては回答までお時間を頂く場合がございます。\n"
          "土日祝祭日の回答は基本的に行っておりません",
          230, engine::Color3B(255, 0, 0));
    createButton("bic/inquiry/other_btn.png", misc::getScreenXY(480, 320),
                 engine::cccontrol_selector(&InquiryLayer::onOtherInquiry));
    m_close = createButton("bic/misc/button/close_btn.png", misc::getScreenXY(480, 120),
                           engine::cccontrol_selector(&InquiryLayer::onClose));
    // The token is kept because onExit needs it to remove exactly this registration; 0 stands for
    // none.
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        m_backKeyToken = keys->pushDelegate(this, engine::callfunc_selector(&InquiryLayer::onBackKey), __FILE__, __LINE__);
    // Together with ccTouchBegan, which accepts each touch, swallowing keeps touches from reaching
    // layers of lower priority underneath.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void InquiryLayer::onExit() {
    setTouchEnabled(false);
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    // Clearing the token makes a second onExit skip the removal.
    m_backKeyToken = 0;
    engine::Layer::onExit();
}

// Returns null if the picture gives no button. Otherwise the layer holds the button as a child,
// and the returned pointer is not an owning one.
engine::ControlButton* InquiryLayer::createButton(const std::string& picture, const engine::Vec2& point,
                                                  engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(point);
    button->setTouchPriority(kTouchPriority);
    button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 2);
    return button;
}

std::string InquiryLayer::contactUrl(const std::string& userId) {
    std::string site = engine::UserDefault::getInstance()->getStringForKey(Constants::SUPPORT_SITE_KEY);
    if (site.empty()) site = Constants::SUPPORT_SITE_URL;
    while (!site.empty() && site.back() == '/') site.pop_back();
    // The contact form carries the player's id: it opens only over https.
    if (site.rfind("https://", 0) != 0) return std::string();
    // The id is encoded so that characters with a meaning in an address cannot alter its
    // structure.
    return site + Constants::SUPPORT_CONTACT_PATH + Utilities::urlEncode(userId);
}

void InquiryLayer::onOtherInquiry(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    std::string url = contactUrl(Player::sharedInstance()->getUserId());
    // An empty address means the site was refused, so the button makes its sound and opens
    // nothing.
    if (!url.empty()) zv::StoreKitForAndroid::openUrl(url);
}

void InquiryLayer::onBackKey() { onClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }

void InquiryLayer::onClose(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9001);
    // Must stay the last statement: the parent may hold the final reference, and removal can then
    // destroy this layer.
    removeFromParentAndCleanup(true);
}
