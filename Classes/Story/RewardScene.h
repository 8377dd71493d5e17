// Stage and area rewards, shown when a story after a battle ends: what the
// battle result left in the settings store is read back from the master
// database and shown in two dialogs in a row (stage rewards, then area
// rewards), then the road goes on to the next stage.
#pragma once

#include <string>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class DialogLayer;

class RewardLayer : public engine::Layer {
public:
    static constexpr int kRewardSe = 9024;
    static constexpr int kDialogZ = 100;
    static constexpr const char* kStageTitle = "ステージ達成報酬ゲット！";
    static constexpr const char* kAreaTitle = "エリア達成率報酬ゲット！";
    static constexpr const char* kCellPicture = "bic/dialog/cell_small.png";

    ENGINE_CREATE_FUNC(RewardLayer)
    ~RewardLayer() override;
    bool init() override;

    virtual engine::Array* getStageRewards() const { return m_stageRewards; }
    virtual void setStageRewards(engine::Array* rewards);
    virtual engine::Array* getAreaRewards() const { return m_areaRewards; }
    virtual void setAreaRewards(engine::Array* rewards);

    void showStageReward(float dt = 0.0f);
    void showAreaReward();
    void showReward(const std::string& title, engine::Array* rewards, DialogLayer* dialog);
    void onClickClose();

    // The reward rows of the settings the battle result wrote, each completed
    // with "thing_type", "thing_id", "quantity" and "name" as texts.
    static engine::Array* readStageRewards();
    static engine::Array* readAreaRewards();
    // The name of a thing from its master table ("" when unknown).
    static std::string thingName(const std::string& thingType, int thingId);

private:
    engine::Array* m_stageRewards = nullptr;  // retained
    engine::Array* m_areaRewards = nullptr;   // retained
    bool m_closed = false;
};

class RewardScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static RewardScene* create();
    RewardLayer* getLayer() const;
};
