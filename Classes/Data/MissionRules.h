// The rules of the mission road kept apart from drawing: action-point cost
// of a quest at a difficulty, the clear rate of a stage, which quests of a
// stage are listed, the marker of a stage pin, the start decision of mission
// preparation, quest-name shortening and content-name checks.
#pragma once

#include <string>
#include <vector>

namespace MissionRules {

// ---- cost ----

// The quest's base cost at a difficulty whose coefficient is `percent`:
// cost x (percent / 100) in single precision, truncated toward zero.
int questCost(int baseCost, int percent);
// The coefficient (percent) of a difficulty 1..4 from the master table
// "questgrades"; 100 when the table has no usable row.
int gradeCoefficient(int gradeLevel);

// ---- stage clear rate ----

// share = 100 / (4 x quests), whole numbers; rate = share x cleared pairs
// (quest, grade). 0 for a stage without quests.
int clearRate(int questTotal, int clearedPairs);

// ---- listing rule ----

struct QuestEntry {
    int questNo = 0;
    int questLevel = 0;
};
// The quest numbers listed for a stage, ascending: with progress, every quest
// whose level is at most progressLevel + 1; without, quest 1 only.
std::vector<int> listedQuests(const std::vector<QuestEntry>& quests, bool hasProgress, int progressLevel);

// ---- stage pin markers ----

enum class StageMarker { Lock, New, Clear, Complete };

struct PinFacts {
    int stageNo = 1;
    bool hasProgress = false;
    int progressLevel = 0;
    int maxNormalLevel = 0;   // highest story quest level
    int referenceStageNo = 1; // stage of the reference quest
    int areaNo = 1;
    int nextQuestAreaNo = 0;  // area of the quest at progress level + 1
    bool lastQuestAllCleared = false;
};
StageMarker stageMarker(const PinFacts& facts);
// The picture of a marker ("" for a lock, which has no marker).
const char* markerPicture(StageMarker marker);

// ---- start of a mission ----

enum class StartCheck {
    Enough,         // enter the quest
    OfferRecovery,  // yes/no: recover every point for one coin
    LimitTooLow,    // OK dialog: the limit cannot cover the cost
};
// What a start tap does with `current` (time-recovered) points against
// `cost` and the limit. A full recovery reaches the limit, so the offer is
// made whenever the cost is within the limit.
StartCheck startCheck(int cost, int current, int limit);

// ---- texts and names ----

// A name longer than 47 bytes cut to at most 45 bytes, at a character
// boundary; shorter names as they are.
std::string cutQuestName(const std::string& name);
// True for a plain relative name (no "..", no leading "/", no backslash, not
// empty), safe to append to a content folder.
bool isSafeContentName(const std::string& name);

// ---- pin layout of the story areas 1..5 ----

struct PinPlace {
    float x = 0;
    float y = 0;
    bool heroes = false;  // the heroes' pin, else the villains'
};
constexpr int kLayoutAreas = 5;
constexpr int kLayoutStages = 4;
// The design place of stage 1..4 of area 1..5; false outside the table.
bool pinPlace(int areaNo, int stageNo, PinPlace& place);
bool hasPinLayout(int areaNo);

// Stage numbers shown with the heroes' pin on the mission list.
bool isHeroesStage(int stageNo);

}  // namespace MissionRules
