/*
 * Holds the mission rules as plain functions that keep no state between calls: costs, clear rates,
 * quest lists, stage markers, start decisions, name checks and pin places. Only gradeCoefficient
 * looks outside its arguments, reading one row through SQLiteManager; its percent has the form
 * questCost expects. stageMarker turns the facts of a pin into a marker, and markerPicture turns
 * that marker into a picture path. Input out of range gets a fallback value or false.
 */
#include "Data/MissionRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Data/SQLiteManager.h"
#include "engine/base/Values.h"

namespace MissionRules {

// Base cost 15 at 150 percent gives 22.5 and so 22.
int questCost(int baseCost, int percent) {
    float cost = static_cast<float>(baseCost) * (static_cast<float>(percent) / 100.0f);
    if (!std::isfinite(cost)) return 0;
    cost = std::trunc(cost);
    // 2147483520 is the largest float below 2^31. Converting a float beyond the range of int is
    // undefined, so both ends are clamped before the cast.
    if (cost > 2147483520.0f) return 2147483520;
    if (cost < -2147483520.0f) return -2147483520;
    return static_cast<int>(cost);
}

int gradeCoefficient(int gradeLevel) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from questgrades where questgrade_level == ?1", {gradeLevel});
    if (!row) return 100;
    std::string text = row->valueForKey("cost_coefficient")->getCString();
    if (text.empty()) return 100;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // Text without leading digits, a negative number or one above 100000 falls back to 100; "150x"
    // still reads as 150, because strtol stops at the first other character.
    if (end == text.c_str() || value < 0 || value > 100000) return 100;
    return static_cast<int>(value);
}

int clearRate(int questTotal, int clearedPairs) {
    if (questTotal <= 0) return 0;
    // The division comes first, so the rounding is multiplied too: 3 quests give a share of 100 /
    // 12 = 8, and all 12 pairs make 96. From 26 quests on the share is 0.
    int share = 100 / (4 * questTotal);
    return share * std::max(0, clearedPairs);
}

std::vector<int> listedQuests(const std::vector<QuestEntry>& quests, bool hasProgress, int progressLevel) {
    std::vector<int> listed;
    for (const QuestEntry& q : quests) {
        // Widened to 64 bits so that adding 1 to the largest int progress level cannot overflow.
        bool shown = hasProgress ? static_cast<long long>(q.questLevel) <= static_cast<long long>(progressLevel) + 1
                                 : q.questNo == 1;
        if (shown) listed.push_back(q.questNo);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
}

StageMarker stageMarker(const PinFacts& f) {
    // The order of the tests matters: a stage past the reference stage is locked whatever the
    // progress says, and lastQuestAllCleared counts only once the stage is known to be played.
    if (f.stageNo > f.referenceStageNo) return StageMarker::Lock;
    if (!f.hasProgress) return StageMarker::New;
    bool played = f.progressLevel >= f.maxNormalLevel || f.stageNo < f.referenceStageNo || f.areaNo < f.nextQuestAreaNo;
    if (!played) return StageMarker::New;
    return f.lastQuestAllCleared ? StageMarker::Complete : StageMarker::Clear;
}

const char* markerPicture(StageMarker marker) {
    switch (marker) {
        case StageMarker::New: return "dlc/select_area/new.png";
        case StageMarker::Clear: return "dlc/select_area/clear.png";
        case StageMarker::Complete: return "dlc/select_area/complete.png";
        // A lock leaves the switch and reaches the empty path below.
        case StageMarker::Lock: break;
    }
    return "";
}

StartCheck startCheck(int cost, int current, int limit) {
    // With cost 20 and 5 points, a limit of 30 offers recovery and a limit of 15 is too low.
    if (current >= cost) return StartCheck::Enough;
    return cost <= limit ? StartCheck::OfferRecovery : StartCheck::LimitTooLow;
}

std::string cutQuestName(const std::string& name) {
    if (name.size() <= 47) return name;
    // Names of 46 or 47 bytes stay whole although a cut name has at most 45. When byte 45 is
    // inside a UTF-8 character, the cut moves back to that character's first byte and drops it
    // whole.
    size_t end = 45;
    // Step back over continuation bytes so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

bool isSafeContentName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    if (name.find('\0') != std::string::npos || name.find(':') != std::string::npos) return false;
    size_t start = 0;
    // The bound includes name.size() so that a trailing slash yields one last empty part: "a/" is
    // refused just like "a//b".
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == ".." || part == "." || part.empty()) return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

namespace {
// x, y, heroes (1) or villains (0), for stages 1..4 of areas 1..5.
const float kLayout[kLayoutAreas][kLayoutStages][3] = {
    {{205, 400, 0}, {700, 450, 0}, {350, 480, 1}, {530, 500, 0}},
    {{142, 345, 0}, {580, 450, 0}, {265, 473, 0}, {813, 353, 1}},
    {{563, 535, 0}, {710, 305, 0}, {415, 340, 1}, {225, 450, 0}},
    {{359, 454, 0}, {505, 480, 1}, {700, 454, 1}, {432, 273, 0}},
    {{102, 400, 0}, {310, 440, 0}, {667, 469, 0}, {860, 407, 0}},
};
}  // namespace

bool hasPinLayout(int areaNo) { return areaNo >= 1 && areaNo <= kLayoutAreas; }

bool pinPlace(int areaNo, int stageNo, PinPlace& place) {
    // On false, place is left as the caller passed it.
    if (!hasPinLayout(areaNo) || stageNo < 1 || stageNo > kLayoutStages) return false;
    const float* p = kLayout[areaNo - 1][stageNo - 1];
    place.x = p[0];
    place.y = p[1];
    place.heroes = p[2] != 0;
    return true;
}

bool isHeroesStage(int stageNo) {
    return stageNo == 3 || stageNo == 8 || stageNo == 11 || stageNo == 13 || stageNo == 14;
}

}  // namespace MissionRules
