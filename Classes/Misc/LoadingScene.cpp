/*
 * Holds the screen between two scenes and then opens the next one. LoadingScene::create() chooses
 * the layer for the kind, and the layer's init() stores the kind and fills a wait list from it.
 * Entering the layer schedules update(), which steps over one list entry per frame without loading
 * it. When the list is used up, update() stops itself and calls replaceScene(), at once or, for
 * the battle kinds, after kBattleDelay seconds. Leaving the layer cancels both timers.
 */
#include "Misc/LoadingScene.h"

#include <cstdio>

#include "Data/SQLiteManager.h"
#include "Misc/LoadingLayerWithTips.h"
#include "Misc/ParticleLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/base/Log.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Director.h"

namespace {

// The file name is stored without its ".ssba" ending, and the folder keeps its closing slash.
engine::Dictionary* waitEntry(const char* dir, const char* file) {
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create(dir), "dir");
    entry->setObject(engine::String::create(file), "file");
    return entry;
}

}  // namespace

LoadingLayer* LoadingLayer::create(LoadingSceneNextScene kind) {
    auto* layer = new LoadingLayer();
    if (!layer->init(kind)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LoadingLayer::~LoadingLayer() {
    // The list is null when Layer's init failed before it was made.
    if (m_loadList) m_loadList->release();
    // The children go before the texture sweep: pictures they still held would count as used and
    // stay in the cache.
    removeAllChildren();
    // The loading pictures are freed before the next screen starts.
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool LoadingLayer::init(LoadingSceneNextScene kind) {
    if (!engine::Layer::init()) return false;
    // Must be set before setLoadAnimations(), which chooses the entries by it.
    m_nextScene = kind;
    m_loadList = engine::Array::create();
    // Keeps the list beyond the current frame; the destructor gives this reference back.
    m_loadList->retain();
    // Takes the shared effect layer off the scene it was on and empties it, so no old effect is
    // carried into the next scene. The UI and cut-in layers are not touched.
    ParticleLayer::shared()->reset();
    setLoadAnimations();
    return true;
}

void LoadingLayer::setLoadAnimations() {
    // The length of the list sets the number of frames waited. The kinds that fall to the default
    // have an empty list and move on at the first update.
    switch (m_nextScene) {
        case kNextSceneTitle:
            m_loadList->addObject(waitEntry("bic/ssba/download/", "data_download_entry"));
            m_loadList->addObject(waitEntry("bic/ssba/download/", "data_download_wait_tmp"));
            break;
        case kNextSceneBattle:
        case kNextSceneBattleNoPlate:
            m_loadList->addObject(waitEntry("dlc/named_ssba/", "loading_anime_2"));
            m_loadList->addObject(waitEntry("dlc/named_ssba/", "loading_anime_1"));
            break;
        default:
            break;
    }
}

engine::Node* LoadingLayer::addLoopingAnimation(const std::string& file, const std::string& folder,
                                                const engine::Vec2& position, int z) {
    SSPlayer* player = nullptr;
    SSPlayerHelper::createFromFile(nullptr, &player, nullptr, file, folder);
    if (!player) return nullptr;
    player->playAtLoop();
    player->setPosition(position);
    // The layer owns the player from here; callers may adjust the returned node but must not
    // release it.
    addChild(player, z);
    return player;
}

void LoadingLayer::onEnter() {
    engine::Layer::onEnter();
    // A random high-rarity unit's motion.
    if (engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
            "select * from cards where cardrarity_id >= ?", {4})) {
        if (rows->count() > 0) {
            auto* row = engine::as<engine::Dictionary>(rows->objectAtIndex(
                static_cast<std::size_t>(misc::randInt(static_cast<int>(rows->count())))));
            // The id is copied out as a number, so the rows can be released below while the motion
            // plays on.
            int id = row ? row->valueForKey("base_card_id")->intValue() : 0;
            if (id > 0) {
                char file[64], folder[64];
                std::snprintf(file, sizeof file, "%05d_1_000.ssba", id);
                std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", id);
                if (engine::Node* motion = addLoopingAnimation(
                        file, folder, engine::Vec2(getContentSize().width * 0.13f, getContentSize().height * 0.11f)))
                    motion->setScale(misc::getDeviceType() == 2 ? 1.0f : 0.5f);
            }
        }
        // Reached for an empty result too, since the array has to be released whether or not it
        // held rows.
        rows->release();
    }
    if (engine::Node* loading = addLoopingAnimation("loading_heavy_nowloading_light.ssba", "bic/ssba/loading/",
                                                    misc::getScreenCenter())) {
        if (misc::getScreenWD() < 1136) loading->setScale(0.46f);
    }
    scheduleUpdate();
}

void LoadingLayer::onExit() {
    // Both timers are cancelled, as the layer can leave during the list or during the battle
    // delay; a late call would otherwise replace a scene that is no longer this one.
    unscheduleUpdate();
    unschedule(schedule_selector(&LoadingLayer::onDelayedReplace));
    engine::Layer::onExit();
}

void LoadingLayer::update(float) {
    ++m_updateCount;
    // With two entries the first two updates move the index to 1 and 2, and the third passes on to
    // the change of scene.
    if (m_listIndex < static_cast<int>(m_loadList->count())) {
        ++m_listIndex;
        return;
    }
    // Stops the update first, so that the change of scene is asked for once and not again on the
    // following frames.
    unscheduleUpdate();
    if (m_nextScene == kNextSceneBattle || m_nextScene == kNextSceneBattleNoPlate) {
        scheduleOnce(schedule_selector(&LoadingLayer::onDelayedReplace), kBattleDelay);
    } else {
        replaceScene();
    }
}

void LoadingLayer::onDelayedReplace(float) { replaceScene(); }

void LoadingLayer::replaceScene() {
    switch (m_nextScene) {
        case kNextSceneTitle:
            SceneRoad::goTo(SceneRoad::kDestinationTitle);
            break;
        case kNextSceneBase:
            SceneRoad::goTo(SceneRoad::kDestinationBase);
            break;
        case kNextSceneMypage:
            SceneRoad::goTo(SceneRoad::kDestinationMypage);
            break;
        case kNextSceneBattle:
            // Both battle kinds lead to the same destination and differ only in the door that
            // opens it.
            SceneRoad::goToWithDoor(SceneRoad::kDestinationBattle, SceneRoad::kDoorBattleStart);
            break;
        case kNextSceneBattleNoPlate:
            SceneRoad::goToWithDoor(SceneRoad::kDestinationBattle, SceneRoad::kDoorBattle);
            break;
    }
}

LoadingScene* LoadingScene::create(LoadingSceneNextScene kind) {
    auto* scene = new LoadingScene();
    if (!scene->init()) {
        // The scene is not autoreleased until everything has succeeded, so a failure can delete it
        // directly.
        delete scene;
        return nullptr;
    }
    LoadingLayer* layer = nullptr;
    if (kind == kNextSceneBattle || kind == kNextSceneBattleNoPlate)
        layer = LoadingLayerWithTips::create(kind);
    else
        layer = LoadingLayer::create(kind);
    if (!layer) {
        delete scene;
        return nullptr;
    }
    scene->addChild(layer, 0, kLoadingLayerTag);
    scene->autorelease();
    return scene;
}

LoadingLayer* LoadingScene::getLoadingLayer() const {
    // Null when no child has the tag or the child is not a LoadingLayer.
    return dynamic_cast<LoadingLayer*>(getChildByTag(kLoadingLayerTag));
}
