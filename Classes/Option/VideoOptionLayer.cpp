/*
 * Shows a popup that reads the recording switch from UserDefault, displays it as an on or off
 * button and stores it again at each press. init() builds the frame and its buttons and registers
 * for the back key; onExit() gives that registration back. A press runs toggle_Movie(), which
 * flips m_record and lets updateButtons() swap the picture before the value is written. Both close
 * buttons and the back key end in onClickClose(), which takes the layer off its parent.
 */
#include "Option/VideoOptionLayer.h"

#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

// A layer whose init() failed is deleted directly because it is not yet in the autorelease pool. A
// good one is autoreleased, so the caller has to add it to a parent to keep it.
VideoOptionLayer* VideoOptionLayer::create() {
    auto* layer = new VideoOptionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool VideoOptionLayer::init() {
    if (!engine::Layer::init()) return false;
    // A player who never touched the switch has no stored value and starts with recording off.
    m_record = engine::UserDefault::getInstance()->getBoolForKey(kRecordKey, false);
    setTouchPriority(kTouchPriority);
    // Together with ccTouchBegan() returning true, swallowing keeps the screen underneath from
    // reacting while the popup is open.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    if (engine::Sprite* dim = engine::Sprite::create("bic/dialog/popupbg.png")) {
        dim->setPosition(misc::getScreenXY(380, 320));
        addChild(dim, 0);
    }
    m_frame = engine::Sprite::create("dlc/option/video_record_setting.png");
    // An empty sprite replaces a missing picture, since the code below needs a node to measure and
    // to hang the buttons on.
    if (!m_frame) m_frame = engine::Sprite::create();
    if (!m_frame) return false;
    m_frame->setPosition(misc::getScreenXY(380, 320));
    addChild(m_frame, 1);
    engine::Size f = m_frame->getContentSize();
    // `at` is read in the coordinates of `parent`, which is the frame for most buttons and the
    // layer for the switch. A missing picture skips that button and leaves the rest of the popup
    // usable.
    auto button = [&](const char* picture, const engine::Vec2& at, engine::Node* parent,
                      engine::SEL_CCControlHandler action, int tag) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        b->setPosition(at);
        b->setTouchPriority(kTouchPriority);
        b->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        parent->addChild(b, 3, tag);
        return b;
    };
    button("bic/misc/button/x_btn.png", engine::Vec2(f.width, f.height), m_frame,
           engine::cccontrol_selector(&VideoOptionLayer::onClickClose), 0);
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        m_backKeyToken = keys->pushDelegate(this, engine::callfunc_selector(&VideoOptionLayer::onBackKey), __FILE__, __LINE__);
    if (ZVLabel* title = ZVLabel::create("録画設定", misc::getScreenRate(32))) {
        title->setPosition(f.width * 0.2f, f.height * 0.7f);
        m_frame->addChild(title, 2);
    }
    if (ZVLabel* note = ZVLabel::create("ONに設定するとクエスト開始時、\n自動的に録画を開始します。", misc::getScreenRate(28))) {
        note->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        note->setPosition(f.width * 0.4f, f.height * 0.6f);
        m_frame->addChild(note, 2);
    }
    button("dlc/option/btn_see_video.png", engine::Vec2(f.width * 0.7f, f.height * 0.2f), m_frame,
           engine::cccontrol_selector(&VideoOptionLayer::onView), 0);
    button("dlc/option/btn_close.png", engine::Vec2(f.width * 0.3f, f.height * 0.2f), m_frame,
           engine::cccontrol_selector(&VideoOptionLayer::onClickClose), 0);
    // The switch first stands at the frame's 90 % and 60 %, on the popup layer.
    engine::Vec2 corner = m_frame->getPosition() - engine::Vec2(f.width * 0.5f, f.height * 0.5f);
    // The switch hangs on the layer because updateButtons() searches the layer's own children for
    // kSwitchTag. `corner` turns frame shares into layer coordinates: with a 600 x 400 frame the
    // switch stands 540 - 300 = 240 right of and 240 - 200 = 40 above the frame's centre.
    button(m_record ? "dlc/option/on.png" : "dlc/option/off.png", corner + engine::Vec2(f.width * 0.9f, f.height * 0.6f),
           this, engine::cccontrol_selector(&VideoOptionLayer::toggle_Movie), kSwitchTag);
    return true;
}

void VideoOptionLayer::onExit() {
    setTouchEnabled(false);
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    // Zero marks the registration as returned, so a second exit does not remove it again.
    m_backKeyToken = 0;
    engine::Layer::onExit();
}

void VideoOptionLayer::toggle_Movie(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9001);
    // The flip comes before updateButtons(), which picks the picture from m_record.
    m_record = !m_record;
    updateButtons();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setBoolForKey(kRecordKey, m_record);
    settings->flush();
}

void VideoOptionLayer::updateButtons() {
    // The pressed switch may be the sender: it is replaced after its handler returns.
    engine::Node* old = getChildByTag(kSwitchTag);
    // Removal from the parent may drop the last reference to the button whose handler is still
    // running; this one keeps it alive until the function ends.
    engine::RetainScope keep(old);
    if (old) old->setTag(-1);
    if (old) old->removeFromParentAndCleanup(true);
    engine::ControlButton* b = misc::createControlButton(m_record ? "dlc/option/on.png" : "dlc/option/off.png");
    // Without the picture no switch is shown, but toggle_Movie() still stores the new value.
    if (!b) return;
    b->setPosition(misc::getScreenXY(680, 340));
    b->setTouchPriority(kTouchPriority);
    b->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&VideoOptionLayer::toggle_Movie),
                                           engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(b, 3, kSwitchTag);
}

void VideoOptionLayer::onView(engine::Ref*, engine::ControlEvent) { Utilities::onKamcordWatchView(); }

void VideoOptionLayer::onClickClose(engine::Ref*, engine::ControlEvent) { removeFromParentAndCleanup(true); }

void VideoOptionLayer::onBackKey() { onClickClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }
