// What a quest of the master data is and what one battle of it can bring:
// its row, whether it is open at a given time, the things its drop rows
// can give at a grade (and how many at most), its enemies and the most
// damage a raid battle of it can deal. The entry, the result and the tests
// all read a quest through this one place.
#pragma once

#include "Util.h"

#include <functional>
#include <string>
#include <vector>

namespace robolane_server {

// Rows of a read-only query of the master database, each column as a text (NULL as "").
using MasterRow = std::vector<std::string>;
using MasterQuery = std::function<std::vector<MasterRow>(const char* sql, const std::vector<Json>& params)>;

// The key a request names a quest (and its grade) by.
struct QuestKey {
    int64_t questcategory = 0, category = 0, level = 0, grade = 0;
    std::string type;
    bool read(const Json& body);
    Json toJson() const;
    std::string storyKey() const;
    bool same(const Json& o) const;
};

// One thing a battle of the quest can report, and the most of it one battle can.
struct PossibleDrop {
    std::string type;  // "Currency", "Item", "Card", "Passiveskill", "Rune"
    int64_t id = 0;
    int64_t most = 0;
};

struct QuestFacts {
    int64_t area = 0, stage = 0, questNo = 0, cost = 0, waves = 0;
    int64_t enemies = 0;          // enemies of the grade over every wave
    int64_t strongestEnemy = 0;   // hit points of the grade's strongest enemy (life points x level)
    std::vector<PossibleDrop> drops;
    // The most one battle can report of a thing; -1 when the quest cannot give it.
    int64_t most(const std::string& type, int64_t id) const;
};

namespace QuestRules {

// Seconds of one raid battle.
constexpr int64_t RAID_SECONDS = 60;
// The gold a battle reports is what was picked up: the rolled amount paid out kill by kill, raised
// by a kill in the enemy's own form (x1.2) and by the party's drop-rate weapons, plus the fever's
// rewards of one enemy's gold each. Bounds of those raises.
constexpr double GOLD_KILL_FACTOR = 1.2 * 3.0;
constexpr int64_t FEVER_REWARDS = 20;
// Rescuers one battle can call.
constexpr int RESCUES_PER_BATTLE = 20;

// Reads the quest of the key (its grade's enemies and drops included); false when the master data has
// no such quest or the grade is not one of the quest's.
bool read(const MasterQuery& master, const QuestKey& key, QuestFacts& out);

// Whether the quest of the key may be entered at server time `t` (Japan time): a day-of-week quest
// (quest category 3) on its own day only, a quest of an event while the event runs.
bool openAt(const MasterQuery& master, const QuestKey& key, int64_t t);

// The day of the week in Japan at server time `t`, 0 Sunday ... 6 Saturday.
int japanWeekday(int64_t t);

// The most damage one raid battle of the quest can report (the raid's points x 100): a strongest
// enemy's hit points for every second of the battle.
int64_t mostRaidDamage(const QuestFacts& facts);

}  // namespace QuestRules
}  // namespace robolane_server
