// One fitting of a force chip to a unit ("playercards_playerrunes" row): the fitting's
// server id, the unit's server id and the force chip's server id.
#pragma once

#include <string>

#include "engine/base/Values.h"

class ForceChipEquipment : public engine::Ref {
public:
    // From a fitting dictionary of texts "id", "playercard_id",
    // "playerrune_id"; autoreleased.
    static ForceChipEquipment* createWithDictionary(const engine::Dictionary* row);
    ForceChipEquipment() = default;

    virtual std::string getUniqueId() const { return m_uniqueId; }
    virtual void setUniqueId(std::string id) { m_uniqueId = std::move(id); }
    virtual std::string getUnitId() const { return m_unitId; }
    virtual void setUnitId(std::string id) { m_unitId = std::move(id); }
    virtual std::string getChipId() const { return m_chipId; }
    virtual void setChipId(std::string id) { m_chipId = std::move(id); }

protected:
    std::string m_uniqueId;
    std::string m_unitId;
    std::string m_chipId;
};
