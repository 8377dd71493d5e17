// The player's units by server id (byte-wise order).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <picojson.h>

#include "Data/RecordList.h"
#include "Data/Unit.h"

// The dictionaries of UnitManager::jsonToCcarray for the "playercards" list
// of an answer's "playerdata", made while the answer's text is read
// (Utilities::readIntoJSON with route()): the tree then holds an empty list
// there, and rows() is what jsonToCcarray gives of the list. Beside each
// dictionary it keeps what a unit reads of it, as numbers.
class AnswerUnitRows : public RecordRows::ListReader {
public:
    AnswerUnitRows();

    // UnitRow::of each dictionary of rows(), in the same order.
    const std::vector<UnitRow>& unitRows() const { return m_unitRows; }

    void forget() override;

protected:
    void rowMade() override;

private:
    std::vector<UnitRow> m_unitRows;
};

class UnitManager {
public:
    static UnitManager* sharedInstance();
    virtual ~UnitManager() = default;

    // New array (autoreleased) of unit dictionaries, one per "playercards"
    // row in order: "id" as text, the numbers as decimal texts.
    static engine::Array* jsonToCcarray(const picojson::value& rows);
    // Replaces the whole store with units made from the dictionaries (of two
    // with one id the first stays).
    void setUnitData(const engine::Array* unitDictionaries);
    // setUnitData(rows.rows()), each unit made of the row's numbers.
    void setUnitData(const AnswerUnitRows& rows);
    void setUnitDataWithJson(const picojson::value& rows);

    Unit* getUnitData(const std::string& uniqueId) const;
    // getUnitData(uniqueId) for the dictionary at `place` of the array last
    // given to setUnitData: while the store is unchanged since, the entry
    // that dictionary found is looked at first (no search when its id is the
    // same).
    Unit* getUnitDataAt(std::size_t place, const std::string& uniqueId) const;
    // The first unit in server-id order of that card, or null.
    Unit* getUnitDataWithCardId(int cardId) const;
    void removeUnit(const std::string& uniqueId);
    void removeUnitList();
    int getUnitCount() const { return static_cast<int>(m_units.size()); }

    // A unit picked with the game's random source; null when there is none.
    Unit* getRandomUnit() const;
    // A random unit of that rarity outside the current party, or null.
    Unit* getRandomUnit(int rarity) const;
    // Server ids of all units in a random order (new autoreleased array of texts).
    engine::Array* getRandomUnitListName() const;

    const std::map<std::string, Unit*>& getUnitList() const { return m_units.map(); }

protected:
    UnitManager() = default;
    RecordMap<Unit> m_units;

private:
    // setUnitData of the dictionaries, the unit of element i made of
    // *rowAt(i, element) (null: that element makes no unit).
    template <class RowAt>
    void fill(const engine::Array* unitDictionaries, RowAt rowAt);

    // Per dictionary of the last setUnitData, the store's entry under its
    // id (end() for one that made no unit); emptied by every change.
    std::vector<std::map<std::string, Unit*>::const_iterator> m_entryOfRow;
};
