/*
 * Puts a message box over the running scene and reports the player's answer through a target and
 * selector pair. showDialog builds the whole box in one call, and the kind decides which buttons
 * exist and which handler each one gets. Both handlers lead to finish, which accepts a single
 * answer, plays its sound, takes the box down and only then calls the selector. The two pairs are
 * kept in fields from the showing until that moment.
 */
#include "Unit/UnitConfirmationLayer.h"

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/base/Values.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr const char* kBackdrop = "bic/dialog/popupbg.png";
constexpr const char* kDefaultWindow = "bic/dialog/window/confirmation.png";
constexpr const char* kLoginBonusWindow = "bic/dialog/window/login_bonus.png";
}  // namespace

bool UnitConfirmationLayer::init() {
    if (!engine::Layer::init()) return false;
    return true;
}

// Returns null and shows nothing when there is no running scene; otherwise the dialog is already
// on the scene when it is returned. The yes/no kind can call either selector, the OK and login
// bonus kinds only the agree one, and any other kind only the disagree one, so a callback passed
// in the wrong pair is not called.
UnitConfirmationLayer* UnitConfirmationLayer::showDialog(const std::string& message, const engine::Vec2& position,
                                                         int kind, engine::Ref* agreeTarget,
                                                         engine::SEL_CallFunc agreeSelector, engine::Ref* disagreeTarget,
                                                         engine::SEL_CallFunc disagreeSelector,
                                                         engine::String* windowPicture) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    UnitConfirmationLayer* dialog = create();
    if (!dialog || !scene) return nullptr;
    engine::Size size(misc::getScreenWD(0.6f), misc::getScreenHT(0.6f));
    dialog->setContentSize(size);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Makes the anchor count, so that position means the centre of the dialog.
    dialog->ignoreAnchorPointForPosition(false);
    dialog->setPosition(position);
    dialog->m_agreeTarget.reset(agreeTarget);
    dialog->m_agreeSelector = agreeSelector;
    dialog->m_disagreeTarget.reset(disagreeTarget);
    dialog->m_disagreeSelector = disagreeSelector;
    engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    if (engine::Sprite* backdrop = engine::Sprite::create(kBackdrop)) {
        backdrop->setPosition(centre);
        dialog->addChild(backdrop, -1);
    }
    // The login bonus kind ignores windowPicture. For the others a null or empty string selects
    // the default window.
    std::string picture = kind == kUnitConfirmationLayerTypeLoginBonus
                              ? kLoginBonusWindow
                              : (windowPicture && !windowPicture->getString().empty() ? windowPicture->getString()
                                                                                        : std::string(kDefaultWindow));
    engine::Node* window = engine::Sprite::create(picture);
    if (!window) {
        // Without the picture a plain node takes over, with the dialog's size and a centred anchor
        // like a sprite's, so the yes/no buttons still have an area to be placed in.
        window = engine::Node::create();
        window->setContentSize(size);
        window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    window->setPosition(centre);
    dialog->m_window = window;
    engine::Size w = window->getContentSize();
    // The handler is called on the dialog when a touch ends inside the button. A null button is
    // passed through, so callers test the result before placing it.
    auto makeButton = [&](const char* image, engine::SEL_CCControlHandler handler) {
        engine::ControlButton* b = misc::createControlButton(image);
        if (!b) return b;
        b->setTouchPriority(kButtonTouchPriority);
        b->addTargetWithActionForControlEvents(dialog, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
        return b;
    };
    if (kind == kUnitConfirmationLayerTypeYesNo) {
        dialog->m_agreeButton = makeButton("bic/dialog/agree_btn.png",
                                           cccontrol_selector(&UnitConfirmationLayer::onAgreeButtonClick));
        dialog->m_disagreeButton = makeButton("bic/dialog/disagree_btn.png",
                                              cccontrol_selector(&UnitConfirmationLayer::onDisagreeButtonClick));
        if (dialog->m_agreeButton) {
            // The yes/no buttons are children of the window and follow its size: in a window of
            // 500 by 300, agree sits at (350, 60) and disagree at (150, 60).
            dialog->m_agreeButton->setPosition(engine::Vec2(w.width * 0.7f, w.height * 0.2f));
            window->addChild(dialog->m_agreeButton, 1);
        }
        if (dialog->m_disagreeButton) {
            dialog->m_disagreeButton->setPosition(engine::Vec2(w.width * 0.3f, w.height * 0.2f));
            window->addChild(dialog->m_disagreeButton, 1);
        }
    } else if (kind == kUnitConfirmationLayerTypeOk || kind == kUnitConfirmationLayerTypeLoginBonus) {
        dialog->m_agreeButton = makeButton("bic/misc/button/ok_btn.png",
                                           cccontrol_selector(&UnitConfirmationLayer::onAgreeButtonClick));
        if (dialog->m_agreeButton) {
            // This button belongs to the dialog, not the window, so its place is a fraction of the
            // dialog's size.
            dialog->m_agreeButton->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.2f));
            dialog->addChild(dialog->m_agreeButton, 1);
        }
    } else {
        // Any other kind: a text button "OK" that answers like the disagree button.
        dialog->m_agreeButton = misc::createControlButton("OK", misc::getScreenRate(45));
        // The button is kept in the agree field although it reports a disagree, so removeDialog
        // disables it like the others.
        if (dialog->m_agreeButton) {
            dialog->m_agreeButton->setTouchPriority(kButtonTouchPriority);
            dialog->m_agreeButton->addTargetWithActionForControlEvents(
                dialog, cccontrol_selector(&UnitConfirmationLayer::onDisagreeButtonClick),
                engine::ControlEvent::TOUCH_UP_INSIDE);
            dialog->m_agreeButton->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.1f));
            dialog->addChild(dialog->m_agreeButton, 0);
        }
    }
    dialog->addChild(window, 0);
    dialog->m_message = ZVLabel::create(message, misc::getScreenRate(22));
    if (dialog->m_message) {
        // The fixed width wraps long messages; the height of 0 leaves the number of lines open.
        dialog->m_message->setDimensions(engine::Size(misc::getScreenXyIgnoredBorder(440, 0).x, 0));
        dialog->m_message->setHorizontalAlignment(engine::TextHAlignment::CENTER);
        dialog->m_message->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        dialog->m_message->setPosition(centre);
        dialog->addChild(dialog->m_message, 2);
    }
    // Priority and swallowing are set before touches are enabled, so the layer does not start
    // listening with other values.
    dialog->setTouchPriority(kTouchPriority);
    dialog->setSwallowsTouches(true);
    dialog->setTouchEnabled(true);
    scene->addChild(dialog, 1000);
    return dialog;
}

// Closes the dialog without calling a selector or playing a sound; answering goes through finish.
// Either button may be null, depending on the kind.
void UnitConfirmationLayer::removeDialog() {
    if (m_agreeButton) m_agreeButton->setEnabled(false);
    if (m_disagreeButton) m_disagreeButton->setEnabled(false);
    setTouchEnabled(false);
    removeFromParentAndCleanup(true);
}

// The m_done flag lets only the first answer through, so a second press cannot call a selector
// again.
void UnitConfirmationLayer::finish(int se, engine::Ref* target, engine::SEL_CallFunc selector) {
    if (m_done) return;
    m_done = true;
    misc::playSe(se);
    // Leaving the scene can drop the last reference to the dialog. This keeps it, and the fields
    // the target came from, alive until the selector has returned.
    engine::RetainScope keep(this);
    removeDialog();
    // Runs last, when the dialog is already off the scene, so the selector can show another one.
    // With a null target or selector the dialog just closes.
    if (target && selector) (target->*selector)();
}

void UnitConfirmationLayer::onAgreeButtonClick(engine::Ref*, engine::ControlEvent) {
    finish(kAgreeSe, m_agreeTarget.get(), m_agreeSelector);
}

void UnitConfirmationLayer::onDisagreeButtonClick(engine::Ref*, engine::ControlEvent) {
    finish(kDisagreeSe, m_disagreeTarget.get(), m_disagreeSelector);
}
