// The interlude shown before a heavy scene: a random high-rarity unit (with
// the tips layer) or a unit motion, a looping now-loading animation, and a
// short wait before the next scene replaces it.
#pragma once

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

enum LoadingSceneNextScene {
    kNextSceneTitle = 1,
    kNextSceneBase = 2,
    kNextSceneMypage = 3,
    kNextSceneBattle = 4,
    kNextSceneBattleNoPlate = 5,
};

class LoadingLayer : public engine::Layer {
public:
    // Seconds between the end of the wait list and the battle.
    static constexpr float kBattleDelay = 4.0f;

    static LoadingLayer* create(LoadingSceneNextScene kind);
    ~LoadingLayer() override;

    virtual bool init(LoadingSceneNextScene kind);
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Goes to the next scene of the kind.
    void replaceScene();

    LoadingSceneNextScene getNextScene() const { return m_nextScene; }
    engine::Array* getWaitList() const { return m_loadList; }
    int getListIndex() const { return m_listIndex; }
    // Frames the per-frame update ran (tests).
    int getUpdateCount() const { return m_updateCount; }

protected:
    LoadingLayer() = default;
    using engine::Layer::init;
    void setLoadAnimations();
    // A looping animation `file` from `folder` centred at `position` (none
    // when the file cannot be used).
    engine::Node* addLoopingAnimation(const std::string& file, const std::string& folder,
                                      const engine::Vec2& position, int z = 0);
    void onDelayedReplace(float dt);

    engine::Array* m_loadList = nullptr;  // retained
    int m_listIndex = 0;
    LoadingSceneNextScene m_nextScene = kNextSceneMypage;
    int m_updateCount = 0;
};

class LoadingScene : public engine::Scene {
public:
    static constexpr int kLoadingLayerTag = 100;
    // The scene with its layer (the tips layer for the battle kinds); null
    // when either cannot be initialised.
    static LoadingScene* create(LoadingSceneNextScene kind);
    LoadingLayer* getLoadingLayer() const;
};
