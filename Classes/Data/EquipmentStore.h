// What the two fitting stores (force chips and weapons on units) have in
// common: the fittings in the order of the answer, indexed by unit, and the
// questions who carries what. `Kind` names the fitting record, the member
// of the row that holds the fitted thing's server id, how to read that id
// from a fitting and how to find the master id of a held thing:
//
//   struct Kind {
//       using Fitting = ...;              // record with createWithDictionary, getUnitId
//       static constexpr const char* kThingKey = "...";
//       static std::string thingIdOf(const Fitting*);
//       static bool heldMasterId(const std::string& thingId, int& masterId);  // false when not held
//   };
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include <picojson.h>

#include "Data/JsonRead.h"
#include "Data/RecordList.h"
#include "engine/base/Values.h"

template <class Kind>
class EquipmentStore {
public:
    using Fitting = typename Kind::Fitting;

    virtual ~EquipmentStore() = default;

    // False (and no change) when the value is not an array; else its rows
    // ("id", "playercard_id" and the thing's id, all texts) become fitting
    // dictionaries for initWithArray. True.
    bool initWithJson(const picojson::value& rows) {
        const picojson::array* list = JsonRead::asArray(&rows);
        if (!list) return false;
        return initWithArray(RecordRows::dictionariesOf(*list, kFields, kFieldCount));
    }
    // The same for a list whose rows were made while the answer's text was
    // read (`read`, with kFields): its rows when the text held the list there,
    // else the tree's value.
    bool initWithJson(const picojson::value& rows, const RecordRows::ListReader* read) {
        if (read && read->found()) return initWithArray(read->rows());
        return initWithJson(rows);
    }
    // The fields of a fitting dictionary.
    static constexpr RecordRows::Field kFields[] = {{"id", RecordRows::Column::kText},
                                                    {"playercard_id", RecordRows::Column::kText},
                                                    {Kind::kThingKey, RecordRows::Column::kText}};
    static constexpr std::size_t kFieldCount = 3;
    // Replaces the fittings with one per dictionary, in order. True.
    bool initWithArray(const engine::Array* rows) {
        m_byUnit.clear();
        m_fittings.assign(rows, [this](Fitting* fitting) {
            m_byUnit[fitting->getUnitId()].push_back(Kind::thingIdOf(fitting));
        });
        return true;
    }
    // The unit carrying the thing (first fitting); "" when it is not fitted.
    std::string getEquipUnit(const std::string& thingId) const {
        for (Fitting* fitting : m_fittings.records())
            if (Kind::thingIdOf(fitting) == thingId) return fitting->getUnitId();
        return std::string();
    }
    int count() const { return static_cast<int>(m_fittings.size()); }
    int countUnitEquip(const std::string& unitId) const { return static_cast<int>(thingIdsOfUnit(unitId).size()); }
    // True when the unit carries a thing of the same kind (master id) as the
    // given held one, the given one included; false when it is not held.
    // Fitted ids that name nothing held are skipped.
    bool isEquip(const std::string& unitId, const std::string& thingId) const {
        int given = 0;
        if (!Kind::heldMasterId(thingId, given)) return false;
        for (const std::string& id : thingIdsOfUnit(unitId)) {
            int fitted = 0;
            if (Kind::heldMasterId(id, fitted) && fitted == given) return true;
        }
        return false;
    }
    void removeAll() {
        m_fittings.clear();
        m_byUnit.clear();
    }

    const std::vector<Fitting*>& getFittings() const { return m_fittings.records(); }

protected:
    EquipmentStore() = default;

    // New autoreleased array of texts: the thing id of every fitting, in order.
    engine::Array* thingList() const {
        engine::Array* ids = engine::Array::createWithCapacity(m_fittings.size());
        for (Fitting* fitting : m_fittings.records()) ids->addObject(engine::String::create(Kind::thingIdOf(fitting)));
        return ids;
    }
    // The same for the fittings of one unit (empty when none).
    engine::Array* thingListOfUnit(const std::string& unitId) const {
        const std::vector<std::string>& fitted = thingIdsOfUnit(unitId);
        engine::Array* ids = engine::Array::createWithCapacity(fitted.size());
        for (const std::string& id : fitted) ids->addObject(engine::String::create(id));
        return ids;
    }
    const std::vector<std::string>& thingIdsOfUnit(const std::string& unitId) const {
        static const std::vector<std::string> none;
        auto it = m_byUnit.find(unitId);
        return it == m_byUnit.end() ? none : it->second;
    }

private:
    RecordList<Fitting> m_fittings;
    // Unit server id -> fitted thing ids, in fitting order.
    std::unordered_map<std::string, std::vector<std::string>> m_byUnit;
};
