// Builds master database files: the fixture (schema + seed SQL) and a large
// database of the same schema for speed measurements. Header-only so that the
// benchmark can build the large database itself.
#pragma once

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace masterdb {

// Writes SQLite databases through a temporary file that gets its real name only when complete.
// Builder owns the connection and that file, Inserter fills one table row by row through a
// prepared statement, and buildLarge uses both to generate a large data set. The order matters:
// open, run the schema, insert, let each Inserter end, then call finish(). Leaving earlier makes
// Builder's destructor delete the partial file. Generated values depend only on the loop counters,
// so equal sizes give equal rows.
inline bool readText(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

// Runs every statement in the text in turn and stops at the first that fails; what ran before it
// is not undone here. SQLite allocates the message, so it must go back through sqlite3_free.
inline bool exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "masterdb: %s\n", error ? error : "unknown error");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// Opens a new database at a temporary name; finish() renames it into place.
class Builder {
public:
    explicit Builder(std::string path) : m_path(std::move(path)), m_temp(m_path + ".building") {
        // A leftover file from an interrupted run would be opened as an existing database, and the
        // schema would then meet its old tables.
        std::remove(m_temp.c_str());
        if (sqlite3_open(m_temp.c_str(), &m_db) != SQLITE_OK) {
            std::fprintf(stderr, "masterdb: cannot create %s\n", m_temp.c_str());
            // sqlite3_open can hand back a handle even when it fails, so it is closed here. The
            // null m_db then marks the builder as unusable for runFile() and finish().
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        // The file is renamed into place only when complete, so no journal.
        exec(m_db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF");
    }
    ~Builder() {
        if (m_db) sqlite3_close(m_db);
        // Covers an abandoned build as well as a failed rename, since m_done is set only after the
        // rename.
        if (!m_done) std::remove(m_temp.c_str());
    }
    sqlite3* db() const { return m_db; }
    bool runFile(const std::string& path) {
        std::string sql;
        if (!readText(path, sql)) {
            std::fprintf(stderr, "masterdb: cannot read %s\n", path.c_str());
            return false;
        }
        return m_db && exec(m_db, sql);
    }
    bool finish() {
        if (!m_db) return false;
        // Closing comes before the rename so that SQLite has let go of the file. Clearing the
        // handle keeps the destructor from closing it twice and makes a second finish() return
        // false.
        sqlite3_close(m_db);
        m_db = nullptr;
        if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
            std::fprintf(stderr, "masterdb: cannot move %s into place\n", m_temp.c_str());
            return false;
        }
        m_done = true;
        return true;
    }

private:
    // Must stay declared before m_temp: members are initialised in declaration order, and m_temp
    // is built from this one.
    std::string m_path;
    std::string m_temp;
    sqlite3* m_db = nullptr;
    bool m_done = false;
};

// Inserts rows through one prepared statement with "?" placeholders.
class Inserter {
public:
    Inserter(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr); }
    ~Inserter() { sqlite3_finalize(m_statement); }
    // Parameter indexes start at 1, as in SQLite. The setters return the object so that a row can
    // be written as one chain ending in step().
    Inserter& i(int index, long long value) {
        sqlite3_bind_int64(m_statement, index, value);
        return *this;
    }
    Inserter& r(int index, double value) {
        sqlite3_bind_double(m_statement, index, value);
        return *this;
    }
    Inserter& t(int index, const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so temporary strings can be passed.
        sqlite3_bind_text(m_statement, index, value.c_str(), -1, SQLITE_TRANSIENT);
        return *this;
    }
    // An insert yields no rows, so SQLITE_DONE means success. The reset is needed before the
    // statement can take new values, and clearing makes a parameter left unset in the next row
    // null instead of repeating the old value.
    bool step() {
        bool ok = m_statement && sqlite3_step(m_statement) == SQLITE_DONE;
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return ok;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// units also sets the size of other tables: 5000 gives 1260 skills and 2510 rows each of weapons,
// chips and items.
struct LargeSize {
    int units = 5000;
    int quests = 5000;
};

// A large game of the fixture's schema: `units` cards with both forms, skills,
// level tables, weapons, chips, items and `quests` quests.
inline bool buildLarge(const std::string& schemaPath, const std::string& outPath, LargeSize size) {
    Builder builder(outPath);
    if (!builder.db() || !builder.runFile(schemaPath)) return false;
    sqlite3* db = builder.db();
    // One transaction around all the rows spares SQLite a commit for every insert.
    exec(db, "BEGIN");
    static const char* const kHeads[] = {"ゼルヴァ", "コルタ", "ミネア", "ドラグ", "フィオ", "バルト", "ヨルム", "セレス"};
    static const char* const kTails[] = {"ガンナー", "ランサー", "シールド", "ウィング", "ブレード"};
    {
        // The inner braces end each Inserter before finish(), because sqlite3_close refuses a
        // connection that still has unfinalized statements.
        Inserter rarity(db, "insert into cardrarities values (?,?,?,?,?,?,?,?,?)");
        for (int id = 1; id <= 6; ++id) {
            rarity.i(1, id).t(2, "レア" + std::to_string(id)).i(3, 10 + 10 * id).i(4, 2 * id).i(5, id).i(6, 1 + id / 2)
                .i(7, 1 + id / 2).i(8, 100 * id).i(9, 50 * id).step();
        }
    }
    // The added 10 keeps the count above zero for small sizes, as it is used as a divisor below; 3
    // units still give 10 skills.
    const int skillCount = size.units / 4 + 10;
    {
        Inserter skill(db, "insert into cardskills values (?,?,?,?,?,?,?,?,?,?)");
        for (int k = 0; k < skillCount; ++k) {
            skill.i(1, 1001 + k).t(2, std::string(kHeads[k % 8]) + "スキル" + std::to_string(k)).t(3, "敵に大ダメージ。")
                .i(4, 5 + k % 5).i(5, 300 + k % 700).i(6, 100 + k % 50).i(7, 400 + k % 80).i(8, 10 + k % 20)
                .t(9, k % 5 == 4 ? "team" : "normal").i(10, 1 + k % 8).step();
        }
    }
    {
        Inserter card(db, "insert into cards values (?,?,?,?,?,?,?,?)");
        Inserter element(db, "insert into cardattackelements (card_id, element_id, damage_rate) values (?,?,?)");
        Inserter form(db,
                      "insert into cardtransformations (card_id, transformation_no, name, cardweapon_id, cardprotector_id,"
                      " attack_point, defense_point, attack_limit, move_speed, attack_speed, toughness, kickback, reach,"
                      " critical) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        Inserter link(db, "insert into cards_cardskills (card_id, cardskill_id, cardcount) values (?,?,?)");
        Inserter evolution(db, "insert into cardevolutionthings (card_id, thing_type, thing_id, quantity) values (?,?,?,?)");
        for (int u = 0; u < size.units; ++u) {
            int id = 100001 + u;
            // Cards come in groups of three that share the first one's id as base. For u = 5 the
            // id is 100006 and the base 100004.
            int base = id - u % 3;
            std::string name = std::string(kHeads[u % 8]) + std::to_string(u) + "・" + kTails[u % 5];
            card.i(1, id).i(2, base).t(3, name).i(4, 1 + u % 6).i(5, 1 + u % 3).i(6, 1 + u % 5).i(7, 800 + u % 900)
                .i(8, 5 + u % 30).step();
            element.i(1, id).i(2, 1 + u % 5).i(3, 150).step();
            // The second element is the next one in the cycle, so it never equals the first: u = 4
            // gives elements 5 and 1.
            element.i(1, id).i(2, 1 + (u + 1) % 5).i(3, 50).step();
            for (int f = 1; f <= 2; ++f) {
                form.i(1, id).i(2, f).t(3, name + (f == 1 ? "・ビークル" : "・ロボ")).i(4, 100 + u % 50).i(5, 200 + u % 50)
                    .i(6, 100 + u % 400).i(7, 50 + u % 300).i(8, 99999).r(9, f == 1 ? 2.5 : 1.25).r(10, 1.5).i(11, 10)
                    .r(12, 1.0).r(13, 100.0).r(14, 0.05).step();
            }
            link.i(1, id).i(2, 1001 + u % skillCount).i(3, 1).step();
            // Every seventh card gets a second skill. At the default size it is a "team" one: u =
            // 7 gives index 9, and 9 % 5 is 4, the case marked "team" above. The count of 1260 is
            // a multiple of 5, so wrapping round keeps that remainder.
            if (u % 7 == 0) link.i(1, id).i(2, 1001 + (u / 7 * 5 + 4) % skillCount).i(3, 2).step();
            // The first card of a group has no evolution rows. The others need the card just
            // before them, an item and currency, so u = 5 asks for card 100005.
            if (u % 3 != 0) {
                evolution.i(1, id).t(2, "Card").i(3, id - 1).i(4, 1).step();
                evolution.i(1, id).t(2, "Item").i(3, 4001 + u % 5).i(4, 2).step();
                evolution.i(1, id).t(2, "Currency").i(3, 2).i(4, 1000 + u % 5000).step();
            }
        }
    }
    {
        Inserter level(db, "insert into cardlevels values (?,?,?,?)");
        long long sum = 0;
        for (int l = 1; l <= 100; ++l) {
            // e is the step from the level before and sum the running total: level 3 has a step of
            // 100 and a total of 150.
            int e = l == 1 ? 0 : 50 * (l - 1);
            sum += e;
            level.i(1, l).i(2, l).i(3, e).i(4, sum).step();
        }
        Inserter skillLevel(db, "insert into cardskilllevels values (?,?,?,?)");
        sum = 0;
        for (int l = 1; l <= 20; ++l) {
            int e = l == 1 ? 0 : 2 * (l - 1);
            sum += e;
            skillLevel.i(1, l).i(2, l).i(3, e).i(4, sum).step();
        }
    }
    {
        Inserter weapon(db, "insert into passiveskills values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        Inserter rune(db, "insert into runes values (?,?,?,?,?,?,?)");
        Inserter item(db, "insert into items values (?,?,?,?,?,?)");
        static const char* const kCategories[] = {"Itemvigility", "Itemskillsupport", "Itemskillspecial",
                                                  "Itempart", "Itemextend", "Itemevolution"};
        int equipment = size.units / 2 + 10;
        for (int k = 0; k < equipment; ++k) {
            weapon.i(1, 300001 + k).t(2, std::string(kHeads[k % 8]) + "ウェポン" + std::to_string(k)).t(3, "攻撃力を上げる。")
                .i(4, 1 + k % 4).i(5, 10 + k % 20).t(6, k % 3 ? "Cardstatus" : "Currency").i(7, 1 + k % 4)
                .t(8, k % 2 ? "self" : "all").t(9, "1,2,3").r(10, 5.0).r(11, 15.0).r(12, 50.0).r(13, 100.0)
                .t(14, k % 2 ? "start" : "dead").i(15, 1 + k % 3).t(16, "1,2").step();
            rune.i(1, 200001 + k).t(2, std::string(kHeads[k % 8]) + "チップ" + std::to_string(k)).i(3, 1 + k % 5)
                .t(4, "Cardstatus").i(5, 1 + k % 4).i(6, 100 + k % 900).t(7, "能力を高める。").step();
            item.i(1, 400001 + k).t(2, std::string(kHeads[k % 8]) + "パーツ" + std::to_string(k)).t(3, "素材。")
                .t(4, kCategories[k % 6]).i(5, 1 + k % 6).i(6, 50 + k % 950).step();
        }
    }
    {
        Inserter quest(db, "insert into quests (questcategory_id, category_type, category_id, area_no, stage_no, quest_no,"
                           " quest_level, name, background_name, wave, cost) values (?,?,?,?,?,?,?,?,?,?,?)");
        for (int q = 0; q < size.quests; ++q) {
            // Three quests make a stage and ten stages an area. For q = 34 this gives area 2,
            // stage 2, number 2, and a quest level of 35.
            int area = 1 + q / 30, stage = 1 + (q / 3) % 10, number = 1 + q % 3;
            quest.i(1, 1).t(2, "Commontag").i(3, 1).i(4, area).i(5, stage).i(6, number).i(7, q + 1)
                .t(8, "エリア" + std::to_string(area) + " " + std::to_string(stage) + "-" + std::to_string(number))
                .i(9, 1 + area % 10).i(10, 2 + q % 3).i(11, 5 + q % 20).step();
        }
    }
    exec(db, "COMMIT");
    return builder.finish();
}

}  // namespace masterdb
