// The player's weapons by weapon server id (byte-wise order).
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/RecordList.h"
#include "Data/Weapon.h"

class WeaponManager {
public:
    static WeaponManager* sharedInstance();
    virtual ~WeaponManager() = default;

    // Replaces the store with the rows of the "playerpassiveskills" array,
    // each under its "id" text (first wins); a value that is not an array
    // leaves the store empty. True.
    bool initWithJsonValue(const picojson::value& rows);
    // The same for a list whose records were made while the answer's text
    // was read (its records when the text held the list, else the tree's).
    bool initWithJsonValue(const picojson::value& rows, RecordRows::RecordsById<Weapon>* read);
    // The weapon, or null.
    Weapon* getWeapon(const std::string& weaponId) const;
    // A copy of the map (the store keeps its references).
    std::map<std::string, Weapon*> getWeaponList() const { return m_weapons.map(); }
    int getWeaponCount() const { return static_cast<int>(m_weapons.size()); }
    void removeWeaponList();

protected:
    WeaponManager() = default;
    RecordMap<Weapon> m_weapons;
};
