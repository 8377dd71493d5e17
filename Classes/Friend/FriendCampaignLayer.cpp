/*
 * Builds a small panel in code: a coloured background, two texts, an edit box and a button. The
 * factory returns an autoreleased layer once init has succeeded, and one switch object held by the
 * layer links the edit box to the button.
 */
#include "Friend/FriendCampaignLayer.h"

#include "Misc/misc.h"
#include "engine/ui/ControlButton.h"

FriendCampaignLayer* FriendCampaignLayer::createWithInfo(const std::string& title, const std::string& summary,
                                                         engine::Dictionary*) {
    auto* layer = new FriendCampaignLayer();
    // A failed init deletes the layer before autorelease, so the pool never holds a dead pointer.
    if (!layer->init(title, summary)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendCampaignLayer::init(const std::string& title, const std::string& summary) {
    if (!engine::Layer::init()) return false;
    engine::Size size(misc::getScreenRate(560), misc::getScreenRate(200));
    setContentSize(size);
    if (engine::LayerColor* panel = engine::LayerColor::create(engine::Color4B(70, 110, 160, 255), size.width, size.height))
        addChild(panel, 0);
    FriendPrototypeKit::label(this, title, 26, engine::Vec2(size.width * 0.5f, size.height * 0.85f));
    FriendPrototypeKit::label(this, summary, 18, engine::Vec2(size.width * 0.5f, size.height * 0.65f));
    // The field receives the switch before the button exists, which is why setButton has to follow
    // once the button is made.
    m_field = FriendPrototypeKit::editBox(this, "bic/button.png", engine::Vec2(size.width * 0.35f, size.height * 0.3f), 0,
                                          std::string(), &m_switch);
    m_receive = FriendPrototypeKit::textButton(this, "受け取る", engine::Vec2(size.width * 0.8f, size.height * 0.3f), this,
                                               engine::cccontrol_selector(&FriendCampaignLayer::onPushedReceive));
    m_switch.setButton(m_receive);
    return true;
}
