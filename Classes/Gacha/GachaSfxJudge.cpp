/*
 * Turns the results of a draw into an effect number from 0 to 4, and that number into a pattern
 * and a movie. init fills one weight row per lottery id and rarity; getSfxId finds the best rarity
 * drawn, takes its row and lets ProbList pick with a random number. The tables are built once,
 * with the shared instance, and the random source is shared by the whole process.
 */
#include "Gacha/GachaSfxJudge.h"

#include <algorithm>
#include <random>

#include "Data/RecordValues.h"
#include "Network/ApiManager.h"
#include "engine/base/Log.h"

namespace {

std::function<uint32_t()>& randomSource() {
    static std::function<uint32_t()> source;
    return source;
}

uint32_t nextRandom() {
    if (randomSource()) return randomSource()();
    static std::mt19937 engine{std::random_device{}()};
    return static_cast<uint32_t>(engine());
}

// Percentages of effects 0 ... 4 by the best rarity drawn.
const int kRows[5][GachaSfxJudge::kEffectCount] = {
    {100, 0, 0, 0, 0}, {80, 20, 0, 0, 0}, {0, 20, 80, 0, 0}, {0, 0, 80, 20, 0}, {0, 0, 0, 20, 80},
};
constexpr int kFirstGachaId = 1;
constexpr int kLastGachaId = 13;

}  // namespace

// Example: {0, 20, 80, 0, 0} gives the sums {0, 20, 100, 100, 100}, so r = 0 ... 19 picks effect 1
// and r = 20 ... 99 picks effect 2. Each row of kRows must add up to 100, or a high r would find
// no effect.
void GachaSfxJudge::ProbList::init() {
    int running = 0;
    for (int i = 0; i < kEffectCount; ++i) {
        running += percent[i];
        sum[i] = running;
    }
}

int GachaSfxJudge::ProbList::getSfxId(int r) const {
    if (r == -1) r = static_cast<int>(nextRandom() % 100u);
    // The comparison is strict, so an effect with 0 percent is never picked: its sum equals the
    // one before it.
    for (int i = 0; i < kEffectCount; ++i)
        if (sum[i] > r) return i;
    return kEffectCount;
}

GachaSfxJudge* GachaSfxJudge::sharedInstance() {
    static GachaSfxJudge* instance = [] {
        auto* judge = new GachaSfxJudge();
        judge->init();
        return judge;
    }();
    return instance;
}

bool GachaSfxJudge::init() {
    m_tables.clear();
    for (int id = kFirstGachaId; id <= kLastGachaId; ++id) {
        for (int rarity = 1; rarity <= 5; ++rarity) {
            ProbList list;
            std::copy(kRows[rarity - 1], kRows[rarity - 1] + kEffectCount, list.percent);
            list.init();
            m_tables[id][rarity] = list;
        }
    }
    return true;
}

void GachaSfxJudge::setRandomSource(std::function<uint32_t()> source) { randomSource() = std::move(source); }

int GachaSfxJudge::bestRarity(const engine::Array* results) {
    // Starting at 1 gives an empty result list the first row.
    int best = 1;
    for (std::size_t i = 0; i < RecordValues::countOf(results); ++i)
        best = std::max(best, RecordValues::intOf(RecordValues::at(results, i), "rarity", 1));
    return best;
}

const GachaSfxJudge::ProbList* GachaSfxJudge::table(int gachaId, int rarity) const {
    auto lottery = m_tables.find(gachaId);
    if (lottery == m_tables.end()) return nullptr;
    auto row = lottery->second.find(rarity);
    return row == lottery->second.end() ? nullptr : &row->second;
}

int GachaSfxJudge::getSfxId() {
    ApiManager* api = ApiManager::sharedInstance();
    return getSfxId(api->getPostGachashopResultInfo(), api->getPostGachashopGachaId());
}

int GachaSfxJudge::getSfxId(const engine::Array* results, int gachaId) {
    if (m_tables.find(gachaId) == m_tables.end()) {
        engine::log("gachaSfxJudge::getSfxId(?, %d) gachaIdに対応する演出のprobablity-mapが存在しないため、とりあえず0(銅+動画なし)を返します",
                    gachaId);
        return 0;
    }
    // A rarity above the table's rows counts as the top row; the result is kept inside the effects.
    int best = std::min(bestRarity(results), 5);
    const ProbList* list = table(gachaId, best);
    int effect = list ? list->getSfxId(-1) : 0;
    return effect >= 0 && effect < kEffectCount ? effect : 0;
}

int gachaSfxPattern(int effect) {
    switch (effect) {
        case 1:
        case 2: return 2;
        case 3:
        case 4: return 3;
        default: return 1;
    }
}

// Only effects 2 and 4 have a movie, so silver and gold each exist with and without one.
const char* gachaSfxMovie(int effect) {
    switch (effect) {
        case 2: return "dlc/movie/gacha1.mp4";
        case 4: return "dlc/movie/gacha2.mp4";
        default: return nullptr;
    }
}
