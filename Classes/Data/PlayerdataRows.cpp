/*
 * Ties the five long lists of the answer to the readers that take their rows. The constructor
 * gives the fitting, chip and weapon readers their path in the answer and their columns; the chip
 * and weapon readers also get a function that makes the record from the row's columns. The routes
 * gathered at the end are what routes() hands to the parser.
 */
#include "Data/PlayerdataRows.h"

namespace {

using RecordRows::Column;
// The members ForceChip::createWithJsonValue and Weapon::createWithJsonValue
// read, after the row's "id".
constexpr RecordRows::Field kChipFields[] = {{"id", Column::kText},         {"rune_id", Column::kNumber},
                                             {"power", Column::kNumber},    {"power_max", Column::kNumber},
                                             {"updated_at", Column::kNumber}, {"level", Column::kNumber}};
constexpr RecordRows::Field kWeaponFields[] = {{"id", Column::kText},
                                               {"level", Column::kNumber},
                                               {"passiveskill_id", Column::kNumber},
                                               {"created_at", Column::kNumber}};

// The numbers given to intOf are positions in kChipFields: 0 is the text "id", so 2 is "power" and
// 3 is "power_max". Reordering the table without these calls would mix up the values.
ForceChip* chipOf(const RecordRows::RecordsById<ForceChip>& row) {
    return ForceChip::newWithValues(row.intOf(1), row.intOf(2), row.intOf(3), row.intOf(4), row.intOf(5));
}

Weapon* weaponOf(const RecordRows::RecordsById<Weapon>& row) {
    return Weapon::newWithValues(row.intOf(1), row.intOf(2), row.intOf(3));
}

}  // namespace

// m_routes is filled last because it is declared after the readers, whose route() needs them
// already constructed.
PlayerdataRows::PlayerdataRows()
    : chipFittings({"playerdata", "playercards_playerrunes"}, ForceChipEquipmentManager::kFields,
                   ForceChipEquipmentManager::kFieldCount),
      weaponFittings({"playerdata", "playercards_playerpassiveskills"}, WeaponEquipmentManager::kFields,
                     WeaponEquipmentManager::kFieldCount),
      chips({"playerdata", "playerrunes"}, kChipFields, sizeof kChipFields / sizeof kChipFields[0], &chipOf),
      weapons({"playerdata", "playerpassiveskills"}, kWeaponFields, sizeof kWeaponFields / sizeof kWeaponFields[0],
              &weaponOf),
      m_routes{units.route(), chipFittings.route(), weaponFittings.route(), chips.route(), weapons.route()} {}
