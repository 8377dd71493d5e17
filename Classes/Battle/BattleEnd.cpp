/*
 * Turns the outcome of a battle into the JSON bodies sent to the server, and settles the rules
 * around it: pictures, restart energy, raid encounter and the scene to go back to. makeThings and
 * makeFriendIds build containers that questOutBody wraps and serialises, while the item and coin
 * bodies are put together as plain strings. No state is kept here; encounterEventId and
 * returnMissionScene read theirs from the shared managers and the database.
 */
#include "Battle/BattleEnd.h"

#include <algorithm>
#include <cmath>

#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/SceneRoad.h"
#include "Mission/MissionRoad.h"
#include "Platform/Utilities.h"
#include "engine/base/Values.h"

namespace BattleEnd {

namespace {

engine::Dictionary* entry(int id, int quantity) {
    engine::Dictionary* e = engine::Dictionary::create();
    e->setObject(engine::Integer::create(id), "id");
    e->setObject(engine::Integer::create(quantity), "quantity");
    return e;
}

// Fractions are cut, so 2.9 gives 2. The negated test also sends NaN to 0, and the cap at
// 2000000000 keeps the cast inside the range of an int, where an overflowing conversion would be
// undefined.
int toQuantity(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 2.0e9f) return 2000000000;
    return static_cast<int>(value);
}

// Sets the list even when it ends up empty; makeThings strips empty keys afterwards.
void addPool(engine::Dictionary* things, const char* key, const std::map<int, int>& pool) {
    engine::Array* list = engine::Array::create();
    for (const auto& kv : pool)
        if (kv.first != 0 && kv.second != 0) list->addObject(entry(kv.first, kv.second));
    things->setObject(list, key);
}

// Serialising a string value adds the quotes and escapes, so callers must not put quotes around
// the result.
std::string jsonText(const std::string& text) { return picojson::value(text).serialize(); }

}  // namespace

engine::Dictionary* makeThings(const battle::EndReport& report, const std::function<int(int)>& itemCategoryOf) {
    engine::Dictionary* things = engine::Dictionary::create();
    engine::Array* currencies = engine::Array::create();
    engine::Array* items = engine::Array::create();
    things->setObject(currencies, "Currency");
    things->setObject(items, "Item");
    // The pooled things are reported in full; gold counts what was picked up.
    std::map<int, int> got = report.gotItems;
    // A pooled quantity replaces the picked-up one and is not added to it: 3 picked up and 5.0 in
    // the pool report 5. Id 2 is skipped so that its picked-up count stands.
    for (const auto& kv : report.dropPool)
        if (kv.first != 2) got[kv.first] = toQuantity(kv.second);
    for (const auto& kv : got) {
        if (kv.first == 0 || kv.second == 0) continue;
        if (kv.first >= 1 && kv.first <= 5) {
            currencies->addObject(entry(kv.first, kv.second));
            continue;
        }
        // Ids 1 to 5 went to the currencies above. What remains needs a category from 1 to 6, so
        // an unknown id, or a missing lookup function, drops the thing from the report.
        int category = itemCategoryOf ? itemCategoryOf(kv.first) : 0;
        if (category >= 1 && category <= 6) items->addObject(entry(kv.first, kv.second));
    }
    addPool(things, "Card", report.cardPool);
    addPool(things, "Passiveskill", report.weaponPool);
    addPool(things, "Rune", report.chipPool);
    for (const char* key : {"Currency", "Item", "Card", "Passiveskill", "Rune"}) {
        auto* list = dynamic_cast<engine::Array*>(things->objectForKey(key));
        if (!list || list->count() == 0) things->removeObjectForKey(key);
    }
    return things;
}

engine::Array* makeFriendIds(const battle::EndReport& report) {
    engine::Array* ids = engine::Array::create();
    for (const std::string& id : report.rescuerIds) ids->addObject(engine::String::create(id));
    return ids;
}

// Used means held minus left: 5 held and 3 left report 2, while 2 held and 4 left give -2 and the
// entry is dropped. An empty record id drops its entry too. With no entry remaining the result is
// an empty string, which tells the caller there is nothing to send.
std::string itemReportBody(int heldCubes, int heldTornados, int cubesLeft, int tornadosLeft,
                           const std::string& cubeUniqueId, const std::string& tornadoUniqueId) {
    // A count from a damaged resume save can exceed the holding: only what was
    // really used is reported, never a negative quantity.
    const int tornadosUsed = heldTornados - tornadosLeft;
    const int cubesUsed = heldCubes - cubesLeft;
    std::string list;
    auto add = [&list](const std::string& uniqueId, int used) {
        if (used <= 0 || uniqueId.empty()) return;
        if (!list.empty()) list += ",";
        list += "{\"id\":" + jsonText(uniqueId) + ",\"quantity\":" + std::to_string(used) + ",\"usetype\":0}";
    };
    add(tornadoUniqueId, tornadosUsed);
    add(cubeUniqueId, cubesUsed);
    if (list.empty()) return std::string();
    return "{\"things\":{\"Item\":[" + list + "]}}";
}

std::string questOutBody(const battle::QuestKeys& quest, bool victory, engine::Dictionary* things,
                         engine::Array* playerIds, const RaidReport* raid, int encounter) {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::Integer::create(quest.questCategoryId), "questcategory_id");
    body->setObject(engine::String::create(quest.categoryType), "category_type");
    body->setObject(engine::Integer::create(quest.categoryId), "category_id");
    body->setObject(engine::Integer::create(quest.questLevel), "quest_level");
    body->setObject(engine::Integer::create(quest.questGradeId), "questgrade_level");
    body->setObject(engine::String::create(victory ? "win" : "lose"), "victory");
    // A null argument becomes an empty container, so both keys are present in every body.
    body->setObject(things ? static_cast<engine::Ref*>(things) : engine::Dictionary::create(), "things");
    body->setObject(playerIds ? static_cast<engine::Ref*>(playerIds) : engine::Array::create(), "player_ids");
    if (raid) {
        engine::Dictionary* part = engine::Dictionary::create();
        part->setObject(engine::String::create(raid->passId), "raidbosspass_id");
        // Widened before the multiplication, because 30000000 points x 100 would overflow an int;
        // that result is then cut to 2000000000. Negative points count as 0.
        const long long damage = static_cast<long long>(std::max(raid->points, 0)) * 100;
        part->setObject(engine::Integer::create(static_cast<int>(std::min<long long>(damage, 2000000000))), "damage");
        body->setObject(part, "raid");
    } else if (encounter > 0) {
        body->setObject(engine::Integer::create(encounter), "encounter");
    }
    return Utilities::outputDictionary(body);
}

std::string continuePaymentBody(const std::string& coinUniqueId) {
    return "{\"things\":{\"Currency\":[{\"id\":" + jsonText(coinUniqueId) +
           ",\"quantity\":1,\"usetype\":0,\"options\":{\"reason\":\"continue\"}}]}}";
}

int elementCode(int stageElement) {
    switch (stageElement) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 0;
        case 4: return 4;
        case 5: return 3;
        default: return 0;
    }
}

// Each known material owns five consecutive ids, and the element code is the offset into them:
// material 1002002 with stage element 5 gives 1002006 + 3 = 1002009. An unknown element falls on
// the first id of the group, an unknown material gives 0.
int materialPicture(int material, int stageElement) {
    const int base = material == 1002001 ? 1002001 : material == 1002002 ? 1002006 : material == 1002003 ? 1002011 : 0;
    return base ? base + elementCode(stageElement) : 0;
}

// A start of 1000 gives 1500 after one continue and 2000 after two. The product is a double and is
// capped before the cast, so a large count cannot overflow; negative arguments count as 0.
int continueVq(int startVq, int continueCount) {
    double vq = static_cast<double>(std::max(startVq, 0)) * (1.0 + 0.5 * std::max(continueCount, 0));
    return static_cast<int>(std::min(vq, 99999.0));
}

std::string setComma(int value) {
    // Negated as a long long because the lowest int has no positive int counterpart.
    std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : static_cast<long long>(value));
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // with 6 left and one with 3 left, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[static_cast<std::size_t>(i)];
    }
    return value < 0 ? "-" + out : out;
}

int encounterEventId(int questCategoryId, int categoryId, int questLevel, int questGradeId,
                     const std::function<int(int)>& roll) {
    QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, questLevel);
    if (!quest) return 0;
    bool cleared = false;
    for (int grade = 1; grade <= 4; ++grade) cleared = cleared || quest->getIsCleared(grade);
    if (!cleared) return 0;
    SQLiteManager* db = SQLiteManager::sharedInstance();
    // Times are compared in UTC+9. A missing start or end is replaced by the current time, which
    // makes that side of the period open.
    engine::Array* events = db->selectRows(
        "select * from events where datetime('now','+9 hours') between coalesce(started_at, "
        "datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours'))");
    if (!events) return 0;
    int found = 0;
    // A cost of 12 at grade 3 gives 36, so a roll of 36 or less picks the event.
    const long long chance = static_cast<long long>(quest->getCost()) * questGradeId;
    for (engine::Ref* object : *events) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        int eventId = std::atoi(row->valueForKey("id")->getCString());
        if (eventId <= 0) continue;
        engine::Array* quests = db->selectRows(
            "select * from quests where questcategory_id = 6 and category_type = 'Event' and category_id = ?",
            {eventId});
        const bool hasRaid = quests && quests->count() > 0;
        // The rows of each query are released by hand, here and after the loop, so a new early
        // return must release them as well.
        if (quests) quests->release();
        // The roll is made only for events that have raid quests, so the others use up no random
        // number. The loop goes on after a hit, which lets a later event overwrite it.
        if (hasRaid && roll && roll(100) <= chance) found = eventId;
    }
    events->release();
    return found;
}

engine::Scene* returnMissionScene() {
    QuestStatusManager* quests = QuestStatusManager::sharedInstance();
    const int category = quests->getSelectQuestCategoryId();
    // These two categories go to the event screen, which takes no quest number.
    if (category == 2 || category == 5)
        return MissionRoad::specialEventsMissionScene(category, quests->getSelectCategoryId(),
                                                 quests->getSelectAreaNo(), quests->getSelectStageNo());
    if (category == kRaidCategory) return SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea);
    return MissionRoad::readyToMissionScene(category, quests->getSelectCategoryId(), quests->getSelectAreaNo(),
                                       quests->getSelectStageNo(), quests->getSelectQuestNo());
}

}  // namespace BattleEnd
