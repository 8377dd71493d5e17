/*
 * Runs the current tutorial script on top of the running scene and decides which touches reach the
 * screen below. A screen calls show, which may first switch to the scene its step needs, then
 * loads the script and adds the overlay. The timer calls execute, which runs the director's
 * current command; commands change the highlight, and events sent by screens or taps are queued to
 * them. Nodes and methods that scripts name by key are kept in static tables of weak references,
 * filled by the screens. One overlay at a time is current, and hide or leaving the stage ends it.
 */
#include "Tutorial/TutorialLayer.h"

#include <algorithm>

#include "Data/Player.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Story/StoryRoad.h"
#include "Tutorial/MaskLayer.h"
#include "Tutorial/NameInputScene.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/text/LabelTTF.h"

namespace {

// The current overlay: held weakly, so a layer destroyed without leaving the
// stage is never answered either.
engine::WeakRef<TutorialLayer>& current() {
    // Allocated once and not deleted, so the slot still exists if a layer is destroyed during
    // program shutdown.
    static auto* instance = new engine::WeakRef<TutorialLayer>();
    return *instance;
}

// While this is off, isTutorialDone answers true for every tip, so show makes no overlay.
bool g_enabled = false;

std::map<std::string, engine::WeakRef<engine::Node>>& nodes() {
    static auto* map = new std::map<std::string, engine::WeakRef<engine::Node>>();
    return *map;
}

std::map<std::string, TutorialLayer::RegisteredMethod>& methods() {
    static auto* map = new std::map<std::string, TutorialLayer::RegisteredMethod>();
    return *map;
}

// There is room for one waiting screen. Both references are weak, so a screen that goes away
// before the first speech line is not kept alive by its request.
struct PendingNotification {
    std::string name;
    engine::WeakRef<engine::Ref> observer;
    engine::SEL_CallFuncO selector = nullptr;
    engine::WeakRef<engine::Ref> object;
};

PendingNotification& pending() {
    static auto* notification = new PendingNotification();
    return *notification;
}

// True when `node` is `owner` or lies inside it.
bool isInside(const engine::Node* node, const engine::Node* owner) {
    // Climbs the parent links from the node up to the root, so it works only while the node is
    // still attached. A null node is inside nothing.
    for (const engine::Node* n = node; n; n = n->getParent()) {
        if (n == owner) return true;
    }
    return false;
}

}  // namespace

TutorialLayer::~TutorialLayer() {
    // A newer overlay may hold the slot by now, so a layer clears it only when the entry is its
    // own.
    if (current().get() == this) current().reset();
}

bool TutorialLayer::init() {
    if (!engine::Layer::init()) return false;
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    schedule(engine::schedule_selector(&TutorialLayer::execute), kRunInterval);
    m_mask = MaskLayer::create(kFingerPicture);
    // The mask must exist after init, because the highlight methods use it without a null check. A
    // failure here ends with addOverlay returning null.
    if (!m_mask) return false;
    m_mask->hide();
    addChild(m_mask);
    return true;
}

void TutorialLayer::onEnter() { engine::Layer::onEnter(); }

void TutorialLayer::onExit() {
    // The overlay dies with its scene: forget it as it leaves the stage, and
    // let a screen waiting for the first speech line have its notification.
    if (current().get() == this) {
        postNotification();
        current().reset();
    }
    engine::Layer::onExit();
}

bool TutorialLayer::isFound() { return current().get() != nullptr; }

TutorialLayer* TutorialLayer::sharedInstance() { return current().get(); }

std::string TutorialLayer::scriptPath(PassiveTips tips) {
    int step = TutorialDirector::sharedInstance()->getCurrentScene();
    if (step != TutorialDirector::kFinishedScene) return TutorialDirector::scriptFileOfStep(step);
    return TutorialDirector::scriptFileOfTip(static_cast<int>(tips));
}

bool TutorialLayer::isScriptDue(PassiveTips tips) {
    // Asked first because it also covers the disabled tutorial, in which case no script file is
    // looked up.
    if (isTutorialDone(tips)) return false;
    return TutorialDirector::sharedInstance()->hasScript(tips);
}

TutorialLayer* TutorialLayer::addOverlay(bool idle) {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    TutorialLayer* layer = TutorialLayer::create();
    if (!layer) return nullptr;
    layer->m_idle = idle;
    running->addChild(layer, 1000);
    // An earlier overlay still on the stage loses its role here: its execute returns at once and
    // isIdle makes it let every touch through.
    current().reset(layer);
    return layer;
}

TutorialLayer* TutorialLayer::show(PassiveTips tips) {
    // The overlay comes only with a script to run.
    if (!isScriptDue(tips)) return nullptr;
    TutorialDirector* director = TutorialDirector::sharedInstance();
    // The switch comes before prepareScript because it can advance the step. With step 1 and the
    // battle already showing, it moves to step 2 and returns false, so the battle's script is the
    // one loaded below.
    if (director->getCurrentScene() != TutorialDirector::kFinishedScene && replaceSceneToCurrentTutorial()) {
        // This screen is being left: its overlay runs nothing and goes with
        // it; the step's screen asks for its own.
        return addOverlay(true);
    }
    if (!director->prepareScript(tips)) return nullptr;
    return addOverlay(false);
}

// True means the calling screen should not run the step's script, either because another scene
// takes over or because the dialog of step 8 was shown. False means the right screen is already
// showing, no scene could be made, or the step has no scene to switch to, as with title and
// battle.
bool TutorialLayer::replaceSceneToCurrentTutorial() {
    if (!g_enabled) return false;
    TutorialDirector* director = TutorialDirector::sharedInstance();
    int step = director->getCurrentScene();
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    engine::Scene* next = nullptr;
    switch (step) {
        case kTutorialScenesStoryPrologue:
            // The prologue tapped through (or skipped) before its overlay came
            // has led into the battle already: the battle's step is due.
            if (SceneRoad::isShowing(SceneRoad::kDestinationBattle)) {
                director->forwardScene();
                return false;
            }
            if (!StoryRoad::isStoryScene(running)) next = StoryRoad::createStoryScene("0010", 4);
            break;
        case kTutorialScenesStoryEpilogue:
            if (!StoryRoad::isStoryScene(running)) next = StoryRoad::createStoryScene("0011", 5);
            break;
        case kTutorialScenesUnitSelection:
            if (!dynamic_cast<SelectFirstUnitScene*>(running)) next = SelectFirstUnitScene::create();
            break;
        case kTutorialScenesGachaMenu:
            if (!SceneRoad::isShowing(SceneRoad::kDestinationGachaMenu)) next = SceneRoad::sceneFor(SceneRoad::kDestinationGachaMenu);
            break;
        case kTutorialScenesGachaGet:
            if (!SceneRoad::isShowing(SceneRoad::kDestinationGachaGet)) next = SceneRoad::sceneFor(SceneRoad::kDestinationGachaGet);
            break;
        case kTutorialScenesNameInput:
            if (!dynamic_cast<NameInputScene*>(running)) next = NameInputScene::create();
            break;
        case kTutorialScenesReDlc:
            if (SceneRoad::isShowing(SceneRoad::kDestinationTitle)) return false;
            // The step moves to 9 before the dialog appears, so asking again while it is open does
            // not show it twice.
            director->forwardScene();
            DialogLayer::showDialog(kReDlcText, misc::getScreenXY(480, 320), kDialogLayerTypeReDlcTutorial, nullptr,
                                    nullptr, nullptr, nullptr, engine::String::create(kReDlcWindowPicture));
            return true;
        case kTutorialScenesMypage:
            if (!SceneRoad::isShowing(SceneRoad::kDestinationMypage)) next = SceneRoad::sceneFor(SceneRoad::kDestinationMypage);
            break;
        default:
            return false;
    }
    if (!next) return false;
    engine::Director::getInstance()->replaceScene(next);
    return true;
}

bool TutorialLayer::isTutorialDone(PassiveTips tips) {
    // A disabled tutorial counts as done, so a caller needs no separate check of the flag.
    if (!g_enabled) return true;
    return TutorialDirector::sharedInstance()->isTutorialDone(tips);
}

bool TutorialLayer::isTutorial(TutorialScenes step) {
    return g_enabled && TutorialDirector::sharedInstance()->getCurrentScene() == static_cast<int>(step);
}

void TutorialLayer::hide() {
    TutorialLayer* layer = current().get();
    if (!layer) return;
    // A screen waiting for the first speech line to lift its busy overlay
    // gets it now.
    postNotification();
    // Cleared before the removal, so onExit finds that this layer is no longer current and does
    // not post again.
    current().reset();
    layer->removeFromParent();
}

bool TutorialLayer::isTouchBlocked(engine::Touch* touch) {
    TutorialLayer* layer = current().get();
    // Without an overlay nothing is blocked, so screens can ask at any time.
    if (!layer || !touch) return false;
    return layer->_isTouchBlocked(touch);
}

void TutorialLayer::sendEvent(const std::string& name) { sendEvent(name, 0.03f); }

void TutorialLayer::sendEvent() { sendEvent("ok", 0.03f); }

void TutorialLayer::sendEvent(const std::string& name, float delay) {
    TutorialLayer* layer = current().get();
    if (!layer) return;
    // Written as a negation so that NaN becomes 0 along with negative delays.
    if (!(delay > 0.0f)) delay = 0.0f;
    // The event is bound to the overlay current at the time of this call. If another takes its
    // place during the delay, _sendEvent notices and the new script does not receive the key.
    layer->runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                              engine::CallFunc::create([layer, name] { layer->_sendEvent(name); })));
}

// ---- the overlay ----

bool TutorialLayer::isIdle() const {
    // A finished command list also counts as idle, so an overlay left on the stage after its last
    // line no longer holds touches back.
    return m_idle || current().get() != this || TutorialDirector::sharedInstance()->isCommandListFinished();
}

bool TutorialLayer::_isTouchBlocked(engine::Touch* touch) {
    if (isIdle()) return false;
    // Without a highlight every touch is kept, which stops the player from leaving the scripted
    // path between two lines.
    switch (m_highlight) {
        case Highlight::None: return true;
        case Highlight::All: return false;
        case Highlight::Node: break;
    }
    // The hit rectangle is in the mask's coordinates, so the touch is converted to them first.
    // Inside the rectangle the answer is false and the touch goes on to the screen below.
    engine::Vec2 at = m_mask->convertTouchToNodeSpace(touch);
    return !m_mask->getHitRect().containsPoint(at);
}

// Claiming a blocked touch, with swallowing on, keeps it from the layers below. A touch on the
// highlighted node is not claimed, so it produces no tap event either.
bool TutorialLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) { return _isTouchBlocked(touch); }

void TutorialLayer::ccTouchEnded(engine::Touch*, engine::Event*) { sendEvent(kTapEvent); }

void TutorialLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}

// The key is recorded first, even on an overlay that is idle or no longer current; only the
// current one passes it to a command. If the script is at a wait for "x" past its first run, "x"
// goes to that command alone. At any other command, or at that wait before its first run, "x" is
// also kept in m_earlyEvents. Taps and delay ends are never kept, since they concern only the
// present line.
void TutorialLayer::_sendEvent(const std::string& key) {
    deliverEvent(key);
    if (current().get() != this || m_idle) return;
    TutorialCommand* command = TutorialDirector::sharedInstance()->getCommand();
    auto* wait = dynamic_cast<TutorialWaitCommand*>(command);
    // A named event the script does not wait for yet is kept for its wait:
    // also when its wait is the current line but has not had its first run,
    // which drops the event it takes unseen.
    if (key != kTapEvent && key != kDelayDoneEvent &&
        !(wait && wait->getTriggerEventKey() == key && !wait->isFirstRun()))
        m_earlyEvents.push_back(key);
    if (command) command->sendEvent(key);
}

// One call uses up one entry, the oldest with this key, so an event sent twice can satisfy two
// waits.
bool TutorialLayer::claimEarlyEvent(const std::string& key) {
    auto it = std::find(m_earlyEvents.begin(), m_earlyEvents.end(), key);
    if (it == m_earlyEvents.end()) return false;
    m_earlyEvents.erase(it);
    return true;
}

void TutorialLayer::execute(float) {
    // Only the current overlay runs the script.
    if (m_idle || current().get() != this) return;
    TutorialDirector* director = TutorialDirector::sharedInstance();
    TutorialCommand* command = director->getCommand();
    if (!command) return;
    // The command may call hide, which takes this layer off the stage; the reference keeps it
    // alive until the label and position are dealt with.
    engine::RetainScope keepSelf(this);
    // The command is still asked for its text after it has run, so it is held in case its run
    // releases the script.
    engine::RetainScope keepCommand(command);
    // At most one command runs per interval. If it is not done the position stays, and the same
    // command runs again next time.
    bool done = command->execute(this);
    if (engine::LabelTTF* label = m_debugLabel.get())
        label->setString(std::string(done ? "Finished " : "Running ") + command->toString() + "\n" +
                         command->toScript());
    // The command may have ended the overlay (finish, the declined terms):
    // the script goes on only where it still is the one being run.
    if (done && director->getCommand() == command) director->forwardCommand();
}

void TutorialLayer::setDebugLabel(engine::LabelTTF* label) { m_debugLabel.reset(label); }

void TutorialLayer::showWormhole(engine::Node* node, bool animate, bool hitArea, float angle) {
    // An unknown key leads here with null; the present highlight stays as it is.
    if (!node) return;
    // The overlay itself stands for "all": no pointer is drawn and every touch passes. The state
    // is set after removeWormhole, which would otherwise put it back to None.
    if (node == this) {
        removeWormhole();
        m_highlight = Highlight::All;
        return;
    }
    m_highlight = Highlight::Node;
    const engine::Vec2& anchor = node->getAnchorPoint();
    const engine::Size& size = node->getContentSize();
    // Finds the anchor point in the node's own space, then takes it through world space into the
    // mask's. A 200 by 100 node with anchor (0.5, 0.5) gives the point (100, 50) before
    // conversion.
    engine::Vec2 world = node->convertToWorldSpace(engine::Vec2(size.width * anchor.x, size.height * anchor.y));
    engine::Vec2 at = m_mask->convertToNodeSpace(world);
    // The parameters are set before drawing. The scale passed is the node's own, without that of
    // its parents.
    m_mask->setParams(anchor, at, size, node->getScale(), angle, hitArea);
    m_mask->drawBrendArea(animate);
}

void TutorialLayer::removeWormhole() {
    m_highlight = Highlight::None;
    m_mask->hide();
}

// The first mask is made with the finger, so toggle 0 picks the arrow and toggle 1 the finger
// again. The new mask starts hidden and without parameters; showWormhole has to be called to light
// a node with it.
void TutorialLayer::changeWormhole() {
    const char* picture = m_pointerToggle == 0 ? kArrowPicture : kFingerPicture;
    m_pointerToggle = m_pointerToggle == 0 ? 1 : 0;
    MaskLayer* mask = MaskLayer::create(picture);
    // The old mask is removed only once its successor exists, so m_mask stays usable when creation
    // fails.
    if (!mask) return;
    m_mask->removeFromParent();
    m_mask = mask;
    m_mask->hide();
    addChild(m_mask);
}

void TutorialLayer::finishTutorialInCurrentScene(bool replace) {
    TutorialDirector* director = TutorialDirector::sharedInstance();
    if (director->getIsTutorialScenes()) {
        // The step must advance before the scene is chosen, as the choice is made from the current
        // step.
        director->forwardScene();
        if (replace) replaceSceneToCurrentTutorial();
    } else {
        // No tip stands for the one prepareScript stored, so the tip whose script just ran is
        // marked as seen.
        director->donePassiveTips(kPassiveTipsNone);
    }
    // Reported after the scene switch, which may advance the step once more. Finishing step 7
    // saves 8; away from the title the switch then shows the dialog and moves to 9, and 9 is what
    // the server receives.
    director->sendProgressToServer();
    if (replace) hide();
}

void TutorialLayer::deliverEvent(const std::string& name) { m_events.push_back(name); }

// Registering a key again replaces its node, and null removes the entry. The table does not keep
// the node alive.
void TutorialLayer::registerNode(const std::string& key, engine::Node* node) {
    if (!node) {
        nodes().erase(key);
        return;
    }
    nodes()[key].reset(node);
}

engine::Node* TutorialLayer::getRegisteredNode(const std::string& key) {
    auto it = nodes().find(key);
    if (it == nodes().end()) {
        engine::log("TutorialLayer::getRegisteredNode: no node under \"%s\"", key.c_str());
        return nullptr;
    }
    engine::Node* node = it->second.get();
    // A destroyed node's entry is dropped here. One that is merely off the stage keeps its entry
    // and is answered again once it runs.
    if (!node) {
        nodes().erase(it);
        return nullptr;
    }
    // A node of a screen that has left the stage is not answered.
    return node->isRunning() ? node : nullptr;
}

void TutorialLayer::registerMethod(const std::string& key, engine::Ref* target, engine::SEL_CallFunc method) {
    // Both parts are needed for a call, so lacking either one removes the key, as null does for
    // nodes.
    if (!target || !method) {
        methods().erase(key);
        return;
    }
    RegisteredMethod entry;
    entry.target.reset(target);
    entry.method = method;
    methods()[key] = entry;
}

// Answers a copy, and an empty one for an unknown key. An entry that is no longer valid is erased
// on the way.
TutorialLayer::RegisteredMethod TutorialLayer::getRegisteredMethod(const std::string& key) {
    auto it = methods().find(key);
    if (it == methods().end()) return RegisteredMethod();
    if (!it->second.isValid()) {
        methods().erase(it);
        return RegisteredMethod();
    }
    return it->second;
}

// Works on a copy of the entry, so the method may register or unregister keys, its own included.
// False means there was nothing to call.
bool TutorialLayer::callRegisteredMethod(const std::string& key) {
    RegisteredMethod entry = getRegisteredMethod(key);
    engine::Ref* target = entry.target.get();
    if (!target || !entry.method) return false;
    // The method may remove the screen it belongs to; the target has to live until the call
    // returns.
    engine::RetainScope keep(target);
    (target->*(entry.method))();
    return true;
}

void TutorialLayer::unregisterAllNodes() { nodes().clear(); }
void TutorialLayer::unregisterAllMethods() { methods().clear(); }

// Only the two tables are emptied. The current overlay, the waiting notification and the enabled
// flag stay.
void TutorialLayer::clearStaticMember() {
    unregisterAllNodes();
    unregisterAllMethods();
}

// Call this while the children are still attached, because ownership is found through the parent
// links. Entries whose object is already gone are removed too, whoever owned them.
void TutorialLayer::unregisterOwnedBy(engine::Node* owner) {
    if (!owner) return;
    for (auto it = nodes().begin(); it != nodes().end();) {
        engine::Node* node = it->second.get();
        if (!node || isInside(node, owner)) it = nodes().erase(it);
        else ++it;
    }
    for (auto it = methods().begin(); it != methods().end();) {
        engine::Ref* target = it->second.target.get();
        // A target that is not a node has no parents to follow, so its entry goes only if the
        // target is gone.
        auto* node = dynamic_cast<engine::Node*>(target);
        if (!target || target == owner || (node && isInside(node, owner))) it = methods().erase(it);
        else ++it;
    }
    // A notification is dropped without being posted when its observer belongs to the leaving
    // screen.
    if (engine::Ref* observer = pending().observer.get()) {
        auto* node = dynamic_cast<engine::Node*>(observer);
        if (observer == owner || (node && isInside(node, owner))) pending() = PendingNotification();
    }
}

std::size_t TutorialLayer::registeredNodeCount() { return nodes().size(); }
std::size_t TutorialLayer::registeredMethodCount() { return methods().size(); }

// Replaces a request still waiting, which is then not answered. An empty name marks a free slot,
// so a request without a name is not posted.
void TutorialLayer::addNotification(engine::Ref* observer, engine::SEL_CallFuncO selector, const std::string& name,
                                    engine::Ref* object) {
    PendingNotification& p = pending();
    p.name = name;
    p.observer.reset(observer);
    p.selector = selector;
    p.object.reset(object);
}

void TutorialLayer::postNotification() {
    PendingNotification p = pending();
    if (p.name.empty()) return;
    // The slot is emptied before the call, so the observer can ask for a new notification inside
    // its callback without losing it, and a later hide does not post the old one twice.
    pending() = PendingNotification();
    engine::Ref* observer = p.observer.get();
    if (!observer || !p.selector) return;
    engine::RetainScope keep(observer);
    (observer->*(p.selector))(p.object.get());
}

void TutorialLayer::removeNotification(engine::Ref* observer) {
    // The null check matters: an empty slot also answers null and would otherwise match.
    if (observer && pending().observer.get() == observer) pending() = PendingNotification();
}

// Refers to the slot's own string, so its content changes with the next request or posting; it is
// empty while no one waits.
const std::string& TutorialLayer::getNotifyName() { return pending().name; }

void TutorialLayer::setProgressFromPlayer() { TutorialDirector::sharedInstance()->setProgressFromPlayer(); }

void TutorialLayer::setIsTutorialEnabled(bool enabled) { g_enabled = enabled; }
bool TutorialLayer::getIsTutorialEnabled() { return g_enabled; }

void TutorialLayer::setTutorialScenesForDebug(TutorialScenes step) {
    // Nothing is saved or sent, and an overlay already running goes on with the list it has.
    TutorialDirector::sharedInstance()->setCurrentSceneForDebug(static_cast<int>(step));
}

std::string TutorialLayer::describeSelf() const { return "tutorial"; }
