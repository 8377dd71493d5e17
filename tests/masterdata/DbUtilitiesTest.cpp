/*
 * Runs the lookups, date windows and text conversions of the shared DbUtilities object against
 * SQLite databases and compares the results with literal values. A test uses either the fixture
 * data or a small database that it builds from SQL and selects with useDb. Where a result depends
 * on the date, the test sets the engine clock before the call. Rows come back as an array of
 * dictionaries, from which the column helpers copy one field into plain strings for comparison.
 */
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <picojson.h>

#include "Data/DbUtilities.h"
#include "MasterDataTestSupport.h"
#include "engine/base/Log.h"

using namespace masterdata_test;

namespace {

class DbUtilitiesTest : public MasterDataTest {
protected:
    DbUtilities* util() { return DbUtilities::sharedInstance(); }
    // Local wall-clock time of the device.
    static std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
        std::tm tm {};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        // Lets mktime work out whether daylight saving time applies on that date. A fixed 0 would
        // shift summer times by an hour in zones that use it.
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    }
};

// Only borrows the array, so the caller can read further columns from it. A null array gives an
// empty list. The cast is unchecked, so each element has to be a dictionary.
std::vector<std::string> column(engine::Array* rows, const char* name) {
    std::vector<std::string> values;
    if (!rows) return values;
    for (engine::Ref* object : *rows) values.push_back(static_cast<engine::Dictionary*>(object)->valueForKey(name)->getString());
    return values;
}

// For results that the caller owns: the strings are copied out before the array is released, and
// the array must not be used afterwards.
std::vector<std::string> takeColumn(engine::Array* rows, const char* name) {
    std::vector<std::string> values = column(rows, name);
    if (rows) rows->release();
    return values;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(DbUtilitiesTest, JapanTimeComesFromTheEngineClock) {
    m_clock.set(japanTime("2026-06-01 12:00:00"));
    EXPECT_EQ(DbUtilities::japanTimeText(), "2026-06-01 12:00:00");
    // The epoch is midnight UTC, so the text 09:00:00 shows the fixed offset of nine hours for
    // Japan.
    m_clock.set(0);
    EXPECT_EQ(DbUtilities::japanTimeText(), "1970-01-01 09:00:00");
    m_clock.set(localTime(2026, 6, 1, 12, 0, 0));
    EXPECT_EQ(DbUtilities::localTimeText("%Y/%m/%d %H:%M:%S"), "2026/06/01 12:00:00");
    EXPECT_EQ(DbUtilities::localTimeText("%Y-%m-%d %H:%M:%S"), "2026-06-01 12:00:00");
}

TEST_F(DbUtilitiesTest, LotteryWindowsFollowTheirBoundsInJapanTime) {
    // Now: 2026-06-01 12:00:00 in Japan.
    struct Case {
        const char* started;  // nullptr for NULL
        const char* ended;
        bool open;
    };
    const Case cases[] = {
        {nullptr, "2026-06-01 13:00:00", true},              // NULL start, end one hour ahead
        {nullptr, "2026-06-01 11:00:00", false},             // end one hour behind
        {nullptr, "", false},                                // an empty end closes
        {"", nullptr, true},                                 // an empty start is open
        {"", "", false},
        {"2026-06-01 11:00:00", "2026-06-01 13:00:00", true},
        {"2026-06-01 12:00:00", "2026-06-01 12:00:00", true},  // both bounds included
        {"2026-06-01 12:00:01", nullptr, false},             // not yet
        {"2026-06-01 03:00:00", "2026-06-01 04:00:00", false},  // open in UTC terms only
        {nullptr, nullptr, true},
    };
    std::string sql;
    int id = 0;
    for (const Case& c : cases) {
        ++id;
        // A null pointer becomes the bare SQL word NULL and any other value a quoted text, which
        // keeps a missing bound apart from an empty one.
        auto text = [](const char* v) { return v ? "'" + std::string(v) + "'" : std::string("NULL"); };
        // Each case gets a category of its own, 100 plus its id, so a lookup by category can find
        // only that row.
        sql += "insert into gachas (id, gachacategory_id, name, started_at, ended_at) values (" + std::to_string(id) +
               ", " + std::to_string(100 + id) + ", 'g', " + text(c.started) + ", " + text(c.ended) + ");";
    }
    useDb(buildDb("gacha-windows", sql));
    // Noon in Japan is 03:00 UTC. A comparison in UTC would therefore open the window from 03:00
    // to 04:00, which has to stay closed.
    m_clock.set(japanTime("2026-06-01 12:00:00"));
    id = 0;
    for (const Case& c : cases) {
        ++id;
        SCOPED_TRACE(id);
        engine::Dictionary* row = util()->getGacha(100 + id);
        ASSERT_NE(row, nullptr);
        // A closed lottery is reported as an empty dictionary, not as null, so the count is what
        // tells open from closed.
        EXPECT_EQ(row->count() > 0, c.open);
    }
}

TEST_F(DbUtilitiesTest, ActiveLotteriesAreAtMostFourByIdAndLogged) {
    m_clock.set(japanTime("2026-06-01 12:00:00"));
    engine::Log::Capture log;
    EXPECT_EQ(takeColumn(util()->getActiveGacha(), "id"), (Texts{"1", "2", "3", "7"}));  // 8 is open too
    EXPECT_TRUE(log.contains("sqlResult = {"));
    // Only the clock moves between the three queries, so the changes in the list come from the
    // windows alone.
    m_clock.set(japanTime("2027-03-01 00:00:00"));
    EXPECT_EQ(takeColumn(util()->getActiveGacha(), "id"), (Texts{"1", "3", "6", "7"}));
    m_clock.set(japanTime("2031-01-01 00:00:00"));
    EXPECT_EQ(takeColumn(util()->getActiveGacha(), "id"), (Texts{"1", "9"}));  // 9 has no end
}

TEST_F(DbUtilitiesTest, OneLotteryOfACategoryCostsAndShowcases) {
    m_clock.set(japanTime("2026-06-15 00:00:00"));
    engine::Dictionary* gacha = util()->getGacha(2);
    ASSERT_NE(gacha, nullptr);
    EXPECT_EQ(gacha->valueForKey("id")->getString(), "8");  // the last of the two open ones
    // A category with nothing open also gives an empty dictionary.
    EXPECT_EQ(util()->getGacha(5)->count(), 0u);
    EXPECT_EQ(takeColumn(util()->getGachacosts(1), "cost"), (Texts{"200", "2000"}));
    EXPECT_EQ(takeColumn(util()->getGachacosts(1), "quantity"), (Texts{"1", "10"}));
    Texts rarities = takeColumn(util()->getGachaShowcase(2), "gachararity_id");
    ASSERT_EQ(rarities.size(), 6u);
    // The showcase is sorted by falling rarity, with equal neighbours allowed. The loop starts at
    // 1 because each entry is compared with the one before it.
    for (std::size_t i = 1; i < rarities.size(); ++i) EXPECT_GE(rarities[i - 1], rarities[i]);
    // The second argument is a lower bound that is itself included: 4 lets rarities 4, 5 and 6
    // through.
    Texts rare = takeColumn(util()->getGachaShowcaseWithRarity(2, 4), "gachararity_id");
    EXPECT_EQ(rare, (Texts{"6", "5", "4"}));
}

TEST_F(DbUtilitiesTest, MedalShopLeavesOutShopTwoAndThingsWithoutArticle) {
    engine::Array* items = util()->getMedalshopThings("Item");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->count(), 2u);
    auto* first = static_cast<engine::Dictionary*>(items->objectAtIndex(0));
    Texts keys;
    // Collects the keys in the order the dictionary holds them, so the check covers the order of
    // the columns as well as their names.
    for (const auto& entry : first->entries()) keys.push_back(entry.textKey);
    EXPECT_EQ(keys, (Texts{"thing_id", "thing_type", "price", "rareshoparticle_id", "quantity"}));
    // Uses column and not takeColumn because the same array is read twice before it is released.
    EXPECT_EQ(column(items, "thing_id"), (Texts{"4001", "4006"}));
    EXPECT_EQ(column(items, "price"), (Texts{"10", "10"}));
    items->release();
    EXPECT_EQ(takeColumn(util()->getMedalshopThings("Card"), "thing_id"), (Texts{"1001"}));
    // The quotes are treated as part of the searched text, which matches no row. Read as SQL, the
    // condition would be true for each of them.
    EXPECT_EQ(takeColumn(util()->getMedalshopThings("Item' OR '1'='1"), "thing_id"), Texts{});
}

TEST_F(DbUtilitiesTest, CoinPacksAreNamedByTheirQuantity) {
    Texts names = takeColumn(util()->getPurchases(), "name");
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "ゼルトコイン 5個");
    EXPECT_EQ(names[4], "ゼルトコイン 230個");
}

TEST_F(DbUtilitiesTest, ClientTextsByKey) {
    engine::String* text = util()->getMessage("TXT_CONST_SELECTED");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "選択中");  // the first of two rows
    engine::String* empty = util()->getMessage("TXT_EMPTY_TEXT");
    // A key that has a row gives an object, while an unknown key gives null, so callers have to
    // test the pointer before reading the text.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getString(), "");
    EXPECT_EQ(util()->getMessage("TXT_NO_SUCH_KEY"), nullptr);
    EXPECT_EQ(util()->getMessage("TXT_CONST_SELECTED' OR '1'='1"), nullptr);
    EXPECT_EQ(util()->getMessage("tips", "x"), nullptr);  // no such columns: the query fails
    engine::Log::Capture log;
    // This form takes the table name from the caller. SQL cannot bind a table name as a parameter,
    // so the name is checked first, and a refusal is logged and answered with null.
    EXPECT_EQ(util()->getMessage("commonclienttexts where 1=1 --", "TXT_CONST_SELECTED"), nullptr);
    EXPECT_TRUE(log.contains("refused table name"));
}

TEST_F(DbUtilitiesTest, NamesOfThings) {
    struct Case {
        const char* type;
        int id;
        const char* table;
        const char* name;
    };
    // Type names are matched by exact case: "Card" leads to the cards table, "card" does not. Card
    // 5 shows a known type without a matching row: the table is still named.
    const Case cases[] = {
        {"Card", 1001, "cards", "ゼルヴァ・ガンナー"},   {"Currency", 2, "currencies", "ゴールド"},
        {"Item", 4001, "items", "赤の装甲片"},           {"Passiveskill", 3001, "passiveskills", "ロングバレル"},
        {"Rune", 2001, "runes", "炎のチップα"},         {"Status", 1, "status", "経験値"},
        {"Card", 5, "cards", ""},                        {"Gem", 1, "", ""},
        {"card", 1001, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(util()->convertThingTypeToTableName(c.type), c.table);
        EXPECT_EQ(util()->convertThingToName(c.type, c.id), c.name);
    }
}

TEST_F(DbUtilitiesTest, BalanceObjectBecomesDisplayRowsInTypeThenKeyOrder) {
    picojson::value json;
    std::string error = picojson::parse(json, std::string(R"({"Item":{"4001":3,"10":1},"Status":{"1":5},
        "Currency":{"2":1000},"Rune":[1,2],"Passiveskill":{"3001":2.9}})"));
    ASSERT_TRUE(error.empty()) << error;
    engine::Array* rows = util()->convertBalanceJsonToCcarray(json);
    ASSERT_NE(rows, nullptr);
    // The types come out sorted, not in input order. Status and the Rune array, which is no object
    // of ids and amounts, give no rows. Item 10 has no name but keeps its row, and the amount 2.9
    // is cut to 2.
    EXPECT_EQ(column(rows, "name_and_amount"),
              (Texts{"ゴールド × 1000", " × 1", "赤の装甲片 × 3", "ロングバレル × 2"}));
    EXPECT_EQ(column(rows, "thing_type"), (Texts{"Currency", "Item", "Item", "Passiveskill"}));
    // Keys are sorted as text, so "10" comes before "4001" and row 1 is item 10. The id is stored
    // as an integer object, not as text.
    auto* id = engine::as<engine::Integer>(static_cast<engine::Dictionary*>(rows->objectAtIndex(1))->objectForKey("thing_id"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->getValue(), 10);
    // A value that is not an object gives an empty array, not null.
    EXPECT_EQ(util()->convertBalanceJsonToCcarray(picojson::value(3.0))->count(), 0u);
}

TEST_F(DbUtilitiesTest, CodeEntryWindowsCompareLocalTimeTexts) {
    // The bounds are compared as text, so the date format matters. A hyphen sorts before a slash,
    // so within the same year an end bound written with hyphens is already past for a current time
    // written with slashes.
    m_clock.set(localTime(2026, 6, 1, 12, 0, 0));
    // Slashes match the serial-code table; its hyphen row and its NULL bound do not.
    EXPECT_EQ(takeColumn(util()->getCampaignList(), "id"), (Texts{"1"}));
    EXPECT_TRUE(util()->isInvitecodeEntry());
    m_clock.set(localTime(2026, 7, 1, 0, 0, 0));
    EXPECT_FALSE(util()->isInvitecodeEntry());
    m_clock.set(localTime(2025, 3, 1, 0, 0, 0));
    EXPECT_EQ(takeColumn(util()->getCampaignList(), "id"), (Texts{"2"}));
}

TEST_F(DbUtilitiesTest, DefaultsFactoriesProfilesAndTeamSkillLinks) {
    EXPECT_EQ(util()->getFriendGaugeMax(), 100);  // the last of two rows
    EXPECT_EQ(takeColumn(util()->getFactoryLevels(), "level").size(), 50u);
    engine::Dictionary* level = util()->getFactoryLevels(3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->valueForKey("exp")->getString(), "30");
    // An unknown level gives null here, unlike the lottery lookup, which answers with an empty
    // dictionary.
    EXPECT_EQ(util()->getFactoryLevels(99), nullptr);
    engine::Log::Capture log;
    // Both ends count: levels 2 to 4 give 20 + 30 + 40 = 90. In the longer range further down,
    // levels below 1 add nothing, levels 1 to 10 give 550 and levels 11 to 40 give 76500, together
    // 77050.
    EXPECT_EQ(util()->sumFactoryLevelsExp(2, 4), 90);
    EXPECT_TRUE(log.contains("expVector[4] = 40"));
    EXPECT_TRUE(log.contains("result+=40. now 90."));
    // Levels 1..10 cost 10 × level, 11..50 cost 100 × level.
    EXPECT_EQ(util()->sumFactoryLevelsExp(-3, 40), 550 + 100 * (11 + 40) * 30 / 2);
    // A range whose start lies above its end is empty and sums to 0.
    EXPECT_EQ(util()->sumFactoryLevelsExp(5, 4), 0);
    EXPECT_EQ(util()->getSkillserif(1002), "全力でいくぞ！");
    EXPECT_EQ(util()->getSkillserif(5), "");
}

TEST_F(DbUtilitiesTest, TeamSkillRequirementsAreTheLinksOfAtLeastTwoCards) {
    // The counts 1, 0 and -2 lie below the limit of 2, so rows 1, 5 and 7 have to drop out.
    useDb(buildDb("team-links", "insert into cards_cardskills (id, card_id, cardskill_id, cardcount) values "
                                "(1, 1001, 1001, 1), (2, 1011, 1007, 2), (3, 1021, 1007, 2), (4, 1033, 1008, 3),"
                                " (5, 1041, 1005, 0), (6, 1051, 1033, 2), (7, 1061, 1014, -2);"));
    // Exactly the rows with a count of 2 or more, in row order, with every column.
    EXPECT_EQ(takeColumn(util()->getUniteSkillCastRequirements(), "id"), (Texts{"2", "3", "4", "6"}));
    // The query is repeated for each column because takeColumn releases the rows it has read.
    EXPECT_EQ(takeColumn(util()->getUniteSkillCastRequirements(), "card_id"), (Texts{"1011", "1021", "1033", "1051"}));
    EXPECT_EQ(takeColumn(util()->getUniteSkillCastRequirements(), "cardskill_id"),
              (Texts{"1007", "1007", "1008", "1033"}));
    EXPECT_EQ(takeColumn(util()->getUniteSkillCastRequirements(), "cardcount"), (Texts{"2", "2", "3", "2"}));
    useFixture();
}

TEST_F(DbUtilitiesTest, QuestLookups) {
    EXPECT_EQ(util()->getAreaNo(1), 1);
    EXPECT_EQ(util()->getAreaNo(8), 1);
    // Level 9 is held by the story's first quest of area 2 and, later in the
    // table, by a special quest of area 3: the last row holding it decides.
    EXPECT_EQ(util()->getAreaNo(9), 3);
    EXPECT_EQ(util()->getAreaNo(10), 2);
    EXPECT_EQ(util()->getAreaNo(999), 2);  // lowered to the highest story level
    // Level 0 is held by no quest and gives area 0.
    EXPECT_EQ(util()->getAreaNo(0), 0);
    engine::Dictionary* day = util()->getQuestFromDayOfWeek(3);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->count(), 3u);
    EXPECT_EQ(day->valueForKey("quest_no")->getString(), "2");
    EXPECT_EQ(day->valueForKey("area_no")->getString(), "1");
    // A day without a quest gives an empty dictionary, not null.
    EXPECT_EQ(util()->getQuestFromDayOfWeek(9)->count(), 0u);
}

TEST_F(DbUtilitiesTest, FactoryTableWithFewRowsSkipsLevelsOutsideIt) {
    // The room for levels follows from the number of rows, not from the highest level. Levels 1
    // and 2 give 10 + 20 = 30, and the 70 of level 7 is left out although the range 0 to 10 asks
    // for it.
    useDb(buildDb("factory", "insert into factorylevels (id, level, exp) values (1, 1, 10), (2, 2, 20), (3, 7, 70);"));
    // Three rows: indexes 0 to 3; level 7 has no place.
    EXPECT_EQ(util()->sumFactoryLevelsExp(0, 10), 30);
}

