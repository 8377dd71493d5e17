#include "Tutorial/TutorialLayer.h"

#include "Data/Player.h"
#include "Tutorial/TutorialScene.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

// The current overlay: held weakly, so a layer destroyed without leaving the
// stage is never answered either.
engine::WeakRef<TutorialLayer>& current() {
    static auto* instance = new engine::WeakRef<TutorialLayer>();
    return *instance;
}

bool g_enabled = false;

std::map<std::string, engine::WeakRef<engine::Node>>& nodes() {
    static auto* map = new std::map<std::string, engine::WeakRef<engine::Node>>();
    return *map;
}

std::map<std::string, TutorialLayer::RegisteredMethod>& methods() {
    static auto* map = new std::map<std::string, TutorialLayer::RegisteredMethod>();
    return *map;
}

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
    for (const engine::Node* n = node; n; n = n->getParent()) {
        if (n == owner) return true;
    }
    return false;
}

}  // namespace

TutorialLayer::~TutorialLayer() {
    if (current().get() == this) current().reset();
}

void TutorialLayer::onExit() {
    // The overlay dies with its scene: forget it as it leaves the stage.
    if (current().get() == this) current().reset();
    engine::Layer::onExit();
}

bool TutorialLayer::isFound() { return current().get() != nullptr; }

TutorialLayer* TutorialLayer::sharedInstance() { return current().get(); }

std::string TutorialLayer::scriptPath(PassiveTips tips) {
    static const char* const kSteps[] = {"title",      "story_prologue", "battle",     "story_epilogue",
                                         "unit_selection", "gacha_menu", "gacha_get", "name_input",
                                         "ReDLC",      "mypage"};
    static const char* const kTips[] = {"base",           "another_base",       "friend",        "gacha_and_medal_shop",
                                        "unit",           "weapon_list",        "forcechip_list", "select_area",
                                        "mission_selection", "ready_to_mission", "battle"};
    int step = TutorialDirector::sharedInstance()->getCurrentScene();
    if (step != TutorialDirector::kFinishedScene) {
        if (step < 0 || step >= static_cast<int>(sizeof kSteps / sizeof kSteps[0])) return std::string();
        return std::string("bic/script/tutorial_scenes/") + kSteps[step] + ".txt";
    }
    int tip = static_cast<int>(tips);
    if (tip < 0 || tip >= static_cast<int>(sizeof kTips / sizeof kTips[0])) return std::string();
    return std::string("bic/script/passive_tips/") + kTips[tip] + ".txt";
}

bool TutorialLayer::isScriptDue(PassiveTips tips) {
    if (isTutorialDone(tips)) return false;
    std::string path = scriptPath(tips);
    return !path.empty() && engine::FileUtils::getInstance()->isFileExist(path);
}

TutorialLayer* TutorialLayer::show(PassiveTips tips) {
    // The overlay comes only with a script to run: without the script files
    // every tip, and the main tutorial too, answers none.
    if (!isScriptDue(tips)) return nullptr;
    TutorialLayer* layer = TutorialLayer::create();
    if (!layer) return nullptr;
    if (TutorialDirector::sharedInstance()->getCurrentScene() != TutorialDirector::kFinishedScene) {
        // The main tutorial runs on its own screen: the overlay goes with it.
        TutorialScene* scene = TutorialScene::create();
        if (!scene) return nullptr;
        scene->addChild(layer, 1000);
        current().reset(layer);
        engine::Director::getInstance()->replaceScene(scene);
        return layer;
    }
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    running->addChild(layer, 1000);
    current().reset(layer);
    return layer;
}

bool TutorialLayer::replaceSceneToCurrentTutorial() {
    if (!g_enabled) return false;
    if (TutorialDirector::sharedInstance()->getCurrentScene() == TutorialDirector::kFinishedScene) return false;
    TutorialScene* scene = TutorialScene::create();
    if (!scene) return false;
    engine::Director::getInstance()->replaceScene(scene);
    return true;
}

bool TutorialLayer::isTutorialDone(PassiveTips tips) {
    if (!g_enabled) return true;
    return TutorialDirector::sharedInstance()->isTutorialDone(tips);
}

bool TutorialLayer::isTutorial(TutorialScenes step) {
    return g_enabled && TutorialDirector::sharedInstance()->getCurrentScene() == static_cast<int>(step);
}

void TutorialLayer::hide() {
    TutorialLayer* layer = current().get();
    current().reset();
    if (layer) layer->removeFromParent();
}

// The highlight that would let touches through belongs to the scripted
// overlay; this one keeps nothing for itself.
bool TutorialLayer::isTouchBlocked(engine::Touch*) { return false; }

void TutorialLayer::sendEvent(const std::string& name) { sendEvent(name, 0.03f); }

void TutorialLayer::sendEvent() { sendEvent("ok", 0.03f); }

void TutorialLayer::sendEvent(const std::string& name, float /*delay*/) {
    // Kept in the overlay's log at once: there is no command yet that waits
    // for it after the delay.
    if (TutorialLayer* layer = current().get()) layer->deliverEvent(name);
}

void TutorialLayer::deliverEvent(const std::string& name) { m_events.push_back(name); }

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
    if (!node) {
        nodes().erase(it);
        return nullptr;
    }
    // A node of a screen that has left the stage is not answered.
    return node->isRunning() ? node : nullptr;
}

void TutorialLayer::registerMethod(const std::string& key, engine::Ref* target, engine::SEL_CallFunc method) {
    if (!target || !method) {
        methods().erase(key);
        return;
    }
    RegisteredMethod entry;
    entry.target.reset(target);
    entry.method = method;
    methods()[key] = entry;
}

TutorialLayer::RegisteredMethod TutorialLayer::getRegisteredMethod(const std::string& key) {
    auto it = methods().find(key);
    if (it == methods().end()) return RegisteredMethod();
    if (!it->second.isValid()) {
        methods().erase(it);
        return RegisteredMethod();
    }
    return it->second;
}

bool TutorialLayer::callRegisteredMethod(const std::string& key) {
    RegisteredMethod entry = getRegisteredMethod(key);
    engine::Ref* target = entry.target.get();
    if (!target || !entry.method) return false;
    engine::RetainScope keep(target);
    (target->*(entry.method))();
    return true;
}

void TutorialLayer::unregisterAllNodes() { nodes().clear(); }
void TutorialLayer::unregisterAllMethods() { methods().clear(); }

void TutorialLayer::clearStaticMember() {
    unregisterAllNodes();
    unregisterAllMethods();
}

void TutorialLayer::unregisterOwnedBy(engine::Node* owner) {
    if (!owner) return;
    for (auto it = nodes().begin(); it != nodes().end();) {
        engine::Node* node = it->second.get();
        if (!node || isInside(node, owner)) it = nodes().erase(it);
        else ++it;
    }
    for (auto it = methods().begin(); it != methods().end();) {
        engine::Ref* target = it->second.target.get();
        auto* node = dynamic_cast<engine::Node*>(target);
        if (!target || target == owner || (node && isInside(node, owner))) it = methods().erase(it);
        else ++it;
    }
    if (engine::Ref* observer = pending().observer.get()) {
        auto* node = dynamic_cast<engine::Node*>(observer);
        if (observer == owner || (node && isInside(node, owner))) pending() = PendingNotification();
    }
}

std::size_t TutorialLayer::registeredNodeCount() { return nodes().size(); }
std::size_t TutorialLayer::registeredMethodCount() { return methods().size(); }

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
    pending() = PendingNotification();
    engine::Ref* observer = p.observer.get();
    if (!observer || !p.selector) return;
    engine::RetainScope keep(observer);
    (observer->*(p.selector))(p.object.get());
}

void TutorialLayer::removeNotification(engine::Ref* observer) {
    if (observer && pending().observer.get() == observer) pending() = PendingNotification();
}

const std::string& TutorialLayer::getNotifyName() { return pending().name; }

void TutorialLayer::setProgressFromPlayer() {
    PlayerModel* player = Player::sharedInstance();
    TutorialDirector* director = TutorialDirector::sharedInstance();
    director->setProgress(player->getTutorialProgress(1, director->getCurrentScene()),
                          player->getTutorialProgress(2, director->getTipsMask()));
}

void TutorialLayer::setIsTutorialEnabled(bool enabled) { g_enabled = enabled; }
bool TutorialLayer::getIsTutorialEnabled() { return g_enabled; }

void TutorialLayer::setTutorialScenesForDebug(TutorialScenes step) {
    TutorialDirector::sharedInstance()->setCurrentSceneForDebug(static_cast<int>(step));
}

std::string TutorialLayer::describeSelf() const { return "tutorial"; }

TutorialDirector* TutorialDirector::sharedInstance() {
    static TutorialDirector* instance = new TutorialDirector();
    return instance;
}

bool TutorialDirector::isDonePassiveTips(PassiveTips tips) const {
    int bit = static_cast<int>(tips);
    if (bit == kPassiveTipsNone) return true;
    if (bit < 0 || bit > 10) return false;
    return (m_tipsMask & (1 << bit)) != 0;
}

bool TutorialDirector::isTutorialDone(PassiveTips tips) const {
    if (m_currentScene != kFinishedScene) return false;
    return isDonePassiveTips(tips);
}

void TutorialDirector::setProgress(int mainScene, int tipsMask) {
    m_currentScene = mainScene;
    m_tipsMask = tipsMask;
}
