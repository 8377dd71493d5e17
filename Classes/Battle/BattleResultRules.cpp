/*
 * Computes the figures behind the result screens without keeping state between calls, apart from
 * the sorted points inside a PrizeSteps. Level and prize figures are read from the master
 * database, while got things are summed into a GotThings the caller owns. Reward keys travel in
 * one direction: rewardKeysOf picks them out of the answer and writeRewardSettings then stores
 * them in the user settings.
 */
#include "Battle/BattleResultRules.h"

#include <algorithm>

#include "Data/JsonRead.h"
#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"
#include "engine/platform/UserDefault.h"

namespace BattleResultRules {

int countUpStep(int shown, int total) {
    if (shown >= total) return total;
    long long left = static_cast<long long>(total) - shown;
    // The minimum of one keeps the last steps moving once the half rounds down to zero: from 0
    // towards 10 the values are 5, 7, 8, 9, 10. The sums use long long because total - shown can
    // leave the int range.
    long long next = shown + std::max<long long>(left / 2, 1);
    return static_cast<int>(std::min<long long>(next, total));
}

LevelExp levelExp(int level) {
    LevelExp out;
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from levels where level == ?", {level});
    if (!row) return out;
    out.expSum = MasterRow::readInt(row, "exp_sum");
    out.exp = MasterRow::readInt(row, "exp");
    return out;
}

float expRatio(int exp, int level) {
    int start = levelExp(level).expSum;
    int need = levelExp(level + 1).exp;
    // The start comes from the level's own row, the need from the row above it: exp 150, exp_sum
    // 100 and a next exp of 200 give 50 / 200 = 0.25. A missing next row also ends here, with need
    // 0.
    if (need <= 0) return 0.0f;
    float ratio = static_cast<float>(static_cast<double>(exp) - start) / static_cast<float>(need);
    return std::min(1.0f, std::max(0.0f, ratio));
}

PrizeSteps::PrizeSteps(std::vector<int> points) : m_points(std::move(points)) {
    std::stable_sort(m_points.begin(), m_points.end());
}

PrizeSteps PrizeSteps::ofEvent(int eventId) {
    std::vector<int> points;
    SQLiteManager::sharedInstance()->forEachRow(
        "select point from eventpointprizes where event_id == ? order by point",
        [&](engine::Dictionary* row) { points.push_back(MasterRow::readInt(row, "point")); }, {eventId});
    return PrizeSteps(std::move(points));
}

int PrizeSteps::reachedBy(int p) const {
    // A point equal to p counts as reached: with points 100 and 300, p = 300 gives 2 and p = 299
    // gives 1.
    return static_cast<int>(std::upper_bound(m_points.begin(), m_points.end(), p) - m_points.begin());
}

int PrizeSteps::lastReachedPoint(int p) const {
    int n = reachedBy(p);
    return n > 0 ? m_points[static_cast<size_t>(n - 1)] : 0;
}

int PrizeSteps::nextPoint(int p) const {
    auto above = std::upper_bound(m_points.begin(), m_points.end(), p);
    if (above != m_points.end()) return *above;
    return m_points.empty() ? 0 : m_points.back();
}

float PrizeSteps::ratio(int p) const {
    double from = lastReachedPoint(p);
    double to = nextPoint(p);
    // Past the last prize both ends are its point, and without prizes both are 0, so this also
    // prevents a division by zero. With points 100 and 300, p = 150 gives 50 / 200 = 0.25.
    if (to <= from) return 1.0f;
    double r = (static_cast<double>(p) - from) / (to - from);
    return static_cast<float>(std::min(1.0, std::max(0.0, r)));
}

int itemGroupOf(int itemId) {
    if (itemId < 1002001 || itemId > 1002025) return -1;
    // Integer division makes the groups of five: 1002007 gives 6 / 5 = 1.
    return (itemId - 1002001) / 5;
}

int developItemOf(int itemId) {
    if (itemId < 1006001 || itemId > 1006004) return -1;
    return itemId - 1006001;
}

void addGotThing(GotThings& got, const std::string& type, int id, int quantity) {
    if (type == "Currency" && id == 2) {
        got.gold += quantity;
        return;
    }
    if (type == "Currency" && id == 5) got.skillStones += quantity;
    if (type == "Item") {
        int group = itemGroupOf(id);
        if (group >= 0) got.itemGroups[group] += quantity;
        int place = developItemOf(id);
        if (place >= 0) got.developItems[place] += quantity;
    }
    got.drops.push_back(Thing{type, id, quantity});
}

namespace {

bool readKey(const picojson::value& reward, const char* key, int& out) {
    return JsonRead::readInt(JsonRead::member(reward, key), out);
}

}  // namespace

RewardKeys rewardKeysOf(const picojson::value& rewards) {
    RewardKeys keys;
    const picojson::value* stage = JsonRead::member(rewards, "queststagethings");
    const picojson::value* area = JsonRead::member(rewards, "questareaachievedthings");
    if (JsonRead::isObject(stage)) {
        keys.stage = true;
        readKey(*stage, "questcategory_id", keys.questCategoryId);
        readKey(*stage, "area_no", keys.areaNo);
        readKey(*stage, "stage_no", keys.stageNo);
    }
    if (JsonRead::isObject(area)) {
        keys.area = true;
        // Both rewards come from one battle; the stage reward's keys stay
        // where the area reward does not carry its own.
        readKey(*area, "questcategory_id", keys.questCategoryId);
        readKey(*area, "area_no", keys.areaNo);
        readKey(*area, "cleared_count", keys.clearedCount);
    }
    return keys;
}

void writeRewardSettings(const RewardKeys& keys) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // An absent reward is written as false and zeros, so that values of an earlier battle do not
    // linger.
    settings->setBoolForKey("stageRewardFlg", keys.stage);
    settings->setBoolForKey("areaRewardFlg", keys.area);
    settings->setIntegerForKey("questcategory_id", keys.stage || keys.area ? keys.questCategoryId : 0);
    settings->setIntegerForKey("area_no", keys.stage || keys.area ? keys.areaNo : 0);
    settings->setIntegerForKey("stage_no", keys.stage ? keys.stageNo : 0);
    settings->setIntegerForKey("cleared_count", keys.area ? keys.clearedCount : 0);
    settings->flush();
}

}  // namespace BattleResultRules
