/*
 * Builds a full-screen invitation page as one tall scrolling column: an invite panel, a panel for
 * entering a code and a campaign block, placed from the top down. The scroll view moves the
 * content node while the header stays fixed above it. Button presses go to the handlers of this
 * layer, and the header's back button removes the layer from its parent.
 */
#include "Friend/FriendInviteLayer.h"

#include "Friend/FriendCampaignLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"

// The result is autoreleased, so the caller must add it to a parent or retain it to keep it.
FriendInviteLayer* FriendInviteLayer::create() {
    auto* layer = new FriendInviteLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Fails only when the base layer does. Panels, campaign, scroll view and header are each skipped
// if they cannot be created, and the page opens without them.
bool FriendInviteLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Size view(misc::getScreenRate(700), misc::getScreenRate(430));
    engine::Size panel(view.width, misc::getScreenRate(260));
    engine::Node* content = engine::Node::create();
    // Two panels of 260 plus 220 give 740 design units; the 220 hold the gap between the panels,
    // the campaign heading and the campaign block.
    content->setContentSize(engine::Size(view.width, panel.height * 2 + misc::getScreenRate(220)));
    // Takes the lower edge of the panel as y and returns null on failure, which lets the caller
    // skip the panel's contents.
    auto makePanel = [&](float y, const engine::Color4B& colour) {
        engine::LayerColor* p = engine::LayerColor::create(colour, panel.width, panel.height);
        if (p) {
            p->setPosition(0, y);
            content->addChild(p);
        }
        return p;
    };
    // Positions count down from the top, as y grows upwards: with a height of 740 the invite panel
    // starts at 480 and the code panel at 740 - 520 - 10 = 210, which leaves a gap of 10 between
    // them.
    float top = content->getContentSize().height;
    if (engine::LayerColor* invite = makePanel(top - panel.height, engine::Color4B(60, 120, 90, 255))) {
        FriendPrototypeKit::label(invite, "招待", 30, engine::Vec2(panel.width * 0.1f, panel.height * 0.85f));
        FriendPrototypeKit::label(invite, "友達を招待してストーンを\n手に入れよう！", 22, engine::Vec2(panel.width * 0.5f, panel.height * 0.7f));
        FriendPrototypeKit::label(invite, "あなたの招待コード", 20, engine::Vec2(panel.width * 0.3f, panel.height * 0.45f));
        FriendPrototypeKit::textButton(invite, "LINEで招待", engine::Vec2(panel.width * 0.25f, panel.height * 0.2f), this,
                                       engine::cccontrol_selector(&FriendInviteLayer::onClickLine));
        FriendPrototypeKit::textButton(invite, "ツイート", engine::Vec2(panel.width * 0.5f, panel.height * 0.2f), this,
                                       engine::cccontrol_selector(&FriendInviteLayer::onClickTweet));
        // This button has the same title as the one in the code panel but another handler: here
        // onClickShare, there onClickSend.
        FriendPrototypeKit::textButton(invite, "送信", engine::Vec2(panel.width * 0.75f, panel.height * 0.2f), this,
                                       engine::cccontrol_selector(&FriendInviteLayer::onClickShare));
    }
    if (engine::LayerColor* code = makePanel(top - panel.height * 2 - misc::getScreenRate(10), engine::Color4B(120, 80, 60, 255))) {
        FriendPrototypeKit::label(code, "招待コードを入力", 22, engine::Vec2(panel.width * 0.5f, panel.height * 0.8f));
        // The field is given the address of m_switch, a member and not a local because it is
        // needed after init returns. The button is created later, so it is handed to m_switch
        // separately.
        m_field = FriendPrototypeKit::editBox(code, "bic/button.png", engine::Vec2(panel.width * 0.4f, panel.height * 0.45f), 0,
                                              std::string(), &m_switch);
        m_send = FriendPrototypeKit::textButton(code, "送信", engine::Vec2(panel.width * 0.8f, panel.height * 0.45f), this,
                                                engine::cccontrol_selector(&FriendInviteLayer::onClickSend));
        m_switch.setButton(m_send);
    }
    FriendPrototypeKit::label(content, "実施中キャンペーン", 24, engine::Vec2(view.width * 0.5f, misc::getScreenRate(200)));
    if (FriendCampaignLayer* campaign = FriendCampaignLayer::createWithInfo("TEST", "TEST", nullptr)) {
        campaign->setScale(0.9f);
        campaign->setPosition(misc::getScreenRate(40), 0);
        content->addChild(campaign);
    }
    engine::ScrollView* scroll = engine::ScrollView::create(view, content);
    if (scroll) {
        scroll->setContentSize(content->getContentSize());
        scroll->setDirection(engine::ScrollViewDirection::VERTICAL);
        // The content is taller than the view, 740 against 430, so the minimum offset opens the
        // page at its top instead of at the campaign block.
        scroll->setContentOffset(scroll->minContainerOffset(), false);
        scroll->setDelegate(this);
        // Half the view size is subtracted because the position is the lower left corner; this
        // centres the view on the design point (480, 330).
        scroll->setPosition(misc::getScreenXY(480, 330) - engine::Vec2(view.width / 2, view.height / 2));
        addChild(scroll, 1);
    }
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(false, kHeaderTypeTitleOnly, "招待/キャンペーン", kButtonTypeBack,
                                                              kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&FriendInviteLayer::onClickClose));
        // Depth 10 keeps the header above the scroll view at depth 1.
        addChild(header, 10);
    }
    setTouchPriority(-128);
    // Keeps touches taken by this layer from reaching the screen behind it.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void FriendInviteLayer::onClickShare(engine::Ref*, engine::ControlEvent) { Utilities::sendFacebook("test"); }
void FriendInviteLayer::onClickLine(engine::Ref*, engine::ControlEvent) { Utilities::sendLine("test line"); }
void FriendInviteLayer::onClickTweet(engine::Ref*, engine::ControlEvent) { Utilities::sendTweet("test tweet"); }
// Removal may drop the last reference to the layer, so no member may be used after this call.
void FriendInviteLayer::onClickClose() { removeFromParentAndCleanup(true); }
