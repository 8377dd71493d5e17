// UnitManager::getUnitDataAt (a row's unit by the row's place in the array
// the units were made from) answers as getUnitData, whatever happened to the
// store or the rows since.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "PlayerTestSupport.h"
#include "engine/base/Ref.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// Every place of the rows (and two beyond) with every id asked for: both
// look-ups give the same unit.
void expectSameUnits(const engine::Array* rows, const std::vector<std::string>& ids, const char* when) {
    UnitManager* units = UnitManager::sharedInstance();
    for (std::size_t place = 0; place < rows->count() + 2; ++place)
        for (const std::string& id : ids)
            EXPECT_EQ(units->getUnitDataAt(place, id), units->getUnitData(id)) << when << ": " << place << " " << id;
}

}  // namespace

TEST_F(PlayerTest, AUnitByItsRowsPlaceIsTheUnitOfItsId) {
    // Two rows of one id (the first makes the unit), a row that is no
    // dictionary, ids that start alike.
    engine::Array* rows = UnitManager::jsonToCcarray(json(R"([
      {"id": "a", "card_id": 5001, "level": 3}, {"id": "b", "card_id": 5002, "level": 4},
      {"id": "a", "card_id": 5003, "level": 5}, {"id": "ab", "card_id": 5001, "level": 6}])"));
    rows->insertObject(engine::String::create("not a row"), 2);
    UnitManager* units = UnitManager::sharedInstance();
    units->setUnitData(rows);
    const std::vector<std::string> ids = {"a", "b", "ab", "", "c", "not a row"};
    expectSameUnits(rows, ids, "made");
    EXPECT_EQ(units->getUnitDataAt(3, "a")->getLevel(), 3);  // the first row's unit

    units->removeUnit("b");
    expectSameUnits(rows, ids, "one removed");
    EXPECT_EQ(units->getUnitDataAt(1, "b"), nullptr);

    // Made again, then a row's id changed in place.
    units->setUnitData(rows);
    engine::as<engine::Dictionary>(rows->objectAtIndex(0))->setObject(engine::String::create("b"), "id");
    expectSameUnits(rows, ids, "an id changed");

    // Other units made from other rows: the earlier rows' places mean nothing.
    engine::Array* others = UnitManager::jsonToCcarray(json(R"([{"id": "c", "card_id": 5001}, {"id": "a"}])"));
    units->setUnitData(others);
    expectSameUnits(rows, ids, "other rows");
    EXPECT_EQ(units->getUnitDataAt(0, "c"), units->getUnitData("c"));

    units->removeUnitList();
    expectSameUnits(rows, ids, "all removed");
    EXPECT_EQ(units->getUnitDataAt(0, "c"), nullptr);
    engine::AutoreleasePool::getInstance()->clear();
}
