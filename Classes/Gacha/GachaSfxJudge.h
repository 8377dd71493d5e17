// Picks the look of the draw presentation: one of five effects at random,
// weighted by the best rarity among the drawn units, so that better draws
// tend to look better without always doing so.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"

class GachaSfxJudge : public engine::Ref {
public:
    static constexpr int kEffectCount = 5;

    // Five percentages, one per effect, and their running sums.
    struct ProbList {
        int percent[kEffectCount] = {0, 0, 0, 0, 0};
        int sum[kEffectCount] = {0, 0, 0, 0, 0};
        void init();
        // The first effect whose running sum is above r (0 ... 99); r = -1 draws r itself.
        // kEffectCount when no sum is above r.
        int getSfxId(int r) const;
    };

    static GachaSfxJudge* sharedInstance();
    virtual bool init();
    // The effect of the last draw answer.
    virtual int getSfxId();
    // 0 ... 4 for the drawn results of a lottery; 0 for a lottery without a table or a
    // rarity without a row.
    virtual int getSfxId(const engine::Array* results, int gachaId);

    // The random source (0 ... 2^32 - 1); tests install their own, an empty one restores the default.
    static void setRandomSource(std::function<uint32_t()> source);
    static int bestRarity(const engine::Array* results);
    const ProbList* table(int gachaId, int rarity) const;

private:
    GachaSfxJudge() = default;
    std::map<int, std::map<int, ProbList>> m_tables;
};

// The pattern (1 copper, 2 silver, 3 gold) and the movie of an effect; an effect out of range
// counts as effect 0.
int gachaSfxPattern(int effect);
const char* gachaSfxMovie(int effect);  // null: none
