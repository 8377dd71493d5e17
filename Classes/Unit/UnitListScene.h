// The unit list. For now the scene only shows its name.
#pragma once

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
    UnitListMode getMode() const { return m_mode; }

private:
    UnitListMode m_mode = kUnitListModeDetail;
};
