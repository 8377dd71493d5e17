// Reading JSON text straight into engine values, against the two-step way
// (value tree, then conversion) that it must match exactly.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/base/JsonParse.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::Ref;
using engine::String;

// A canonical text of an engine tree: kinds, texts, dictionary entries in
// their own order, and each object's reference count.
void describe(const Ref* object, std::string& out) {
    // The count is part of the text, so a tree with the same values but a surplus reference
    // differs. An array with count 1 holding a string x with count 1 gives #1[#1s'x',].
    out += "#" + std::to_string(object->getReferenceCount());
    // The match is on the exact class, so an object of a derived class is written as a question
    // mark.
    if (engine::isExactly<String>(object)) {
        out += "s'" + static_cast<const String*>(object)->getString() + "'";
    } else if (engine::isExactly<Array>(object)) {
        out += "[";
        for (const Ref* element : *static_cast<const Array*>(object)) {
            describe(element, out);
            out += ",";
        }
        out += "]";
    } else if (engine::isExactly<Dictionary>(object)) {
        out += "{";
        for (const auto& entry : static_cast<const Dictionary*>(object)->entries()) {
            out += "'" + entry.textKey + "':";
            describe(entry.object, out);
            out += ",";
        }
        out += "}";
    } else {
        out += "?";
    }
}

// The reference result. A text that parses but yields no object gives "null", which oneStep cannot
// return, so that case shows up as a mismatch and not as agreement.
std::string twoStep(const std::string& text) {
    picojson::value value;
    if (!engine::json::parse(text, value)) return "refused";
    Ref* tree = Ref::createWithJsonValue(value);
    if (!tree) return "null";
    std::string out;
    describe(tree, out);
    // The conversion hands over one reference, which has to be released here once the description
    // is made.
    tree->release();
    return out;
}

std::string oneStep(const std::string& text) {
    Ref* tree = Ref::createWithJsonText(text);
    if (!tree) return "refused";
    // The new tree belongs to the caller outright. If it were in the autorelease pool as well, the
    // release below would be followed by a second one at the next drain.
    EXPECT_FALSE(engine::AutoreleasePool::getInstance()->contains(tree));
    std::string out;
    describe(tree, out);
    tree->release();
    return out;
}

TEST(JsonText, MatchesTheValueTreeConversion) {
    // Repeated and unsorted names matter here: picojson keeps members in a std::map, so the
    // two-step way meets them sorted by name and not in text order. Reading straight from the text
    // has to end with the same entries in the same order.
    const std::vector<std::string> texts = {
        "12", "-3", "0", "-0", "-0.0000001", "2.9999999", "2.99999", "0.5", "1e20", "1e300", "-1e300",
        "0.0078125", "123456789.123456789", "9007199254740993", "4.9e-324", "1e-7", "-2.5e-7", "0.9999995",
        "true", "false", "null", "\"\"", "\"text\"", "\"\\u3042\\n\\\"\"", "\"ロボ\"",
        "[]", "{}", "[[]]", "[{}]", "[true,null,2.5,\"x\",[1,[2]]]",
        R"({"b":1,"a":[true,null,2.5]})",
        R"({"z":1,"y":2,"x":3,"w":{"k":"v","a":"b"}})",
        R"({"a":1,"a":2})",
        R"({"b":1,"a":2,"b":3,"a":{"x":4},"c":5})",
        R"({"":"empty name","\u0000":"nul","aa":1,"a":2,"ab":3,"b":4})",
        R"({"playerdata":{"playercards":[{"id":"5000001","card_id":100001,"level":12,"hp_rate":0.745,)"
        R"("skills":[{"skill_id":2001,"level":3}],"passiveskill_ids":[7000,null]}],"items":[]},"errcode":0})",
    };
    for (const std::string& text : texts) EXPECT_EQ(oneStep(text), twoStep(text)) << text;
}

TEST(JsonText, LargeObjectsAndRandomNumbersMatch) {
    // Members beyond the dictionary's scan limit, in a shuffled order with
    // repeated names; numbers of every size.
    std::mt19937 random(7);
    // 300 members share 250 names, so k0 to k49 occur twice. Index 260, for example, repeats name
    // 10.
    std::vector<int> names(300);
    for (int i = 0; i < 300; ++i) names[i] = i % 250;
    std::shuffle(names.begin(), names.end(), random);
    std::uniform_real_distribution<double> real(-1e7, 1e7);
    std::string text = "{";
    char number[64];
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Dividing by 1 to 300 varies the size of the numbers further. Nine significant digits
        // with sign and exponent fit easily into the buffer.
        std::snprintf(number, sizeof number, "%.9g", real(random) / (1 + i % 1000));
        text += (i ? ",\"k" : "\"k") + std::to_string(names[i]) + "\":" + number;
    }
    text += "}";
    EXPECT_EQ(oneStep(text), twoStep(text));
}

// A refused text must give null and free whatever was built before the error, even when the error
// comes deep inside or at the very end.
TEST(JsonText, RefusedTextsLeaveNothingBehind) {
    std::string deep;
    // Each round opens an object and an array, 120000 open levels in all. The reader has to give
    // up on them without running out of stack.
    for (int i = 0; i < 60000; ++i) deep += "{\"a\":[";
    const std::vector<std::string> refused = {
        "",           "{",           "{\"a\":}",          "[1,2",         "nul",     "\"open",
        "{\"a\" 1}",  "\xff",        "{\"a\":1}<html>",  "[1] [2]",      deep,      "{\"k\":[1,{\"x\":1e400}]}",
        "[-1e400]",   "{\"a\":[1,2,{\"b\":\"c\"}],\"d\":", "[\"x\",{\"y\":[tru]}]",
    };
    // Compared after every text, so a leak is pinned to the text that caused it. The pool is not
    // drained in between, so objects left waiting there would count too.
    std::size_t before = Ref::liveCount();
    for (const std::string& text : refused) {
        EXPECT_EQ(Ref::createWithJsonText(text), nullptr) << text.substr(0, 40);
        EXPECT_EQ(Ref::liveCount(), before) << text.substr(0, 40);
    }
    EXPECT_EQ(Ref::createWithJsonText(nullptr, 0), nullptr);
    // Blanks around a value are accepted, whereas a second value or other text after it is refused
    // above.
    Ref* blanks = Ref::createWithJsonText(" \r\n\t{\"a\":1} \n");
    ASSERT_NE(blanks, nullptr);
    blanks->release();
    EXPECT_EQ(Ref::liveCount(), before);
}

// Both dictionaries grow one entry at a time and every earlier key is looked up again after each
// step. This covers the change of lookup method at whatever size it happens.
TEST(DictionaryTest, LookupsHoldOnBothSidesOfTheScanLimit) {
    Dictionary* d = new Dictionary();
    Dictionary* ints = new Dictionary();
    for (int i = 0; i < 40; ++i) {
        d->setObject(String::create(std::to_string(i)), "key" + std::to_string(i));
        // Integer keys are multiples of 7, so the lookup of 3 below is a true miss at every size.
        ints->setObject(String::create(std::to_string(i)), static_cast<intptr_t>(i * 7));
        for (int j = 0; j <= i; ++j) {
            ASSERT_EQ(d->valueForKey("key" + std::to_string(j))->getString(), std::to_string(j)) << i << " " << j;
            ASSERT_EQ(ints->valueForKey(static_cast<intptr_t>(j * 7))->getString(), std::to_string(j));
        }
        EXPECT_EQ(d->objectForKey("missing"), nullptr);
        EXPECT_EQ(ints->objectForKey(static_cast<intptr_t>(3)), nullptr);
    }
    d->setObject(String::create("replaced"), "key5");
    // Setting an existing key swaps the object and keeps the entry's place, here index 5.
    EXPECT_EQ(d->entries()[5].textKey, "key5");
    EXPECT_EQ(d->valueForKey("key5")->getString(), "replaced");
    // Removing back below the limit keeps every remaining key reachable.
    for (int i = 39; i >= 3; --i) {
        d->removeObjectForKey("key" + std::to_string(i));
        ints->removeObjectForKey(static_cast<intptr_t>(i * 7));
        EXPECT_EQ(d->objectForKey("key" + std::to_string(i)), nullptr);
        for (int j = 0; j < i; ++j) {
            ASSERT_NE(d->objectForKey("key" + std::to_string(j)), nullptr) << i << " " << j;
            ASSERT_NE(ints->objectForKey(static_cast<intptr_t>(j * 7)), nullptr) << i << " " << j;
        }
    }
    // The loop removed keys 39 down to 3, which leaves 0, 1 and 2.
    EXPECT_EQ(d->count(), 3u);
    d->release();
    ints->release();
    // The strings came from create and are still held by the pool, so they are freed here and not
    // when the dictionaries go.
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
