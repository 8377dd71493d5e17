// The facility reinforcement: the base or the equipment maker raised to a
// target level for the gold of the levels passed; after the server accepts, a
// short construction scene plays and the base opens again with its new
// pictures and the dawn effect.
#pragma once

#include "Base/BaseDialogLayer.h"
#include "Base/BaseRules.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}
class ZVLabel;

class BaseReinforceLayer : public BaseDialogLayer {
public:
    enum BaseReinforceMode { kModeEquipment = 0, kModeBase = 1, kModeNone = 2 };
    static BaseReinforceLayer* create();
    BaseReinforceLayer();
    bool init() override;

    void changeMode(int mode);
    void updateDisplay();
    void onClickPlus();
    void onClickMinus();
    void onClickBase();
    void onClickEquipmentFacility();
    void onClickReinforce();
    void onRespondReinforce();
    void onClickClose();

    static int factoryIdOf(int mode) { return mode == kModeEquipment ? 2 : 1; }
    static int maximumLevel();

    // ---- inspection ----
    int getMode() const { return m_mode; }
    int getCurrentLevel() const { return m_current; }
    int getTargetLevel() const { return m_target; }
    int getCost() const { return m_cost; }
    int getShortfall() const { return m_shortfall; }
    engine::ControlButton* getPlusButton() const { return m_plus; }
    engine::ControlButton* getMinusButton() const { return m_minus; }
    engine::ControlButton* getReinforceButton() const { return m_reinforce; }
    ZVLabel* getCostLabel() const { return m_costLabel; }

private:
    void onPlus(engine::Ref*, engine::ControlEvent) { onClickPlus(); }
    void onMinus(engine::Ref*, engine::ControlEvent) { onClickMinus(); }
    void onBaseTab(engine::Ref*, engine::ControlEvent) { onClickBase(); }
    void onEquipmentTab(engine::Ref*, engine::ControlEvent) { onClickEquipmentFacility(); }
    void onReinforceButton(engine::Ref*, engine::ControlEvent) { onClickReinforce(); }
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClickClose(); }

    int m_mode = kModeNone;
    int m_current = 0;
    int m_target = 0;
    int m_maximum = 0;
    int m_shortfall = 0;
    int m_cost = 0;
    int m_gold = 0;
    engine::ControlButton* m_plus = nullptr;
    engine::ControlButton* m_minus = nullptr;
    engine::ControlButton* m_reinforce = nullptr;
    engine::ControlButton* m_equipmentTab = nullptr;
    engine::ControlButton* m_baseTab = nullptr;
    ZVLabel* m_currentLabel = nullptr;
    ZVLabel* m_targetLabel = nullptr;
    ZVLabel* m_shortfallLabel = nullptr;
    ZVLabel* m_costLabel = nullptr;
    ZVLabel* m_goldLabel = nullptr;
};

// The construction scene after a reinforcement: the hoist, the line of the
// maker, the base with its old levels, the loading animation, a white-out and
// the base again after 6.75 s.
class BaseReinforceSfxLayer : public engine::Layer {
public:
    static constexpr float kTotalSeconds = 3.0f + 3.75f;
    ENGINE_CREATE_FUNC(BaseReinforceSfxLayer)
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void showLoading();
    void playSe(float dt);
    void whiteOut();
    void finish();

private:
    engine::LayerColor* m_black = nullptr;
    engine::LayerColor* m_white = nullptr;
    int m_seCount = 0;
};

class BaseReinforceSfxScene : public engine::Scene {
public:
    static BaseReinforceSfxScene* create();
};
