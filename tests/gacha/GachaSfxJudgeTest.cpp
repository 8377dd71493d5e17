// The judge of the draw presentation: the effect by the best rarity drawn and
// the random number, as a table of cases.
#include <gtest/gtest.h>

#include "Gacha/GachaSfxJudge.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace {

engine::Array* draw(std::initializer_list<int> rarities) {
    engine::Array* results = engine::Array::create();
    for (int r : rarities) {
        engine::Dictionary* entry = engine::Dictionary::create();
        entry->setObject(engine::Integer::create(r), "rarity");
        results->addObject(entry);
    }
    return results;
}

struct JudgeTest : ::testing::Test {
    void TearDown() override {
        GachaSfxJudge::setRandomSource(nullptr);
        engine::AutoreleasePool::getInstance()->clear();
    }
    int judge(engine::Array* results, int gachaId, uint32_t random) {
        GachaSfxJudge::setRandomSource([random] { return random; });
        return GachaSfxJudge::sharedInstance()->getSfxId(results, gachaId);
    }
};

TEST_F(JudgeTest, EffectByBestRarityAndRandomNumber) {
    struct Case { std::initializer_list<int> rarities; uint32_t random; int effect; };
    const Case cases[] = {
        {{1, 1, 1}, 99, 0},            // rarity 1: always copper
        {{}, 50, 0},                   // no units count as rarity 1
        {{2}, 79, 0}, {{2}, 80, 1},    // 80 / 20
        {{1, 3}, 19, 1}, {{3}, 20, 2}, {{3}, 99, 2},  // silver, 80 in 100 with the movie
        {{4, 2}, 79, 2}, {{4}, 80, 3},
        {{5}, 19, 3}, {{5}, 20, 4}, {{5, 1}, 199, 4},  // 199 % 100 = 99
        {{6}, 50, 4},                  // above the table: its top row
    };
    for (const Case& c : cases) {
        engine::Array* results = draw(c.rarities);
        EXPECT_EQ(judge(results, 2, c.random), c.effect) << "random " << c.random;
    }
}

TEST_F(JudgeTest, ALotteryWithoutTableGivesCopperWithoutMovie) {
    EXPECT_EQ(judge(draw({5}), -1, 99), 0);  // the tutorial draw
    EXPECT_EQ(judge(draw({5}), 14, 99), 0);
    EXPECT_EQ(gachaSfxPattern(0), 1);
    EXPECT_EQ(gachaSfxMovie(0), nullptr);
}

TEST_F(JudgeTest, RarityFiveNeverShowsCopperOrSilver) {
    for (uint32_t r = 0; r < 100; ++r) EXPECT_EQ(gachaSfxPattern(judge(draw({5}), 13, r)), 3);
}

TEST_F(JudgeTest, PatternsAndMoviesOfTheEffects) {
    struct Case { int effect; int pattern; const char* movie; };
    const Case cases[] = {{0, 1, nullptr}, {1, 2, nullptr}, {2, 2, "dlc/movie/gacha1.mp4"},
                          {3, 3, nullptr}, {4, 3, "dlc/movie/gacha2.mp4"}, {5, 1, nullptr}, {-1, 1, nullptr}};
    for (const Case& c : cases) {
        EXPECT_EQ(gachaSfxPattern(c.effect), c.pattern) << c.effect;
        EXPECT_STREQ(gachaSfxMovie(c.effect) ? gachaSfxMovie(c.effect) : "", c.movie ? c.movie : "") << c.effect;
    }
    // A list whose sums never pass r gives the count of effects, which the judge keeps out.
    GachaSfxJudge::ProbList empty;
    empty.init();
    EXPECT_EQ(empty.getSfxId(0), GachaSfxJudge::kEffectCount);
}

}  // namespace
