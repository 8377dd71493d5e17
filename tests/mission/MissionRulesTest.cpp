// The rules of the mission road as tables of cases: the action-point cost,
// the clear rate, the listing rule by progress, the stage markers, the start
// decision, quest-name shortening and content names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Data/MissionRules.h"

using namespace MissionRules;

TEST(MissionRules, CostIsTruncatedSinglePrecision) {
    struct Case {
        int base, percent, cost;
    } cases[] = {
        {10, 150, 15}, {10, 100, 10}, {7, 150, 10},  // 10.5 truncated
        {50, 106, 52},                               // 1.06f lies below 1.06: 52.99.. truncated
        {3, 300, 9},   {0, 300, 0},   {12, 0, 0},
        {-12, 150, -18}, {-7, 150, -10},             // negated costs of the cells truncate toward zero
        {2147483647, 300, 2147483520},               // clamped, no overflow
    };
    for (const Case& c : cases) EXPECT_EQ(questCost(c.base, c.percent), c.cost) << c.base << " x " << c.percent;
}

TEST(MissionRules, ClearRateByQuestCountAndClearedPairs) {
    struct Case {
        int quests, cleared, rate;
    } cases[] = {
        {1, 4, 100}, {2, 8, 96},  {3, 12, 96},  // share 8: three quests top out at 96
        {3, 1, 8},   {2, 0, 0},   {5, 20, 100},
        {0, 0, 0},   {0, 3, 0},                 // a stage without quests: no division by zero
        {30, 120, 0},                           // share 0 for very long stages
        {2, -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clearRate(c.quests, c.cleared), c.rate) << c.quests << " quests, " << c.cleared << " cleared";
}

TEST(MissionRules, ListingByProgress) {
    const std::vector<QuestEntry> stage = {{3, 6}, {1, 4}, {2, 5}};  // quest_no, quest_level
    struct Case {
        bool progress;
        int level;
        std::vector<int> listed;
    } cases[] = {
        {false, 0, {1}},         // without progress only quest 1
        {false, 99, {1}},
        {true, 0, {}},           // progress far behind this stage
        {true, 3, {1}},          // the next quest
        {true, 4, {1, 2}},       // every played quest and the next one
        {true, 5, {1, 2, 3}},
        {true, 100, {1, 2, 3}},
        {true, 2147483647, {1, 2, 3}},  // no overflow of level + 1
    };
    for (const Case& c : cases) EXPECT_EQ(listedQuests(stage, c.progress, c.level), c.listed) << c.level;
}

TEST(MissionRules, StageMarkers) {
    auto facts = [](int stage, bool progress, int level, int reference, int area, int nextArea, bool all) {
        PinFacts f;
        f.stageNo = stage;
        f.hasProgress = progress;
        f.progressLevel = level;
        f.maxNormalLevel = 12;
        f.referenceStageNo = reference;
        f.areaNo = area;
        f.nextQuestAreaNo = nextArea;
        f.lastQuestAllCleared = all;
        return f;
    };
    struct Case {
        PinFacts f;
        StageMarker marker;
        const char* why;
    } cases[] = {
        {facts(1, false, 0, 1, 1, 0, false), StageMarker::New, "no progress: new"},
        {facts(2, false, 0, 1, 1, 0, false), StageMarker::Lock, "no progress: later stages locked"},
        {facts(1, true, 2, 1, 1, 1, false), StageMarker::New, "the next quest lies in this stage"},
        {facts(1, true, 4, 2, 1, 1, false), StageMarker::Clear, "an earlier stage is played"},
        {facts(1, true, 4, 2, 1, 1, true), StageMarker::Complete, "played and all cleared"},
        {facts(3, true, 4, 2, 1, 1, false), StageMarker::Lock, "beyond the reference stage"},
        {facts(3, true, 8, 3, 1, 2, false), StageMarker::Clear, "the area lies behind the next quest's"},
        {facts(2, true, 12, 2, 2, 2, true), StageMarker::Complete, "story finished"},
    };
    for (const Case& c : cases) EXPECT_EQ(stageMarker(c.f), c.marker) << c.why;
    EXPECT_STREQ(markerPicture(StageMarker::New), "dlc/select_area/new.png");
    EXPECT_STREQ(markerPicture(StageMarker::Clear), "dlc/select_area/clear.png");
    EXPECT_STREQ(markerPicture(StageMarker::Complete), "dlc/select_area/complete.png");
    EXPECT_STREQ(markerPicture(StageMarker::Lock), "");
}

TEST(MissionRules, StartDecision) {
    struct Case {
        int cost, current, limit;
        StartCheck check;
    } cases[] = {
        {10, 10, 50, StartCheck::Enough},
        {10, 40, 50, StartCheck::Enough},
        {0, 0, 0, StartCheck::Enough},
        {10, 9, 50, StartCheck::OfferRecovery},
        {50, 10, 50, StartCheck::OfferRecovery},  // a full recovery reaches the limit, which covers the cost
        {51, 10, 50, StartCheck::LimitTooLow},
        {51, 50, 50, StartCheck::LimitTooLow},    // at the limit the player is still told why
        {5, 0, 0, StartCheck::LimitTooLow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(startCheck(c.cost, c.current, c.limit), c.check) << c.cost << " / " << c.current << " / " << c.limit;
}

TEST(MissionRules, QuestNamesAreCutAtACharacterBoundary) {
    std::string ascii47(47, 'a'), ascii48(48, 'a');
    EXPECT_EQ(cutQuestName(ascii47), ascii47);
    EXPECT_EQ(cutQuestName(ascii48), std::string(45, 'a'));
    // Sixteen three-byte characters (48 bytes): 45 bytes are exactly fifteen characters.
    std::string kana;
    for (int i = 0; i < 16; ++i) kana += "ア";
    EXPECT_EQ(cutQuestName(kana).size(), 45u);
    // One byte in front: the cut would split the fifteenth character; it is left out whole.
    std::string shifted = "x" + kana;
    std::string cut = cutQuestName(shifted);
    EXPECT_EQ(cut.size(), 43u);
    EXPECT_EQ(cut, "x" + kana.substr(0, 42));
    // Four-byte characters.
    std::string emoji;
    for (int i = 0; i < 13; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_EQ(cutQuestName(emoji).size(), 44u);
    EXPECT_EQ(cutQuestName(""), "");
}

TEST(MissionRules, ContentNamesStayInsideTheFolder) {
    const char* good[] = {"special_event_01.png", "event/banner.png", "a..b.png"};
    const char* bad[] = {"", "../title.png", "a/../../b.png", "/etc/passwd", "..", "a\\b.png", "c:x.png", "a//b.png",
                         "./a.png"};
    for (const char* n : good) EXPECT_TRUE(isSafeContentName(n)) << n;
    for (const char* n : bad) EXPECT_FALSE(isSafeContentName(n)) << n;
}

TEST(MissionRules, PinLayoutTable) {
    PinPlace p;
    ASSERT_TRUE(pinPlace(1, 1, p));
    EXPECT_EQ(p.x, 205);
    EXPECT_EQ(p.y, 400);
    EXPECT_FALSE(p.heroes);
    ASSERT_TRUE(pinPlace(2, 4, p));
    EXPECT_EQ(p.x, 813);
    EXPECT_TRUE(p.heroes);
    ASSERT_TRUE(pinPlace(5, 4, p));
    EXPECT_EQ(p.x, 860);
    EXPECT_FALSE(pinPlace(0, 1, p));
    EXPECT_FALSE(pinPlace(6, 1, p));
    EXPECT_FALSE(pinPlace(1, 5, p));
    for (int s : {3, 8, 11, 13, 14}) EXPECT_TRUE(isHeroesStage(s)) << s;
    for (int s : {1, 2, 4, 9, 12}) EXPECT_FALSE(isHeroesStage(s)) << s;
}
