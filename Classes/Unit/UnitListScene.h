// The unit list. For now the scene only shows its name.
#pragma once

#include <string>

#include "engine/scene/Scene.h"

enum UnitListMode {
    kUnitListModeDetail = 100,
    kUnitListModeReinforce = 101,
    kUnitListModeSkillUp = 102,
    kUnitListModeEvolution = 103,
    kUnitListModeSell = 104,
    kUnitListModePartyEdit = 105,
};

class UnitListScene : public engine::Scene {
public:
    static UnitListScene* create(UnitListMode mode);
    static UnitListScene* createFromUnitEdit(int deckNo, int fromPartySelection, const std::string& unitId);
    static UnitListScene* createFromEquipment(const std::string& unitId, UnitListMode mode);
    UnitListMode getMode() const { return m_mode; }

private:
    static UnitListScene* make(UnitListMode mode);
    UnitListMode m_mode = kUnitListModeDetail;
};
