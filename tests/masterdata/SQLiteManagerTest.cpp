/*
 * Drives the shared database manager against real files in a run folder and checks both what it
 * returns and what it leaves on disk. A test that needs its own data builds a file and switches to
 * it, while the others query the packaged fixture. The manager is one shared instance, so the
 * chosen path and open connection carry over from call to call until another path is set. The
 * expectations separate three outcomes: a null result, an empty container and a false return.
 * Captured log text then shows which failure occurred.
 */
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "Data/SQLiteManager.h"
#include "MasterDataTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace fs = std::filesystem;
using namespace masterdata_test;

namespace {

class SQLiteManagerTest : public MasterDataTest {
protected:
    SQLiteManager* db() { return SQLiteManager::sharedInstance(); }
    // Category 3 occurs twice, so one row must replace another, and gacha 4 has a NULL category,
    // so its key is empty. In the second table gacha 3 has two things and gacha 5 has one, which
    // gives a list longer than one to check.
    static std::string rowsSql() {
        return "insert into gachas (id, gachacategory_id, name, started_at, ended_at) values"
               " (1, 3, 'a', NULL, '2030-01-01 00:00:00'), (2, 3, 'b', '', NULL), (3, 5, 'c', NULL, NULL),"
               " (4, NULL, 'd', NULL, NULL);"
               "insert into gachas_things (id, gacha_id, thing_type, thing_id, gachararity_id) values"
               " (1, 3, 'Card', 11, 1), (2, 3, 'Card', 12, 2), (3, 5, 'Card', 13, 3);";
    }
};

// Uses the overload with an error code, so a missing file gives -1 instead of an exception and
// cannot equal the size of a real file.
long long fileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<long long>(size);
}

// Returns -1 for a null result, which keeps a failed select apart from one that matched no rows.
// The array belongs to the caller of selectRows, so it is released here once the count has been
// taken.
int countRows(SQLiteManager* db, const std::string& sql) {
    engine::Array* rows = db->selectRows(sql);
    if (!rows) return -1;
    int n = static_cast<int>(rows->count());
    rows->release();
    return n;
}

}  // namespace

TEST_F(SQLiteManagerTest, FirstStartCreatesTheFolderAndCopiesThePackagedDatabase) {
    std::string root = runDir() + "first-start/";
    // A folder left by an earlier run would already hold a database, and the copy under test would
    // then not take place.
    fs::remove_all(root);
    std::string path = root + "Db/gamedata.db";
    db()->setDatabasePath(path);
    ASSERT_TRUE(fs::is_directory(root + "Db"));
    // The player's alone: no other user reads the database folder.
    EXPECT_EQ(fs::status(root + "Db").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fileSize(path), fileSize(std::string(ROBOLANE_FIXTURE_DB)));
    // No temporary neighbour may stay behind once the copy is in place.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_EQ(countRows(db(), "select * from cardrarities"), 6);
}

TEST_F(SQLiteManagerTest, ASoundDatabaseAlreadyPresentIsNeverOverwritten) {
    std::string path = buildDb("present", "insert into tips (id, summary) values (1, 'mine');");
    long long before = fileSize(path);
    // Read and execute rights are opened to group and others first, because the later check on
    // owner-only rights proves something only if they were wider before.
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                                      fs::perms::group_exec | fs::perms::others_exec);
    db()->setDatabasePath(path);
    EXPECT_EQ(fileSize(path), before);
    // A folder an older version left open to others is closed.
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    // The row exists only in the file built above, so reading 'mine' shows that its content
    // survived, which an equal size alone would not.
    engine::Dictionary* row = db()->selectSingleRow("select summary from tips");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueForKey("summary")->getString(), "mine");
}

TEST_F(SQLiteManagerTest, DamagedCopiesAreReplacedByThePackagedDatabase) {
    std::vector<unsigned char> good = engine::FileUtils::getInstance()->getDataFromFile(ROBOLANE_FIXTURE_DB);
    // The cases below write to index 0 and to bytes 4096 up to 8191, so the good image must be
    // longer than 8192 bytes for those writes to stay inside it and leave a tail.
    ASSERT_GT(good.size(), 8192u);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // Half the bytes keep a valid header, so the header alone cannot reveal this damage.
    std::vector<unsigned char> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<unsigned char> badHeader = good;
    badHeader[0] = 'X';
    std::vector<unsigned char> badPage = good;
    for (std::size_t i = 4096; i < 8192; ++i) badPage[i] = 0xA5;  // a b-tree page overwritten
    const Case cases[] = {
        {"empty", {}},
        {"truncated", truncated},
        {"wrong header", badHeader},
        {"garbage page", badPage},
    };
    // Every case uses the same path. From the second one on, the damaged bytes overwrite the good
    // copy that the previous round put there, so the manager must look at the file again although
    // the path is unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = runDir() + "damaged/";
        fs::create_directories(dir + "Db");
        std::string path = dir + "Db/gamedata.db";
        {
            // The inner block closes the stream before the file is examined; otherwise buffered
            // bytes might not be on disk yet. Truncation matters for the empty and the half-length
            // case, which would otherwise keep the old tail.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        EXPECT_FALSE(SQLiteManager::isSoundDatabaseFile(path));
        db()->setDatabasePath(path);
        EXPECT_EQ(fileSize(path), static_cast<long long>(good.size()));
        EXPECT_TRUE(SQLiteManager::isSoundDatabaseFile(path));
        EXPECT_EQ(countRows(db(), "select * from cardrarities"), 6);
    }
}

TEST_F(SQLiteManagerTest, AMissingFileIsNeverCreatedEmpty) {
    std::string packageRoot = engine::FileUtils::getInstance()->getPackageRoot();
    // With the package root pointing at a folder that is not there, the manager has nothing to
    // copy from. The old root is kept because FileUtils is shared and later tests need it.
    engine::FileUtils::getInstance()->setPackageRoot(runDir() + "no-package/");
    std::string path = runDir() + "nowhere/Db/gamedata.db";
    engine::Log::Capture log;
    db()->setDatabasePath(path);
    EXPECT_EQ(db()->selectRows("select * from cards"), nullptr);
    EXPECT_TRUE(log.contains("データベース失敗 エラーコード : "));
    EXPECT_TRUE(log.contains("SQliteManager::selectRows can not open DB!"));
    EXPECT_EQ(db()->selectSingleRow("select 1"), nullptr);
    EXPECT_TRUE(log.contains("SQliteManager::selectSingleRows can not open DB!"));
    EXPECT_EQ(db()->selectDictionary("select 1 as k", "k"), nullptr);
    EXPECT_EQ(db()->selectDictionaryMultiRows("select 1 as k", "k"), nullptr);
    EXPECT_TRUE(log.contains("SQliteManager::selectDictionary can not open DB!"));
    EXPECT_FALSE(db()->executeSql("select 1", nullptr, nullptr));
    EXPECT_TRUE(log.contains("SQliteManager::executeSql can not open DB!"));
    // SQLite can create an empty file when it opens a missing path. Such a file would look like a
    // present database at the next start, so none may exist after all these failed calls.
    EXPECT_FALSE(fs::exists(path));
    engine::FileUtils::getInstance()->setPackageRoot(packageRoot);
}

TEST_F(SQLiteManagerTest, RowsAreTextsByColumnNameWithNullAsEmpty) {
    engine::Array* rows = db()->selectRows(
        "select 7 as number, 2.5 as real, NULL as empty, 'ゼルト' as text, id from cardrarities where id = 1");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->count(), 1u);
    auto* row = engine::as<engine::Dictionary>(rows->objectAtIndex(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueForKey("number")->getString(), "7");
    EXPECT_EQ(row->valueForKey("real")->getString(), "2.5");
    EXPECT_EQ(row->valueForKey("empty")->getString(), "");
    EXPECT_EQ(row->valueForKey("empty")->intValue(), 0);
    EXPECT_EQ(row->valueForKey("text")->getString(), "ゼルト");
    EXPECT_EQ(row->valueForKey("id")->getString(), "1");
    // A NULL column is stored as a real String object with empty text, not left out, so callers
    // can read any selected column without testing for its presence.
    EXPECT_TRUE(engine::isExactly<engine::String>(row->objectForKey("empty")));
    // The caller holds the only reference, so the single release below frees the array.
    EXPECT_EQ(rows->getReferenceCount(), 1u);
    rows->release();
}

TEST_F(SQLiteManagerTest, SingleRowKeepsTheLastRowAndIsEmptyWithoutRows) {
    // The explicit order makes "last" definite: ids 1, 2 and 3 match, and each row replaces the
    // one before, leaving 3.
    engine::Dictionary* row = db()->selectSingleRow("select id, name from cardrarities where id <= 3 order by id");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueForKey("id")->getString(), "3");
    EXPECT_EQ(row->valueForKey("name")->getString(), "レア");
    engine::Dictionary* none = db()->selectSingleRow("select * from cardrarities where id = 99");
    // No match gives an empty dictionary, whereas a failed statement gives null, so callers must
    // check both.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);
}

TEST_F(SQLiteManagerTest, AFailedStatementIsLoggedAndTheNextOneWorks) {
    engine::Log::Capture log;
    EXPECT_EQ(db()->selectRows("select * from no_such_table"), nullptr);
    EXPECT_TRUE(log.contains("selectRows SQLError no such table: no_such_table"));
    EXPECT_EQ(db()->selectSingleRow("select nope from cards"), nullptr);
    EXPECT_TRUE(log.contains("selectSingleRow SQLError no such column: nope"));
    engine::Dictionary* dict = db()->selectDictionary("select * from no_such_table", "id");
    // The two dictionary forms answer a failed statement with an empty dictionary, unlike
    // selectRows and selectSingleRow, which return null. An empty result from them therefore does
    // not prove that the query ran.
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_TRUE(log.contains("selectDictionary SQLError"));
    dict = db()->selectDictionaryMultiRows("select * from no_such_table", "id");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_TRUE(log.contains("selectDictionaryMultiRows SQLError"));
    EXPECT_FALSE(db()->executeSql("select * from no_such_table", nullptr, nullptr));
    EXPECT_TRUE(log.contains("実行失敗 エラーコード : 1 原因 : no such table: no_such_table"));
    // A good query after five failed ones shows that the connection stays usable.
    EXPECT_EQ(countRows(db(), "select * from cardrarities"), 6);
}

TEST_F(SQLiteManagerTest, DictionaryFormsFileRowsByTheKeyColumn) {
    useDb(buildDb("dictionary", rowsSql()));
    engine::Dictionary* multi = db()->selectDictionaryMultiRows("select * from gachas_things order by id", "gacha_id");
    ASSERT_NE(multi, nullptr);
    ASSERT_EQ(multi->count(), 2u);
    // Keys are the column's text, so the integer 3 is looked up as "3".
    auto* three = engine::as<engine::Array>(multi->objectForKey("3"));
    auto* five = engine::as<engine::Array>(multi->objectForKey("5"));
    ASSERT_NE(three, nullptr);
    ASSERT_NE(five, nullptr);
    ASSERT_EQ(three->count(), 2u);
    EXPECT_EQ(static_cast<engine::Dictionary*>(three->objectAtIndex(0))->valueForKey("thing_id")->getString(), "11");
    EXPECT_EQ(static_cast<engine::Dictionary*>(three->objectAtIndex(1))->valueForKey("thing_id")->getString(), "12");
    EXPECT_EQ(five->count(), 1u);

    // A later row replaces an earlier one; rows with an empty key are left out.
    engine::Dictionary* single = db()->selectDictionary("select * from gachas order by id", "gachacategory_id");
    ASSERT_NE(single, nullptr);
    // The categories are 3, 3, 5 and NULL. The second 3 overwrites the first and the NULL is
    // dropped, which leaves two entries, with 'b' under "3".
    EXPECT_EQ(single->count(), 2u);
    EXPECT_EQ(static_cast<engine::Dictionary*>(single->objectForKey("3"))->valueForKey("name")->getString(), "b");
    EXPECT_EQ(single->objectForKey(""), nullptr);
    // A key column that the statement does not name files nothing.
    EXPECT_EQ(db()->selectDictionary("select * from gachas", "missing")->count(), 0u);
}

TEST_F(SQLiteManagerTest, ExecuteSqlCallsBackOncePerRowAndStopsOnRequest) {
    struct Seen {
        int rows = 0;
        std::string firstName;
    } seen;
    // A lambda without captures converts to the plain function pointer that executeSql takes, so
    // its state has to travel through the void pointer.
    auto callback = [](void* argument, int columns, char** values, char** names) -> int {
        auto* s = static_cast<Seen*>(argument);
        // The counter goes up on every row, but the name is stored only while the old count is 0.
        // Index 1 is the second selected column, hence the test for more than one column.
        if (s->rows++ == 0 && columns > 1) s->firstName = std::string(names[1]) + "=" + values[1];
        return 0;
    };
    EXPECT_TRUE(db()->executeSql("select id, name from cardrarities order by id", callback, &seen));
    EXPECT_EQ(seen.rows, 6);
    EXPECT_EQ(seen.firstName, "name=ノーマル");
    Seen stopped;
    auto stop = [](void* argument, int, char**, char**) -> int {
        ++static_cast<Seen*>(argument)->rows;
        // A nonzero return ends the query after the first row, and executeSql then reports false
        // although the SQL itself is valid.
        return 1;
    };
    EXPECT_FALSE(db()->executeSql("select id from cardrarities", stop, &stopped));
    EXPECT_EQ(stopped.rows, 1);
}

TEST_F(SQLiteManagerTest, BoundTextNeverChangesTheStatement) {
    const char* hostile[] = {"1 OR 1=1", "' OR '1'='1", "x'; DROP TABLE cards; --", "TXT_CONST_SELECTED' --"};
    for (const char* text : hostile) {
        SCOPED_TRACE(text);
        // The text is bound to the placeholder and compared as a plain value. It matches no key,
        // so each result is empty but not null.
        engine::Array* rows = db()->selectRows("select * from commonclienttexts where txt_key = ?", {text});
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->count(), 0u);
        rows->release();
    }
    // All 36 cards are still there, so the DROP TABLE text was not run as a statement.
    EXPECT_EQ(countRows(db(), "select * from cards"), 36);
}

TEST_F(SQLiteManagerTest, TheDatabaseIsOpenedReadOnly) {
    engine::Log::Capture log;
    EXPECT_FALSE(db()->executeSql("delete from cards", nullptr, nullptr));
    EXPECT_TRUE(log.contains("readonly"));
    EXPECT_EQ(countRows(db(), "select * from cards"), 36);
}

TEST_F(SQLiteManagerTest, GenerationGrowsWhenTheFileIsReplaced) {
    std::string a = buildDb("generation", "insert into tips (id, summary) values (1, 'a');");
    useDb(a);
    unsigned first = db()->databaseGeneration();
    // Asking twice without touching the file must give the same number, so reading the generation
    // does not itself raise it.
    EXPECT_EQ(db()->databaseGeneration(), first);
    std::string b = buildDb("generation-b", "insert into tips (id, summary) values (1, 'bb'), (2, 'c');");
    // The rename puts another file under the path in use without telling the manager, which has to
    // notice the change itself.
    fs::rename(b, a);
    // Only growth is checked, not a step of one, so callers should compare generations and not
    // count them.
    EXPECT_GT(db()->databaseGeneration(), first);
    // The first file had one tip and the second has two, so a count of 2 shows that queries now
    // reach the new file.
    EXPECT_EQ(countRows(db(), "select * from tips"), 2);
}
