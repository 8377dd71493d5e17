/*
 * Runs the SQL behind the master-data lookups through the shared SQLiteManager and turns the rows
 * into arrays, dictionaries, texts or numbers. Time-window queries take "now" as a text from the
 * two clock helpers, except the medal shop, which asks SQLite for it. An array from selectRows
 * carries one reference: a method that hands the array on passes that reference to its caller, and
 * a method that only reads from it must release it before returning. Single-row dictionaries are
 * autoreleased and need no release.
 */
#include "Data/DbUtilities.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <ctime>
#include <vector>

#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "Platform/Utilities.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"

namespace {

// The window test of the lotteries: a NULL bound is open on its side; texts
// compare as texts, so an empty start is open and an empty end closes.
const char* const kOpenNow = "?1 between coalesce(started_at, ?1) and coalesce(ended_at, ?1)";

// strftime returns 0 when the text does not fit the buffer, whose content is then unspecified;
// building the string from n gives "" in that case.
std::string formatTime(const std::tm& tm, const char* format) {
    char buffer[64];
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

// Only reads the rows, so the caller's reference to the array is untouched.
void logRows(engine::Array* rows) {
    if (!rows) return;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        engine::log("sqlResult = %s", Utilities::formatJson(Utilities::outputDictionary(row)).c_str());
    }
}

// A table name cannot be bound as an SQL parameter, so getMessage applies this test before pasting
// the name into its statement. "commonclienttexts" passes; "Cards", a name with a quote or a
// space, and "" do not.
bool isPlainTableName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        // The casts matter because islower and isdigit are undefined for negative char values,
        // such as the bytes of UTF-8 text.
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

int textToInt(const std::string& text) { return engine::String(text).intValue(); }

}  // namespace

DbUtilities* DbUtilities::sharedInstance() {
    static DbUtilities* instance = new DbUtilities();
    return instance;
}

std::string DbUtilities::japanTimeText() {
    // Shifting the time by nine hours and then splitting it as UTC gives Japan time whatever the
    // device's zone: 18:30 UTC becomes 03:30 of the next day. Japan has no summer time, so the
    // offset is constant.
    std::time_t japan = engine::Clock::current()->now() + 9 * 3600;
    std::tm tm {};
    gmtime_r(&japan, &tm);
    return formatTime(tm, "%Y-%m-%d %H:%M:%S");
}

std::string DbUtilities::localTimeText(const char* format) {
    std::time_t now = engine::Clock::current()->now();
    std::tm tm {};
    // Follows the device's time zone, so outside Japan this text differs from japanTimeText for
    // the same moment.
    localtime_r(&now, &tm);
    return formatTime(tm, format);
}

// ---- lotteries ----

engine::Array* DbUtilities::getActiveGacha() {
    // The numbered parameter ?1 lets the single bound time serve every place where kOpenNow uses
    // it.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        std::string("select * from gachas where ") + kOpenNow + " order by id limit 4", {japanTimeText()});
    logRows(rows);
    return rows;
}

engine::Dictionary* DbUtilities::getGacha(int gachaCategoryId) {
    // kOpenNow claims ?1 for the time, so the category has to be ?2 and the values must stay in
    // this order.
    return SQLiteManager::sharedInstance()->selectSingleRow(
        std::string("select * from gachas where gachacategory_id = ?2 and ") + kOpenNow,
        {japanTimeText(), gachaCategoryId});
}

engine::Array* DbUtilities::getGachacosts(int gachaId) {
    return SQLiteManager::sharedInstance()->selectRows("select * from gachacosts where gacha_id = ?", {gachaId});
}

engine::Array* DbUtilities::getGachaShowcase(int gachaId) {
    return SQLiteManager::sharedInstance()->selectRows(
        "select * from gachas_things where gacha_id = ? order by gachararity_id desc", {gachaId});
}

engine::Array* DbUtilities::getGachaShowcaseWithRarity(int gachaId, int minRarity) {
    return SQLiteManager::sharedInstance()->selectRows(
        "select * from gachas_things where gacha_id = ? and gachararity_id >= ? order by gachararity_id desc",
        {gachaId, minRarity});
}

// ---- shops ----

engine::Array* DbUtilities::getMedalshopThings(const std::string& thingType) {
    // A thing without a matching article gets a NULL rareshop_id from the left join, and NULL != 2
    // is not true in SQL, so such rows drop out. The time is SQLite's own UTC clock plus nine
    // hours, not the engine clock.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select t.thing_id as thing_id, t.thing_type as thing_type, a.price as price, "
        "t.rareshoparticle_id as rareshoparticle_id, t.quantity as quantity "
        "from rareshoparticlethings t left join rareshoparticles a on t.rareshoparticle_id = a.id "
        "where t.thing_type = ? and a.rareshop_id != 2 and datetime('now','+9 hours') between "
        "coalesce(a.started_at, datetime('now','+9 hours')) and coalesce(a.ended_at, datetime('now','+9 hours'))",
        {thingType});
    logRows(rows);
    return rows;
}

engine::Array* DbUtilities::getPurchases() {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows("SELECT * FROM diamondshoparticles");
    if (!rows) return nullptr;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        // Changes only the dictionary in memory, not the database: a quantity of 50 gives "ゼルトコイン
        // 50個".
        row->setObject(engine::String::createWithFormat("ゼルトコイン %d個", row->valueForKey("quantity")->intValue()),
                       "name");
    }
    logRows(rows);
    return rows;
}

// ---- texts ----

engine::String* DbUtilities::getMessage(const std::string& table, const std::string& key) {
    // Must come before the query, because the table name goes into the SQL as plain text while the
    // key is bound.
    if (!isPlainTableName(table)) {
        engine::log("DbUtilities::getMessage: refused table name %s", table.c_str());
        return nullptr;
    }
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select txt_jp from \"" + table + "\" where txt_key = ? limit 1", {key});
    if (!rows) return nullptr;
    engine::String* text = nullptr;
    if (auto* row = engine::as<engine::Dictionary>(rows->objectAtIndex(0))) {
        // The text goes into a string of its own because the row belongs to the array released
        // below.
        text = engine::String::create(row->valueForKey("txt_jp")->getString());
    }
    rows->release();
    return text;
}

engine::String* DbUtilities::getMessage(const std::string& key) { return getMessage("commonclienttexts", key); }

// ---- names of things ----

std::string DbUtilities::convertThingTypeToTableName(const std::string& thingType) {
    // Matching is exact and case-sensitive, so "card" finds nothing. The names on the right go
    // straight into the SQL of convertThingToName, so they must remain valid table names.
    static const std::pair<const char*, const char*> kTables[] = {
        {"Card", "cards"},          {"Currency", "currencies"}, {"Item", "items"},
        {"Passiveskill", "passiveskills"}, {"Rune", "runes"},   {"Status", "status"},
    };
    for (const auto& entry : kTables) {
        if (thingType == entry.first) return entry.second;
    }
    return std::string();
}

std::string DbUtilities::convertThingToName(const std::string& thingType, int id) {
    std::string table = convertThingTypeToTableName(thingType);
    // Without this return an unknown type would produce a statement with no table name.
    if (table.empty()) return std::string();
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("SELECT name FROM " + table + " WHERE id=?", {id});
    return row ? row->valueForKey("name")->getString() : std::string();
}

engine::Array* DbUtilities::convertBalanceJsonToCcarray(const picojson::value& json) {
    auto* result = engine::Array::create();
    if (!json.is<picojson::object>()) return result;
    const auto& balance = json.get<picojson::object>();
    // Sets the order of the groups in the result. A member of another type, "Status" for instance,
    // is left out even though convertThingTypeToTableName knows it.
    static const char* const kTypes[] = {"Currency", "Card", "Item", "Rune", "Passiveskill"};
    for (const char* type : kTypes) {
        auto member = balance.find(type);
        if (member == balance.end() || !member->second.is<picojson::object>()) continue;
        // picojson keeps object members ordered by key text.
        for (const auto& entry : member->second.get<picojson::object>()) {
            // The member's key is the thing's id as text, and text order puts "10" before "2".
            int id = textToInt(entry.first);
            int quantity = 0;
            if (entry.second.is<double>()) {
                double d = entry.second.get<double>();
                // A NaN fails this test and leaves the quantity at 0.
                if (!std::isnan(d)) {
                    d = std::trunc(d);
                    // Converting a double outside the int range is undefined, so the limits are
                    // tested before the cast: 3000000000 becomes 2147483647, while 2.9 was already
                    // cut to 2. The lowest int is written as a subtraction because 2147483648 does
                    // not fit an int literal.
                    quantity = d >= 2147483647.0 ? 2147483647 : d <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(d);
                }
            } else if (entry.second.is<std::string>()) {
                quantity = textToInt(entry.second.get<std::string>());
            } else if (entry.second.is<bool>()) {
                quantity = entry.second.get<bool>() ? 1 : 0;
            }
            auto* row = engine::Dictionary::create();
            // Runs one name query per entry. An id without a name still gets a row, showing only "
            // × 3" for a quantity of 3.
            row->setObject(engine::String::createWithFormat("%s × %d", convertThingToName(type, id).c_str(), quantity),
                           "name_and_amount");
            row->setObject(engine::String::create(type), "thing_type");
            row->setObject(engine::Integer::create(id), "thing_id");
            result->addObject(row);
        }
    }
    return result;
}

// ---- codes ----

engine::Array* DbUtilities::getCampaignList() {
    // The bounds are compared with a text, so the slashes must match the way the table writes its
    // dates. Unlike in kOpenNow, a NULL bound makes the test fail and hides the row.
    return SQLiteManager::sharedInstance()->selectRows(
        "select * from serialcodes WHERE ? BETWEEN started_at AND ended_at", {localTimeText("%Y/%m/%d %H:%M:%S")});
}

bool DbUtilities::isInvitecodeEntry() {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from invitecodes WHERE ? BETWEEN started_at AND ended_at", {localTimeText("%Y-%m-%d %H:%M:%S")});
    if (!rows) return false;
    // The count is taken before the release, after which the array may be gone.
    bool open = rows->count() > 0;
    rows->release();
    return open;
}

// ---- defaults, factories, profiles, skills ----

int DbUtilities::getFriendGaugeMax() {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select value from commondefaults where tag = ?", {"friendgauge_point_limit"});
    return row ? row->valueForKey("value")->intValue() : 0;
}

engine::Array* DbUtilities::getFactoryLevels() {
    return SQLiteManager::sharedInstance()->selectRows("SELECT * FROM factorylevels");
}

engine::Dictionary* DbUtilities::getFactoryLevels(int level) {
    engine::Array* rows =
        SQLiteManager::sharedInstance()->selectRows("SELECT * FROM factorylevels WHERE level=?", {level});
    if (!rows) return nullptr;
    auto* row = engine::as<engine::Dictionary>(rows->objectAtIndex(0));
    if (row) {
        // The array owns the row, so releasing the array could destroy it. The extra retain,
        // balanced by autorelease, keeps the row alive for the caller until the pool drains.
        row->retain();
        row->autorelease();
    }
    rows->release();
    return row;
}

int DbUtilities::sumFactoryLevelsExp(int fromLevel, int toLevel) {
    engine::Array* rows = getFactoryLevels();
    if (!rows) return 0;
    // One more entry than there are rows, so levels numbered from 1 can serve as indices directly;
    // level 0 and levels without a row count as 0.
    std::vector<int> exp(rows->count() + 1, 0);
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        int level = row->valueForKey("level")->intValue();
        int value = row->valueForKey("exp")->intValue();
        // Keeps the write inside the vector: with three rows only levels 0 to 3 are taken. If a
        // level occurs twice, the later row wins.
        if (level < 0 || static_cast<std::size_t>(level) >= exp.size()) continue;
        exp[static_cast<std::size_t>(level)] = value;
        engine::log("expVector[%d] = %d", level, value);
    }
    rows->release();
    // Only the indices inside the table add anything, so the walk stays inside
    // it whatever range is asked for; the sum saturates at the int range.
    long long first = std::max<long long>(fromLevel, 0);
    // With experience 10, 20 and 30 for levels 1 to 3, asking for 2 to 9 stops at 3 and gives 50.
    // A fromLevel above toLevel gives 0.
    long long last = std::min<long long>(toLevel, static_cast<long long>(exp.size()) - 1);
    long long sum = 0;
    for (long long level = first; level <= last; ++level) {
        int value = exp[static_cast<std::size_t>(level)];
        // The addition is done in long long, so it cannot overflow before the clamp brings it back
        // to the int range.
        sum = std::min<long long>(std::max<long long>(sum + value, INT_MIN), INT_MAX);
        engine::log("result+=%d. now %d.", value, static_cast<int>(sum));
    }
    return static_cast<int>(sum);
}

std::string DbUtilities::getSkillserif(int cardId) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "SELECT skillserif FROM cardprofiles WHERE card_id=?", {cardId});
    return row ? row->valueForKey("skillserif")->getString() : std::string();
}

engine::Array* DbUtilities::getUniteSkillCastRequirements() {
    return SQLiteManager::sharedInstance()->selectRows("SELECT * FROM cards_cardskills WHERE cardcount >= 2");
}

// ---- quests ----

int DbUtilities::getAreaNo(int questLevel) {
    int max = QuestManager::sharedInstance()->getMaxNormalQuestLevel();
    // A level beyond the last normal quest is answered with that quest's area: with a maximum of
    // 120, asking for 500 looks up 120. There is no lower clamp.
    if (questLevel > max) questLevel = max;
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("SELECT area_no FROM quests WHERE quest_level=?", {questLevel});
    return row ? row->valueForKey("area_no")->intValue() : 0;
}

engine::Dictionary* DbUtilities::getQuestFromDayOfWeek(int categoryId) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "SELECT area_no, stage_no , quest_no FROM quests WHERE questcategory_id = 3 and category_id = ?", {categoryId});
    // A null row stands for a failed query; the empty dictionary spares callers a null test.
    return row ? row : engine::Dictionary::create();
}
