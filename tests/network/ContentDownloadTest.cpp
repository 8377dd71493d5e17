// The content download against the scripted back end: list building, the
// checked download under a temporary name, refusals, unpacking, the
// after-download check and repair.
#include "NetworkTestSupport.h"

#include <picojson.h>

#include <algorithm>
#include <map>

#include "Network/NetworkConstants.h"
#include "Network/NetworkTexts.h"
#include "Platform/Constants.h"
#include "engine/host/Digest.h"

using namespace nettest;
using engine::host::sha256Hex;

namespace {

// One file offered by the scripted server. The full field is the unpacked size the server
// declares; it is not worked out from bytes, so a test can declare a size that does not match the
// content.
struct Served {
    std::string url;
    std::string bytes;
    std::string type;  // "zip" or "json"
    int64_t full = 0;
};

// Builds the archive on disk because makeZip writes to a path, then reads it back and deletes it.
// The same scratch path can thus be used again, and no stray archive is left among the files a
// test examines.
std::string zipBytes(const std::string& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    makeZip(scratch, entries);
    std::string b = readFile(scratch);
    std::filesystem::remove(scratch);
    return b;
}

// Builds the JSON list that comes with an archive: paths that must exist after unpacking, and
// paths to delete. The default version is the one serve() announces.
std::string manifest(const std::vector<std::string>& add, const std::vector<std::string>& remove,
                     const std::string& version = "v0.0.7") {
    picojson::object o;
    picojson::array a, r;
    for (const auto& s : add) a.push_back(picojson::value(s));
    for (const auto& s : remove) r.push_back(picojson::value(s));
    o["addfiles"] = picojson::value(a);
    o["removefiles"] = picojson::value(r);
    o["new_version"] = picojson::value(version);
    return picojson::value(o).serialize();
}

}  // namespace

class ContentDownloadTest : public NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        DownloadManager::TitleHooks h;
        h.titleRunning = [] { return true; };
        // The states are kept in order of arrival. A full download begins with 5 and ends with 6,
        // and runToEnd() takes 6 as the sign of success.
        h.changeState = [this](int s) { states.push_back(s); };
        h.showMoreSpaceDialog = [this](int mb) { moreSpace.push_back(mb); };
        DownloadManager::setTitleHooks(h);
        std::string z = root + "scratch.zip";
        archive0 = zipBytes(z, {{"dlc/help/a.png", "PNG-A"}, {"dlc/story/1.txt", "story"}});
        archive1 = zipBytes(z, {{"common/se/9006.mp3", std::string(3000, 'm')}});
        // Names both files of archive0 and asks for one old file to be deleted; archive1 has its
        // own list in common. The database is plain text, since the tests compare its bytes and
        // digest and never open it.
        base = manifest({"dlc/help/a.png", "dlc/story/1.txt"}, {"dlc/old/obsolete.png"});
        common = manifest({"common/se/9006.mp3"}, {});
        db = "SQLite format 3 fixture";
    }

    // Returns a fresh copy that a test may change before serving. Positions matter: tests replace
    // entry 0, the first archive, and entry 2, the base list.
    std::vector<Served> standardSet() {
        return {{"http://game.test/content/v0.0.7/archive_0.zip", archive0, "zip", 11 + 5},
                {"http://game.test/content/v0.0.7/archive_1.zip", archive1, "zip", 3000},
                {"http://game.test/content/v0.0.7/base_assets.json", base, "json", 0},
                {"http://game.test/content/v0.0.7/common_assets.json", common, "json", 0}};
    }

    // Scripts the version document and the files; `checksums` may override listed checksums.
    void serve(const std::vector<Served>& files, bool withDb = true, std::map<std::string, std::string> checksums = {}) {
        picojson::array list;
        for (const auto& f : files) {
            picojson::object e;
            e["filename"] = picojson::value(f.url);
            // The checksum is taken from the bytes as they are now, so a test that swaps the
            // content still passes the digest check and reaches the later check it is after. Only
            // an entry in checksums makes the two disagree.
            e["checksum"] = picojson::value(checksums.count(f.url) ? checksums[f.url] : sha256Hex(f.bytes));
            e["filesize"] = picojson::value(static_cast<double>(f.bytes.size()));
            e["full_filesize"] = picojson::value(static_cast<double>(f.full));
            e["filetype"] = picojson::value(f.type);
            list.push_back(picojson::value(e));
            backend->answer("GET", f.url, 200, f.bytes);
        }
        picojson::object dlc, doc, game;
        dlc["version"] = picojson::value("v0.0.7");
        dlc["dlcfiles"] = picojson::value(list);
        // The database is announced under gameversion and without a size. With withDb false that
        // object stays empty, which means there is no database to fetch.
        if (withDb) {
            std::string url = "http://game.test/content/v0.0.7/gamedata.db";
            game["filename"] = picojson::value(url);
            game["checksum"] = picojson::value(checksums.count(url) ? checksums[url] : sha256Hex(db));
            backend->answer("GET", url, 200, db);
        }
        doc["appversion"] = picojson::value(picojson::object());
        doc["dlcversion"] = picojson::value(dlc);
        doc["gameversion"] = picojson::value(game);
        // A wildcard, because the real URL carries the installed version and a query that change
        // from test to test.
        backend->answer("GET", "http://game.test/api/version/*", 200, picojson::value(doc).serialize());
    }

    // Waits for any ending: state 6, a dialog, or the request for space. A true result does not
    // mean success, so tests check which one came. A second run in the same test must clear the
    // lists first, or this returns at once.
    bool runToEnd() {
        return runUntil([this] {
            return (!states.empty() && states.back() == 6) || !dialogs.empty() || !moreSpace.empty();
        });
    }
    std::vector<std::string> urlsRequested() {
        std::vector<std::string> out;
        for (const auto& r : backend->requests()) out.push_back(r.url);
        return out;
    }
    DownloadManager* dm() { return DownloadManager::sharedManager(); }

    std::vector<int> states;
    std::vector<int> moreSpace;
    std::string archive0, archive1, base, common, db;
};

// With nothing installed the URL names v0.0.1, an empty dataversion and a tutorialversion. Once
// v0.0.5 and a database are in place, it names that version and the database's digest, and
// tutorialversion is gone. Passing true goes back to v0.0.1 despite the stored version.
TEST_F(ContentDownloadTest, VersionRequestNamesVersionPlatformAndMasterDigest) {
    EXPECT_EQ(dm()->versionRequestUrl(false),
              "http://game.test/api/version/v0.0.1/android.json?dataversion=&appversion=1.0.0&tutorialversion=v0.0.6");
    writeFile(root + "Db/gamedata.db", db);
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, root);
    settings()->setStringForKey(Constants::DLC_VERSION_KEY, "v0.0.5");
    EXPECT_EQ(dm()->versionRequestUrl(false),
              "http://game.test/api/version/v0.0.5/android.json?dataversion=" + sha256Hex(db) + "&appversion=1.0.0");
    EXPECT_NE(dm()->versionRequestUrl(true).find("/version/v0.0.1/android.json?"), std::string::npos);
}

// The whole path in one run: version document, downloads, unpacking, deletions, stored settings.
// The obsolete file and the earlier database are written first so that their removal and
// replacement can be seen.
TEST_F(ContentDownloadTest, FullDownloadInstallsCheckedContent) {
    writeFile(root + "dlc/old/obsolete.png", "old");
    writeFile(root + "Db/gamedata.db", "previous master");
    serve(standardSet());
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(dialogs.empty()) << dialogs[0].text << " " << dm()->getLastError();

    // Local names of the list.
    std::vector<std::string> names;
    // Cuts off the root to compare the local names: archive_0.zip is stored as DLC_v0.0.7_0.zip,
    // the JSON lists keep their names, and the database comes last, under Db/.
    for (const auto& f : dm()->getFiles()) names.push_back(f.localPath.substr(root.size()));
    EXPECT_EQ(names, (std::vector<std::string>{"DLC_v0.0.7_0.zip", "DLC_v0.0.7_1.zip", "base_assets.json",
                                                "common_assets.json", "Db/gamedata.db"}));
    EXPECT_EQ(readFile(root + "dlc/help/a.png"), "PNG-A");
    EXPECT_EQ(readFile(root + "common/se/9006.mp3"), std::string(3000, 'm'));
    EXPECT_EQ(readFile(root + "Db/gamedata.db"), db);
    EXPECT_FALSE(std::filesystem::exists(root + "DLC_v0.0.7_0.zip"));
    EXPECT_FALSE(std::filesystem::exists(root + "dlc/old/obsolete.png"));
    // Walks the whole tree, because a temporary name left in any folder would mean that a download
    // was never moved to its final place.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        EXPECT_EQ(e.path().string().find(".download"), std::string::npos) << e.path();
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_VERSION_KEY), "v0.0.7");
    EXPECT_EQ(settings()->getStringForKey(Constants::TUTORIAL_DLC_KEY), "complete");
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_ANDROID_ENVIRONMENT), "sdcard");
    EXPECT_EQ(states.front(), 5);
    EXPECT_EQ(states.back(), 6);
    EXPECT_FLOAT_EQ(dm()->getProgress(), 1.0f);
}

TEST_F(ContentDownloadTest, ChecksumMismatchKeepsTheLiveDatabaseAndOffersTheFileAgain) {
    writeFile(root + "Db/gamedata.db", "previous master");
    // No content files, only the database, with a checksum that its bytes cannot meet.
    serve({}, true, {{"http://game.test/content/v0.0.7/gamedata.db", sha256Hex("something else")}});
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_FAILED);
    // The new bytes are checked under the temporary name first, so a failed check costs only that
    // file and the game keeps a working database.
    EXPECT_EQ(readFile(root + "Db/gamedata.db"), "previous master");
    EXPECT_FALSE(std::filesystem::exists(root + "Db/gamedata.db.download"));

    // The server is mended; "yes" fetches the same file again.
    backend->clearRules();
    backend->clearRequests();
    serve({}, true);
    // The list still expects the old checksum: the retry fails the same way.
    dialogs[0].agree();
    // Waits for the second dialog by count. runToEnd() would return at once here, as the first
    // dialog is still in the list.
    ASSERT_TRUE(runUntil([this] { return dialogs.size() == 2; }));
    // Only the database is asked for: the retry uses the list it already has and does not fetch
    // the version document again.
    EXPECT_EQ(urlsRequested(), (std::vector<std::string>{"http://game.test/content/v0.0.7/gamedata.db"}));
    EXPECT_EQ(readFile(root + "Db/gamedata.db"), "previous master");
}

TEST_F(ContentDownloadTest, ManifestRemovingOutsideTheContentFolderIsRefused) {
    writeFile(root + "victim.txt", "must stay");
    auto files = standardSet();
    // From root/content/ the path ../victim.txt leads to root/victim.txt, one level above the
    // content folder. The checksum matches this list, so the refusal has to come from reading the
    // path.
    files[2].bytes = manifest({"dlc/help/a.png"}, {"../victim.txt"});
    std::filesystem::create_directories(root + "content");
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, root + "content/");
    serve(files);
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_FAILED);
    EXPECT_EQ(readFile(root + "victim.txt"), "must stay");
    EXPECT_FALSE(std::filesystem::exists(root + "content/base_assets.json"));
}

// The archive has a normal entry ahead of the escaping one. That a.png is missing afterwards shows
// that all names are checked before the first file is written. The archive is deleted and no
// version is stored, so the next start does not take the content as installed.
TEST_F(ContentDownloadTest, ArchiveWithEscapingEntryIsRefusedBeforeUnpacking) {
    auto files = standardSet();
    files[0].bytes = zipBytes(root + "scratch.zip", {{"dlc/help/a.png", "PNG-A"}, {"../../evil.sh", "rm -rf"}});
    std::filesystem::create_directories(root + "content");
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, root + "content/");
    serve(files);
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_INSTALL_FAILED);
    EXPECT_FALSE(std::filesystem::exists(root + "evil.sh"));
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/help/a.png"));
    EXPECT_FALSE(std::filesystem::exists(root + "content/DLC_v0.0.7_0.zip"));
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_VERSION_KEY), "");
}

// A file whose digest already matches the list is skipped. The base list and the database are in
// place and get no request, while the first archive is not there and is fetched once.
TEST_F(ContentDownloadTest, FilesAlreadyInPlaceAreNotFetchedAgain) {
    serve(standardSet());
    writeFile(root + "base_assets.json", base);
    writeFile(root + "Db/gamedata.db", db);
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(dialogs.empty());
    auto urls = urlsRequested();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), "http://game.test/content/v0.0.7/base_assets.json"), 0);
    EXPECT_EQ(std::count(urls.begin(), urls.end(), "http://game.test/content/v0.0.7/gamedata.db"), 0);
    EXPECT_EQ(std::count(urls.begin(), urls.end(), "http://game.test/content/v0.0.7/archive_0.zip"), 1);
}

TEST_F(ContentDownloadTest, TooLittleSpaceShowsTheMissingMegabytesAndFetchesNothing) {
    auto files = standardSet();
    files[0].full = 5 * 1048576;
    serve(files);
    // Repeats the sum the manager makes: 1024 spare bytes, a fixed allowance for the database,
    // which has no declared size, and for each file both its packed and unpacked size, since the
    // two lie on disk together while unpacking. One byte less than that must be refused.
    int64_t need = 1024 + Constants::DLC_DB_FILESIZE;
    for (const auto& f : files) need += static_cast<int64_t>(f.bytes.size()) + f.full;
    host->storageSpace = need - 1;
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(moreSpace.size(), 1u);
    // The dialog gets the whole need in full megabytes, not the need minus what is free. The 5 MB
    // declared above keeps the figure from rounding down to 0.
    EXPECT_EQ(moreSpace[0], static_cast<int>(need / 1048576));
    EXPECT_EQ(backend->requestCount(), 1u);  // the version document only
}

// 2000 files of 9.0e15 bytes add up to 1.8e19, above the int64_t limit of about 9.2e18. A plain
// sum would overflow and might pass as a small or negative need. The figure in megabytes is also
// too large for an int, so it has to be limited before it reaches the dialog.
TEST_F(ContentDownloadTest, AbsurdDeclaredSizesAskForSpaceInsteadOfOverflowing) {
    std::vector<Served> files;
    for (int i = 0; i < 2000; ++i)
        files.push_back({"http://game.test/content/v0.0.7/huge_" + std::to_string(i) + ".zip", archive0, "zip",
                         static_cast<int64_t>(9.0e15)});
    serve(files, false);
    host->storageSpace = int64_t(1) << 40;
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(moreSpace.size(), 1u);
    EXPECT_GT(moreSpace[0], 0);
    EXPECT_EQ(backend->requestCount(), 1u);  // the version document only
}

// The list declares a file that no archive contains, so the check after unpacking fails however
// often the content is fetched. One repair is tried without asking; after the second failure the
// player is asked, so there is no endless loop of downloads.
TEST_F(ContentDownloadTest, MissingDeclaredFileRepairsOnceThenAsks) {
    auto files = standardSet();
    files[2].bytes = manifest({"dlc/help/a.png", "dlc/not/shipped.png"}, {});
    serve(files, false);
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_INSTALL_FAILED);
    int versionRequests = 0;
    bool fullSet = false;
    for (const auto& u : urlsRequested()) {
        if (u.find("/api/version/") == std::string::npos) continue;
        ++versionRequests;
        fullSet = fullSet || u.find("/v0.0.1/") != std::string::npos;
    }
    // One request for the first run and one for the repair. A third would mean that the repair had
    // started over by itself.
    EXPECT_EQ(versionRequests, 2);
    EXPECT_TRUE(fullSet);
    EXPECT_TRUE(dm()->isRepairing());
}

// Three empty sections are a valid answer meaning that all is up to date. State 5 is never
// entered; the only state reported is 6. A bare "{}" without the sections counts as malformed in
// the next test.
TEST_F(ContentDownloadTest, NothingToFetchGoesStraightToTheCheck) {
    backend->answer("GET", "http://game.test/api/version/*", 200,
                    "{\"appversion\":{},\"dlcversion\":{},\"gameversion\":{}}");
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(states, (std::vector<int>{6}));
    EXPECT_EQ(backend->requestCount(), 1u);
}

// Each document is wrong in one or more places: not JSON, not an object, a section missing or
// null, a wrong kind, a negative size. The whole document is refused, so a bad entry is not
// skipped while the rest is used.
TEST_F(ContentDownloadTest, MalformedVersionDocumentsFetchNothingAndOfferARetry) {
    const char* docs[] = {
        "<html>oops</html>",
        "[1,2,3]",
        "{\"dlcversion\":{\"version\":\"v0.0.7\",\"dlcfiles\":[{\"filename\":5,\"checksum\":[],\"filesize\":\"x\"}]}}",
        "{\"dlcversion\":{\"version\":7,\"dlcfiles\":{}},\"gameversion\":[]}",
        "{}",
        R"({"dlcversion":null,"gameversion":{}})",
        R"({"dlcversion":{"version":null},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":{}},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":[null]},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":[{"filename":"u","checksum":"c","filetype":"zip","filesize":-1}]},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":[{"filename":"u","checksum":"c","filetype":"zip","filesize":1,"full_filesize":null}]},"gameversion":{}})",
        R"({"dlcversion":{},"gameversion":{"filename":null}})",
    };
    for (const char* doc : docs) {
        // Each round starts empty. A dialog left from the round before would end runToEnd() at
        // once, and an old request would upset the counts of 1 and 2 below.
        backend->clearRules();
        backend->clearRequests();
        dialogs.clear();
        states.clear();
        net()->resetState();
        backend->answer("GET", "http://game.test/api/version/*", 200, doc);
        dm()->RequestForDLCData(false);
        ASSERT_TRUE(runToEnd()) << doc;
        ASSERT_EQ(dialogs.size(), 1u) << doc;
        EXPECT_EQ(dialogs[0].text, JP::TXT_CONST_NETWORK_FAILED) << doc;
        EXPECT_TRUE(states.empty()) << doc;
        EXPECT_EQ(backend->requestCount(), 1u) << doc;
        // OK asks for the version document again.
        dialogs[0].agree();
        ASSERT_TRUE(runUntil([this] { return backend->requestCount() == 2u; })) << doc;
    }
}

TEST_F(ContentDownloadTest, ArchivesThatExpandBeyondReasonOrTheFreeSpaceAreNotUnpacked) {
    std::filesystem::create_directories(root + "content");
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, root + "content/");
    // A few kilobytes that unpack to megabytes of zeros, declaring plenty of room.
    std::string bomb = zipBytes(root + "scratch.zip", {{"dlc/zeros.bin", std::string(4 * 1024 * 1024, '\0')}});
    serve({{"http://game.test/content/v0.0.7/archive_0.zip", bomb, "zip", 600LL * 1024 * 1024}}, false);
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, JP::TXT_DOWNLOAD_INSTALL_FAILED);
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/zeros.bin"));

    // An archive that declares no unpacked size is still held to the free space.
    backend->clearRules();
    backend->clearRequests();
    dialogs.clear();
    net()->resetState();
    // The second half is a new download in the same test, so the manager's own state has to go as
    // well as the rules and the dialogs.
    dm()->resetForTests();
    std::string text;
    uint32_t seed = 12345;
    for (int i = 0; i < 2 * 1024 * 1024; ++i) {
        // A fixed seed gives the same text on each run; the unsigned arithmetic wraps by
        // definition. Random hex digits carry 4 bits per byte and so pack to about half, far from
        // the ratio of the zeros, which leaves free space as the only reason to refuse. Bits 16 to
        // 19 are used because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        text.push_back("0123456789abcdef"[(seed >> 16) & 15]);
    }
    std::string archive = zipBytes(root + "scratch.zip", {{"dlc/text.txt", text}});
    serve({{"http://game.test/content/v0.0.7/archive_0.zip", archive, "zip", 0}}, false);
    // Enough for the archive and the 1024 spare bytes, so the check before the download passes
    // with a declared size of 0. The 4096 bytes beyond that cannot hold 2 MB of text, so the real
    // size must be checked before unpacking.
    host->storageSpace = static_cast<int64_t>(archive.size()) + 1024 + 4096;
    dm()->RequestForDLCData(false);
    ASSERT_TRUE(runToEnd());
    ASSERT_EQ(moreSpace.size(), 1u);
    // (2097152 + 1024) / 1048576 gives 2: the figure comes from the size found in the archive, not
    // from the declared 0.
    EXPECT_EQ(moreSpace[0], static_cast<int>((text.size() + 1024) / 1048576));
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/text.txt"));
}
