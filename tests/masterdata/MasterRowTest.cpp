/*
 * Checks how raw row text is split and converted. The first test runs comma lists through a helper
 * that returns plain strings, and the second reads numbers, text and flags from a hand-made
 * dictionary without a database.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Data/MasterRow.h"
#include "engine/base/Ref.h"

namespace {

// The pieces are copied out before the pool is drained, since draining may free the array and its
// strings.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> pieces;
    engine::Array* list = MasterRow::splitCommaList(text);
    for (engine::Ref* object : *list) pieces.push_back(static_cast<engine::String*>(object)->getString());
    engine::AutoreleasePool::getInstance()->clear();
    return pieces;
}

using Texts = std::vector<std::string>;

}  // namespace

TEST(MasterRowTest, CommaListsKeepEveryCharacterOfEachPiece) {
    struct Case {
        const char* text;
        Texts pieces;
    };
    // Only an empty piece at the very end is dropped: "1,2," gives two pieces and "," gives one
    // empty piece, but "1,,2" keeps its middle one. Spaces stay part of a piece, so " 2" is not
    // "2".
    const Case cases[] = {
        {"", {}},
        {"3", {"3"}},
        {"1,2,3", {"1", "2", "3"}},
        {"2,4", {"2", "4"}},
        {"1,,2", {"1", "", "2"}},
        {"1,2,", {"1", "2"}},
        {",", {""}},
        {",1", {"", "1"}},
        {" 1, 2", {" 1", " 2"}},
        {"火,水", {"火", "水"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text), c.pieces);
    }
}

TEST(MasterRowTest, EmptyAndMissingValuesReadAsZero) {
    auto* row = engine::Dictionary::create();
    row->setObject(engine::String::create(""), "empty");
    row->setObject(engine::String::create("2.5"), "real");
    row->setObject(engine::String::create("-3"), "negative");
    row->setObject(engine::String::create("7"), "flag");
    EXPECT_TRUE(MasterRow::isEmpty(nullptr));
    EXPECT_TRUE(MasterRow::isEmpty(engine::Dictionary::create()));
    EXPECT_FALSE(MasterRow::isEmpty(row));
    EXPECT_EQ(MasterRow::readInt(row, "empty"), 0);
    EXPECT_EQ(MasterRow::readInt(row, "missing"), 0);
    EXPECT_EQ(MasterRow::readText(row, "missing"), "");
    EXPECT_FALSE(MasterRow::readFlag(row, "empty"));
    // A flag need not be 1 to be true; 7 will do.
    EXPECT_TRUE(MasterRow::readFlag(row, "flag"));
    // Whole-number reads drop the fraction, so "2.5" gives 2 and is not rounded up.
    EXPECT_EQ(MasterRow::readInt(row, "real"), 2);
    EXPECT_EQ(MasterRow::readUnsigned(row, "real"), 2u);
    EXPECT_FLOAT_EQ(MasterRow::readFloat(row, "real"), 2.5f);
    EXPECT_EQ(MasterRow::readInt(row, "negative"), -3);
    // A null row reads like a missing column, so callers may pass one without a check.
    EXPECT_EQ(MasterRow::readInt(nullptr, "x"), 0);
    engine::AutoreleasePool::getInstance()->clear();
}
