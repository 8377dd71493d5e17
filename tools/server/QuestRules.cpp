/*
 * Turns the key of a quest into the facts a battle of it is measured by, using queries that the
 * caller supplies as a function. QuestKey::read takes the key from a request body and checks its
 * ranges; QuestRules::read then finds the quest row, and the area, stage and quest numbers in it
 * lead to the enemies and drops of the grade. The enemies have to be summed before the drops,
 * because the bound for gold depends on their number. Opening times are judged apart from this by
 * openAt, which needs only the key and a time.
 */
#include "QuestRules.h"

#include <algorithm>
#include <ctime>

namespace robolane_server {

namespace {

// Text that does not read as a whole number counts as 0.
int64_t textInt(const std::string& s) {
    int64_t v = 0;
    return readIntLoose(Json(s), v) ? v : 0;
}

// The order must match ?1 to ?4 of the quest query. The grade is left out because a quest has one
// row for all its grades.
std::vector<Json> questParams(const QuestKey& k) {
    return {num(k.questcategory), Json(k.type), num(k.category), num(k.level)};
}

// Japan time "%Y-%m-%d %H:%M:%S", as the master data's windows are written.
std::string japanText(int64_t t) {
    // The time is shifted by nine hours and then formatted as UTC, so the result does not depend
    // on the time zone of the machine: t = 0 gives "1970-01-01 09:00:00".
    std::time_t shifted = static_cast<std::time_t>(t + 9 * 3600);
    std::tm tm{};
    gmtime_r(&shifted, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// Whether the master data holds a thing of this kind and id that a battle can report: currencies 2..5
// (the paid coin never comes from a battle), items of the drop categories 1..6, and the units, weapons
// and chips of their tables.
bool reportable(const MasterQuery& master, const std::string& type, int64_t id) {
    if (type == "Currency") return id >= 2 && id <= 5;
    const char* sql = nullptr;
    if (type == "Item") sql = "SELECT 1 FROM items WHERE id = ?1 AND itemcategory_id BETWEEN 1 AND 6";
    else if (type == "Card") sql = "SELECT 1 FROM cards WHERE id = ?1";
    else if (type == "Passiveskill") sql = "SELECT 1 FROM passiveskills WHERE id = ?1";
    else if (type == "Rune") sql = "SELECT 1 FROM runes WHERE id = ?1";
    // A kind not named above leaves sql null and is not reportable.
    return sql && !master(sql, {num(id)}).empty();
}

}  // namespace

bool QuestKey::read(const Json& body) {
    auto whole = [&](const char* key, int64_t& out) { return readIntLoose(member(body, key), out); };
    // Reading stops at the first bad field, so after a false return the key may be partly filled
    // and must not be used.
    if (!whole("questcategory_id", questcategory) || !hasString(body, "category_type") ||
        !whole("category_id", category) || !whole("quest_level", level) || !whole("questgrade_level", grade))
        return false;
    type = getStr(body, "category_type");
    return grade >= 1 && grade <= 4 && level >= 1 && !type.empty() && type.size() <= 32;
}

Json QuestKey::toJson() const {
    JObject o;
    o["questcategory_id"] = num(questcategory);
    o["category_type"] = Json(type);
    o["category_id"] = num(category);
    o["quest_level"] = num(level);
    o["questgrade_level"] = num(grade);
    return Json(o);
}

std::string QuestKey::storyKey() const {
    // The grade is left out on purpose of the key: all grades of a quest share one text, such as
    // "5_Event_12_3".
    return std::to_string(questcategory) + "_" + type + "_" + std::to_string(category) + "_" + std::to_string(level);
}

bool QuestKey::same(const Json& o) const {
    // Unlike storyKey, this compares the grade too, so the same quest at another grade is not the
    // same.
    return getInt(o, "questcategory_id") == questcategory && getStr(o, "category_type") == type &&
           getInt(o, "category_id") == category && getInt(o, "quest_level") == level &&
           getInt(o, "questgrade_level") == grade;
}

int64_t QuestFacts::most(const std::string& type, int64_t id) const {
    // QuestRules::read keeps one entry per thing, so the first match is the whole answer.
    for (const auto& d : drops)
        if (d.type == type && d.id == id) return d.most;
    return -1;
}

namespace QuestRules {

int japanWeekday(int64_t t) {
    int64_t days = (t + 9 * 3600) / 86400;
    // Division rounds toward zero, so times before 1970 in Japan need one day less: t = -40000
    // shifts to -7600, which divides to day 0 but belongs to day -1, a Wednesday.
    if ((t + 9 * 3600) % 86400 < 0) --days;
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

bool read(const MasterQuery& master, const QuestKey& k, QuestFacts& out) {
    // Clears what an earlier read left, since the enemies and drops below are added to the present
    // values.
    out = QuestFacts();
    auto quest = master("SELECT area_no, stage_no, quest_no, coalesce(cost, 0), coalesce(wave, 0) FROM quests"
                        " WHERE questcategory_id = ?1 AND category_type = ?2 AND category_id = ?3"
                        " AND quest_level = ?4 ORDER BY id",
                        questParams(k));
    if (quest.empty() || quest[0].size() < 5) return false;
    out.area = textInt(quest[0][0]);
    out.stage = textInt(quest[0][1]);
    out.questNo = textInt(quest[0][2]);
    out.cost = std::max<int64_t>(0, textInt(quest[0][3]));
    out.waves = std::max<int64_t>(0, textInt(quest[0][4]));
    auto grade = master("SELECT 1 FROM questgrades WHERE questgrade_level = ?1", {num(k.grade)});
    // Grade 1 is accepted even without a row in questgrades; the other grades need one.
    if (grade.empty() && k.grade != 1) return false;
    // The order must match ?1 to ?7 of the three queries below.
    const std::vector<Json> place{num(k.questcategory), Json(k.type), num(k.category), num(out.area),
                                  num(out.stage), num(out.questNo), num(k.grade)};

    for (const auto& e : master("SELECT coalesce(q.enemy_count, 1), coalesce(q.level, 1), coalesce(e.life_point, 0)"
                                " FROM quests_enemies q LEFT JOIN enemies e ON e.id = q.enemy_id"
                                " WHERE q.questcategory_id = ?1 AND q.category_type = ?2 AND q.category_id = ?3"
                                " AND q.area_no = ?4 AND q.stage_no = ?5 AND q.quest_no = ?6 AND q.questgrade_id = ?7",
                                place)) {
        // Each row counts as at least one enemy. One with no row in enemies still counts, but with
        // 0 life points.
        out.enemies += std::max<int64_t>(1, textInt(e[0]));
        // Life points times level: 1200 at level 5 gives 6000.
        out.strongestEnemy = std::max(out.strongestEnemy, textInt(e[2]) * std::max<int64_t>(1, textInt(e[1])));
    }
    // Generals can raise the strongest enemy, with their life points taken as they are, but they
    // do not add to the enemy count.
    for (const auto& g : master("SELECT coalesce(enemygeneral_life_point, 0) FROM quests_enemygenerals"
                                " WHERE questcategory_id = ?1 AND category_type = ?2 AND category_id = ?3"
                                " AND area_no = ?4 AND stage_no = ?5 AND quest_no = ?6 AND questgrade_id = ?7",
                                place))
        out.strongestEnemy = std::max(out.strongestEnemy, textInt(g[0]));

    // The drop roll of the battle's set-up: a thing drops only with a coefficient row of the grade; a
    // card at most once; any other thing when its quantity and rate terms are not zero and the rate can
    // reach 100, at most quantity_min x qc + quantity_max x qc - 1 (qc, rc: the coefficients / 100).
    auto things = master(
        "SELECT t.thing_type, t.thing_id, t.quantity_min, t.quantity_max, t.droprate_min, t.droprate_max,"
        " c.quantity_coefficient, c.droprate_coefficient FROM questthings t JOIN questgradethingcoefficients c"
        " ON c.questgrade_id = ?7 AND c.thing_type = t.thing_type AND c.thing_id = t.thing_id"
        " WHERE t.questcategory_id = ?1 AND t.category_type = ?2 AND t.category_id = ?3 AND t.area_no = ?4"
        " AND t.stage_no = ?5 AND t.quest_no = ?6 ORDER BY t.id",
        place);
    // Kept at 1 or more because the gold bound divides by it.
    const int64_t enemies = std::max<int64_t>(1, out.enemies);
    for (const auto& t : things) {
        if (t.size() < 8) continue;
        const std::string& type = t[0];
        int64_t id = textInt(t[1]);
        // Whole division: a coefficient of 250 counts as 2, and one below 100 as 0, which rules
        // out anything but a card.
        int64_t qc = textInt(t[6]) / 100, rc = textInt(t[7]) / 100;
        int64_t qmin = textInt(t[2]) * qc, qmax = textInt(t[3]) * qc;
        int64_t rmin = textInt(t[4]) * rc, rmax = textInt(t[5]) * rc;
        int64_t most = 0;
        if (type == "Card") most = 1;
        else if (qmin > 0 && qmax > 0 && rmin > 0 && rmax > 0 && rmin + rmax - 1 >= 100) most = qmin + qmax - 1;
        if (most <= 0 || !reportable(master, type, id)) continue;
        // For example, a rolled most of 101 with 4 enemies gives 363 for the kills and 25 x 20 =
        // 500 for the fever, 863 in all.
        if (type == "Currency" && id == 2) {
            // Gold counts what was picked up (see GOLD_KILL_FACTOR).
            most = static_cast<int64_t>(static_cast<double>(most) * GOLD_KILL_FACTOR) + most / enemies * FEVER_REWARDS;
        }
        // When several rows give the same thing, the largest bound is kept and the bounds are not
        // added: 3 and 5 give 5.
        bool known = false;
        for (auto& d : out.drops)
            if (d.type == type && d.id == id) {
                d.most = std::max(d.most, most);
                known = true;
            }
        if (!known) out.drops.push_back(PossibleDrop{type, id, most});
    }
    return true;
}

bool openAt(const MasterQuery& master, const QuestKey& k, int64_t t) {
    // The categories of day quests run from 1 for Sunday to 7 for Saturday, one above
    // japanWeekday.
    if (k.questcategory == 3 && k.category != japanWeekday(t) + 1) return false;
    if (k.type == "Event") {
        const std::string at = japanText(t);
        // An open start or end is replaced by the time itself, so it does not limit the window;
        // both ends are included. Comparing as text works because the fixed-width format sorts in
        // time order.
        auto rows = master("SELECT ?2 BETWEEN coalesce(started_at, ?2) AND coalesce(ended_at, ?2) FROM events"
                           " WHERE id = ?1",
                           {num(k.category), Json(at)});
        if (rows.empty() || rows[0].empty() || rows[0][0] != "1") return false;
    }
    return true;
}

// With 6000 hit points for the strongest enemy the bound is 6000 x 60 = 360000.
int64_t mostRaidDamage(const QuestFacts& facts) { return facts.strongestEnemy * RAID_SECONDS; }

}  // namespace QuestRules
}  // namespace robolane_server
