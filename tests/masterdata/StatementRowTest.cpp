// Records read straight from a statement's columns must read every value the
// way the row dictionaries of selectRows read it.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitTemplateManager.h"
#include "MasterDataTestSupport.h"

using namespace masterdata_test;

namespace {

// Holds one column read in all five ways, so that the two sources can be compared conversion by
// conversion.
struct Reading {
    int asInt;
    unsigned asUnsigned;
    float asFloat;
    std::string asText;
    bool asFlag;
};

// Both sources pass through this one function: a live statement row and a dictionary row. Any
// difference in the results therefore comes from the source and not from how it was asked.
Reading readAll(const MasterRow::Row& row, const char* column) {
    return {MasterRow::readInt(row, column), MasterRow::readUnsigned(row, column), MasterRow::readFloat(row, column),
            MasterRow::readText(row, column), MasterRow::readFlag(row, column)};
}

class StatementRowTest : public MasterDataTest {
protected:
    // The tests here load the managers from small tables of their own. The fixture is selected
    // first and the managers are loaded from it afterwards, so that later tests find the usual
    // records; the base class finishes last.
    void TearDown() override {
        useFixture();
        loadAllManagers();
        MasterDataTest::TearDown();
    }
};

// Equal bytes count as equal, which tells 0.0 from -0.0, stricter than ==. Two NaNs pass whatever
// their bits, since NaN does not equal itself.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

}  // namespace

TEST_F(StatementRowTest, EveryKindOfValueReadsAsItsDictionaryText) {
    // One value per row under the column "v", of every storage class and the
    // awkward numbers: beyond 32 bits, negative, reals that are no floats,
    // reals halfway between two floats, texts that only start as numbers.
    const char* values[] = {
        "0", "7", "-3", "2147483647", "2147483648", "-2147483649", "4294967295", "4294967296", "-1",
        "9223372036854775807", "-9223372036854775808", "2.5", "-2.5", "0.05", "0.1", "1e300", "-1e300", "1e-300",
        "16777217.0", "16777219.0", "0.30000000000000004", "3.4028235677973366e38", "1.0000000596046448",
        "1.00000005960464477539", "1.0000000596046457", "123456789012.5", "NULL", "''", "'12abc'", "' 42'", "'2.5'", "'-1'", "'x'",
        "'ゼルヴァ'", "'1e5'", "x'3132'", "'0'", "'false'", "'  '"};
    std::string sql = "create table t (n integer, v);";
    int n = 0;
    // Numbering starts at 1 and both selects order by n, so result i belongs to values[i]. The
    // literals are pasted in as SQL, which lets each keep its own storage class: 7 is an integer,
    // '2.5' a text and x'3132' a blob.
    for (const char* v : values) sql += "insert into t values (" + std::to_string(++n) + ", " + v + ");";
    useDb(buildRawDb("statement-rows", sql));
    SQLiteManager* db = SQLiteManager::sharedInstance();

    // The same statement text is used for both sources. It selects v twice under one name, so a
    // lookup by name also has to cope with a repeated column.
    engine::Array* dictionaries = db->selectRows("select n, v, v as v, n as missing_later from t order by n");
    ASSERT_NE(dictionaries, nullptr);
    std::vector<Reading> fromStatement;
    ASSERT_TRUE(db->forEachRecordRow("select n, v, v as v, n as missing_later from t order by n",
                                     [&](const MasterRow::Row& row) {
                                         EXPECT_FALSE(MasterRow::isEmpty(row));
                                         // The reading is copied out inside the callback, because
                                         // the statement moves on to the next row afterwards.
                                         fromStatement.push_back(readAll(row, "v"));
                                         // A column that the statement lacks reads as 0 or empty
                                         // text, not as an error.
                                         EXPECT_EQ(MasterRow::readInt(row, "absent"), 0);
                                         EXPECT_EQ(MasterRow::readText(row, "absent"), "");
                                     }));
    // Equal counts are required before the loop indexes both lists with the same i.
    ASSERT_EQ(fromStatement.size(), dictionaries->count());
    for (std::size_t i = 0; i < fromStatement.size(); ++i) {
        auto* row = static_cast<engine::Dictionary*>(dictionaries->objectAtIndex(i));
        Reading expected = readAll(row, "v");
        const Reading& got = fromStatement[i];
        SCOPED_TRACE(values[i]);
        EXPECT_EQ(got.asInt, expected.asInt);
        EXPECT_EQ(got.asUnsigned, expected.asUnsigned);
        EXPECT_TRUE(sameFloat(got.asFloat, expected.asFloat)) << got.asFloat << " vs " << expected.asFloat;
        EXPECT_EQ(got.asText, expected.asText);
        EXPECT_EQ(got.asFlag, expected.asFlag);
    }
    dictionaries->release();
}

TEST_F(StatementRowTest, NamesAskedThroughChangingBuffersFindTheirOwnColumns) {
    useDb(buildRawDb("statement-names", "create table t (a, b); insert into t values (1, 2), (3, 4);"));
    std::vector<int> sums;
    ASSERT_TRUE(SQLiteManager::sharedInstance()->forEachRecordRow("select * from t", [&](const MasterRow::Row& row) {
        // The same buffer names another column on each read.
        char name[2] = "a";
        int a = MasterRow::readInt(row, name);
        // The address stays the same while the text changes, so a column remembered by pointer
        // alone would give the value of a again.
        name[0] = 'b';
        int b = MasterRow::readInt(row, name);
        name[0] = 'c';
        int c = MasterRow::readInt(row, name);
        // Each column gets its own decimal place, and the absent c adds 0. The first row gives
        // 1*100 + 2*10 + 0 = 120 and the second 3*100 + 4*10 + 0 = 340; reading a twice would give
        // 110.
        sums.push_back(a * 100 + b * 10 + c);
    }));
    EXPECT_EQ(sums, (std::vector<int>{120, 340}));
}

TEST_F(StatementRowTest, AttackElementRowsKeepTableOrderPerCard) {
    // The rows of one card are not next to each other in the table.
    useDb(buildDb("element-order",
                  "insert into cards (id, name) values (10, 'a'), (20, 'b'), (30, 'c');"
                  "insert into cardattackelements (id, card_id, element_id, damage_rate) values"
                  " (1, 20, 3, 150), (2, 10, 1, 120), (3, 20, 1, 50), (4, 10, 5, 80), (5, 20, 2, 70);"));
    // The switch of database has to come first, since the unit templates queried below are filled
    // by this load.
    loadAllManagers();
    // Turns each element row of a card into one text, id:card:element:rate, so that order and
    // content are compared together. A card without a template also gives an empty list.
    auto elements = [](int cardId) {
        std::vector<std::string> texts;
        UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
        if (!unit) return texts;
        for (engine::Ref* object : *unit->getCardAttackElements()) {
            auto* row = static_cast<engine::Dictionary*>(object);
            texts.push_back(row->valueForKey("id")->getString() + ":" + row->valueForKey("card_id")->getString() +
                            ":" + row->valueForKey("element_id")->getString() + ":" +
                            row->valueForKey("damage_rate")->getString());
        }
        return texts;
    };
    // Card 20 owns rows 1, 3 and 5, with rows of card 10 between them. They must be gathered in
    // table order, not by element id, which would put row 3 first. The rate inserted as 150 reads
    // back as "150.0".
    EXPECT_EQ(elements(20), (std::vector<std::string>{"1:20:3:150.0", "3:20:1:50.0", "5:20:2:70.0"}));
    EXPECT_EQ(elements(10), (std::vector<std::string>{"2:10:1:120.0", "4:10:5:80.0"}));
    EXPECT_TRUE(elements(30).empty());
    UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(20);
    ASSERT_NE(unit, nullptr);
    // Repeated calls return the same list object, so a caller that changes it changes what others
    // see.
    EXPECT_EQ(unit->getCardAttackElements(), unit->getCardAttackElements());
    auto* row = static_cast<engine::Dictionary*>(unit->getCardAttackElements()->objectAtIndex(0));
    // The row holds just the four columns read above and no extra entries.
    EXPECT_EQ(row->count(), 4u);
}
