#include "Tutorial/TutorialLayer.h"

#include "Data/Player.h"
#include "Tutorial/TutorialScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace {

TutorialLayer* g_instance = nullptr;
bool g_enabled = false;

std::map<std::string, engine::WeakRef<engine::Node>>& nodes() {
    static auto* map = new std::map<std::string, engine::WeakRef<engine::Node>>();
    return *map;
}

struct MethodEntry {
    engine::WeakRef<engine::Ref> target;
    engine::SEL_CallFunc method = nullptr;
};

std::map<std::string, MethodEntry>& methods() {
    static auto* map = new std::map<std::string, MethodEntry>();
    return *map;
}

}  // namespace

TutorialLayer::~TutorialLayer() {
    if (g_instance == this) g_instance = nullptr;
}

bool TutorialLayer::isFound() { return g_instance != nullptr; }

TutorialLayer* TutorialLayer::sharedInstance() { return g_instance; }

TutorialLayer* TutorialLayer::show(PassiveTips tips) {
    if (!g_enabled) return nullptr;
    TutorialDirector* director = TutorialDirector::sharedInstance();
    if (director->isTutorialDone(tips)) return nullptr;
    // Only the main tutorial leads anywhere in this build.
    if (director->getCurrentScene() >= TutorialDirector::kFinishedScene) return nullptr;
    TutorialScene* scene = TutorialScene::create();
    if (!scene) return nullptr;
    TutorialLayer* layer = TutorialLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 1000);
    g_instance = layer;
    engine::Director::getInstance()->replaceScene(scene);
    return layer;
}

bool TutorialLayer::isTouchBlocked(engine::Touch*) { return false; }

void TutorialLayer::sendEvent(const std::string& name) {
    if (g_instance) g_instance->m_events.push_back(name);
}

void TutorialLayer::registerNode(const std::string& key, engine::Node* node) { nodes()[key].reset(node); }

engine::Node* TutorialLayer::getRegisteredNode(const std::string& key) {
    auto it = nodes().find(key);
    return it == nodes().end() ? nullptr : it->second.get();
}

void TutorialLayer::registerMethod(const std::string& key, engine::Ref* target, engine::SEL_CallFunc method) {
    MethodEntry entry;
    entry.target.reset(target);
    entry.method = method;
    methods()[key] = entry;
}

bool TutorialLayer::callRegisteredMethod(const std::string& key) {
    auto it = methods().find(key);
    if (it == methods().end()) return false;
    engine::Ref* target = it->second.target.get();
    if (!target || !it->second.method) return false;
    (target->*(it->second.method))();
    return true;
}

void TutorialLayer::unregisterAllNodes() { nodes().clear(); }
void TutorialLayer::unregisterAllMethods() { methods().clear(); }

void TutorialLayer::setProgressFromPlayer() {
    PlayerModel* player = Player::sharedInstance();
    TutorialDirector::sharedInstance()->setProgress(player->getTutorialProgress(1, 0), player->getTutorialProgress(2, 0));
}

void TutorialLayer::setIsTutorialEnabled(bool enabled) { g_enabled = enabled; }
bool TutorialLayer::getIsTutorialEnabled() { return g_enabled; }

std::string TutorialLayer::describeSelf() const { return "tutorial"; }

TutorialDirector* TutorialDirector::sharedInstance() {
    static TutorialDirector* instance = new TutorialDirector();
    return instance;
}

bool TutorialDirector::isTutorialDone(PassiveTips tips) const {
    if (m_currentScene != kFinishedScene) return false;
    int bit = static_cast<int>(tips) - 1;
    if (bit < 0 || bit > 30) return false;
    return (m_tipsMask & (1 << bit)) != 0;
}

void TutorialDirector::setProgress(int mainScene, int tipsMask) {
    m_currentScene = mainScene;
    m_tipsMask = tipsMask;
}
