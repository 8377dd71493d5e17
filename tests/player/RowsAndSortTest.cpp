// Server rows made into dictionaries of texts, text numbers read back, and the
// unit sort's bookkeeping: first dictionaries per id and the stored mode.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerdataRows.h"
#include "Data/RecordList.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Platform/Utilities.h"
#include "engine/platform/UserDefault.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

std::string describe(const engine::Array* rows) {
    std::string out;
    for (engine::Ref* object : *rows) {
        auto* d = engine::as<engine::Dictionary>(object);
        out += "{";
        for (const auto& entry : d->entries())
            out += entry.textKey + "=" + engine::as<engine::String>(entry.object)->getString() + ";";
        out += "}";
    }
    return out;
}

}  // namespace

TEST_F(PlayerTest, EveryServerRowGivesItsFieldsInTheOrderAsked) {
    using RecordRows::Column;
    struct Case {
        const char* rows;
        const char* expected;
    };
    const Case cases[] = {
        // Members before, between and after the fields; names that start alike.
        {R"([{"a": 1, "id": "x", "id2": 5, "i": "no", "level": 3.9, "levels": 7, "zz": 1}])",
         "{level=3;id=x;lock=0;}"},
        // Missing members, members of the other kind, empty rows, rows that are no objects.
        {R"([{"level": "4", "id": 12, "lock": true}, {}, 3, "text", null, [1], {"lock": -2.5}])",
         "{level=0;id=;lock=0;}{level=0;id=;lock=0;}{level=0;id=;lock=-2;}"},
        // Numbers beyond the int range saturate; negative zero is 0.
        {R"([{"level": 1e12, "lock": -1e12, "id": "日本"}, {"level": -0.0, "lock": 2147483647}])",
         "{level=2147483647;id=日本;lock=-2147483648;}{level=0;id=;lock=2147483647;}"},
    };
    for (const Case& c : cases) {
        picojson::value rows = json(c.rows);
        engine::Array* made = RecordRows::dictionariesOf(
            rows.get<picojson::array>(), {{"level", Column::kNumber}, {"id", Column::kText}, {"lock", Column::kNumber}});
        EXPECT_EQ(describe(made), c.expected) << c.rows;
    }
    // A name asked for twice keeps its first place and the last value.
    picojson::value rows = json(R"([{"n": 7.5, "m": "t"}])");
    engine::Array* made = RecordRows::dictionariesOf(
        rows.get<picojson::array>(), {{"n", Column::kText}, {"m", Column::kText}, {"n", Column::kNumber}});
    EXPECT_EQ(describe(made), "{n=7;m=t;}");
}

TEST_F(PlayerTest, RowsOfALongListKeepTheirOwnNumbersWhereValuesRepeatAndCollide) {
    // Values that come back row after row, values far apart that land in one
    // place of the texts kept while a list is made, and values met once.
    std::vector<int> levels;
    std::string list = "[";
    for (int i = 0; i < 2000; ++i) {
        int level = i % 5 == 0 ? i * 64 : (i % 3 == 0 ? -i * 4096 : i % 40);
        levels.push_back(level);
        list += std::string(i ? "," : "") + "{\"id\": \"u" + std::to_string(i) + "\", \"level\": " +
                std::to_string(level) + ", \"card_id\": " + std::to_string(1001 + i % 36) + "}";
    }
    list += "]";
    PlayerdataRows lists;
    picojson::value tree;
    ASSERT_TRUE(Utilities::readIntoJSON(R"({"playerdata": {"playercards": )" + list + "}}", tree, lists.routes(),
                                        PlayerdataRows::kListCount));
    engine::Array* read = lists.units.rows();
    engine::Array* made = UnitManager::jsonToCcarray(json(list));
    read->retain();
    lists.units.forget();  // the reader lets go of what it kept; the rows keep theirs
    for (engine::Array* rows : {read, made}) {
        ASSERT_EQ(rows->count(), levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            auto* d = engine::as<engine::Dictionary>(rows->objectAtIndex(i));
            ASSERT_EQ(d->valueForKey("level")->getString(), std::to_string(levels[i])) << i;
            ASSERT_EQ(d->valueForKey("card_id")->getString(), std::to_string(1001 + i % 36)) << i;
            ASSERT_EQ(d->valueForKey("exp")->getString(), "0") << i;
        }
    }
    read->release();
}

TEST(JsonReadTest, TextNumbersReadAsStrtollReadsThem) {
    struct Case {
        const char* text;
        int64_t value;
    };
    const Case cases[] = {
        {"0", 0}, {"-0", 0}, {"+7", 7}, {"007", 7}, {"-", 0}, {"+", 0}, {" 12", 12}, {"12 ", 12}, {"1e3", 1},
        {"123456789012345678", 123456789012345678LL}, {"-123456789012345678", -123456789012345678LL},
        {"9223372036854775807", INT64_MAX}, {"9223372036854775808", INT64_MAX}, {"-9223372036854775809", INT64_MIN},
        {"0x10", 0}, {"--1", 0}, {"+-1", 0}, {"٣", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonRead::textToInt64(c.text), c.value) << c.text;
        int64_t clamped = c.value > INT_MAX ? INT_MAX : c.value < INT_MIN ? INT_MIN : c.value;
        EXPECT_EQ(JsonRead::textToInt(c.text), clamped) << c.text;
    }
}

TEST_F(PlayerTest, AUnitListedTwiceTakesItsFirstDictionaryBothTimes) {
    engine::Array* rows = UnitManager::jsonToCcarray(json(R"([
      {"id": "a", "card_id": 5002, "created_at": 300}, {"id": "b", "card_id": 5001, "created_at": 100},
      {"id": "a", "card_id": 5003, "created_at": 200}])"));
    UnitManager::sharedInstance()->setUnitData(rows);
    engine::Ref* first = rows->objectAtIndex(0);
    engine::Ref* b = rows->objectAtIndex(1);
    PlayerModel* player = Player::sharedInstance();
    player->setPlayerUnit(rows);
    player->sortUnit(20);  // oldest first: b (100), then the unit "a" (300) twice
    ASSERT_EQ(rows->count(), 3u);
    EXPECT_EQ(rows->objectAtIndex(0), b);
    EXPECT_EQ(rows->objectAtIndex(1), first);
    EXPECT_EQ(rows->objectAtIndex(2), first);
    EXPECT_EQ(player->getUnitSortMode(), 20);
}

TEST_F(PlayerTest, TheSortWritesTheSettingsOnlyWhenTheyChange) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    PlayerModel* player = Player::sharedInstance();
    engine::Array* rows = UnitManager::jsonToCcarray(json(R"([{"id": "a", "card_id": 5002}, {"id": "b", "card_id": 5001}])"));
    UnitManager::sharedInstance()->setUnitData(rows);
    player->setPlayerUnit(rows);

    settings->deleteValueForKey("sortunitmode");
    settings->flush();
    unsigned flushes = settings->getFlushCount();
    player->sortUnit(19);  // not stored yet: stored and written
    EXPECT_EQ(settings->getFlushCount(), flushes + 1);
    EXPECT_EQ(settings->getIntegerForKey("sortunitmode", -1), 19);
    EXPECT_FALSE(settings->isDirty());
    player->sortUnit(19);  // stored already, nothing waiting: the file holds it
    EXPECT_EQ(settings->getFlushCount(), flushes + 1);
    EXPECT_EQ(player->getUnitSortMode(), 19);
    player->sortUnit(3);  // another mode: written
    EXPECT_EQ(settings->getFlushCount(), flushes + 2);
    EXPECT_EQ(settings->getIntegerForKey("sortunitmode", -1), 3);
    settings->setStringForKey("other", "waiting");
    player->sortUnit(3);  // the same mode, but a change waits: written with it
    EXPECT_EQ(settings->getFlushCount(), flushes + 3);
    EXPECT_FALSE(settings->isDirty());
    // What the file holds after a fresh read.
    std::string path = settings->getFilePath();
    settings->setFilePath(path);
    EXPECT_EQ(settings->getIntegerForKey("sortunitmode", -1), 3);
    EXPECT_EQ(settings->getStringForKey("other"), "waiting");
}
