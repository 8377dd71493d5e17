// The arithmetic of the result screens, apart from their nodes: the count-up
// steps, the experience bar's fill, the event prize steps of a raid, the
// sorting of the got things and the reward settings the story's reward
// screen reads back.
#pragma once

#include <string>
#include <vector>

#include <picojson.h>

namespace BattleResultRules {

// One frame of a count-up from `shown` towards `total`: half of what is
// left, at least one, never past the total (and nothing once it is there).
int countUpStep(int shown, int total);

// Experience levels: "exp_sum" (experience at the start of the level) and
// "exp" (experience the level needs) of the master row of a level.
struct LevelExp {
    int expSum = 0;
    int exp = 0;
};
// The master row of a level (zeros when there is none).
LevelExp levelExp(int level);
// Where experience `exp` stands within `level`: (exp - exp_sum(level)) /
// exp(level + 1), from 0 to 1; 0 when the next level needs nothing.
float expRatio(int exp, int level);

// The event prizes of a raid, their points in ascending order whatever the
// order of the rows.
class PrizeSteps {
public:
    PrizeSteps() = default;
    explicit PrizeSteps(std::vector<int> points);
    // The prize rows of an event, read from the master database.
    static PrizeSteps ofEvent(int eventId);

    int count() const { return static_cast<int>(m_points.size()); }
    const std::vector<int>& points() const { return m_points; }
    // Prizes whose point is at most p.
    int reachedBy(int p) const;
    // The point of the last prize reached by p (0 when none).
    int lastReachedPoint(int p) const;
    // The point of the first prize above p; the last prize's when none is
    // above (0 without prizes).
    int nextPoint(int p) const;
    // Fill of the bar between the last prize reached and the next one, from
    // 0 to 1 (1 when the two are equal).
    float ratio(int p) const;

private:
    std::vector<int> m_points;
};

// A got or reward thing as the result lists show it.
struct Thing {
    std::string type;  // "Card", "Currency", "Item", "Passiveskill", "Rune"
    int id = 0;
    int quantity = 0;
};

// What the result screen makes of the battle's got things.
struct GotThings {
    int gold = 0;
    int skillStones = 0;
    int itemGroups[5] = {0, 0, 0, 0, 0};   // items 1002001..1002025, five a group
    int developItems[4] = {0, 0, 0, 0};    // items 1006001..1006004
    std::vector<Thing> drops;              // the drop list, in the order shown
};
// Walks the kinds "Rune", "Passiveskill", "Card", "Item", "Currency" in
// this order, each list from its last entry to its first. Gold (currency 2)
// is counted and is no drop; every other thing is a drop. Entries without a
// whole id and quantity are skipped.
void addGotThing(GotThings& got, const std::string& type, int id, int quantity);

// The group (0..4) of an item 1002001..1002025, -1 for other ids; the
// place (0..3) of 1006001..1006004, -1 for others.
int itemGroupOf(int itemId);
int developItemOf(int itemId);

// The reward settings of one answer's "rewards": the stage reward's
// "questcategory_id", "area_no", "stage_no" and the area reward's
// "questcategory_id", "area_no", "cleared_count". Written so that the
// missing one of the two does not wipe the other's shared keys.
struct RewardKeys {
    bool stage = false;
    bool area = false;
    int questCategoryId = 0;
    int areaNo = 0;
    int stageNo = 0;
    int clearedCount = 0;
};
RewardKeys rewardKeysOf(const picojson::value& rewards);
void writeRewardSettings(const RewardKeys& keys);

}  // namespace BattleResultRules
