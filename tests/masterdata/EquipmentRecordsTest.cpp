/*
 * Checks how weapon, force chip, item and item evolution rows become records, and how their words
 * and comma lists turn into numbers and arrays. The start-up managers are already loaded from the
 * fixture when a test begins, so most tests query them at once; the word test loads its own rows
 * first. Weapons, chips and items answer null for an unknown id, while item evolutions answer a
 * zeroed record.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/ForceChipTemplateManager.h"
#include "Data/ItemEvolutionManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/WeaponTemplateManager.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {

class EquipmentRecordsTest : public MasterDataTest {};

// Copies an engine array into plain strings so that a whole list can be compared in one
// expectation. The cast is unchecked, so the array must hold only engine::String objects, and the
// pointer must not be null; weapons with empty or NULL lists therefore have to supply an empty
// array.
std::vector<std::string> texts(engine::Array* list) {
    std::vector<std::string> out;
    for (engine::Ref* object : *list) out.push_back(static_cast<engine::String*>(object)->getString());
    return out;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(EquipmentRecordsTest, WeaponsMapTheirWordsAndSplitTheirLists) {
    struct Case {
        int id;
        int parameterType, selectType, triggerType;
        Texts targets, calculation;
    };
    // The three numbers are the codes of the row's parameter, select and trigger words; 0 means
    // that the word was empty or unknown. Weapon 3004, for example, reads as 3, 2 and 2 with
    // targets "4" and "5" and the single calculation element "4".
    const Case cases[] = {
        {3001, 1, 2, 1, {"1", "2", "3"}, {"1", "2"}},
        {3002, 1, 1, 1, {"1"}, {}},
        {3003, 2, 2, 0, {}, {}},          // empty trigger word
        {3004, 3, 2, 2, {"4", "5"}, {"4"}},
        {3005, 0, 0, 0, {}, {}},          // unknown words, NULL lists
    };
    WeaponTemplateManager* weapons = WeaponTemplateManager::sharedInstance();
    EXPECT_EQ(weapons->records().size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        WeaponTemplate* weapon = weapons->getWeaponTemplate(c.id);
        // The fatal check ends the test before a missing weapon is dereferenced; the trace above
        // names the id that failed.
        ASSERT_NE(weapon, nullptr);
        EXPECT_EQ(weapon->getParameterType(), c.parameterType);
        EXPECT_EQ(weapon->getSelectType(), c.selectType);
        EXPECT_EQ(weapon->getTriggerType(), c.triggerType);
        EXPECT_EQ(texts(weapon->getTargetElementsIds()), c.targets);
        EXPECT_EQ(texts(weapon->getcalcElementIds()), c.calculation);
    }
    WeaponTemplate* barrel = weapons->getWeaponTemplate(3001);
    EXPECT_EQ(barrel->getWeaponName(), "ロングバレル");
    EXPECT_EQ(barrel->getSummary(), "攻撃力を上げる。");
    EXPECT_EQ(barrel->getRarity(), 1u);
    EXPECT_EQ(barrel->getLevelLimit(), 10u);
    EXPECT_EQ(barrel->getParameterId(), 1u);
    EXPECT_FLOAT_EQ(barrel->getEffectValue(), 5.0f);
    EXPECT_FLOAT_EQ(barrel->getEffectValueLimit(), 15.0f);
    EXPECT_FLOAT_EQ(barrel->getTriggerRate(), 100.0f);
    EXPECT_EQ(barrel->getCalucrationId(), 1u);
    // Weapon 3005 reads its effect limit as zero, in line with its unknown words and NULL lists:
    // such a row is still loaded and kept among the five records.
    EXPECT_FLOAT_EQ(weapons->getWeaponTemplate(3005)->getEffectValueLimit(), 0.0f);
    EXPECT_EQ(weapons->getWeaponTemplate(1), nullptr);
    // Removing the list empties the cache for good: the next lookup gives null and does not load
    // the weapons again by itself.
    weapons->removeTempList();
    EXPECT_EQ(weapons->getWeaponTemplate(3001), nullptr);
}

TEST_F(EquipmentRecordsTest, WordsAreExactAndCaseSensitive) {
    // Row 1 varies the letter case of its words and row 2 adds a trailing or leading space. Only
    // 'dead' matches exactly and gives 2; the other five words give 0, so neither case nor spaces
    // are adjusted before comparing.
    useDb(buildDb("weapon-words", "insert into passiveskills (id, parameter_type, selecttype, triggertype) values"
                                  " (1, 'cardstatus', 'All', 'Start'), (2, 'Item ', ' self', 'dead');"));
    WeaponTemplateManager* weapons = WeaponTemplateManager::sharedInstance();
    // The manager still holds the fixture's weapons from the set-up, so it has to be loaded again
    // before ids 1 and 2 can be found.
    ASSERT_TRUE(weapons->initWithDB());
    EXPECT_EQ(weapons->getWeaponTemplate(1)->getParameterType(), 0);
    EXPECT_EQ(weapons->getWeaponTemplate(1)->getSelectType(), 0);
    EXPECT_EQ(weapons->getWeaponTemplate(1)->getTriggerType(), 0);
    EXPECT_EQ(weapons->getWeaponTemplate(2)->getParameterType(), 0);
    EXPECT_EQ(weapons->getWeaponTemplate(2)->getSelectType(), 0);
    EXPECT_EQ(weapons->getWeaponTemplate(2)->getTriggerType(), 2);
}

TEST_F(EquipmentRecordsTest, ForceChips) {
    ForceChipTemplateManager* chips = ForceChipTemplateManager::sharedInstance();
    EXPECT_EQ(chips->records().size(), 10u);
    ForceChipTemplate* chip = chips->getChipTemplate(2007);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->getForceChipName(), "水のチップβ");
    EXPECT_EQ(chip->getElementId(), 2u);
    // The chip keeps its parameter type as the text of the row, whereas a weapon turns the same
    // kind of word into a number.
    EXPECT_EQ(chip->getParameter_type(), "Cardstatus");
    EXPECT_EQ(chip->getRuneEffectId(), 3u);
    EXPECT_EQ(chip->getSalePrice(), 700u);
    EXPECT_EQ(chip->getSummary(), "水属性の力を高める。");
    EXPECT_EQ(chips->getChipTemplate(1), nullptr);
    chips->removeChipList();
    EXPECT_EQ(chips->records().size(), 0u);
}

TEST_F(EquipmentRecordsTest, ItemsOfEveryCategory) {
    struct Case {
        int id, category;
    };
    // Several items may share a category: 1003001 and 1004001 both give 3. Zero stands for no
    // category and is also the answer for 99, which has no record.
    const Case cases[] = {{1001001, 1}, {1002001, 2}, {1003001, 3}, {1004001, 3}, {4001, 4},
                          {5001, 5},    {6001, 6},    {7001, 0},    {99, 0}};
    ItemTemplateManager* items = ItemTemplateManager::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(items->getItemCategory(c.id), c.category);
    }
    ItemTemplate* cube = items->getItemTemplate(1004001);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getId(), 1004001u);
    // The record's own category id is a separate value from the manager's answer: item 1004001
    // holds 2 here but getItemCategory gives 3 for it. The two must not be exchanged.
    EXPECT_EQ(cube->getItemCategoryId(), 2u);
    EXPECT_EQ(items->getName(1004001), "エネルギーキューブ");
    EXPECT_EQ(items->getSummary(1004001), "エネルギーを回復する。");
    EXPECT_EQ(items->getPrice(1004001), 100);
    // The manager's shortcuts accept an unknown id and answer empty text or 0, so callers need no
    // null check. Only getItemTemplate itself gives null.
    EXPECT_EQ(items->getName(99), "");
    EXPECT_EQ(items->getSummary(99), "");
    EXPECT_EQ(items->getPrice(99), 0);
    EXPECT_EQ(items->getItemTemplate(99), nullptr);
}

TEST_F(EquipmentRecordsTest, ItemEvolutionRows) {
    ItemEvolution* row = ItemEvolutionManager::getItemEvolution(1002232);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getId(), 1002232u);
    EXPECT_EQ(row->getElementId(), 3u);
    EXPECT_EQ(row->getItemQualityId(), 2u);
    // An unknown evolution id gives a blank record, so a caller has to test for id 0 and not for
    // null.
    ItemEvolution* none = ItemEvolutionManager::getItemEvolution(42);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getId(), 0u);
    EXPECT_EQ(none->getItemQualityId(), 0u);
}
