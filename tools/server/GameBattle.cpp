// The end of a battle on the local server: the continue paid with one Zelt
// coin while a quest is being played, and the raid part of a quest result
// (the boss pass that was fought and the event points the battle earned).
#include "Game.h"

#include "Catalog.h"

#include <algorithm>

namespace robolane_server {

namespace C = Catalog;

namespace {

const char* TXT_BAD_REQUEST = "リクエストが正しくありません";
const char* TXT_UNKNOWN = "指定されたものが見つかりません";
const char* TXT_QUEST_NOT_OPEN = "このミッションは現在プレイできません";
const char* TXT_CONTINUE_LIMIT = "これ以上コンティニューできません";

// Continues one battle may take.
constexpr int64_t kMaxContinues = 99;

// A row id given as a text (or a whole number).
bool rowId(const Json& v, std::string& out) {
    int64_t n = 0;
    if (v.is<std::string>()) out = v.get<std::string>();
    else if (readIntLoose(v, n)) out = std::to_string(n);
    else return false;
    return !out.empty() && out.size() <= 32;
}
bool intMember(const Json& v, const std::string& key, int64_t& out) { return readIntLoose(member(v, key), out); }

}  // namespace

// PUT player/thinguse {"things":{"Currency":[{id, quantity 1, usetype 0,
// options {"reason":"continue"}}]}}: one coin for a continue of the quest
// being played.
Answer Game::battleContinue(JObject& doc, const Json& body) {
    const Json& uses = member(member(body, "things"), "Currency");
    if (!uses.is<JArray>() || uses.get<JArray>().size() != 1) return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    const Json& use = uses.get<JArray>()[0];
    std::string id;
    int64_t quantity = 0, usetype = -1;
    if (!rowId(member(use, "id"), id) || !intMember(use, "quantity", quantity) ||
        !intMember(use, "usetype", usetype) || quantity != 1 || usetype != 0 ||
        getStr(member(use, "options"), "reason") != "continue")
        return Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
    bool coinRow = false;
    auto rows = doc.find("currencies");
    if (rows != doc.end() && rows->second.is<JArray>())
        for (const auto& r : rows->second.get<JArray>())
            if (getStr(r, "id") == id && getInt(r, "currency_id") == C::CURRENCY_COIN) coinRow = true;
    if (!coinRow) return Answer::error(C::ERR_UNKNOWN_THING, TXT_UNKNOWN);
    auto active = doc.find("active_quest");
    if (active == doc.end() || !active->second.is<JObject>())
        return Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
    const int64_t continues = getInt(active->second, "continues");
    if (continues >= kMaxContinues) return Answer::error(C::ERR_BAD_REQUEST, TXT_CONTINUE_LIMIT);
    Answer err;
    if (!spend(doc, C::CURRENCY_COIN, 1, err)) return err;
    // `doc` may have been touched by spend: find the quest again.
    objAt(doc, "active_quest")["continues"] = num(continues + 1);
    JObject answer;
    answer["playerdata"] = Json(playerData(doc, {"playerstatus", "playercurrencies"}));
    return Answer::ok(Json(answer));
}

// The "raid" of a raid battle's result: the pass must be the one the quest
// was entered with and the damage a whole number no larger than one raid
// battle of the quest can deal (`mostDamage`). A won battle adds
// its points to the player's points of the event. Fills the answer's "event".
bool Game::raidOutcome(JObject& doc, const Json& body, const Json& activeQuest, bool victory, int64_t mostDamage,
                       Json& event, Answer& err) {
    const Json& raid = member(body, "raid");
    int64_t damage = -1;
    if (!raid.is<JObject>() || !hasString(raid, "raidbosspass_id") || !intMember(raid, "damage", damage) ||
        damage < 0 || damage > mostDamage) {
        err = Answer::error(C::ERR_BAD_REQUEST, TXT_BAD_REQUEST);
        return false;
    }
    if (getStr(raid, "raidbosspass_id") != getStr(activeQuest, "raidbosspass_id")) {
        err = Answer::error(C::ERR_QUEST_NOT_OPEN, TXT_QUEST_NOT_OPEN);
        return false;
    }
    // A boss pass is used up by the raid reported with it: it cannot be entered again.
    const std::string passId = getStr(raid, "raidbosspass_id");
    JArray& passes = arrAt(doc, "raidpasses");
    passes.erase(std::remove_if(passes.begin(), passes.end(), [&](const Json& p) { return getStr(p, "id") == passId; }),
                 passes.end());
    const int64_t eventId = getInt(activeQuest, "category_id");
    const int64_t gained = victory ? C::RAID_WIN_POINTS + damage / 100 : 0;
    JObject& points = objAt(doc, "raidpoints");
    const std::string key = std::to_string(eventId);
    const int64_t total = getInt(Json(points), key) + gained;
    points[key] = num(total);
    JObject status;
    status["current_point"] = num(total);
    status["point"] = num(gained);
    event = Json(JObject{{"event_id", num(eventId)}, {"status", Json(status)}});
    return true;
}

// The stage and area rewards of a won quest. The stage's rewards come with
// the first clear of its last quest; the area's when the number of its
// quests cleared at least once reaches a reward row's count (so each is
// granted once). Fills "queststagethings" and "questareaachievedthings" of
// `rewards` with their keys, or leaves them false.
bool Game::questRewards(JObject& doc, int64_t questcategory, const std::string& type, int64_t category, int64_t level,
                        bool firstClear, JObject& rewards, Answer& err) {
    if (!firstClear) return true;
    auto quest = masterRows(
        "SELECT area_no, stage_no, quest_no FROM quests WHERE questcategory_id = ?1 AND category_type = ?2"
        " AND category_id = ?3 AND quest_level = ?4",
        {num(questcategory), Json(type), num(category), num(level)});
    if (quest.empty() || quest[0].size() < 3) return true;
    int64_t area = 0, stage = 0, questNo = 0;
    if (!readIntLoose(Json(quest[0][0]), area) || !readIntLoose(Json(quest[0][1]), stage) ||
        !readIntLoose(Json(quest[0][2]), questNo))
        return true;
    const std::vector<Json> stageKey{num(questcategory), Json(type), num(category), num(area), num(stage)};
    auto grantRows = [&](const std::vector<Row>& rows) {
        JObject balance;
        for (const Row& row : rows) {
            int64_t id = 0, quantity = 0;
            if (row.size() < 3 || !readIntLoose(Json(row[1]), id) || !readIntLoose(Json(row[2]), quantity)) continue;
            if (!grant(doc, row[0], id, quantity, balance, err)) return false;
        }
        return true;
    };
    auto total = masterRows(
        "SELECT quest_total FROM queststages WHERE questcategory_id = ?1 AND category_type = ?2 AND category_id = ?3"
        " AND area_no = ?4 AND stage_no = ?5",
        stageKey);
    int64_t questTotal = 0;
    if (!total.empty() && !total[0].empty() && readIntLoose(Json(total[0][0]), questTotal) && questNo == questTotal) {
        auto rows = masterRows(
            "SELECT thing_type, thing_id, quantity FROM queststagethings WHERE questcategory_id = ?1"
            " AND category_type = ?2 AND category_id = ?3 AND area_no = ?4 AND stage_no = ?5 ORDER BY id",
            stageKey);
        if (!rows.empty()) {
            if (!grantRows(rows)) return false;
            JObject reward;
            reward["questcategory_id"] = num(questcategory);
            reward["area_no"] = num(area);
            reward["stage_no"] = num(stage);
            rewards["queststagethings"] = Json(reward);
        }
    }
    // The quests of the area cleared at least once, this one included.
    int64_t cleared = 0;
    const JObject& stories = objAt(doc, "queststories");
    for (const Row& q : masterRows("SELECT quest_level FROM quests WHERE questcategory_id = ?1 AND category_type = ?2"
                                   " AND category_id = ?3 AND area_no = ?4",
                                   {num(questcategory), Json(type), num(category), num(area)})) {
        const std::string key = std::to_string(questcategory) + "_" + type + "_" + std::to_string(category) + "_" +
                                (q.empty() ? std::string() : q[0]);
        auto it = stories.find(key);
        if (it != stories.end() && getInt(it->second, "cleared_count") > 0) ++cleared;
    }
    auto areaRows = masterRows(
        "SELECT thing_type, thing_id, quantity FROM questareaachievedthings WHERE questcategory_id = ?1"
        " AND category_type = ?2 AND category_id = ?3 AND area_no = ?4 AND cleared_count = ?5 ORDER BY id",
        {num(questcategory), Json(type), num(category), num(area), num(cleared)});
    if (!areaRows.empty()) {
        if (!grantRows(areaRows)) return false;
        JObject reward;
        reward["questcategory_id"] = num(questcategory);
        reward["area_no"] = num(area);
        reward["cleared_count"] = num(cleared);
        rewards["questareaachievedthings"] = Json(reward);
    }
    return true;
}

}  // namespace robolane_server
