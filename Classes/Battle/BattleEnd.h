// The end of a battle and its hand-over to the server: what the battle
// collected, the bodies of the item report ("player/thinguse"), the quest
// result ("quest/out") and the continue payment, and the small rules they
// need. The battle layer's operations that send them are in BattleEnd.cpp.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Array;
class Dictionary;
class Scene;
}  // namespace engine

namespace battle {

// What the battle collected and used, as the end of the battle reports it.
struct EndReport {
    std::map<int, int> gotItems;   // thing id -> quantity picked up
    std::map<int, float> dropPool;  // thing id -> quantity rolled at the set-up (currencies, items)
    std::map<int, int> cardPool;    // "Card" id -> quantity
    std::map<int, int> weaponPool;  // "Passiveskill" id -> quantity
    std::map<int, int> chipPool;    // "Rune" id -> quantity
    int cubesLeft = 0;              // energy cubes the battle still holds
    int tornadosLeft = 0;           // tornados the battle still holds
    std::vector<std::string> rescuerIds;  // the called rescuers' player ids, in call order
};

// The quest of a report.
struct QuestKeys {
    int questCategoryId = 1;
    std::string categoryType;
    int categoryId = 1;
    int questLevel = 1;
    int questGradeId = 1;
};

}  // namespace battle

namespace BattleEnd {

constexpr int kCubeItemId = 1004001;
constexpr int kTornadoItemId = 1003001;
constexpr int kRaidCategory = 6;
// A report the server had taken already (its first answer was lost).
constexpr const char* kAlreadyReportedText = "このミッションの結果は報告済みです。";
// Tag and z-order of the continue offer on the battle layer; z-order of the result.
constexpr int kContinueTag = 120;
constexpr int kOverlayZ = 10000;

// The things of a report: "Currency" and "Item" from the got items (each
// pooled thing but gold reported in full), "Card", "Passiveskill" and "Rune"
// from their pools; keys with nothing are left out. itemCategoryOf gives an
// item id's category (0 when unknown). Autoreleased.
engine::Dictionary* makeThings(const battle::EndReport& report, const std::function<int(int)>& itemCategoryOf);

// The called rescuers' ids as an array of texts. Autoreleased.
engine::Array* makeFriendIds(const battle::EndReport& report);

// The body of the item report, or "" when nothing was used. held*: the
// player's holdings; *Left: what the battle still holds; *UniqueId: the
// player's item records. Only counts actually used are reported (a count
// that would be zero or negative is left out).
std::string itemReportBody(int heldCubes, int heldTornados, int cubesLeft, int tornadosLeft,
                           const std::string& cubeUniqueId, const std::string& tornadoUniqueId);

// The raid part of a quest result: the boss pass and the raid points.
struct RaidReport {
    std::string passId;
    int points = 0;
};

// The body of the quest result. A raid report adds "raid" with damage = raid
// points x 100; otherwise encounter > 0 adds "encounter".
std::string questOutBody(const battle::QuestKeys& quest, bool victory, engine::Dictionary* things,
                         engine::Array* playerIds, const RaidReport* raid, int encounter);

// The body of the one-coin continue payment.
std::string continuePaymentBody(const std::string& coinUniqueId);

// The stage element as the result pictures number it: 1->1, 2->2, 3->0, 4->4, 5->3, others 0.
int elementCode(int stageElement);

// The energy a continue restarts with: int(start x (1 + 0.5 x continues)), at most 99999.
int continueVq(int startVq, int continueCount);

// "1,500" of 1500 (a "," every three digits from the right).
std::string setComma(int value);

// The raid-boss encounter of a report: when the quest was cleared at one of
// the grades 1..4, every running event with raid quests is tried in order;
// roll(100) <= cost x grade picks it (a later one wins). 0 when none.
int encounterEventId(int questCategoryId, int categoryId, int questLevel, int questGradeId,
                     const std::function<int(int)>& roll);

// The mission screen a lost (or given-up) battle returns to, by the
// selected quest's category: 2 and 5 the event mission list, 6 the area
// map, others the preparation of the quest.
engine::Scene* returnMissionScene();

}  // namespace BattleEnd
