// The developer's battle test screen: the damage of one hit between a unit
// of the current party and an enemy set up from six edit boxes, by the
// battle's own damage rule. Every value typed is checked against its range
// before it is used; a value out of range is refused with a message and
// changes nothing.
#pragma once

#include <string>

#include "Battle/BattleRecords.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace battle {
class BattleUnit;
}
namespace engine {
class EditBox;
class LabelTTF;
}  // namespace engine

class BattleCheckLayer : public engine::Layer {
public:
    enum Box { kBoxId = 0, kBoxType, kBoxElemType, kBoxAtkType, kBoxProtType, kBoxLevel, kBoxCount };
    // The range of each box's value (an empty box counts as 1).
    struct Range {
        const char* name;
        int low, high;
    };
    static const Range kRanges[kBoxCount];

    static BattleCheckLayer* create();
    ~BattleCheckLayer() override;
    bool init() override;
    void keyBackClicked() override { onPushedLeave(); }

    void onPushedIdSetterPlayer();
    void onPushedOk(engine::Ref* text);
    void onPushedIdSetterEnemy();
    void onPushedAtkPlayer();
    void onPushedAtkEnemy();
    void onPushedLeave();

    // A box's text as its value: "" counts as 1 (as does 0); false when the
    // text is not a whole number within the range.
    static bool readValue(const std::string& text, const Range& range, int& value);
    // The party slot of a text: a whole number 0..4.
    static bool readSlot(const std::string& text, int& slot);

    // ---- inspection ----
    int getDeckSlot() const { return m_deckSlot; }
    battle::BattleUnit* getPlayerUnit() const { return m_playerUnit; }
    battle::BattleUnit* getEnemyUnit() const { return m_enemyUnit; }
    engine::EditBox* getBox(int i) const { return i >= 0 && i < kBoxCount ? m_boxes[i] : nullptr; }
    std::string playerDamageText() const;
    std::string enemyDamageText() const;
    std::string messageText() const;

private:
    void onButton(engine::Ref* sender, engine::ControlEvent);
    void addButton(const char* text, float x, float y, int tag);
    void showMessage(const std::string& text);
    bool setPlayerSlot(int slot);
    int hit(battle::BattleUnit* attacker, battle::BattleUnit* defender);

    int m_deckSlot = -1;
    battle::BattleUnit* m_playerUnit = nullptr;  // retained
    battle::BattleUnit* m_enemyUnit = nullptr;   // retained
    // The records the units were set up from (a party unit keeps its record by reference).
    battle::PartyMember m_member;
    battle::CardRecord m_enemyCard;
    battle::EnemyRecord m_enemyRow;
    engine::LabelTTF* m_playerDamageLabel = nullptr;
    engine::LabelTTF* m_enemyDamageLabel = nullptr;
    engine::LabelTTF* m_messageLabel = nullptr;
    engine::LabelTTF* m_unitLabel = nullptr;
    engine::EditBox* m_boxes[kBoxCount] = {};
};

class BattleCheckScene : public engine::Scene {
public:
    static BattleCheckScene* create();
    BattleCheckLayer* getLayer() const { return m_layer; }

private:
    BattleCheckLayer* m_layer = nullptr;
};
