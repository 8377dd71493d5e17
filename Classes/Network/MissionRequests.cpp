/*
 * Turns quest, deck and item values into the query paths and JSON bodies of requests; nothing is
 * sent from here. The path functions join text, while the body functions build a tree of engine
 * values and return the text Utilities::outputDictionary makes of its root. No state is kept
 * between calls, so they can be called in any order.
 */
#include "Network/MissionRequests.h"

#include "Data/Deck.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "engine/base/Values.h"

namespace MissionRequests {

// Only the category type is encoded, because the other values are integers and cannot hold '&' or
// '='. With 1, "event", 2 and 3 the query reads
// questcategory_id=1&category_type=event&category_id=2&area_no=3.
std::string clearedAreasPath(int questCategoryId, const std::string& categoryType, int categoryId, int areaNo) {
    return "quest/cleared_areas.json?questcategory_id=" + std::to_string(questCategoryId) +
           "&category_type=" + Utilities::urlEncode(categoryType) + "&category_id=" + std::to_string(categoryId) +
           "&area_no=" + std::to_string(areaNo);
}

std::string clearedStagesPath(int questCategoryId, const std::string& categoryType, int categoryId, int areaNo,
                              int stageNo) {
    return "quest/cleared_stages.json?questcategory_id=" + std::to_string(questCategoryId) +
           "&category_type=" + Utilities::urlEncode(categoryType) + "&category_id=" + std::to_string(categoryId) +
           "&area_no=" + std::to_string(areaNo) + "&stage_no=" + std::to_string(stageNo);
}

// The deck index counts from 0 and the request from 1, so index 2 is written as the text "3".
std::string deckOrganizeBody(int deckIndex, const Deck* deck) {
    engine::Dictionary* ids = engine::Dictionary::create();
    // Each slot gets a key even when it has no unit to name: a null deck yields an empty string
    // for each one. Slot 0 goes under "1", slot 4 under "5".
    for (int slot = 0; slot < Constants::DECK_SLOT_COUNT; ++slot)
        ids->setObject(engine::String::create(deck ? deck->getDeckUnit(slot) : std::string()),
                       std::to_string(slot + 1));
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create(std::to_string(deckIndex + 1)), "deck_no");
    entry->setObject(ids, "playercard_ids");
    engine::Array* decks = engine::Array::create();
    decks->addObject(entry);
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(decks, "decks");
    return Utilities::outputDictionary(body);
}

// The row id is written as text, the quantity and use type as numbers; a call asks for exactly one
// unit of one row.
std::string apRecoveryBody(const std::string& coinRowId, bool withReason) {
    engine::Dictionary* options = engine::Dictionary::create();
    options->setObject(engine::String::create("ap_recovery"), "reason");
    engine::Dictionary* use = engine::Dictionary::create();
    use->setObject(engine::String::create(coinRowId), "id");
    use->setObject(engine::Integer::create(1), "quantity");
    use->setObject(engine::Integer::create(1), "usetype");
    // Without a reason the "options" key is left out altogether rather than sent empty.
    if (withReason) use->setObject(options, "options");
    engine::Array* currencies = engine::Array::create();
    currencies->addObject(use);
    engine::Dictionary* things = engine::Dictionary::create();
    things->setObject(currencies, "Currency");
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(things, "things");
    return Utilities::outputDictionary(body);
}

namespace {
// Holds the fields both quest-enter bodies share, so a field added here reaches the normal and the
// raid request alike.
engine::Dictionary* questEnterDictionary(int questCategoryId, const std::string& categoryType, int categoryId,
                                         int questLevel, int gradeLevel) {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::Integer::create(questCategoryId), "questcategory_id");
    body->setObject(engine::String::create(categoryType), "category_type");
    body->setObject(engine::Integer::create(categoryId), "category_id");
    body->setObject(engine::Integer::create(questLevel), "quest_level");
    body->setObject(engine::Integer::create(gradeLevel), "questgrade_level");
    return body;
}
}  // namespace

std::string questEnterBody(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                           int gradeLevel) {
    return Utilities::outputDictionary(
        questEnterDictionary(questCategoryId, categoryType, categoryId, questLevel, gradeLevel));
}

std::string raidQuestEnterBody(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                               int gradeLevel, const std::string& raidPassId) {
    engine::Dictionary* body = questEnterDictionary(questCategoryId, categoryType, categoryId, questLevel, gradeLevel);
    // Added after the shared fields so that the pass id comes last.
    body->setObject(engine::String::create(raidPassId), "raidbosspass_id");
    return Utilities::outputDictionary(body);
}

}  // namespace MissionRequests
