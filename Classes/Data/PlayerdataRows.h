// The long lists of a "playerdata" answer made into their stores'
// dictionaries or records while the answer's text is read, without their
// rows in the tree (each list's place then holds an empty array): the units
// ("playercards"), the fittings of force chips and weapons, the force chips
// and the weapons. Read the text with
// Utilities::readIntoJSON(bytes, tree, routes(), kListCount).
#pragma once

#include <cstddef>

#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/RecordList.h"
#include "Data/UnitManager.h"
#include "Data/Weapon.h"
#include "Data/WeaponEquipmentManager.h"
#include "engine/base/JsonParse.h"

class PlayerdataRows {
public:
    static constexpr std::size_t kListCount = 5;

    PlayerdataRows();
    PlayerdataRows(const PlayerdataRows&) = delete;
    PlayerdataRows& operator=(const PlayerdataRows&) = delete;

    const engine::json::ListRoute* routes() const { return m_routes; }

    AnswerUnitRows units;
    RecordRows::ListReader chipFittings;    // "playercards_playerrunes"
    RecordRows::ListReader weaponFittings;  // "playercards_playerpassiveskills"
    RecordRows::RecordsById<ForceChip> chips;  // "playerrunes"
    RecordRows::RecordsById<Weapon> weapons;   // "playerpassiveskills"

private:
    engine::json::ListRoute m_routes[kListCount];
};
