/*
 * Reads master data through the shared unit managers and compares it with the rows of a fixture
 * database: cards, their two forms, rarities, level gold, customisation needs and presentation
 * settings. Most tests use the data the base fixture has in place; those about odd rows build a
 * small database with buildDb, switch to it with useDb and then load or look up again. The
 * managers are shared instances, so flags, lookups and item lists set here live outside the test
 * object. Several tests compare record pointers rather than contents, because whether a load keeps
 * or replaces a record matters to whoever holds it.
 */
#include <string>

#include <gtest/gtest.h>
#include <picojson.h>

#include "Data/ItemManager.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSettingsManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {

class UnitRecordsTest : public MasterDataTest {
protected:
    UnitTemplateManager* templates() { return UnitTemplateManager::sharedInstance(); }
    UnitTransformationManager* forms() { return UnitTransformationManager::sharedInstance(); }
    UnitEvolutionDataManager* evolution() { return UnitEvolutionDataManager::sharedInstance(); }
};

// The text has to be well-formed JSON, because the error string that picojson::parse returns is
// not looked at.
picojson::value parse(const char* text) {
    picojson::value v;
    picojson::parse(v, std::string(text));
    return v;
}

}  // namespace

TEST_F(UnitRecordsTest, TemplatesCarryTheCardRowSkillsAndAttackElements) {
    EXPECT_EQ(templates()->records().size(), 42u);  // the fixture's 42 cards
    UnitTemplate* unit = templates()->getUnitTemplate(1011);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getBaseCardID(), 1011);
    EXPECT_EQ(unit->getName(), "コルタ・ランサー");
    EXPECT_EQ(unit->getRarity(), 2);
    EXPECT_EQ(unit->getRaceType(), 2);
    EXPECT_EQ(unit->getElements(), 2);
    EXPECT_EQ(unit->getBaseHp(), 800 + 150 * 2 + 10);
    EXPECT_EQ(unit->getVqBonus(), 10);
    EXPECT_EQ(unit->getCostVq(), 0);
    EXPECT_EQ(unit->getGrowthType(), 0);
    EXPECT_EQ(unit->getSalePrice(), 0);
    EXPECT_FALSE(unit->gethaveFlg());
    EXPECT_EQ(unit->getCommandSkillId(), 1002);
    EXPECT_EQ(unit->getTeamSkillId(), 1007);
    engine::Array* elements = unit->getCardAttackElements();
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->count(), 2u);
    auto* first = static_cast<engine::Dictionary*>(elements->objectAtIndex(0));
    // Attack-element rows stay dictionaries keyed by column name instead of typed records, so each
    // value is converted as it is read.
    EXPECT_EQ(first->valueForKey("element_id")->getString(), "2");
    EXPECT_FLOAT_EQ(first->valueForKey("damage_rate")->floatValue(), 150.0f);

    // A customised card of an odd line has no attack-element rows: an empty set.
    UnitTemplate* plain = templates()->getUnitTemplate(1012);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->getCardAttackElements(), nullptr);
    EXPECT_EQ(plain->getCardAttackElements()->count(), 0u);
    // An unknown card gives null, while a known card without attack rows gives an empty array:
    // callers must test the first and can simply loop over the second.
    EXPECT_EQ(templates()->getUnitTemplate(5), nullptr);
}

TEST_F(UnitRecordsTest, CommandAndTeamSkillsOfCards) {
    // A 0 in command or team means the card has no link of that kind.
    struct Case {
        int card, command, team;
    };
    const Case cases[] = {
        {1001, 1001, 0},     // two command skills: the first link wins
        {1111, 0, 1006},     // only a team link
        {1051, 1013, 1033},  // team link after the command link
        {1043, 1005, 0},
    };
    for (const Case& c : cases) {
        // Names the card in a failure message, since the checks in the loop body are the same for
        // each case.
        SCOPED_TRACE(c.card);
        UnitTemplate* unit = templates()->getUnitTemplate(c.card);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->getCommandSkillId(), c.command);
        EXPECT_EQ(unit->getTeamSkillId(), c.team);
    }
}

TEST_F(UnitRecordsTest, InitWithCardIdLoadsThatCardOnlyWhenMissing) {
    UnitTemplate* cached = templates()->getUnitTemplate(1001);
    EXPECT_TRUE(templates()->initWithCardID(1001));
    // The same pointer must come back: a card that is already listed counts as success and its
    // record is not replaced. The form manager behaves differently, see
    // FormLoadOfOneCardInstallsFreshRecords.
    EXPECT_EQ(templates()->getUnitTemplate(1001), cached);

    templates()->removeTemplateList();
    // A lookup does not load a missing card by itself, so initWithCardID has to come before it.
    // The pointer in cached is not used after the list is emptied, as nothing here retains it.
    EXPECT_EQ(templates()->getUnitTemplate(1002), nullptr);
    EXPECT_TRUE(templates()->initWithCardID(1002));
    UnitTemplate* loaded = templates()->getUnitTemplate(1002);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getName(), "ゼルヴァ改・ガンナー");  // the card itself, not the last of its line
    EXPECT_EQ(loaded->getBaseCardID(), 1001);
    EXPECT_EQ(loaded->getCardAttackElements()->count(), 2u);
    // Only the requested card was loaded; its base card 1001 was not brought in with it.
    EXPECT_EQ(templates()->records().size(), 1u);
}

TEST_F(UnitRecordsTest, OwnedCardsAreMarkedAndNeverUnmarked) {
    // One entry for each case: 1001 is a plain match, "1002" is a string and is not accepted, 99
    // is no known card, 5 is not an object, the next has no card_id, and 1021.7 is cut to 1021.
    picojson::value owned = parse(R"([{"card_id":1001},{"card_id":"1002"},{"card_id":99},5,{"other":1},{"card_id":1021.7}])");
    templates()->setHaveListjson(owned);
    // The list reads back exactly as given, malformed entries included; sorting out the usable
    // ones is left to setHaveList.
    EXPECT_EQ(templates()->getHaveListjson().serialize(), owned.serialize());
    templates()->setHaveList(templates()->getHaveListjson());
    EXPECT_TRUE(templates()->getUnitTemplate(1001)->gethaveFlg());
    EXPECT_FALSE(templates()->getUnitTemplate(1002)->gethaveFlg());
    EXPECT_TRUE(templates()->getUnitTemplate(1021)->gethaveFlg());
    // Neither an empty list nor a value that is not an array clears an earlier mark, so 1001 stays
    // owned. Marks only add up.
    templates()->setHaveList(parse("[]"));
    templates()->setHaveList(parse(R"({"card_id":1002})"));
    EXPECT_TRUE(templates()->getUnitTemplate(1001)->gethaveFlg());
}

TEST_F(UnitRecordsTest, FormsOfEveryCard) {
    EXPECT_EQ(forms()->records().size(), 84u);  // two forms of each card
    UnitTransformations* vehicle = forms()->getTransformationInfo(1001, kUnitTransformVehicle);
    UnitTransformations* robot = forms()->getTransformationInfo(1001, kUnitTransformRobot);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(robot, nullptr);
    EXPECT_EQ(vehicle->getCardId(), 1001);
    EXPECT_EQ(vehicle->getTransformationType(), 1);
    EXPECT_EQ(robot->getTransFormName(), "ゼルヴァ・ガンナー・ロボ");
    // The forms carry their own figures: 95 attack here for the robot, and 45 defence on the next
    // line for the vehicle.
    EXPECT_EQ(robot->getBaseAttack(), 60 + 20 + 15);
    EXPECT_EQ(vehicle->getBaseDefense(), 40 + 15 - 10);
    EXPECT_FLOAT_EQ(vehicle->getMoveSpeed(), 60.0f);
    EXPECT_FLOAT_EQ(robot->getMoveSpeed(), 30.0f);
    EXPECT_FLOAT_EQ(robot->getKnockBack(), 1.5f);
    EXPECT_FLOAT_EQ(vehicle->getReach(), 120.0f);
    EXPECT_EQ(vehicle->getUnitWeaponId(), 1);
    EXPECT_EQ(vehicle->getUnitProtectorId(), 1);
    // The key is card and form together, so a known card with an unknown form number still gives
    // null.
    EXPECT_EQ(forms()->getTransformationInfo(1001, 3), nullptr);
    robot->setAttackLimit(5);
    EXPECT_EQ(robot->getAttackLimit(), 5);
}

TEST_F(UnitRecordsTest, FormLoadOfOneCardInstallsFreshRecords) {
    UnitTransformations* before = forms()->getTransformationInfo(1002, 2);
    ASSERT_NE(before, nullptr);
    // Without this reference the load below could free the record. Keeping it alive also means its
    // address cannot be reused, so the pointer comparison further down is meaningful.
    before->retain();  // a unit that holds its form record
    before->setAttackLimit(1);
    EXPECT_TRUE(forms()->initWithCardID(1002));
    UnitTransformations* after = forms()->getTransformationInfo(1002, 2);
    ASSERT_NE(after, nullptr);
    // The load installs a new object instead of rewriting the old one: the new record has the
    // limit 99999 while the held one keeps its 1, so a unit in use does not change under its
    // holder.
    EXPECT_NE(after, before);
    EXPECT_EQ(after->getAttackLimit(), 99999);
    EXPECT_EQ(before->getAttackLimit(), 1);
    before->release();
    EXPECT_EQ(forms()->records().size(), 84u);  // two forms of each card
}

TEST_F(UnitRecordsTest, LaterFormRowOfTheSameCardAndFormWins) {
    useDb(buildDb("forms", "insert into cardtransformations (id, card_id, transformation_no, name) values"
                           " (1, 7, 2, 'first'), (2, 7, 2, 'second'), (3, 7, 1, 'vehicle'), (4, 8, NULL, 'none');"));
    EXPECT_TRUE(forms()->initWithDB());
    ASSERT_NE(forms()->getTransformationInfo(7, 2), nullptr);
    EXPECT_EQ(forms()->getTransformationInfo(7, 2)->getTransFormName(), "second");
    EXPECT_EQ(forms()->getTransformationInfo(7, 1)->getTransFormName(), "vehicle");
    // An empty form number reads as 0.
    EXPECT_NE(forms()->getTransformationInfo(8, 0), nullptr);
    // Four rows give three records, because rows 1 and 2 share the key (7, 2). The others are (7,
    // 1) and (8, 0).
    EXPECT_EQ(forms()->records().size(), 3u);
    // Loading one card must settle duplicate rows the same way as the full load.
    EXPECT_TRUE(forms()->initWithCardID(7));
    EXPECT_EQ(forms()->getTransformationInfo(7, 2)->getTransFormName(), "second");
}

TEST_F(UnitRecordsTest, RaritiesAndLevelGold) {
    UnitRarity* rare = UnitRarityManager::sharedInstance()->getUnitRarity(3);
    ASSERT_NE(rare, nullptr);
    EXPECT_EQ(rare->getRarityName(), "レア");
    EXPECT_EQ(rare->getlevelLimit(), 40);
    EXPECT_EQ(rare->getCost(), 8);
    EXPECT_EQ(rare->getVigilityLimit(), 3);
    EXPECT_EQ(rare->getRuseSlotLimit(), 2);
    EXPECT_EQ(rare->getPassiveSkillSlotLimit(), 2);
    EXPECT_EQ(rare->getPrice(), 500);
    EXPECT_EQ(rare->getVigilityPrice(), 250);
    EXPECT_EQ(UnitRarityManager::sharedInstance()->getUnitRarity(7), nullptr);

    UnitLevelupDataManager* levels = UnitLevelupDataManager::sharedInstance();
    UnitLevelupData* ten = levels->getRecord(10);
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->getLevel(), 10u);
    EXPECT_EQ(ten->getGold(), 450u);
    EXPECT_EQ(ten->getGoldSum(), 2250u);
    EXPECT_EQ(levels->getNeedGoldForLevelup(5, 5), 0);
    // The price is the difference of the running sums: 2250 at level 10 less 500 at level 5 gives
    // 1750. Equal levels therefore cost 0.
    EXPECT_EQ(levels->getNeedGoldForLevelup(5, 10), 2250 - 500);
    EXPECT_EQ(levels->getNeedGoldTotal(10), 2250);
    EXPECT_EQ(levels->getNeedGoldForLevelup(1, 200), 0);  // no such level
}

TEST_F(UnitRecordsTest, CustomisationRequirements) {
    EXPECT_EQ(evolution()->getEvolutionUnit(1001), 1002);
    EXPECT_EQ(evolution()->getEvolutionUnit(1002), 1003);
    // 0 marks the end of a line: 1001 leads to 1002, 1002 to 1003, and 1003 to nothing.
    EXPECT_EQ(evolution()->getEvolutionUnit(1003), 0);
    // Parts are asked for by the card being customised, but each row names the resulting card: the
    // list for 1001 holds rows whose unit ID is 1002.
    engine::Array* parts = evolution()->getRequirePartsList(1001);
    ASSERT_EQ(parts->count(), 2u);
    auto* part = static_cast<UnitEvolutionData*>(parts->objectAtIndex(0));
    EXPECT_EQ(part->getThingType(), "Item");
    EXPECT_EQ(part->getThingId(), 4001u);
    EXPECT_EQ(part->getQuantity(), 2u);
    EXPECT_EQ(part->getUnitId(), 1002u);
    EXPECT_EQ(evolution()->getRequirePartsList(1003)->count(), 0u);
    // The cost, unlike the parts list, is asked for by the resulting card, so 1002 has a price and
    // 1001 has none. A missing price is -1, which keeps it apart from a price of 0.
    EXPECT_EQ(evolution()->getEvolutionCost(1002), 1000);
    EXPECT_EQ(evolution()->getEvolutionCost(1013), 2000 * 2);
    EXPECT_EQ(evolution()->getEvolutionCost(1102), -1);  // no gold row
    EXPECT_EQ(evolution()->getEvolutionCost(1001), -1);
}

TEST_F(UnitRecordsTest, CustomisationCheckNeedsEveryPart) {
    unsigned held4001 = 2, held4006 = 1;
    bool has4006 = true;
    // Stands in for the player's items: it returns whether the item is held and writes the amount
    // to quantity. The locals are captured by reference, so changing them below changes the next
    // check.
    evolution()->setItemHoldingLookup([&](unsigned item, unsigned& quantity) {
        if (item == 4001) {
            quantity = held4001;
            return true;
        }
        if (item == 4006 && has4006) {
            quantity = held4006;
            return true;
        }
        return false;
    });
    EXPECT_TRUE(evolution()->checkEvolution(1001));
    // Item 4001 is needed twice, so holding exactly 2 passed and 1 is too few.
    held4001 = 1;
    EXPECT_FALSE(evolution()->checkEvolution(1001));
    // A surplus of one part does not make up for another that is missing.
    held4001 = 5;
    has4006 = false;
    EXPECT_FALSE(evolution()->checkEvolution(1001));
    // The last customisation of line 11 needs no parts: not possible.
    EXPECT_FALSE(evolution()->checkEvolution(1112));
    // The manager outlives this test while the lambda refers to its locals, so the lookup must be
    // taken out before they go. The next test relies on the player's items being read again.
    evolution()->setItemHoldingLookup(nullptr);
}

TEST_F(UnitRecordsTest, CustomisationCheckReadsThePlayersItems) {
    picojson::value held = parse(R"([{"id":"a","item_id":4001,"quantity":2},{"id":"b","item_id":4006,"quantity":1}])");
    ItemManager::sharedInstance()->initWithJson(held);
    EXPECT_TRUE(evolution()->checkEvolution(1001));
    EXPECT_FALSE(evolution()->checkEvolution(1002));  // needs 3 of item 4001
    // A new list replaces the old one: item 4006 from the first list is gone, so the check fails
    // although 4001 is still sufficient.
    ItemManager::sharedInstance()->initWithJson(parse(R"([{"id":"a","item_id":4001,"quantity":2}])"));
    EXPECT_FALSE(evolution()->checkEvolution(1001));
    ItemManager::sharedInstance()->removeItemList();
    EXPECT_FALSE(evolution()->checkEvolution(1001));
}

TEST_F(UnitRecordsTest, PresentationSettingsAreCachedWithDefaultsForMissingRows) {
    UnitSetting* first = UnitSettingsManager::getUnitSetting(1011);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getReverseFlag());
    EXPECT_FALSE(first->getSandFlag());
    EXPECT_EQ(first->getattackType(), 1);
    EXPECT_EQ(first->getCardId(), 1011);
    EXPECT_EQ(UnitSettingsManager::getUnitSetting(1011), first);
    // A card without a row gets a default record rather than null, recognisable by its card ID 0.
    // That record is cached too, so the second lookup returns the same pointer.
    UnitSetting* none = UnitSettingsManager::getUnitSetting(1021);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getCardId(), 0);
    EXPECT_FALSE(none->getReverseFlag());
    EXPECT_FALSE(none->getSandFlag());
    EXPECT_EQ(none->getattackType(), 0);
    EXPECT_EQ(UnitSettingsManager::getUnitSetting(1021), none);
    EXPECT_TRUE(UnitSettingsManager::getUnitSetting(1001)->getSandFlag());
}

TEST_F(UnitRecordsTest, NewMasterDataEmptiesTheSettingsCache) {
    UnitSetting* old = UnitSettingsManager::getUnitSetting(1011);
    // Keeps the old record valid after the cache is emptied, so that it can still be compared and
    // read.
    old->retain();
    useDb(buildDb("settings", "insert into cardsettings (id, card_id, reverse_flag, motiontype, sand_flag) values"
                              " (1, 1011, 0, 4, 1);"));
    // No load call is needed here: the lookup itself fetches the row from the new database. The
    // motiontype column is what getattackType returns, 4 now and 1 before.
    UnitSetting* fresh = UnitSettingsManager::getUnitSetting(1011);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getattackType(), 4);
    EXPECT_EQ(old->getattackType(), 1);
    old->release();
}

TEST_F(UnitRecordsTest, MalformedRowsReadAsDefaultsOrZero) {
    useDb(buildDb("malformed-cards",
                  "insert into cards (id, base_card_id, name, cardrarity_id, cardrace_id, element_id, life_point) values"
                  " (1, 'abc', NULL, NULL, '', 'x', '12.9');"
                  "insert into cardattackelements (id, card_id, element_id) values (1, 'junk', 2);"));
    // Text that is no number reads as 0, a NULL name as an empty string, and '12.9' is cut to 12.
    EXPECT_TRUE(templates()->initWithDB());
    UnitTemplate* unit = templates()->getUnitTemplate(1);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getBaseCardID(), 0);
    EXPECT_EQ(unit->getName(), "");
    EXPECT_EQ(unit->getRarity(), 0);  // a present row reads empty values as 0
    EXPECT_EQ(unit->getBaseHp(), 12);
    // The only attack row has 'junk' as its card ID, so it does not attach to card 1.
    EXPECT_EQ(unit->getCardAttackElements()->count(), 0u);
    // A record made from no row keeps the defaults.
    UnitTemplate* blank = UnitTemplate::createWithDictionary(engine::Dictionary::create());
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->getRarity(), 1);
    EXPECT_EQ(blank->getRaceType(), 1);
    EXPECT_EQ(blank->getElements(), 1);
    // A null dictionary is accepted and also gives a record with defaults, here form number 2.
    UnitTransformations* form = UnitTransformations::createWithDictionary(nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getTransformationType(), 2);
}
