// The reader's own tree builder (engine::json::parse) against the library's
// reader driving ValueContext (parseWith), which it must match exactly: the
// same texts accepted and refused, the same tree (numbers to the bit), the
// same limits. A table of the tricky texts, then generated and damaged ones.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/base/JsonParse.h"

namespace {

// The context is given out to build in, so a text refused halfway could leave part of a tree
// behind. Clearing out again on failure makes every refusal compare as null.
bool byTheLibrary(const std::string& text, picojson::value& out) {
    out = picojson::value();
    engine::json::ValueContext context(&out);
    if (engine::json::parseWith(context, text.data(), text.data() + text.size())) return true;
    out = picojson::value();
    return false;
}

// Walks both trees together and stops at the first difference. Each branch settles the type of a
// and then demands the same of b, so a number never equals a string or null.
bool sameTree(const picojson::value& a, const picojson::value& b) {
    if (a.is<picojson::null>()) return b.is<picojson::null>();
    if (a.is<bool>()) return b.is<bool>() && a.get<bool>() == b.get<bool>();
    if (a.is<double>()) {
        if (!b.is<double>()) return false;
        double x = a.get<double>(), y = b.get<double>();
        // Compares bits, since == would pass 0 and -0 as equal and hide a reader that loses the
        // sign of "-0".
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.is<std::string>()) return b.is<std::string>() && a.get<std::string>() == b.get<std::string>();
    if (a.is<picojson::array>()) {
        if (!b.is<picojson::array>()) return false;
        const picojson::array &x = a.get<picojson::array>(), &y = b.get<picojson::array>();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!sameTree(x[i], y[i])) return false;
        return true;
    }
    if (!a.is<picojson::object>() || !b.is<picojson::object>()) return false;
    const picojson::object &x = a.get<picojson::object>(), &y = b.get<picojson::object>();
    if (x.size() != y.size()) return false;
    // picojson keeps an object in a std::map, so both walks go in key order whatever order the
    // text had. j needs no end check because the sizes were found equal.
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !sameTree(i->second, j->second)) return false;
    return true;
}

// Both readers over one text: same verdict, same tree (null when refused).
void expectSame(const std::string& text) {
    picojson::value expected, got;
    const bool accepted = byTheLibrary(text, expected);
    EXPECT_EQ(engine::json::parse(text, got), accepted) << text;
    EXPECT_TRUE(sameTree(expected, got)) << text;
}

// Whole and broken tokens, which the tests below also wrap and combine. 9007199254740993 is 2^53 +
// 1, which no double holds exactly, so both readers must round it alike. 1e400 and 1e-400 lie
// outside the range of a double.
const char* const kPieces[] = {
    "null", "true", "false", "nul", "tru", "fals", "nulll", "0", "-0", "1", "-1", "007", "-007",
    "123456789012345", "1234567890123456", "-999999999999999", "9007199254740993", "18446744073709551616",
    "1.5", "-1.", "1e5", "1E-5", "1e400", "-1e400", "1e-400", "2.5e+3", "-", "--1", "1-2", "1e", "0x10", ".5",
    "-.5", "+1", "1..2", "\"\"", "\"abc\"", "\"a\\\"b\"", "\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"",
    "\"\\ude00\"", "\"\\uZZZZ\"", "\"\\u12\"", "\"\\q\"", "\"\xe3\x81\x82\"", "\"tab\there\"", "\"nl\nhere\"",
    "\"\x7f\xff\x80\"", "\"a\\\\\"", "\"\\/\\b\\f\\n\\r\\t\"", "\"unterminated", "\"\\", "[]", "{}", "[,]",
    "[1,]", "{\"a\":}", "{\"a\" 1}", "{a:1}", "{\"a\":1,}", "[1 2]", "{\"a\":1 \"b\":2}"};

}  // namespace

TEST(JsonTreeReader, TrickyTextsReadAsTheLibraryReadsThem) {
    for (const char* piece : kPieces) {
        const std::string p = piece;
        // Nine texts from each piece. Pasted raw into a key, a piece with quotes of its own ends
        // the key early; the trailing x shows whether both readers treat leftovers such as nullx
        // alike.
        for (const std::string& text : {p, " " + p + " ", "[" + p + "]", "{\"k\":" + p + "}", "[" + p + "," + p + "]",
                                        "{\"" + p + "\":1}", p + "x", p + "\n\r\t ", "\n" + p})
            expectSame(text);
    }
    // Embedded NUL and control bytes, empty and blank texts, duplicate keys
    // (the last wins), keys with escapes.
    for (const std::string& text :
         {std::string("\"a\0b\"", 5), std::string("[1]\0", 4), std::string(""), std::string("   "),
          std::string("\x1f"), std::string("{\"a\":1,\"a\":[2],\"b\":{}}"), std::string("{\"a\":{\"x\":1},\"a\":{}}"),
          std::string("{\"k\\u0041\":1,\"kA\":2}"), std::string("{\"\\ud800\":1}"), std::string("{\"\":\"\"}")})
        expectSame(text);
    // No text at all reads as an empty one.
    picojson::value none(true);
    // none goes in as true, so null afterwards shows that a refusal replaces what the value held.
    EXPECT_FALSE(engine::json::parse(nullptr, nullptr, none));
    EXPECT_TRUE(none.is<picojson::null>());
}

TEST(JsonTreeReader, NestingStopsAtTheSameDepth) {
    for (std::size_t depth : {std::size_t{1}, engine::json::kMaxDepth - 1, engine::json::kMaxDepth,
                              engine::json::kMaxDepth + 1, std::size_t{1000}}) {
        for (int kind = 0; kind < 3; ++kind) {
            std::string text;
            // Kind 2 alternates by the parity of i, an object for even and an array for odd, so
            // depth 3 opens as {"x":[{"x":
            for (std::size_t i = 0; i < depth; ++i) text += kind == 0 ? "[" : kind == 1 ? "{\"a\":" : (i % 2 ? "[" : "{\"x\":");
            text += "1";
            // Counts down through the same values of i, so each closer matches its opener: depth 3
            // of kind 2 ends in }]}.
            for (std::size_t i = depth; i-- > 0;) text += kind == 0 ? "]" : kind == 1 ? "}" : (i % 2 ? "]" : "}");
            expectSame(text);
            expectSame(text.substr(0, text.size() - 1));
        }
    }
}

namespace {

// Four kinds in ten give a piece, three an array and three an object, with up to four entries.
// Past depth 5 a piece is forced, which ends the recursion. Pieces may be broken, so a text can be
// invalid before any damage.
std::string generated(std::mt19937& random, int depth) {
    const int kind = static_cast<int>(random() % 10);
    const char* const blanks[] = {"", " ", "\n", "\t", "\r\n  "};
    auto blank = [&] { return std::string(blanks[random() % 5]); };
    if (depth > 5 || kind < 4) return kPieces[random() % (sizeof kPieces / sizeof kPieces[0])];
    const int count = static_cast<int>(random() % 5);
    std::string s;
    if (kind < 7) {
        s = "[" + blank();
        for (int i = 0; i < count; ++i) s += (i ? blank() + "," + blank() : "") + generated(random, depth + 1);
        return s + blank() + "]";
    }
    // The key a is listed twice, which makes repeated keys in one object more likely. The % 7
    // below has to follow the length of this list.
    const char* const keys[] = {"\"a\"", "\"b\"", "\"a\"", "\"\"", "\"k\\u0041\"", "\"a key longer than fifteen\"",
                                "\"\xe3\x81\x82\""};
    s = "{" + blank();
    for (int i = 0; i < count; ++i)
        s += std::string(i ? "," : "") + blank() + keys[random() % 7] + blank() + ":" + blank() + generated(random, depth + 1);
    return s + blank() + "}";
}

// Makes up to three changes on its own copy. Cutting the tail at 0 empties the text, and the loop
// has to stop then, as s.size() would be a zero divisor.
std::string damaged(std::mt19937& random, std::string s) {
    const char bytes[] = "{}[]\",:\\u0123456789eE.+-truenlfas \t\n\r";
    const int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !s.empty(); ++i) {
        const std::size_t at = random() % s.size();
        switch (random() % 5) {
            case 0: s[at] = bytes[random() % (sizeof bytes - 1)]; break;
            case 1: s.erase(at, 1); break;
            case 2: s.insert(at, 1, bytes[random() % (sizeof bytes - 1)]); break;
            case 3: s.resize(at); break;
            default: s.insert(at, 1, static_cast<char>(random() % 256)); break;
        }
    }
    return s;
}

}  // namespace

TEST(JsonTreeReader, GeneratedAndDamagedTextsReadAsTheLibraryReadsThem) {
    std::mt19937 random(20261227);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = generated(random, 0);
        if (random() % 3) text = damaged(random, text);
        picojson::value expected, got;
        const bool byLibrary = byTheLibrary(text, expected);
        accepted += byLibrary ? 1 : 0;
        ASSERT_EQ(engine::json::parse(text, got), byLibrary) << text;
        ASSERT_TRUE(sameTree(expected, got)) << text;
    }
    // Guards the mixture and not the reader: unless more than a tenth of the 20000 texts are
    // accepted and more than a tenth refused, one verdict would hardly be tried.
    EXPECT_GT(accepted, 2000);
    EXPECT_LT(accepted, 18000);
}
