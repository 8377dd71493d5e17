/*
 * Checks the records that describe skills: templates, links from cards to skills, level costs and
 * the effect rows of damage, special and status skills. Templates, links and levels come from
 * shared managers that keep loaded records, so a test that switches the database has to run
 * initWithDB again before it asks. Effect records are fetched through static functions by skill
 * id. Link lookups depend on the templates as well, since a link says which skill a card has but
 * the template says whether it is a normal or a team skill.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/CommandSkillTemplateManager.h"
#include "Data/SkillLevelupDataManager.h"
#include "Data/UnitSkillDamage.h"
#include "Data/UnitSkillDataManager.h"
#include "Data/UnitSkillSpecial.h"
#include "Data/UnitSkillStatus.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {

class SkillRecordsTest : public MasterDataTest {};

// Copies the list into plain strings so that it can be compared in one expression. The cast is
// unchecked, so the list must hold only String objects.
std::vector<std::string> texts(engine::Array* list) {
    std::vector<std::string> out;
    for (engine::Ref* object : *list) out.push_back(static_cast<engine::String*>(object)->getString());
    return out;
}

}  // namespace

TEST_F(SkillRecordsTest, FixedSkillElementTable) {
    struct Case {
        int skill, element;
    };
    // The ids sit on both sides of each change: 1005 gives 5 and 1006 gives 0, 1012 gives 0 and
    // 1013 gives 1, 1054 gives 5 and 1055 gives 0. Zero and a negative id give 0 as well, so 0 is
    // the answer for any id here without an element.
    const Case cases[] = {{1001, 1}, {1003, 3}, {1005, 5}, {1006, 0}, {1012, 0}, {1013, 1}, {1032, 5},
                          {1033, 0}, {1034, 0}, {1035, 1}, {1054, 5}, {1055, 0}, {0, 0},    {-1, 0}};
    CommandSkillTemplateManager* skills = CommandSkillTemplateManager::sharedInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        EXPECT_EQ(skills->convertSkillIdToElements(c.skill), c.element);
    }
}

TEST_F(SkillRecordsTest, CommandSkillTemplates) {
    CommandSkillTemplateManager* skills = CommandSkillTemplateManager::sharedInstance();
    EXPECT_EQ(skills->getCommandSkillTemplateDict()->count(), 17u);  // the fixture's skills, the tutorial's team skill 2005 among them
    CommandSkillTemplate* skill = skills->getCommandSkillTemplate(1003);
    ASSERT_NE(skill, nullptr);
    EXPECT_EQ(skill->getId(), 1003);
    EXPECT_EQ(skill->getName(), "アイスウォール");
    EXPECT_EQ(skill->getSummary(), "アイスウォールで敵をなぎ払う。");
    EXPECT_EQ(skill->getLevelLimit(), 7);
    EXPECT_EQ(skill->getCost(), 400);
    EXPECT_EQ(skill->getDamage(), 140);
    EXPECT_EQ(skill->getDamageLimit(), 480);
    EXPECT_EQ(skill->getDelay(), 12);
    EXPECT_EQ(skill->getSkillType(), "normal");
    EXPECT_EQ(skill->getElementIds(), 3);
    EXPECT_EQ(skill->getElements(), 3);
    CommandSkillTemplate* team = skills->getCommandSkillTemplate(1006);
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->getSkillType(), "team");
    // A team skill has element 0, in line with the fixed table, where 1006 also maps to 0.
    EXPECT_EQ(team->getElements(), 0);
    EXPECT_EQ(skills->getName(1013), "バーストショット・改");
    // An unknown id gives an empty name, while the template lookup below gives null, so only the
    // second needs a null check before use.
    EXPECT_EQ(skills->getName(42), "");
    EXPECT_EQ(skills->getCommandSkillTemplate(42), nullptr);
}

TEST_F(SkillRecordsTest, LinksAndSkillLevels) {
    UnitSkillDataManager* links = UnitSkillDataManager::sharedInstance();
    UnitSkillData* first = links->getUnitSkillData(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getID(), 1u);
    EXPECT_EQ(first->getCardId(), 1001u);
    EXPECT_EQ(first->getCardSkillId(), 1001u);
    EXPECT_EQ(first->getCardCount(), 1u);
    // A card without a matching link gives 0, so 0 cannot serve as a skill id.
    EXPECT_EQ(links->getCommandSkill(9), 0);
    SkillLevelupDataManager* levels = SkillLevelupDataManager::sharedInstance();
    SkillLevelupData* five = levels->getRecord(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->getLevel(), 5u);
    EXPECT_EQ(five->getStone(), 8u);
    EXPECT_EQ(five->getStoneSum(), 20u);
    // The cost is the difference of the running sums: 20 at level 5 less 6 at level 3 makes 14.
    // The stone value of level 5 alone, 8, would be only its last step.
    EXPECT_EQ(levels->getNeedStoneForLevelup(3, 5), 20 - 6);
    EXPECT_EQ(levels->getNeedStoneTotal(10), 90);
    // Going from a level to itself costs nothing, and a target of 11 also gives 0 instead of an
    // error, so a result of 0 does not mean that the level can be reached.
    EXPECT_EQ(levels->getNeedStoneForLevelup(4, 4), 0);
    EXPECT_EQ(levels->getNeedStoneForLevelup(1, 11), 0);
}

TEST_F(SkillRecordsTest, SkillLookupSkipsLinksToUnknownSkillsAndFollowsTableOrder) {
    // Card 7 links in table order to skill 99, which has no template, then to team skill 3 and to
    // normal skills 2 and 1. Card 8 has only the team skill.
    useDb(buildDb("links", "insert into cardskills (id, skilltype) values (1, 'normal'), (2, 'normal'), (3, 'team');"
                           "insert into cards_cardskills (id, card_id, cardskill_id) values"
                           " (10, 7, 99), (11, 7, 3), (12, 7, 2), (13, 7, 1), (14, 8, 3);"));
    // Both managers are filled again from the new file. The links can be sorted into normal and
    // team only by the templates of skills 1 to 3, so those must be the current ones when lookups
    // run.
    CommandSkillTemplateManager::sharedInstance()->initWithDB();
    UnitSkillDataManager* links = UnitSkillDataManager::sharedInstance();
    links->initWithDB();
    // Link 10 is skipped for its unknown skill and link 11 for being a team skill, so link 12 wins
    // with skill 2. Link 13 comes later, and its lower skill id gives it no precedence.
    EXPECT_EQ(links->getCommandSkill(7), 2);
    EXPECT_EQ(links->getTeamSkill(7), 3);
    EXPECT_EQ(links->getCommandSkill(8), 0);
    EXPECT_EQ(links->getTeamSkill(8), 3);
    // A replaced container is indexed again.
    auto* only = engine::Dictionary::create();
    // The key is passed as an integer of pointer width, matching the integer-keyed form of
    // setObject.
    only->setObject(links->getUnitSkillData(13), static_cast<intptr_t>(13));
    links->setUnitSkillDataDict(only);
    // Only link 13 is left, so the normal skill changes from 2 to 1 and the team skill from 3 to
    // 0. An index kept from the old container would still give the old answers.
    EXPECT_EQ(links->getCommandSkill(7), 1);
    EXPECT_EQ(links->getTeamSkill(7), 0);
}

TEST_F(SkillRecordsTest, EffectRowsOfASkill) {
    UnitSkillDamage* damage = UnitSkillDamage::getUnitSkillDamage(1013);
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(damage->getId(), 5u);  // the last of two rows
    EXPECT_EQ(damage->getSkillId(), 1013u);
    // Values are compared with a small tolerance, since decimals such as 1.9 have no exact binary
    // form.
    EXPECT_FLOAT_EQ(damage->getEffectValue(), 1.9f);
    EXPECT_FLOAT_EQ(damage->getEffectValueLimit(), 3.8f);
    // A skill without a row of this kind gives null, so callers must test before reading any
    // effect.
    EXPECT_EQ(UnitSkillDamage::getUnitSkillDamage(1004), nullptr);

    UnitSkillSpecial* special = UnitSkillSpecial::getUnitSkillSpecial(1005);
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->getSkillSpecialId(), 2u);
    EXPECT_EQ(special->getTargetCount(), 0);
    EXPECT_FLOAT_EQ(special->getTriggerRate(), 30.0f);
    EXPECT_FLOAT_EQ(special->getTriggerRateLimit(), 60.0f);
    EXPECT_FLOAT_EQ(special->getEffectValue(), 0.5f);
    EXPECT_FLOAT_EQ(special->getEffectValueLimit(), 1.0f);
    EXPECT_EQ(special->getEffectTime(), 5);
    EXPECT_EQ(special->getEffectTimeLimit(), 0);  // empty column
    EXPECT_EQ(UnitSkillSpecial::getUnitSkillSpecial(1001), nullptr);

    UnitSkillStatus* both = UnitSkillStatus::getUnitSkillStatus(1014);
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->getParameterType(), "Cardstatus");
    EXPECT_EQ(both->getParameterId(), 1u);
    EXPECT_EQ(both->getTarget(), "friend");
    // The element ids are kept as a list of separate texts in their stored order, not as numbers.
    EXPECT_EQ(texts(both->getTargetElementIds()), (std::vector<std::string>{"2", "4"}));
    EXPECT_EQ(both->getCalculationId(), 1u);
    EXPECT_FLOAT_EQ(both->getEffectValueLimit(), 30.0f);
    UnitSkillStatus* none = UnitSkillStatus::getUnitSkillStatus(1015);
    ASSERT_NE(none, nullptr);
    // A status row without target elements gives an empty list, not null, so callers can loop over
    // it directly.
    EXPECT_EQ(none->getTargetElementIds()->count(), 0u);
    EXPECT_EQ(UnitSkillStatus::getUnitSkillStatus(1001), nullptr);
}

TEST_F(SkillRecordsTest, EffectRecordsRejectMissingRows) {
    EXPECT_EQ(UnitSkillDamage::createWithDictionary(nullptr), nullptr);
    // An empty dictionary is what a single-row select returns when nothing matches. Rejecting it
    // like null keeps a missing row from turning into a record full of zeros.
    EXPECT_EQ(UnitSkillSpecial::createWithDictionary(engine::Dictionary::create()), nullptr);
    EXPECT_EQ(UnitSkillStatus::createWithDictionary(engine::Dictionary::create()), nullptr);
}
