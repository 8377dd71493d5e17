/*
 * Checks the JSON code in both directions: engine objects written to text, and text parsed by
 * picojson and turned into engine objects. The writer tests build autoreleased trees and compare
 * exact text, some parsing the result again. The reader tests first ask readIntoJSON whether the
 * text is acceptable, then convert the value into objects that the test must release itself. The
 * two sides are not symmetric, because numbers, booleans and null all come back as strings.
 */
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Platform/Utilities.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpResponse.h"

namespace {

using engine::Array;
using engine::Dictionary;
using engine::String;

// Clears the autorelease pool when the test scope ends, also when a failed ASSERT returns early.
// Declared first in a test, it is destroyed last, after the other locals.
struct PoolDrain {
    ~PoolDrain() { engine::AutoreleasePool::getInstance()->clear(); }
};

// A kind the writer does not know.
class OtherString : public String {
public:
    // As a subclass of String it would pass a dynamic_cast to String, so leaving it out requires
    // the writer to match the exact class.
    OtherString() : String("x") {}
};

// The same two members are added in both orders, which rules out sorting by key: "name" before
// "id" must stay that way. A null dictionary gives an empty object, so the result is still valid
// JSON.
TEST(JsonWriter, MembersInInsertionOrder) {
    PoolDrain drain;
    Dictionary* d = Dictionary::create();
    d->setObject(engine::Integer::create(5), "id");
    d->setObject(String::create("abc"), "name");
    EXPECT_EQ(Utilities::outputDictionary(d), "{\"id\":5,\"name\":\"abc\"}");
    Dictionary* e = Dictionary::create();
    e->setObject(String::create("abc"), "name");
    e->setObject(engine::Integer::create(5), "id");
    EXPECT_EQ(Utilities::outputDictionary(e), "{\"name\":\"abc\",\"id\":5}");
    EXPECT_EQ(Utilities::outputDictionary(nullptr), "{}");
}

TEST(JsonWriter, Containers) {
    PoolDrain drain;
    Array* empty = Array::create();
    EXPECT_EQ(Utilities::outputArray(empty), "[]");
    Array* one = Array::create();
    one->addObject(Dictionary::create());
    EXPECT_EQ(Utilities::outputArray(one), "[{}]");
    Dictionary* nested = Dictionary::create();
    Array* list = Array::create();
    list->addObject(engine::Integer::create(-7));
    list->addObject(engine::Bool::create(true));
    list->addObject(engine::Bool::create(false));
    nested->setObject(list, "list");
    Dictionary* inner = Dictionary::create();
    inner->setObject(String::create(""), "e");
    nested->setObject(inner, "inner");
    EXPECT_EQ(Utilities::outputDictionary(nested), "{\"list\":[-7,true,false],\"inner\":{\"e\":\"\"}}");
}

TEST(JsonWriter, StringEscapes) {
    PoolDrain drain;
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a\"b", "\"a\\\"b\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"tab\tcr\r", "\"tab\\tcr\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"日本語 /", "\"日本語 /\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utilities::outputObject(String::create(c.in), ""), c.out) << c.in;
        picojson::value parsed;
        // Parsing the output again shows that the escapes also decode to the original bytes, not
        // just that they match the expected spelling.
        ASSERT_TRUE(Utilities::readIntoJSON(Utilities::outputObject(String::create(c.in), ""), parsed));
        EXPECT_EQ(parsed.get<std::string>(), c.in);
    }
    // A non-empty name adds a key and colon in front of the value, and the key needs the same
    // escaping as a text.
    EXPECT_EQ(Utilities::outputObject(String::create("v"), "k\"ey"), "\"k\\\"ey\":\"v\"");
}

// Large values lose digits: 1234567 is written as 1.23457e+06, which reads back as 1234570. Values
// that must survive exactly belong in an Integer, which is written in full.
TEST(JsonWriter, RealsUseSixSignificantDigits) {
    PoolDrain drain;
    struct Case {
        float value;
        std::string text;
    } cases[] = {{0.5f, "0.5"}, {100.0f, "100"}, {1234567.0f, "1.23457e+06"}, {0.00001f, "1e-05"},
                 {-2.25f, "-2.25"}, {0.0f, "0"}};
    for (const Case& c : cases) EXPECT_EQ(Utilities::outputObject(engine::Float::create(c.value), ""), c.text);
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled as one negated int literal.
    EXPECT_EQ(Utilities::outputObject(engine::Integer::create(-2147483647 - 1), "n"), "\"n\":-2147483648");
}

// JSON has no spelling for NaN or infinity, so both become null, in dictionaries and arrays alike.
// Printing them as numbers would make the whole body unreadable.
TEST(JsonWriter, EveryBodyIsValidJson) {
    PoolDrain drain;
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    const float infF = std::numeric_limits<float>::infinity();
    const double infD = std::numeric_limits<double>::infinity();
    Dictionary* d = Dictionary::create();
    d->setObject(engine::Float::create(nanF), "nan");
    d->setObject(engine::Float::create(infF), "inf");
    d->setObject(engine::Float::create(-infF), "minus_inf");
    d->setObject(engine::Double::create(infD), "double_inf");
    d->setObject(engine::Double::create(std::numeric_limits<double>::quiet_NaN()), "double_nan");
    // Inside a dictionary an empty key must still be written as "", since a member without a key
    // is not valid JSON. outputObject with an empty name, in contrast, writes the bare value.
    d->setObject(String::create("no name"), "");
    Array* list = Array::create();
    list->addObject(engine::Float::create(nanF));
    list->addObject(engine::Float::create(1.5f));
    d->setObject(list, "list");
    const std::string text = Utilities::outputDictionary(d);
    EXPECT_EQ(text,
              "{\"nan\":null,\"inf\":null,\"minus_inf\":null,\"double_inf\":null,\"double_nan\":null,"
              "\"\":\"no name\",\"list\":[null,1.5]}");
    picojson::value parsed;
    ASSERT_TRUE(Utilities::readIntoJSON(text, parsed));
    EXPECT_EQ(parsed.get("").get<std::string>(), "no name");
    // A lone value written with an empty name still has no name.
    EXPECT_EQ(Utilities::outputObject(engine::Float::create(infF), ""), "null");
}

// The unknown object is placed in the middle, last and first. A separator written before knowing
// whether the element yields text would leave ",,", a trailing comma or a leading one.
TEST(JsonWriter, UnknownKindsAreLeftOutWithTheirSeparator) {
    PoolDrain drain;
    auto* other = new OtherString();
    // The pool keeps this object alive until the drain, while three containers and a direct call
    // share it.
    other->autorelease();
    Dictionary* d = Dictionary::create();
    d->setObject(String::create("1"), "a");
    d->setObject(other, "b");
    d->setObject(String::create("3"), "c");
    EXPECT_EQ(Utilities::outputDictionary(d), "{\"a\":\"1\",\"c\":\"3\"}");
    Dictionary* last = Dictionary::create();
    last->setObject(String::create("1"), "a");
    last->setObject(other, "b");
    EXPECT_EQ(Utilities::outputDictionary(last), "{\"a\":\"1\"}");
    Array* arr = Array::create();
    arr->addObject(other);
    arr->addObject(engine::Integer::create(2));
    EXPECT_EQ(Utilities::outputArray(arr), "[2]");
    EXPECT_EQ(Utilities::outputObject(other, "b"), "");
}

// Keys come back in insertion order, as an autoreleased array the caller must not release. A null
// dictionary gives an empty array, so callers can loop without a null check.
TEST(JsonWriter, DictionaryAllKeys) {
    PoolDrain drain;
    Dictionary* d = Dictionary::create();
    d->setObject(String::create("x"), "zeta");
    d->setObject(String::create("y"), "alpha");
    Array* keys = Utilities::dictionaryAllKeys(d);
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_EQ(static_cast<String*>(keys->objectAtIndex(0))->getString(), "zeta");
    EXPECT_EQ(static_cast<String*>(keys->objectAtIndex(1))->getString(), "alpha");
    EXPECT_TRUE(engine::AutoreleasePool::getInstance()->contains(keys));
    EXPECT_EQ(Utilities::dictionaryAllKeys(nullptr)->count(), 0u);
}

// Each open bracket adds four spaces of indent, and commas start a new line at the current depth.
// In {"a":[1,2]} the numbers sit at depth two, hence eight spaces.
TEST(JsonFormat, IndentsForTheLog) {
    EXPECT_EQ(Utilities::formatJson("{\"a\":[1,2]}"), "{\n    \"a\":[\n        1,\n        2\n    ]\n}");
    // Brackets, commas and escaped quotation marks inside strings stay as they are.
    EXPECT_EQ(Utilities::formatJson("{\"a\":\"x\\\",{[\",\"b\":1}"), "{\n    \"a\":\"x\\\",{[\",\n    \"b\":1\n}");
    EXPECT_EQ(Utilities::formatJson("]]"), "\n]\n]");  // unbalanced text does not underflow
}

// Returns a marker text for null or a non-string, so a wrong type shows up as a failed comparison
// instead of a crash.
std::string textOf(engine::Ref* object) {
    auto* s = dynamic_cast<String*>(object);
    return s ? s->getString() : std::string("<not a string>");
}

// The caller owns the returned object and must release it. A parse failure is recorded, but the
// conversion still runs.
engine::Ref* convertText(const std::string& json) {
    picojson::value value;
    EXPECT_TRUE(Utilities::readIntoJSON(json, value)) << json;
    return engine::Ref::createWithJsonValue(value);
}

// Whole numbers print without decimals and others with six. A value very near a whole number
// counts as whole: 2.9999999 gives "3", while 2.99999 keeps its decimals as "2.999990". Booleans
// become "1" and "0", and null also becomes "0", so afterwards it cannot be told from false or
// zero.
TEST(JsonReader, ScalarsBecomeTexts) {
    struct Case {
        std::string json, text;
    } cases[] = {
        {"12", "12"},
        {"-3", "-3"},
        {"1000019", "1000019"},
        {"0.5", "0.500000"},
        {"2.75", "2.750000"},
        {"1e20", "100000000000000000000"},
        {"-0.0000001", "-0"},
        {"2.9999999", "3"},
        {"2.99999", "2.999990"},
        {"true", "1"},
        {"false", "0"},
        {"null", "0"},
        {"\"text\"", "text"},
        {"\"\\u3042\"", "\xE3\x81\x82"},
    };
    for (const Case& c : cases) {
        engine::Ref* object = convertText(c.json);
        ASSERT_NE(object, nullptr) << c.json;
        // Tests for the exact class, because a dynamic_cast would also let a subclass of String
        // through.
        EXPECT_TRUE(engine::isExactly<String>(object)) << c.json;
        EXPECT_EQ(textOf(object), c.text) << c.json;
        object->release();
    }
}

// The caller holds the single reference to the root, and each container holds the single reference
// to its children. Releasing the root must therefore free the whole tree, which the live count
// taken beforehand confirms.
TEST(JsonReader, ContainersAndOwnership) {
    std::size_t before = engine::Ref::liveCount();
    engine::Ref* object = convertText("{\"b\":1,\"a\":[true,null,2.5]}");
    auto* d = dynamic_cast<Dictionary*>(object);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getReferenceCount(), 1u);
    EXPECT_FALSE(engine::AutoreleasePool::getInstance()->contains(d));
    ASSERT_EQ(d->count(), 2u);
    // The text has "b" first, but picojson keeps objects in a std::map, so members arrive sorted
    // by key and the source order is lost.
    EXPECT_EQ(d->entries()[0].textKey, "a");
    EXPECT_EQ(d->entries()[1].textKey, "b");
    auto* a = dynamic_cast<Array*>(d->objectForKey("a"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    ASSERT_EQ(a->count(), 3u);
    EXPECT_EQ(textOf(a->objectAtIndex(0)), "1");
    EXPECT_EQ(textOf(a->objectAtIndex(1)), "0");
    EXPECT_EQ(textOf(a->objectAtIndex(2)), "2.500000");
    EXPECT_EQ(a->objectAtIndex(0)->getReferenceCount(), 1u);
    EXPECT_EQ(d->valueForKey("b")->getString(), "1");
    d->release();
    EXPECT_EQ(engine::Ref::liveCount(), before);
}

// The text is 300003 bytes long and ends in a three-byte character, so a fixed-size buffer or a
// cut at the end would show up in the comparison.
TEST(JsonReader, LongTextsAreKeptWhole) {
    std::string big(300000, 'x');
    big += "\xE3\x81\x82";
    engine::Ref* object = convertText("\"" + big + "\"");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(textOf(object), big);
    object->release();
}

TEST(JsonReader, BadInputIsRefusedWithoutCrashing) {
    const std::vector<std::string> bad = {"", "{", "{\"a\":}", "[1,2", "nul", "\"open", "{\"a\" 1}", "\xff"};
    for (const std::string& text : bad) {
        picojson::value value;
        EXPECT_FALSE(Utilities::readIntoJSON(text, value)) << text;
    }
    picojson::value value;
    // The pointer and length form must refuse a null pointer too.
    EXPECT_FALSE(Utilities::readIntoJSON(nullptr, 0, value));
    // Deep nesting is refused by the parser's depth limit instead of overflowing the stack.
    std::string deep(200000, '[');
    EXPECT_FALSE(Utilities::readIntoJSON(deep, value));
    // These brackets are balanced, so depth is the only reason to refuse them; the unclosed text
    // above is also malformed.
    std::string deepClosed = std::string(50000, '[') + std::string(50000, ']');
    EXPECT_FALSE(Utilities::readIntoJSON(deepClosed, value));
    // A nesting the parser accepts converts fine.
    std::string ok = std::string(90, '[') + "1" + std::string(90, ']');
    ASSERT_TRUE(Utilities::readIntoJSON(ok, value));
    engine::Ref* object = engine::Ref::createWithJsonValue(value);
    ASSERT_NE(object, nullptr);
    object->release();
}

TEST(JsonReader, OnlyOneValueWithBlanksAroundIt) {
    std::string deepObjects;
    for (int i = 0; i < 60000; ++i) deepObjects += "{\"a\":";
    std::string deepMixed;
    for (int i = 0; i < 40000; ++i) deepMixed += "[{\"a\":";
    std::string closedObjects;
    // Balanced and complete at 101 levels, so only the depth limit can refuse it. Together with
    // the 100 levels accepted below, this fixes the limit at exactly 100.
    for (int i = 0; i < 101; ++i) closedObjects += "{\"a\":";
    closedObjects += "1" + std::string(101, '}');
    // Only blanks may follow the value. The NUL case passes its length of 8, seven characters plus
    // the NUL, as the string would otherwise end before it. 1e400 exceeds the largest double,
    // about 1.8e308, and is refused, while 1e-400 merely underflows and is accepted.
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"html after the object", "{\"a\":1}<html>", false},
        {"second value", "{\"a\":1} {\"b\":2}", false},
        {"comma after", "[1],", false},
        {"nul byte after", std::string("{\"a\":1}\0", 8), false},
        {"blanks around", " \t\r\n{\"a\":1} \r\n\t ", true},
        {"objects nested 60000 deep", deepObjects, false},
        {"arrays and objects nested 80000 deep", deepMixed, false},
        {"objects nested 101 deep", closedObjects, false},
        {"number beyond a double", "{\"k\":1e400}", false},
        {"negative number beyond a double", "[-1e400]", false},
        {"tiny number", "[1e-400]", true},
    };
    for (const Case& c : cases) {
        picojson::value value;
        EXPECT_EQ(Utilities::readIntoJSON(c.text, value), c.accepted) << c.name;
    }
    picojson::value value;
    std::string hundred;
    // Each round opens an array and an object, so 50 rounds nest 100 deep, counting both kinds
    // together.
    for (int i = 0; i < 50; ++i) hundred += "[{\"a\":";
    hundred += "1";
    for (int i = 0; i < 50; ++i) hundred += "}]";
    EXPECT_TRUE(Utilities::readIntoJSON(hundred, value));
}

TEST(JsonReader, HttpResponses) {
    picojson::value value;
    EXPECT_FALSE(Utilities::httpResponseToJSON(nullptr, value));
    auto* response = new engine::network::HttpResponse();
    // A new response has no data yet, which must count as a failure just like a null response.
    EXPECT_FALSE(Utilities::httpResponseToJSON(response, value));
    std::string body = "{\"errcode\":0}";
    // The vector holds the body without a terminating NUL, so the reader has to go by its size.
    response->setResponseData(std::vector<char>(body.begin(), body.end()));
    ASSERT_TRUE(Utilities::httpResponseToJSON(response, value, true));
    EXPECT_EQ(value.get("errcode").get<double>(), 0.0);
    std::string broken = "<html>";
    response->setResponseData(std::vector<char>(broken.begin(), broken.end()));
    EXPECT_FALSE(Utilities::httpResponseToJSON(response, value));
    response->release();
}

// A missing file and a folder both return false instead of throwing, so callers need only check
// the result.
TEST(JsonReader, Files) {
    picojson::value value;
    ASSERT_TRUE(Utilities::fileToJSON(std::string(ROBOLANE_TEST_DATA_DIR) + "/json/manifest.json", value));
    EXPECT_EQ(value.get("version").get<std::string>(), "v0.0.6");
    EXPECT_FALSE(Utilities::fileToJSON(std::string(ROBOLANE_TEST_DATA_DIR) + "/json/missing.json", value));
    EXPECT_FALSE(Utilities::fileToJSON(std::string(ROBOLANE_TEST_DATA_DIR) + "/json", value));  // a folder
}

// Quotes and the line break survive the trip unchanged. The number returns as the text "42", which
// is why it is read through intValue.
TEST(JsonRoundTrip, WrittenBodiesParseBack) {
    PoolDrain drain;
    Dictionary* d = Dictionary::create();
    d->setObject(String::create("say \"hi\"\n"), "msg");
    d->setObject(engine::Integer::create(42), "n");
    picojson::value value;
    ASSERT_TRUE(Utilities::readIntoJSON(Utilities::outputDictionary(d), value));
    engine::Ref* back = engine::Ref::createWithJsonValue(value);
    auto* bd = dynamic_cast<Dictionary*>(back);
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->valueForKey("msg")->getString(), "say \"hi\"\n");
    EXPECT_EQ(bd->valueForKey("n")->intValue(), 42);
    // The converted tree is not in the pool, so the drain frees only the written dictionary and
    // this one needs its own release.
    back->release();
}

}  // namespace
