/*
 * Builds a modal message dialog, puts it on the running scene and turns each button press into a
 * removal followed by callbacks. The public show functions differ only in the variant they hand to
 * build, which lays out the pictures, chooses buttons by kind and adds the finished dialog last. A
 * press goes from the bound pressed function, which checks that no later dialog covers this one,
 * to a virtual click handler and, in nearly every case, on to closeAndCall. The removed flag makes
 * closing a one-time step, and the opening serial decides which dialog is on top. Effects outside
 * the dialog go through one shared set of hooks.
 */
#include "Misc/DialogLayer/DialogLayer.h"

#include <algorithm>
#include <climits>

#include "Misc/BackKeyLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/TutorialLink.h"
#include "Misc/UiKitSupport.h"
#include "Misc/WebViewLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ServerConfig.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ControlButton.h"

namespace {

// The news address is left empty here, which makes onNewsButtonClick fall back to the configured
// server's page.
DialogLayer::Hooks defaultHooks() {
    DialogLayer::Hooks hooks;
    hooks.exitProgram = [] {
        // Settings are flushed first because nothing after exitApp can be relied on to write them.
        engine::UserDefault::getInstance()->flush();
        Utilities::exitApp();
    };
    hooks.openStorePage = [](const std::string& url) { zv::StoreKitForAndroid::openUrl(url); };
    hooks.titleScene = []() { return SceneRoad::sceneFor(SceneRoad::kDestinationTitle); };
    hooks.missionScene = []() { return SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea); };
    hooks.tutorialEvent = [](const std::string& name) { TutorialLink::sendEvent(name); };
    return hooks;
}

// A null scene leaves the running one in place, so a hook that cannot build its scene does not
// blank the screen.
void replaceScene(engine::Scene* scene) {
    if (scene) engine::Director::getInstance()->replaceScene(scene);
}

}  // namespace

// The static is filled on first use and returned by reference, so assigning a member changes the
// behaviour of every dialog, including those already open: the handlers read the hooks at the time
// of the press.
DialogLayer::Hooks& DialogLayer::hooks() {
    static Hooks hooks = defaultHooks();
    return hooks;
}

// Replaces the whole set at once, so a news address set earlier is cleared along with the
// functions.
void DialogLayer::resetHooks() { hooks() = defaultHooks(); }

DialogLayer::DialogLayer() = default;
DialogLayer::~DialogLayer() = default;

bool DialogLayer::init() {
    if (!engine::Layer::init()) return false;
    static unsigned long opened = 0;
    // The counter is shared by all dialogs and starts at 1; a larger serial means opened later.
    // isTopmost relies on this rather than on z order.
    m_serial = ++opened;
    setTouchEnabled(true);
    setSwallowsTouches(true);
    setTouchPriority(kTouchPriority);
    // Pushed for every dialog at creation, so the back key does not reach the screen below. A
    // close button later adds a working entry after this one.
    pushEmptyBackKeyEntry();
    return true;
}

// ---- back key ----

void DialogLayer::pushEmptyBackKeyEntry() {
    // The stack used before is preferred over the shared instance, so that all entries of this
    // dialog sit on the one stack that dropBackKeyEntries will clear. The reference is weak: if
    // that stack is gone, the shared one is taken, and with neither the dialog simply has no
    // entry.
    BackKeyLayer* stack = m_backKeyStack.get();
    if (!stack) stack = BackKeyLayer::sharedInstance();
    if (!stack) return;
    m_backKeyStack.reset(stack);
    stack->pushEmptyDelegateFor(this, __FILE__, __LINE__);
}

void DialogLayer::pushCloseBackKeyEntry() {
    BackKeyLayer* stack = m_backKeyStack.get();
    if (!stack) stack = BackKeyLayer::sharedInstance();
    if (!stack) return;
    m_backKeyStack.reset(stack);
    // The entry leads to backKeyClose, which calls the virtual disagree handler directly, so the
    // back key acts like the close button but without the isTopmost check.
    stack->pushDelegateFor(this, this, engine::callfunc_selector(&DialogLayer::backKeyClose), __FILE__, __LINE__);
}

// Works only on the remembered stack and never fetches the shared one. It runs twice on a normal
// close, from removeDialog and again from onExit; the second call finds no entries left, so it
// must stay harmless to repeat.
void DialogLayer::dropBackKeyEntries() {
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
}

void DialogLayer::onExit() {
    // However the dialog leaves, its entries leave with it.
    dropBackKeyEntries();
    engine::Layer::onExit();
}

// ---- building ----

float DialogLayer::adjustedFontSize(const std::string& text) {
    // Counts line breaks only, not lines made by wrapping. An empty text is 1 line and gets 22; 6
    // breaks make 7 lines and give 18; 9 breaks make 10 lines and give 14.
    int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (lines > 9) return 14.0f;
    if (lines > 6) return 18.0f;
    return 22.0f;
}

void DialogLayer::bind(engine::ControlButton* button, Handler handler) {
    using engine::cccontrol_selector;
    // Each Handler value needs its own case here; a new one without a case would leave the action
    // null and the button bound to nothing.
    engine::SEL_CCControlHandler action = nullptr;
    switch (handler) {
        case Handler::Agree: action = cccontrol_selector(&DialogLayer::pressedAgree); break;
        case Handler::Disagree: action = cccontrol_selector(&DialogLayer::pressedDisagree); break;
        case Handler::Exit: action = cccontrol_selector(&DialogLayer::pressedExit); break;
        case Handler::Update: action = cccontrol_selector(&DialogLayer::pressedUpdate); break;
        case Handler::ReDlc: action = cccontrol_selector(&DialogLayer::pressedReDlc); break;
        case Handler::News: action = cccontrol_selector(&DialogLayer::pressedNews); break;
        case Handler::Mission: action = cccontrol_selector(&DialogLayer::pressedMission); break;
    }
    button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    // Uses the member, not the constant, so build must set the sell-complete priority before it
    // creates any button.
    button->setTouchPriority(m_buttonPriority);
}

engine::ControlButton* DialogLayer::place(engine::ControlButton* button, Handler handler, engine::Node* parent,
                                          const engine::Vec2& position, int zOrder, bool setZ) {
    // A button that could not be created is passed back as null, and the stored button pointers
    // may therefore be null; removeDialog checks them for that reason.
    if (!button) return nullptr;
    button->setPosition(position);
    bind(button, handler);
    if (setZ) {
        parent->addChild(button, zOrder);
    } else {
        parent->addChild(button);
    }
    return button;
}

engine::ControlButton* DialogLayer::addButton(const std::string& picture, Handler handler, engine::Node* parent,
                                              const engine::Vec2& position, int zOrder, bool setZ) {
    return place(misc::createControlButton(picture), handler, parent, position, zOrder, setZ);
}

engine::ControlButton* DialogLayer::addTextButton(const std::string& text, Handler handler, engine::Node* parent,
                                                  const engine::Vec2& position, int zOrder, bool setZ) {
    // The text size of 45 is scaled by the screen rate here, so callers pass no size.
    return place(misc::createControlButton(text, misc::getScreenRate(45)), handler, parent, position, zOrder, setZ);
}

// Sits near the top right corner: on a 400 by 200 parent the button is at (380, 185). It shares
// the Disagree handler, so closing this way runs the disagree callback.
void DialogLayer::addCloseButton(engine::Node* parent) {
    const engine::Size& size = parent->getContentSize();
    m_closeButton = addButton(kCloseButtonPicture, Handler::Disagree, parent,
                              engine::Vec2(size.width * 0.95f, size.height * 0.925f), 0, false);
    pushCloseBackKeyEntry();
}

bool DialogLayer::addToRunningScene() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return false;
    // A dialog is drawn above everything it blocks: above the scene's highest child.
    int z = 0;
    // With children at z 0 and 5 the dialog goes to 6; if all are negative it stays at 0. An
    // earlier dialog is counted too, so a newer one lands above it. At INT_MAX the value is kept,
    // since adding 1 would overflow.
    for (engine::Node* child : scene->getChildren())
        if (child && child != this && child->getZOrder() >= z)
            z = child->getZOrder() == INT_MAX ? INT_MAX : child->getZOrder() + 1;
    scene->addChild(this, z);
    return true;
}

DialogLayer* DialogLayer::build(Variant variant, const std::string& text, const engine::Vec2& position, int kind,
                                engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                engine::String* windowPicture, bool closeButton) {
    // Checked before anything is created, so that no back-key entry is pushed for a dialog that
    // cannot be shown. Callers must expect null.
    if (!engine::Director::getInstance()->getRunningScene()) {
        engine::logTag("DialogLayer", "no running scene; dialog not shown");
        return nullptr;
    }
    DialogLayer* dialog = DialogLayer::create();
    if (!dialog) return nullptr;
    dialog->m_kind = kind;
    // Lower numbers are asked first: -134 and -133 come before the -130 and -129 of an ordinary
    // dialog, so this one gets touches even with another open beneath it.
    if (variant == Variant::SellComplete) {
        dialog->m_buttonPriority = kSellCompleteButtonTouchPriority;
        dialog->setTouchPriority(kSellCompleteTouchPriority);
    }

    const engine::Size size(misc::getScreenWD(0.6f), misc::getScreenHT(0.6f));
    dialog->setContentSize(size);
    // A layer normally ignores its anchor when positioned. Turning that off with a centred anchor
    // makes the given position the middle of the dialog instead of its lower left corner.
    dialog->ignoreAnchorPointForPosition(false);
    dialog->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    dialog->setPosition(position);
    dialog->m_agreeTarget.reset(agreeTarget);
    dialog->m_agreeSelector = agreeSelector;
    dialog->m_disagreeTarget.reset(disagreeTarget);
    dialog->m_disagreeSelector = disagreeSelector;
    const engine::Vec2 centre(size.width * 0.5f, size.height * 0.5f);
    auto ofDialog = [&size](float x, float y) { return engine::Vec2(size.width * x, size.height * y); };

    engine::Node* backdrop =
        uikit::pictureOrPlaceholder(kBackdropPicture, engine::Size(misc::getDisplayWD(), misc::getDisplayHT()));
    backdrop->setPosition(centre);
    dialog->addChild(backdrop);

    // The login bonus kind has its own window picture and overrides any picture the caller passes;
    // otherwise a null or empty name means the default window.
    const bool loginBonus = kind == kDialogLayerTypeLoginBonus;
    std::string windowPath = kDefaultWindowPicture;
    if (loginBonus) {
        windowPath = kLoginBonusWindowPicture;
    } else if (windowPicture && !windowPicture->getString().empty()) {
        windowPath = windowPicture->getString();
    }
    engine::Node* window = uikit::pictureOrPlaceholder(windowPath, size);
    window->setPosition(centre);
    dialog->m_window = window;
    // Taken from the window itself, so buttons placed with ofWindow follow the window's own size,
    // while those placed with ofDialog follow the box of 0.6 by 0.6 screen.
    const engine::Size& ws = window->getContentSize();
    auto ofWindow = [&ws](float x, float y) { return engine::Vec2(ws.width * x, ws.height * y); };

    if (variant == Variant::Common) {
        switch (kind) {
            case kDialogLayerTypeOk:
            case kDialogLayerTypeLoginBonus:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::Agree, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            case kDialogLayerTypeYesNo:
            case kDialogLayerTypeYesNoLow: {
                // Only the height differs between the two kinds: on a window 400 high the buttons
                // sit at 80 or at 40.
                float y = kind == kDialogLayerTypeYesNo ? 0.2f : 0.1f;
                dialog->m_firstButton = dialog->addButton(kAgreeButtonPicture, Handler::Agree, window, ofWindow(0.7f, y), 0, false);
                dialog->m_secondButton =
                    dialog->addButton(kDisagreeButtonPicture, Handler::Disagree, window, ofWindow(0.3f, y), 0, false);
                break;
            }
            case kDialogLayerTypeExit:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::Exit, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            case kDialogLayerTypeUpdate:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::Update, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            // The reload button closes the dialog through Agree, while the news button leaves it
            // open, so reloading is still possible after reading the notices.
            case kDialogLayerTypeReloadNews:
                dialog->m_firstButton = dialog->addButton(kReloadButtonPicture, Handler::Agree, dialog,
                                                          engine::Vec2(size.width * 0.5f, 0.0f), 1, true);
                dialog->m_secondButton = dialog->addButton(kNewsButtonPicture, Handler::News, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            case kDialogLayerTypeReDlcTutorial:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::ReDlc, dialog, ofDialog(0.5f, 0.2f), 1, true);
                // Sent while the dialog is being built, before it is on the scene. Otherwise this
                // kind is the same as the plain re-download kind below.
                if (hooks().tutorialEvent) hooks().tutorialEvent("onAgreeButtonClickReDLC");
                break;
            case kDialogLayerTypeReDlc:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::ReDlc, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            case kDialogLayerTypeMission:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::Mission, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            // Takes the edit kinds and unknown numbers. This OK is bound to Disagree, so it is the
            // disagree callback that runs.
            default:
                dialog->m_firstButton = dialog->addTextButton("OK", Handler::Disagree, dialog, ofDialog(0.5f, 0.1f), 0, false);
                break;
        }
    } else {
        switch (kind) {
            case kDialogLayerTypeYesNo:
                dialog->m_firstButton = dialog->addButton(kAgreeButtonPicture, Handler::Agree, window, ofWindow(0.7f, 0.2f), 0, false);
                dialog->m_secondButton =
                    dialog->addButton(kDisagreeButtonPicture, Handler::Disagree, window, ofWindow(0.3f, 0.2f), 0, false);
                break;
            case kDialogLayerTypeOk:
            case kDialogLayerTypeLoginBonus:
                dialog->m_firstButton = dialog->addButton(kOkButtonPicture, Handler::Agree, dialog, ofDialog(0.5f, 0.2f), 1, true);
                break;
            // The kinds with an extra effect, such as exit, update or mission, also end up here:
            // in these variants they get a plain OK that runs the disagree callback and nothing
            // more.
            default:
                dialog->m_firstButton = dialog->addTextButton("OK", Handler::Disagree, dialog, ofDialog(0.5f, 0.1f), 0, false);
                break;
        }
    }

    // Picture buttons placed directly on the dialog were added earlier, but at z 1, so they are
    // still drawn above the window at 0.
    dialog->addChild(window, 0);

    float fontSize = 22.0f;
    if (variant == Variant::AdjustFontSize) fontSize = adjustedFontSize(text);
    const bool newsLayout = variant == Variant::Common && kind == kDialogLayerTypeReloadNews;
    if (newsLayout) fontSize = 30.0f;
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(fontSize));
    if (label) {
        if (newsLayout) {
            label->setDimensions(engine::Size(misc::getScreenXyIgnoredBorder(750, 0).x, 0));
            label->setVerticalAlignment(engine::TextVAlignment::TOP);
            // Anchored by its top edge at 90% of the height, so a longer notice grows downwards
            // instead of in both directions.
            label->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
            label->setPosition(ofDialog(0.5f, 0.9f));
        } else {
            label->setDimensions(engine::Size(misc::getScreenXyIgnoredBorder(440, 0).x, 0));
            label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            label->setPosition(ofDialog(0.5f, 0.5f));
        }
        dialog->addChild(label);
        dialog->m_messageLabel = label;
    }

    // A login bonus dialog gets the close button even when the flag is false.
    if (variant == Variant::Common && (closeButton || loginBonus)) dialog->addCloseButton(window);
    // Without a close button the initialiser's empty entry keeps the back key inert.

    dialog->addToRunningScene();
    return dialog;
}

DialogLayer* DialogLayer::showDialog(const std::string& text, const engine::Vec2& position, int kind,
                                     engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                     engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                     engine::String* windowPicture, bool closeButton) {
    return build(Variant::Common, text, position, kind, agreeTarget, agreeSelector, disagreeTarget, disagreeSelector,
                 windowPicture, closeButton);
}

DialogLayer* DialogLayer::showSellCompleteDialog(const std::string& text, const engine::Vec2& position, int kind,
                                                 engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                                 engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                                 engine::String* windowPicture, bool closeButton) {
    return build(Variant::SellComplete, text, position, kind, agreeTarget, agreeSelector, disagreeTarget,
                 disagreeSelector, windowPicture, false);
}

DialogLayer* DialogLayer::showDialogAdjustFontSize(const std::string& text, const engine::Vec2& position, int kind,
                                                   engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                                   engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                                   engine::String* windowPicture, bool closeButton) {
    return build(Variant::AdjustFontSize, text, position, kind, agreeTarget, agreeSelector, disagreeTarget,
                 disagreeSelector, windowPicture, false);
}

// ---- closing and handlers ----

void DialogLayer::removeDialog() {
    if (m_removed) return;
    // Set before anything else, so a second press or a nested call during the removal returns at
    // once. Removal from the parent may drop the last reference, so code that goes on using the
    // dialog must hold it, as closeAndCall does.
    m_removed = true;
    if (m_firstButton) m_firstButton->setEnabled(false);
    if (m_secondButton) m_secondButton->setEnabled(false);
    setTouchEnabled(false);
    dropBackKeyEntries();
    removeFromParentAndCleanup(true);
}

bool DialogLayer::beginHandler() { return !m_removed; }

// Compares opening order among dialogs on the same parent. With serials 3 and 5 both shown, 3
// answers false until 5 is removed or hidden. Without a parent there is nothing to be covered by,
// so the answer is true.
bool DialogLayer::isTopmost() const {
    engine::Node* parent = getParent();
    if (!parent) return true;
    for (engine::Node* child : parent->getChildren()) {
        auto* other = dynamic_cast<DialogLayer*>(child);
        if (other && other != this && !other->m_removed && other->m_serial > m_serial && other->isVisible())
            return false;
    }
    return true;
}

void DialogLayer::callAgree() {
    engine::Ref* target = m_agreeTarget.get();
    if (!target || !m_agreeSelector) return;
    // The weak reference does not keep the target alive, and the callback may release it, so it is
    // held for the length of the call.
    engine::RetainScope keep(target);
    (target->*m_agreeSelector)();
}

void DialogLayer::callDisagree() {
    engine::Ref* target = m_disagreeTarget.get();
    if (!target || !m_disagreeSelector) return;
    engine::RetainScope keep(target);
    (target->*m_disagreeSelector)();
}

void DialogLayer::closeAndCall(int se, bool agree, const std::function<void()>& after) {
    if (!beginHandler()) return;
    misc::playSe(se);
    // Must come before removeDialog: the callback targets and selectors are read from this object
    // after it has left its parent.
    engine::RetainScope keep(this);
    removeDialog();
    if (agree) {
        callAgree();
    } else {
        callDisagree();
    }
    // Runs whether or not a callback target was still there, so an exit dialog ends the program
    // even if its opener is gone.
    if (after) after();
}

void DialogLayer::onAgreeButtonClick() { closeAndCall(kAgreeSe, true); }

void DialogLayer::onDisagreeButtonClick() { closeAndCall(kDisagreeSe, false); }

void DialogLayer::onExitButtonClick() {
    closeAndCall(kAgreeSe, true, [] {
        if (hooks().exitProgram) hooks().exitProgram();
    });
}

// The store page is opened before the program ends, and the agree callback has already run by
// then.
void DialogLayer::onUpdateButtonClick() {
    closeAndCall(kAgreeSe, true, [] {
        if (hooks().openStorePage) hooks().openStorePage(kStorePageUrl);
        if (hooks().exitProgram) hooks().exitProgram();
    });
}

// The agree callback runs while the old scene is still current; the switch to the title comes
// last.
void DialogLayer::onAgreeButtonClickReDLC() {
    closeAndCall(kAgreeSe, true, [] {
        if (hooks().titleScene) replaceScene(hooks().titleScene());
    });
}

void DialogLayer::onMissionButtonClick() {
    closeAndCall(kAgreeSe, true, [] {
        if (hooks().missionScene) replaceScene(hooks().missionScene());
    });
}

// Does not go through closeAndCall: the dialog stays open and neither callback is called.
void DialogLayer::onNewsButtonClick() {
    if (!beginHandler()) return;
    misc::playSe(kAgreeSe);
    const std::string url = hooks().newsUrl.empty() ? ServerConfig::notificationUrl() : hooks().newsUrl;
    WebViewLayer* window =
        WebViewLayer::create(url, "", engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f)),
                             engine::Size(misc::getScreenWD(0.7f), misc::getScreenHT(0.52f)), true);
    // z 3 places the page above the dialog's buttons, which are at 1 at most.
    if (window) addChild(window, 3);
}
