#include "Data/PlayerdataRows.h"

PlayerdataRows::PlayerdataRows()
    : chipFittings({"playerdata", "playercards_playerrunes"}, ForceChipEquipmentManager::kFields,
                   ForceChipEquipmentManager::kFieldCount),
      weaponFittings({"playerdata", "playercards_playerpassiveskills"}, WeaponEquipmentManager::kFields,
                     WeaponEquipmentManager::kFieldCount),
      m_routes{units.route(), chipFittings.route(), weaponFittings.route()} {}
