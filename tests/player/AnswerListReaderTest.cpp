// The long lists' rows made while a login answer's text is read
// (PlayerdataRows with engine::json::parse's routes) against reading the
// whole tree and making the rows of its lists (UnitManager::jsonToCcarray,
// the fittings' dictionaries): the same texts accepted and refused, the same
// tree but for the lists (empty there), the same dictionaries. A table of awkward answers, then generated and damaged
// ones.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <picojson.h>

#include "Data/ForceChip.h"
#include "Data/PlayerdataRows.h"
#include "Data/Weapon.h"
#include "Data/UnitManager.h"
#include "Platform/Utilities.h"
#include "PlayerTestSupport.h"
#include "engine/base/JsonParse.h"
#include "engine/base/Ref.h"

using player_test::PlayerTest;

namespace {

// Every dictionary's keys in order, each value's kind and text.
std::string describe(const engine::Array* rows) {
    // Tells a null array from an empty one, which gives an empty text.
    if (!rows) return "none";
    std::string out;
    for (engine::Ref* object : *rows) {
        auto* d = engine::as<engine::Dictionary>(object);
        if (!d) return "not a dictionary";
        out += "{";
        for (const auto& entry : d->entries()) {
            out += entry.textKey + "=";
            // The exact type is checked before the static_cast, so a value of another kind shows
            // up as a difference in the text and is not read as a string.
            out += engine::isExactly<engine::String>(entry.object)
                       ? static_cast<engine::String*>(entry.object)->getString()
                       : std::string("<not a text>");
            out += ";";
        }
        out += "}";
    }
    return out;
}

// Looks up a member without ever failing: a value that is no object, or has no such name, gives a
// shared null value. That one is static because the result is a reference and has to outlive the
// call. Lookups can therefore be nested, and a missing "playerdata" simply yields null for the
// list inside it.
const picojson::value& memberOf(const picojson::value& value, const char* key) {
    static const picojson::value none;
    if (!value.is<picojson::object>()) return none;
    auto it = value.get<picojson::object>().find(key);
    return it == value.get<picojson::object>().end() ? none : it->second;
}

// Writes out the key and the compared fields of each record, so two stores can be checked with one
// string comparison and a failure shows which record differs. A chip field not listed here is not
// compared.
std::string describeChips(const RecordMap<ForceChip>& chips) {
    std::string out;
    for (const auto& entry : chips.map()) {
        const ForceChip* c = entry.second;
        out += entry.first + "=" + std::to_string(c->getForceChipId()) + "," + std::to_string(c->getPower()) + "," +
               std::to_string(c->getPowerLimit()) + "," + std::to_string(c->getUpdatedAt()) + "," +
               std::to_string(c->getRarity()) + ";";
    }
    return out;
}

// Does for weapons what describeChips does for chips, with the weapon's own fields.
std::string describeWeapons(const RecordMap<Weapon>& weapons) {
    std::string out;
    for (const auto& entry : weapons.map()) {
        const Weapon* w = entry.second;
        out += entry.first + "=" + std::to_string(w->getWeaponId()) + "," + std::to_string(w->getLevel()) + "," +
               std::to_string(w->getAcquisitionDate()) + "," + std::to_string(w->getLastModified()) + ";";
    }
    return out;
}

// The list a whole tree holds under "playerdata" by that name, or null.
picojson::value* listIn(picojson::value& tree, const char* name = "playercards") {
    // Each level is checked for its kind before it is entered, because picojson's get on a value
    // of another kind fails. The result points into the caller's tree, which lets expectSame empty
    // the list in place; it is valid only as long as that tree is.
    if (!tree.is<picojson::object>()) return nullptr;
    auto data = tree.get<picojson::object>().find("playerdata");
    if (data == tree.get<picojson::object>().end() || !data->second.is<picojson::object>()) return nullptr;
    picojson::object& members = data->second.get<picojson::object>();
    auto list = members.find(name);
    if (list == members.end() || !list->second.is<picojson::array>()) return nullptr;
    return &list->second;
}

// Both ways over one text; true when the text was accepted.
bool expectSame(const std::string& text) {
    picojson::value whole;
    // The plain parse is the reference: its verdict and its tree decide what the routed read has
    // to give.
    const bool accepted = engine::json::parse(text, whole);
    // Holds the readers that the routes feed, so it has to live through the read and the checks
    // that follow. A fresh one for each text keeps rows of an earlier text out of the comparison.
    PlayerdataRows lists;
    picojson::value routed;
    EXPECT_EQ(Utilities::readIntoJSON(text, routed, lists.routes(), PlayerdataRows::kListCount), accepted) << text;
    if (!accepted) {
        // A fault may come after some rows have already been made, yet the output tree must be
        // left null. What the readers hold after a refusal is not compared.
        EXPECT_TRUE(routed.is<picojson::null>()) << text;
        return false;
    }
    using Rows = engine::Array* (*)(const picojson::value&);
    // Pairs a list's name with the reader that filled it during the read and the function that
    // makes the expected rows from the whole tree. The reader is held by reference, so the checks
    // look at the very object the routes used.
    struct List {
        const char* name;
        const RecordRows::ListReader& read;
        Rows rowsOf;
    };
    // The lambdas capture nothing, which is what lets them convert to the plain function pointer
    // type Rows. The field tables come from the equipment managers, so the expected rows follow
    // any change made there.
    const List kinds[] = {
        {"playercards", lists.units, &UnitManager::jsonToCcarray},
        {"playercards_playerrunes", lists.chipFittings,
         [](const picojson::value& rows) {
             return RecordRows::dictionariesOf(rows.get<picojson::array>(), ForceChipEquipmentManager::kFields,
                                               ForceChipEquipmentManager::kFieldCount);
         }},
        {"playercards_playerpassiveskills", lists.weaponFittings,
         [](const picojson::value& rows) {
             return RecordRows::dictionariesOf(rows.get<picojson::array>(), WeaponEquipmentManager::kFields,
                                               WeaponEquipmentManager::kFieldCount);
         }},
    };
    // The rows are compared first and the list in the whole tree is emptied afterwards. The order
    // matters: the routed tree has an empty array in that place, and the comparison of the
    // serialized trees at the end relies on both looking alike.
    for (const List& kind : kinds) {
        picojson::value* list = listIn(whole, kind.name);
        // A list counts as found only if the finished tree has an array in its place. For
        // "playercards": [{"id": "a"}], "playercards": 1 the later value wins, so the rows read
        // from the first one must be given up again.
        EXPECT_EQ(kind.read.found(), list != nullptr) << kind.name << ": " << text;
        if (list) {
            // The count covers the elements that are no objects too: [{}, 3, "text"] has three
            // items.
            EXPECT_EQ(kind.read.itemCount(), list->get<picojson::array>().size()) << kind.name << ": " << text;
            EXPECT_EQ(describe(kind.read.rows()), describe(kind.rowsOf(*list))) << kind.name << ": " << text;
            *list = picojson::value(picojson::array_type, false);
        } else {
            EXPECT_EQ(kind.read.rows(), nullptr) << kind.name << ": " << text;
        }
    }
    // Chips and weapons: the records fillById makes of the tree's list (an
    // empty store when there is none there), and those made while reading.
    {
        RecordMap<ForceChip> expected, got;
        picojson::value* list = listIn(whole, "playerrunes");
        EXPECT_EQ(lists.chips.found(), list != nullptr) << text;
        // Has to run before the list is emptied on the next line, or the expected store would be
        // empty as well. A missing list is passed as a null value and leaves the store empty.
        RecordRows::fillById(expected, list ? *list : picojson::value());
        if (list) *list = picojson::value(picojson::array_type, false);
        // The reader is handed the value the routed tree holds at the list's place: an emptied
        // array, a value of another kind, or null when nothing is there.
        lists.chips.fill(got, memberOf(memberOf(routed, "playerdata"), "playerrunes"));
        EXPECT_EQ(describeChips(got), describeChips(expected)) << text;
    }
    {
        RecordMap<Weapon> expected, got;
        picojson::value* list = listIn(whole, "playerpassiveskills");
        EXPECT_EQ(lists.weapons.found(), list != nullptr) << text;
        // The same order as for the chips: fill the expected store first, empty the list after.
        RecordRows::fillById(expected, list ? *list : picojson::value());
        if (list) *list = picojson::value(picojson::array_type, false);
        lists.weapons.fill(got, memberOf(memberOf(routed, "playerdata"), "playerpassiveskills"));
        EXPECT_EQ(describeWeapons(got), describeWeapons(expected)) << text;
    }
    // Numbers print with 17 digits: equal texts, equal trees.
    EXPECT_EQ(whole.serialize(), routed.serialize()) << text;
    // Lets go of what was autoreleased while making the rows. The generated test comes through
    // here for thousands of texts, so without this the pool would grow until its end.
    engine::AutoreleasePool::getInstance()->clear();
    return true;
}

// Puts the text in as it stands, without checking it, so broken lists can be wrapped in the same
// way as valid ones.
std::string answerWith(const std::string& cards) { return R"({"playerdata": {"playercards": )" + cards + "}}"; }

}  // namespace

TEST_F(PlayerTest, ListRowsReadWithTheTextAreTheRowsOfTheWholeTree) {
    const std::string rows[] = {
        // Every field, other members, members in another order.
        R"([{"id": "u1", "player_id": "1", "card_id": 5001, "level": 3, "skill_level": 1, "exp": 70,
             "vigility_count": 2, "created_at": 1600000000, "lock": 1},
            {"lock": 0, "created_at": 5, "vigility_count": 0, "exp": 0, "skill_level": 2, "level": 9,
             "card_id": 5002, "id": "u2", "zz": [1, {"a": 2}]}])",
        // Missing members, members of the other kind, empty rows, elements that are no objects.
        R"([{"id": 12, "card_id": "5001", "level": null, "lock": true}, {}, 3, "text", null, [1], [], {"exp": -2.5}])",
        // Names given twice (the last counts), whatever kinds they hold.
        R"([{"id": "a", "id": "b", "level": 4, "level": "x", "card_id": "y", "card_id": 7, "lock": {}, "lock": 1}])",
        R"([{"id": "a", "id": {"id": "c"}, "level": [2], "level": 3}])",
        // Numbers beyond the int range, fractions, negative zero, exponents.
        R"([{"level": 1e12, "lock": -1e12, "exp": -0.0, "card_id": 2.5e3, "skill_level": -7.9, "id": "日本"}])",
        // Escapes in texts and names, blanks everywhere.
        R"( [ { "i\u0064" : "u\"1\\" , "\u006cevel" : 5 , "id2" : "\ud83d\ude00" } , { } ] )",
        // Empty list.
        "[]",
    };
    // expectSame compares the two ways itself; the outer check adds that the text was accepted, so
    // a slip in a sample cannot turn it into a mere refusal.
    for (const std::string& list : rows) EXPECT_TRUE(expectSame(answerWith(list))) << list;

    // Where the list is not at its place, or not a list, or comes twice.
    for (const std::string& text : {
             // Names given twice are the hard part here: the last value counts at both levels.
             // After {"playercards": [...]} a second "playerdata": {} leaves no list at all, while
             // a second one with an empty list leaves a list with no rows. Names written with
             // escapes must match just like plain ones.
             std::string(R"({"playercards": [{"id": "top"}], "playerdata": {}})"),
             std::string(R"({"playerdata": {"playercards": {"id": "x"}}})"),
             std::string(R"({"playerdata": {"playercards": "[]"}})"),
             std::string(R"({"playerdata": {"playercards": null}})"),
             std::string(R"({"playerdata": [{"playercards": [{"id": "x"}]}]})"),
             std::string(R"([{"playerdata": {"playercards": [{"id": "x"}]}}])"),
             std::string(R"({"other": {"playerdata": {"playercards": [{"id": "x"}]}}})"),
             std::string(R"({"playerdata": {"x": {"playercards": [{"id": "x"}]}}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "a"}], "playercards": [{"id": "b"}, 1]}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "a"}], "playercards": 1}})"),
             std::string(R"({"playerdata": {"playercards": 1, "playercards": [{"id": "b"}]}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "a"}]}, "playerdata": {}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "a"}]}, "playerdata": 5})"),
             std::string(R"({"playerdata": {}, "playerdata": {"playercards": [{"id": "b"}]}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "a"}]}, "playerdata": {"playercards": []}})"),
             std::string(R"({"playerdat": {"playercards": [{"id": "a"}]}, "playerdata ": {"playercards": [{"id": "a"}]}})"),
             std::string(R"({"player\u0064ata": {"playercard\u0073": [{"id": "esc"}]}})"),
             // Chips and weapons: ids given twice (the first stays), missing, of other kinds.
             std::string(R"({"playerdata": {"playerrunes": [{"id": "c1", "rune_id": 2001, "level": 3, "power": 1e12,
                 "power_max": "9", "updated_at": -5.5}, {"id": "c1", "rune_id": 7}, {"rune_id": 8}, {"id": 4},
                 {"id": "c2", "id": "c3", "power": 1, "power": null}, 5, "c9"],
                 "playerpassiveskills": [{"id": "w1", "passiveskill_id": 3001, "level": 2, "created_at": 77},
                 {"id": "w1"}, {"id": "", "level": [1]}, []]}})"),
             std::string(R"({"playerdata": {"playerrunes": [{"id": "a"}], "playerrunes": 3,
                 "playerpassiveskills": {}, "playerpassiveskills": [{"id": "b", "level": 1}]}})"),
             // The fitting lists beside the units, given twice, of other kinds.
             std::string(R"({"playerdata": {"playercards_playerrunes": [{"id": "f1", "playercard_id": "u1",
                 "playerrune_id": "c1", "zz": 1}], "playercards_playerpassiveskills": [{"id": "w",
                 "playercard_id": 3, "playerpassiveskill_id": null}, 2], "playercards": [{"id": "u1"}]}})"),
             std::string(R"({"playerdata": {"playercards_playerrunes": [{"id": "a"}], "playercards": [],
                 "playercards_playerrunes": {}, "playercards_playerpassiveskills": [{"id": "b"}]}})"),
             std::string(R"({"playerdata": {"playercards": [{"id": "u"}], "playercards_playerrunes": [{"id": "f"}]},
                 "playerdata": {"playercards_playerrunes": [{"id": "g"}]}})"),
             std::string(R"("text")"), std::string("[]"), std::string("{}"), std::string("5"),
         })
        EXPECT_TRUE(expectSame(text)) << text;

    // Refused the same: faults inside the list, after it, numbers out of range.
    for (const std::string& text : {
             // 1e400 is beyond the range of a double and refuses the text wherever it stands, even
             // under "zz", a name the rows do not use. A reader that skips such members still has
             // to check their numbers. The text with the trailing "x" fails only after the whole
             // list has been read.
             answerWith(R"([{"id": "a"},])"), answerWith(R"([{"id": "a",}])"), answerWith(R"([{"id" "a"}])"),
             answerWith(R"([{"id": "a"})"), answerWith(R"([{"id": "a})"), answerWith(R"([{"level": 1e400}])"),
             answerWith(R"([{"zz": -1e400}])"), answerWith(R"([1e400])"), answerWith(R"([{"id": "\q"}])"),
             answerWith(R"([{"id": "a	b"}])"), answerWith(R"([{"level": -}])"), answerWith(R"([{"level": 01x}])"),
             answerWith(R"([{"lock": tru}])"), answerWith(R"([{id: 1}])"), answerWith("[{\"id\": \"a\"}]") + "x",
             answerWith("[") , std::string(R"({"playerdata": {"playercards": )"),
         })
        EXPECT_FALSE(expectSame(text)) << text;
}

TEST_F(PlayerTest, ListRowsStopNestingAtTheSameDepth) {
    // The list stands two levels down; rows, their members and elements that
    // are no rows nest to the reader's limit and past it.
    for (std::size_t depth = engine::json::kMaxDepth - 6; depth <= engine::json::kMaxDepth + 1; ++depth) {
        // The same number of brackets reaches a different total depth in each text: a member's
        // value lies one level further down than an element standing directly in the list. The
        // loop starts a few levels below the limit so that the crossing is met in each form.
        // Whether a text is accepted is not asserted, only that both ways agree.
        const std::string open(depth, '['), close(depth, ']');
        for (const std::string& list :
             {"[{\"id\": " + open + close + "}]", "[{\"zz\": " + open + close + "}]", "[" + open + close + "]",
              "[{\"level\": " + open + "1" + close + ", \"id\": \"x\"}]"})
            expectSame(answerWith(list));
    }
    // The text grows by one open object per round, each standing as the "zz" value of the one
    // before, so rows nest in rows until they pass the limit.
    std::string rows = "[";
    for (std::size_t depth = 0; depth < engine::json::kMaxDepth + 2; ++depth) {
        rows += "{\"id\": \"x\", \"zz\": ";
        // Closes the depth + 1 objects opened so far, then the list. The first round gives [{"id":
        // "x", "zz": 1}].
        expectSame(answerWith(rows + "1" + std::string(depth + 1, '}') + "]"));
    }
}

namespace {

// Declared ahead because row and piece call each other.
std::string piece(std::mt19937& random, int depth);

// Makes an object of 0 to 10 members whose names are drawn independently, so repeats are common.
// "id" stands in the table three times, once with an escape, to make a doubled id likely. The 21
// in the draw below is the length of this table and has to change with it.
std::string row(std::mt19937& random, int depth) {
    const char* const names[] = {"\"id\"", "\"card_id\"", "\"level\"", "\"skill_level\"", "\"exp\"",
                                 "\"vigility_count\"", "\"created_at\"", "\"lock\"", "\"player_id\"", "\"zz\"",
                                 "\"i\\u0064\"", "\"\"", "\"playercard_id\"", "\"playerrune_id\"",
                                 "\"playerpassiveskill_id\"", "\"id\"", "\"rune_id\"", "\"power\"",
                                 "\"power_max\"", "\"updated_at\"", "\"passiveskill_id\""};
    std::string s = "{";
    const int count = static_cast<int>(random() % 11);
    for (int i = 0; i < count; ++i)
        s += std::string(i ? ", " : "") + names[random() % 21] + ": " + piece(random, depth + 1);
    return s + "}";
}

std::string piece(std::mt19937& random, int depth) {
    const char* const scalars[] = {"null", "true", "false", "0", "-0", "12", "-3", "2.75", "-7.5", "1e9", "3e10",
                                   "-1e12", "0.000001", "\"u1\"", "\"\"", "\"5001\"", "\"a\\\"b\"",
                                   "\"\\u00e9\"", "\"\xe3\x81\x82\"", "9007199254740993", "1E2"};
    // Now and then a piece that refuses the whole text.
    if (random() % 200 == 0) return random() % 2 ? "1e400" : "-";
    const int kind = static_cast<int>(random() % 10);
    // Half of the draws give a scalar, two in ten an array and three in ten an object. Beyond
    // depth 4 a scalar is forced, which is what ends the recursion between piece and row.
    if (depth > 4 || kind < 5) return scalars[random() % (sizeof scalars / sizeof scalars[0])];
    if (kind < 7) {
        std::string s = "[";
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i) s += std::string(i ? "," : "") + piece(random, depth + 1);
        return s + "]";
    }
    return row(random, depth);
}

std::string answer(std::mt19937& random) {
    // Makes the value of a list member: one time in six any piece at all, otherwise an array of up
    // to five elements, four in five of them rows and the rest arbitrary pieces.
    auto cards = [&] {
        if (random() % 6 == 0) return piece(random, 2);
        std::string s = "[";
        const int count = static_cast<int>(random() % 6);
        for (int i = 0; i < count; ++i) s += std::string(i ? ", " : "") + (random() % 5 ? row(random, 2) : piece(random, 2));
        return s + "]";
    };
    // Makes the object under "playerdata" with up to three members. Names are drawn with repeats,
    // so a list can be given twice in one object, and "playercards" is in the table twice to come
    // up more often.
    auto data = [&] {
        std::string s = "{";
        const int count = static_cast<int>(random() % 4);
        const char* const names[] = {"\"playercards\": ",         "\"playercards\": ",
                                     "\"playercards_playerrunes\": ", "\"playercards_playerpassiveskills\": ",
                                     "\"playerrunes\": ",         "\"playerpassiveskills\": ",
                                     "\"x\": "};
        for (int i = 0; i < count; ++i) {
            const char* name = names[random() % 7];
            // Index 1 is the character after the opening quote; "x" is the one name that has an x
            // there, and it gets an arbitrary piece where the others get a list.
            s += std::string(i ? ", " : "") + name + (name[1] == 'x' ? piece(random, 1) : cards());
        }
        return s + "}";
    };
    std::string s = "{";
    const int count = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < count; ++i) {
        // Of six equal chances, three give a proper "playerdata" object, one gives "playerdata"
        // with any value, one puts "playercards" at the top level, where it must not be taken for
        // the list, and one adds an unrelated name.
        const int what = static_cast<int>(random() % 6);
        s += std::string(i ? ", " : "") +
             (what < 4 ? "\"playerdata\": " + (what < 3 ? data() : piece(random, 1))
                       : what == 4 ? "\"playercards\": " + cards() : "\"y\": " + piece(random, 1));
    }
    return s + "}";
}

// Makes up to two random edits, and sometimes none, so a text sent through here may come back
// unchanged and still be accepted.
std::string damaged(std::mt19937& random, std::string s) {
    const char bytes[] = "{}[]\",:\\u0123456789eE.+-truenlfas \t\n\r";
    const int changes = static_cast<int>(random() % 3);
    // The check for an empty text is needed because the draw of the position takes a remainder by
    // its length, and a cut at position 0 or an erased last byte can leave nothing.
    for (int i = 0; i < changes && !s.empty(); ++i) {
        const std::size_t at = random() % s.size();
        // The edits replace a byte, remove one, insert one or cut the text off. The - 1 keeps the
        // terminating zero of the byte table out of the draw.
        switch (random() % 4) {
            case 0: s[at] = bytes[random() % (sizeof bytes - 1)]; break;
            case 1: s.erase(at, 1); break;
            case 2: s.insert(at, 1, bytes[random() % (sizeof bytes - 1)]); break;
            default: s.resize(at); break;
        }
    }
    return s;
}

}  // namespace

TEST_F(PlayerTest, GeneratedAndDamagedAnswersGiveTheSameListRows) {
    // The seed is fixed, so a failing text comes up again when the same build is run again.
    std::mt19937 random(20261227);
    int accepted = 0, withList = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = answer(random);
        if (random() % 3 == 0) text = damaged(random, text);
        picojson::value whole;
        // Parsed here a second time because expectSame reports acceptance only, not whether a list
        // was present at its place.
        if (engine::json::parse(text, whole) &&
            (listIn(whole) || listIn(whole, "playercards_playerrunes") || listIn(whole, "playercards_playerpassiveskills") ||
             listIn(whole, "playerrunes") || listIn(whole, "playerpassiveskills")))
            ++withList;
        if (expectSame(text)) ++accepted;
        // Stops at the first difference, so the output shows one failing text and not thousands of
        // them.
        if (::testing::Test::HasFailure()) break;
    }
    // The lower bounds guard the test itself: if a change to the generator made nearly all texts
    // refused or left them without lists, the comparisons would still pass while checking almost
    // nothing. Each message prints the other count to help tell the two cases apart.
    EXPECT_GT(accepted, 1500) << withList;
    EXPECT_GT(withList, 600) << accepted;
}
