// Paths and bodies of the requests of the mission road, written in one
// place so the screens and their tests agree on every byte.
#pragma once

#include <string>

class Deck;

namespace MissionRequests {

constexpr const char* kTagClearedAreas = "CLEARED_AREAS";
constexpr const char* kTagClearedStages = "CLEARED_STAGES";
constexpr const char* kTagRaidBosses = "raid/raidbosses";
constexpr const char* kTagPostDeck = "POST_DECK";
constexpr const char* kTagThingUse = "THINGUSE";
constexpr const char* kTagQuestEnter = "QUEST_ENTER";

constexpr const char* kPathDeckOrganize = "deck/organize";
constexpr const char* kPathThingUse = "player/thinguse";
constexpr const char* kPathQuestEnter = "quest/enter";
constexpr const char* kPathRaidBosses = "raid/raidbosses";

// "quest/cleared_areas.json?..." (the category type URL-encoded).
std::string clearedAreasPath(int questCategoryId, const std::string& categoryType, int categoryId, int areaNo);
// "quest/cleared_stages.json?...".
std::string clearedStagesPath(int questCategoryId, const std::string& categoryType, int categoryId, int areaNo,
                              int stageNo);

// {"decks":[{"deck_no":"<index + 1>","playercard_ids":{"1":..,"5":..}}]}
std::string deckOrganizeBody(int deckIndex, const Deck* deck);
// {"things":{"Currency":[{"id":"<row id>","quantity":1,"usetype":1,"options":{"reason":"ap_recovery"}}]}}
// The raid form has no "options" object.
std::string apRecoveryBody(const std::string& coinRowId, bool withReason = true);
// {"questcategory_id":..,"category_type":"..","category_id":..,"quest_level":..,"questgrade_level":..}
std::string questEnterBody(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                           int gradeLevel);
// The same with "raidbosspass_id" last.
std::string raidQuestEnterBody(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                               int gradeLevel, const std::string& raidPassId);

}  // namespace MissionRequests
