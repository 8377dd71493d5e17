// Level training (gold) and skill training (skill stones) of one unit: the
// player picks a target level with the arrows, sees the cost and the stats at
// the target, and confirms; the server trains, the popup plays the growth
// cut-in and shows the new values, and stays open for more.
#pragma once

#include <string>

#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "Unit/UnitGrowthRules.h"

namespace engine {
class ControlButton;
namespace network {
class HttpClient;
}
}  // namespace engine
class Unit;
class ZVLabel;

class UnitReinforceLayer : public engine::Layer {
public:
    static constexpr int kModeLevel = 100;
    static constexpr int kModeSkill = 101;
    static constexpr int kOpenerList = 0;
    static constexpr int kOpenerDetail = 1;
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonPriority = -200;
    static constexpr const char* kTag = "UNIT_REINFORCE";
    static constexpr const char* kPathLevel = "card/training";
    static constexpr const char* kPathSkill = "card/training_skill";

    // Null when the id names no held unit.
    static UnitReinforceLayer* create(const std::string& id, int mode, int opener);
    virtual bool init(const std::string& id);

    void onPlus();
    void onMinus();
    void changeTargetLv(bool up);
    void onChangeMode(engine::Ref* sender, engine::ControlEvent event);
    void onOk();
    void onClose();
    void putUnit();
    void putUnitComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void updateWindow();

    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    // The request body of a training to `target`.
    static std::string trainingBody(const std::string& id, int mode, int target);

    // ---- inspection ----
    int getMode() const { return m_mode; }
    const UnitGrowthRules::Training& getLevel() const { return m_level; }
    const UnitGrowthRules::Training& getSkill() const { return m_skill; }
    engine::ControlButton* getPlusButton() const;
    engine::ControlButton* getMinusButton() const;
    engine::ControlButton* getOkButton() const;
    engine::ControlButton* getModeButton(int mode) const { return mode == kModeSkill ? m_skillMode : m_levelMode; }
    engine::Node* getPanel(int mode) const { return mode == kModeSkill ? m_skillPanel.panel : m_levelPanel.panel; }
    // Texts of the shown panel's labels.
    std::string currentText() const;
    std::string targetText() const;
    std::string nextText() const;
    std::string costText() const;
    std::string ownedText() const;
    std::string statText(int index) const;  // 0..4 current HP, robot ATK/DEF, vehicle ATK/DEF; 5..9 the target's

private:
    struct Panel {
        engine::Node* panel = nullptr;
        ZVLabel* current = nullptr;
        ZVLabel* target = nullptr;
        ZVLabel* next = nullptr;
        ZVLabel* cost = nullptr;
        ZVLabel* owned = nullptr;
        ZVLabel* currentSummary = nullptr;
        ZVLabel* targetSummary = nullptr;
        engine::ControlButton* plus = nullptr;
        engine::ControlButton* minus = nullptr;
        engine::ControlButton* ok = nullptr;
    };
    Unit* unit() const;
    void showWindow();
    void showContent();
    void buildPanel(Panel& p, int mode);
    void readValues();
    const Panel& shown() const { return m_mode == kModeSkill ? m_skillPanel : m_levelPanel; }
    void refreshOpener();

    void onPlusButton(engine::Ref*, engine::ControlEvent) { onPlus(); }
    void onMinusButton(engine::Ref*, engine::ControlEvent) { onMinus(); }
    void onOkButton(engine::Ref*, engine::ControlEvent) { onOk(); }
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClose(); }

    std::string m_id;
    int m_mode = kModeLevel;
    int m_opener = kOpenerList;
    int m_cardId = 0;
    UnitGrowthRules::Training m_level;
    UnitGrowthRules::Training m_skill;
    int m_stats[10] = {};
    Panel m_levelPanel;
    Panel m_skillPanel;
    ZVLabel* m_statLabels[10] = {};
    engine::ControlButton* m_levelMode = nullptr;
    engine::ControlButton* m_skillMode = nullptr;
};
