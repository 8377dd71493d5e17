// The texts the end of a battle sends: the things it reports, the item
// report, the quest result of a win, a loss and a raid, the continue
// payment; and the small rules around them.
#include <gtest/gtest.h>

#include <string>

#include "Battle/BattleEnd.h"
#include "Platform/Utilities.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace {

// Materials (category 1) and development items (category 6) are reported;
// an item of category 7 or an unknown one is not.
int categoryOf(int id) {
    if (id >= 1002001 && id <= 1002025) return 1;
    if (id >= 1006001 && id <= 1006004) return 6;
    if (id == 1009001) return 7;
    return 0;
}

std::string thingsText(const battle::EndReport& report) {
    return Utilities::outputDictionary(BattleEnd::makeThings(report, categoryOf));
}

struct AutoreleaseScope {
    ~AutoreleaseScope() { engine::AutoreleasePool::getInstance()->clear(); }
};

TEST(BattleEndBodies, TheThingsOfAReport) {
    AutoreleaseScope scope;
    struct Case {
        const char* name;
        battle::EndReport report;
        const char* expected;
    };
    battle::EndReport nothing;
    battle::EndReport picked;
    picked.gotItems = {{2, 120}, {5, 3}, {1002007, 2}, {1009001, 4}, {777, 1}, {0, 9}, {1006002, 0}};
    battle::EndReport pooled;
    // Pooled things are reported in full, gold only as far as it was picked up.
    pooled.gotItems = {{2, 40}, {1002001, 1}};
    pooled.dropPool = {{2, 500.0f}, {5, 6.0f}, {1002001, 4.0f}};
    pooled.cardPool = {{1011, 1}};
    pooled.weaponPool = {{3, 2}};
    pooled.chipPool = {{12, 1}, {13, 0}};
    const Case cases[] = {
        {"nothing collected", nothing, "{}"},
        {"picked up", picked,
         R"({"Currency":[{"id":2,"quantity":120},{"id":5,"quantity":3}],"Item":[{"id":1002007,"quantity":2}]})"},
        {"pools", pooled,
         R"({"Currency":[{"id":2,"quantity":40},{"id":5,"quantity":6}],"Item":[{"id":1002001,"quantity":4}],)"
         R"("Card":[{"id":1011,"quantity":1}],"Passiveskill":[{"id":3,"quantity":2}],"Rune":[{"id":12,"quantity":1}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(thingsText(c.report), c.expected) << c.name;
}

TEST(BattleEndBodies, TheItemReport) {
    const std::string cube = "c0ffee", tornado = "7a";
    struct Case {
        int heldCubes, heldTornados, cubesLeft, tornadosLeft;
        const char* expected;
    };
    const Case cases[] = {
        {2, 1, 2, 1, ""},  // nothing used: no report
        {2, 1, 1, 1, R"({"things":{"Item":[{"id":"c0ffee","quantity":1,"usetype":0}]}})"},
        {2, 3, 2, 1, R"({"things":{"Item":[{"id":"7a","quantity":2,"usetype":0}]}})"},
        // The tornado first, then the cube.
        {1, 1, 0, 0,
         R"({"things":{"Item":[{"id":"7a","quantity":1,"usetype":0},{"id":"c0ffee","quantity":1,"usetype":0}]}})"},
        // A damaged resume save may claim more than is held: never a negative quantity.
        {0, 1, 3, 0, R"({"things":{"Item":[{"id":"7a","quantity":1,"usetype":0}]}})"},
        {0, 0, 5, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleEnd::itemReportBody(c.heldCubes, c.heldTornados, c.cubesLeft, c.tornadosLeft, cube, tornado),
                  c.expected)
            << c.heldCubes << " " << c.heldTornados << " " << c.cubesLeft << " " << c.tornadosLeft;
    // An item the player has no record of cannot be reported.
    EXPECT_EQ(BattleEnd::itemReportBody(1, 0, 0, 0, "", tornado), "");
}

TEST(BattleEndBodies, TheQuestResultOfAWinALossAndARaid) {
    AutoreleaseScope scope;
    battle::QuestKeys story{1, "Story", 2, 5, 3};
    battle::QuestKeys raid{6, "Event", 2, 1, 1};
    battle::EndReport got;
    got.gotItems = {{2, 10}};
    got.rescuerIds = {"17", "4"};
    BattleEnd::RaidReport points{"00000001000000000000002a", 1234};
    auto text = [](const battle::QuestKeys& q, bool win, const battle::EndReport& r, const BattleEnd::RaidReport* raidPart,
                   int encounter) {
        return BattleEnd::questOutBody(q, win, BattleEnd::makeThings(r, categoryOf), BattleEnd::makeFriendIds(r),
                                       raidPart, encounter);
    };
    const std::string keys = R"({"questcategory_id":1,"category_type":"Story","category_id":2,"quest_level":5,)"
                             R"("questgrade_level":3,)";
    EXPECT_EQ(text(story, true, battle::EndReport(), nullptr, 0), keys + R"("victory":"win","things":{},"player_ids":[]})");
    EXPECT_EQ(text(story, false, got, nullptr, 0),
              keys + R"("victory":"lose","things":{"Currency":[{"id":2,"quantity":10}]},"player_ids":["17","4"]})");
    EXPECT_EQ(text(story, true, battle::EndReport(), nullptr, 3),
              keys + R"("victory":"win","things":{},"player_ids":[],"encounter":3})");
    // A raid reports the raid points x 100 and never an encounter.
    EXPECT_EQ(text(raid, true, battle::EndReport(), &points, 3),
              R"({"questcategory_id":6,"category_type":"Event","category_id":2,"quest_level":1,"questgrade_level":1,)"
              R"("victory":"win","things":{},"player_ids":[],)"
              R"("raid":{"raidbosspass_id":"00000001000000000000002a","damage":123400}})");
}

TEST(BattleEndBodies, TheContinuePayment) {
    EXPECT_EQ(BattleEnd::continuePaymentBody("9f"),
              R"({"things":{"Currency":[{"id":"9f","quantity":1,"usetype":0,"options":{"reason":"continue"}}]}})");
    // An id is always written as a JSON text.
    EXPECT_EQ(BattleEnd::continuePaymentBody("a\"b"),
              R"({"things":{"Currency":[{"id":"a\"b","quantity":1,"usetype":0,"options":{"reason":"continue"}}]}})");
}

TEST(BattleEndBodies, SmallRules) {
    const int elements[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 4}, {5, 3}, {6, 0}, {-1, 0}};
    for (const auto& e : elements) EXPECT_EQ(BattleEnd::elementCode(e[0]), e[1]) << e[0];
    // Start VY 1000: the first continue restarts with 1500, the second with 2000.
    EXPECT_EQ(BattleEnd::continueVq(1000, 1), 1500);
    EXPECT_EQ(BattleEnd::continueVq(1000, 2), 2000);
    EXPECT_EQ(BattleEnd::continueVq(333, 1), 499);
    EXPECT_EQ(BattleEnd::continueVq(90000, 3), 99999);
    const std::pair<int, const char*> commas[] = {{0, "0"},           {999, "999"},       {1000, "1,000"},
                                                  {1500, "1,500"},    {99999, "99,999"},  {123456, "123,456"},
                                                  {1234567, "1,234,567"}, {-2000, "-2,000"}};
    for (const auto& c : commas) EXPECT_EQ(BattleEnd::setComma(c.first), c.second) << c.first;
}

}  // namespace

// The material marker's picture: 1002001 + r, 1002006 + r or 1002011 + r,
// r being the stage element mapped 1->1, 2->2, 3->0, 4->4, 5->3 (0 otherwise).
TEST(BattleEndRules, MaterialPictureFollowsTheStageElement) {
    struct Case {
        int material, element, picture;
    } cases[] = {
        {1002001, 1, 1002002}, {1002002, 2, 1002008}, {1002003, 3, 1002011}, {1002001, 4, 1002005},
        {1002002, 4, 1002010}, {1002003, 4, 1002015}, {1002002, 5, 1002009}, {1002001, 0, 1002001},
        {1002002, 9, 1002006}, {1002004, 4, 0},       {0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleEnd::materialPicture(c.material, c.element), c.picture) << c.material << " " << c.element;
}
