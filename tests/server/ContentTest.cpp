/*
 * Downloads what the server offers a client and checks it byte for byte against the version
 * document that announced it. A test asks for the document under the version the client has,
 * follows the listed file names through pathOf and raw, compares checksums and sizes, and unpacks
 * the archives into a map with unzipAll. The version in the request path and the dataversion
 * parameter steer what is offered, so the tests vary them. Control requests switch the running
 * server to another version or to damaged content, so each has to come before the fetches it is
 * meant for.
 */
#include "ServerFixture.h"

#include <unzip.h>

#include <cstdio>
#include <map>

using namespace server_test;
using robolane_server::getInt;
using robolane_server::getStr;
using robolane_server::member;
using robolane_server::sha256Hex;

namespace {

// Entry name -> bytes of a zip archive held in memory (written to a file for minizip).
bool unzipAll(const std::filesystem::path& path, const std::string& bytes, std::map<std::string, std::string>& out) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are written
    // out before minizip opens the file.
    std::ofstream(path, std::ios::binary) << bytes;
    unzFile uf = unzOpen64(path.string().c_str());
    if (!uf) return false;
    bool ok = unzGoToFirstFile(uf) == UNZ_OK;
    while (ok) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(uf) != UNZ_OK) {
            ok = false;
            break;
        }
        std::string data(static_cast<size_t>(info.uncompressed_size), '\0');
        // An empty entry is not read at all: n is 0 and equals the size. An error code from the
        // read is negative, so it can never equal the size and fails the comparison below.
        int n = data.empty() ? 0 : unzReadCurrentFile(uf, &data[0], static_cast<unsigned>(data.size()));
        // Closing comes first in the condition so that the entry is closed even after a short
        // read. It is also where minizip reports a CRC mismatch, once the whole entry has been
        // read.
        if (unzCloseCurrentFile(uf) != UNZ_OK || n != static_cast<int>(data.size())) {
            ok = false;
            break;
        }
        // Names serve as map keys and no entry is written to disk, so a name like ../x can be
        // examined as plain text. The map is added to and not cleared: callers that reuse one must
        // clear it themselves.
        out[name] = data;
        int next = unzGoToNextFile(uf);
        // The end of the list leaves ok true, while any other result than UNZ_OK ends the loop
        // with false.
        if (next == UNZ_END_OF_LIST_OF_FILE) break;
        ok = next == UNZ_OK;
    }
    unzClose(uf);
    return ok;
}

// Cuts the scheme and host off a listed URL, since raw is given a path: what remains starts at
// /content/, as in /content/v0.0.7/base_assets.json. Text without that part comes back unchanged.
std::string pathOf(const std::string& url) {
    size_t at = url.find("/content/");
    return at == std::string::npos ? url : url.substr(at);
}

}  // namespace

TEST_F(ServerTest, VersionDocumentListsArchivesAndManifestsWhoseChecksumsMatch) {
    // The last test sends this same request after setting tutorialContentVersion and is then
    // offered v0.0.6; here the full version v0.0.7 is expected.
    Result doc = get("version/v0.0.1/android.json?dataversion=none&appversion=1.0.0&tutorialversion=v0.0.6");
    ASSERT_EQ(doc.status, 200) << doc.body;
    EXPECT_TRUE(member(doc.json, "appversion").is<JObject>());
    // The member is present but names no version: the client already reports 1.0.0, so no newer
    // app is announced.
    EXPECT_FALSE(member(member(doc.json, "appversion"), "version").is<std::string>());
    const Json& dlc = member(doc.json, "dlcversion");
    EXPECT_EQ(getStr(dlc, "version"), "v0.0.7");
    const JArray& files = member(dlc, "dlcfiles").get<JArray>();
    ASSERT_EQ(files.size(), 4u);  // two archives (base, common) and the two manifests

    std::map<std::string, std::string> unpacked;
    std::map<std::string, Json> manifests;
    for (const auto& f : files) {
        Result got = raw(pathOf(getStr(f, "filename")));
        ASSERT_EQ(got.status, 200) << getStr(f, "filename");
        EXPECT_EQ(sha256Hex(got.body), getStr(f, "checksum"));
        EXPECT_EQ(getInt(f, "filesize"), static_cast<int64_t>(got.body.size()));
        if (getStr(f, "filetype").find("json") != std::string::npos) {
            manifests[getStr(f, "filename").find("common") != std::string::npos ? "common" : "base"] =
                parse(got.body);
        } else {
            // A fresh map for each archive, so that the sum below covers this archive alone.
            std::map<std::string, std::string> entries;
            ASSERT_TRUE(unzipAll(m_dir / "got.zip", got.body, entries));
            int64_t full = 0;
            for (const auto& e : entries) full += static_cast<int64_t>(e.second.size());
            // filesize counts the zip's own bytes, full_filesize the bytes after unpacking. Over
            // both archives the latter come to 12 + 11 + 3000 = 3023 for the three files checked
            // below.
            EXPECT_EQ(getInt(f, "full_filesize"), full);
            unpacked.insert(entries.begin(), entries.end());
        }
    }
    // The archives hold exactly the content folder.
    ASSERT_EQ(unpacked.size(), 3u);
    EXPECT_EQ(unpacked["dlc/help/cell_small.png"], std::string("\x89PNG fixture", 12));
    EXPECT_EQ(unpacked["dlc/story/1_1_1.txt"], "story line\n");
    EXPECT_EQ(unpacked["common/se/9006.mp3"], std::string(3000, 'm'));

    ASSERT_EQ(manifests.size(), 2u);
    EXPECT_EQ(getStr(manifests["base"], "new_version"), "v0.0.7");
    EXPECT_EQ(member(manifests["base"], "addfiles"), parse(R"(["dlc/help/cell_small.png","dlc/story/1_1_1.txt"])"));
    EXPECT_EQ(member(manifests["base"], "removefiles"), parse(R"(["dlc/old/obsolete.png"])"));
    EXPECT_EQ(member(manifests["common"], "addfiles"), parse(R"(["common/se/9006.mp3"])"));

    // The master database is offered while the client's copy differs.
    const Json& game = member(doc.json, "gameversion");
    Result db = raw(pathOf(getStr(game, "filename")));
    EXPECT_EQ(db.body, "fixture master database bytes");
    EXPECT_EQ(getStr(game, "checksum"), sha256Hex(db.body));
}

TEST_F(ServerTest, UpToDateClientIsOfferedNothing) {
    // The client's database version is the SHA-256 of its bytes, the same value the version
    // document gives as checksum. Sending it back is how a client shows that its copy is current.
    std::string dbSum = sha256Hex("fixture master database bytes");
    Result doc = get("version/v0.0.7/android.json?dataversion=" + dbSum + "&appversion=1.0.0");
    ASSERT_EQ(doc.status, 200);
    EXPECT_FALSE(member(member(doc.json, "dlcversion"), "version").is<std::string>());
    EXPECT_FALSE(member(member(doc.json, "gameversion"), "filename").is<std::string>());
    EXPECT_EQ(get("version/v0.0.7/windows.json").status, 404);
    EXPECT_EQ(raw("/content/v0.0.6/base_assets.json").status, 404);

    // The switch works without a restart: the same client version that was offered nothing above
    // is now behind v0.0.8.
    ASSERT_EQ(control(R"({"content":{"version":"v0.0.8","app_version":"2.0.0"}})").status, 200);
    doc = get("version/v0.0.7/android.json?dataversion=" + dbSum);
    EXPECT_EQ(getStr(member(doc.json, "dlcversion"), "version"), "v0.0.8");
    EXPECT_EQ(getStr(member(doc.json, "appversion"), "version"), "2.0.0");
}

TEST_F(ServerTest, DamagedContentSwitches) {
    // Fetches the document anew on each call, so checksum and bytes both belong to the mode set
    // just before. If no zip were listed, both strings would keep the values of the previous call.
    auto fetchFirstArchive = [&](std::string& listed, std::string& bytes) {
        Result doc = get("version/v0.0.1/android.json");
        for (const auto& f : member(member(doc.json, "dlcversion"), "dlcfiles").get<JArray>())
            if (getStr(f, "filetype") == "zip") {
                listed = getStr(f, "checksum");
                bytes = raw(pathOf(getStr(f, "filename"))).body;
                return;
            }
    };
    std::string listed, bytes;
    std::map<std::string, std::string> entries;

    ASSERT_EQ(control(R"({"content":{"mode":"bad_checksum"}})").status, 200);
    fetchFirstArchive(listed, bytes);
    EXPECT_NE(sha256Hex(bytes), listed);
    // The archive still unpacks, so in this mode the announced sum is wrong and not the data.
    EXPECT_TRUE(unzipAll(m_dir / "a.zip", bytes, entries));

    ASSERT_EQ(control(R"({"content":{"mode":"corrupt_archive"}})").status, 200);
    fetchFirstArchive(listed, bytes);
    EXPECT_NE(sha256Hex(bytes), listed);

    ASSERT_EQ(control(R"({"content":{"mode":"damaged_archive"}})").status, 200);
    fetchFirstArchive(listed, bytes);
    EXPECT_EQ(sha256Hex(bytes), listed);  // passes the checksum, fails to unpack
    entries.clear();
    EXPECT_FALSE(unzipAll(m_dir / "b.zip", bytes, entries));

    // The name is spliced into JSON text, so it has to be escaped for JSON too: the third literal
    // holds a, two backslashes, b, which the server reads as a, one backslash, b.
    for (const char* name : {"../x", "/abs", "a\\\\b"}) {
        ASSERT_EQ(control(std::string(R"({"content":{"mode":"evil_entry","entry":")") + name + "\"}}").status, 200);
        fetchFirstArchive(listed, bytes);
        // Checksum and archive structure are both in order in this mode, which leaves the entry
        // name as the one thing a client can object to.
        EXPECT_EQ(sha256Hex(bytes), listed);
        entries.clear();
        ASSERT_TRUE(unzipAll(m_dir / "c.zip", bytes, entries));
        // Decodes the name the way the server's JSON parser does, so that it can be compared with
        // the name stored in the zip.
        std::string plain = parse(std::string("\"") + name + "\"").get<std::string>();
        EXPECT_EQ(entries.count(plain), 1u) << plain;
    }

    ASSERT_EQ(control(R"({"content":{"mode":"evil_manifest","entry":"../../etc/passwd"}})").status, 200);
    Result manifest = raw("/content/v0.0.7/base_assets.json");
    // The search runs over the raw body, where picojson writes each slash as a backslash and a
    // slash.
    EXPECT_NE(manifest.body.find(R"("..\/..\/etc\/passwd")"), std::string::npos) << manifest.body;

    ASSERT_EQ(control(R"({"reset":true})").status, 200);
    fetchFirstArchive(listed, bytes);
    EXPECT_EQ(sha256Hex(bytes), listed);
    EXPECT_EQ(control(R"({"content":{"mode":"bogus"}})").status, 400);
}

TEST_F(ServerTest, ArchivesAreTheSameAfterRestart) {
    Result before = get("version/v0.0.1/android.json");
    restartServer();
    Result after = get("version/v0.0.1/android.json");
    // Joins the checksums in listed order, so a changed archive, a changed manifest and a changed
    // order all show up as a difference.
    auto sums = [](const Result& r) {
        std::string s;
        for (const auto& f : member(member(r.json, "dlcversion"), "dlcfiles").get<JArray>()) s += getStr(f, "checksum");
        return s;
    };
    EXPECT_EQ(sums(before), sums(after));
}

TEST_F(ServerTest, AFirstInstallGetsTheTutorialContentFirstThenOnlyWhatIsNew) {
    // A sound of the kit: a folder of the tutorial content.
    writeFile("content/common/dlc/se/9005.mp3", std::string(2000, 's'));
    // The new sound is written before this start, so the server finds it in the content folder
    // when it comes up with the tutorial version set.
    robolane_server::ServerOptions o = options();
    o.tutorialContentVersion = "v0.0.6";
    startServer(o);
    // Entry name -> bytes of every archive an answer lists; the manifests by kind.
    auto fetch = [&](const Json& doc, std::map<std::string, std::string>& entries, std::map<std::string, Json>& manifests) {
        for (const auto& f : member(member(doc, "dlcversion"), "dlcfiles").get<JArray>()) {
            Result got = raw(pathOf(getStr(f, "filename")));
            // An ASSERT inside a lambda leaves the lambda and not the test, so after a failure
            // here the checks that follow still run on partly filled maps.
            ASSERT_EQ(got.status, 200) << getStr(f, "filename");
            EXPECT_EQ(sha256Hex(got.body), getStr(f, "checksum"));
            if (getStr(f, "filetype") == "json")
                manifests[getStr(f, "filename").find("common") != std::string::npos ? "common" : "base"] = parse(got.body);
            else
                ASSERT_TRUE(unzipAll(m_dir / "got.zip", got.body, entries));
        }
    };
    // First install: the tutorial version, with the files of its folders only.
    Result first = get("version/v0.0.1/android.json?dataversion=none&appversion=1.0.0&tutorialversion=v0.0.6");
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(getStr(member(first.json, "dlcversion"), "version"), "v0.0.6");
    std::map<std::string, std::string> tutorial;
    std::map<std::string, Json> tutorialManifests;
    fetch(first.json, tutorial, tutorialManifests);
    // One of the four content files belongs to the tutorial; the other three are expected in the
    // next step.
    EXPECT_EQ(tutorial.size(), 1u);
    EXPECT_EQ(tutorial.count("common/dlc/se/9005.mp3"), 1u);
    EXPECT_EQ(getStr(tutorialManifests["base"], "new_version"), "v0.0.6");
    EXPECT_EQ(member(tutorialManifests["common"], "addfiles"), parse(R"(["common/dlc/se/9005.mp3"])"));

    // At the tutorial version: the full version, with only the files not had yet,
    // while its manifests name every file.
    Result next = get("version/v0.0.6/android.json?dataversion=none&appversion=1.0.0");
    EXPECT_EQ(getStr(member(next.json, "dlcversion"), "version"), "v0.0.7");
    std::map<std::string, std::string> rest;
    std::map<std::string, Json> manifests;
    fetch(next.json, rest, manifests);
    // Four files less the tutorial sound, which a client at v0.0.6 already has.
    EXPECT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest.count("common/dlc/se/9005.mp3"), 0u);
    EXPECT_EQ(rest.count("common/se/9006.mp3"), 1u);
    EXPECT_EQ(getStr(manifests["base"], "new_version"), "v0.0.7");
    EXPECT_EQ(member(manifests["base"], "addfiles"), parse(R"(["dlc/help/cell_small.png","dlc/story/1_1_1.txt"])"));
    EXPECT_EQ(member(manifests["base"], "removefiles"), parse(R"(["dlc/old/obsolete.png"])"));

    // Any other version: every file; the full version: nothing.
    Result other = get("version/v0.0.5/android.json?dataversion=none");
    std::map<std::string, std::string> all;
    std::map<std::string, Json> allManifests;
    fetch(other.json, all, allManifests);
    // v0.0.5 is neither the tutorial version nor the full one, so nothing is assumed to be held: 1
    // + 3 files.
    EXPECT_EQ(all.size(), 4u);
    Result done = get("version/v0.0.7/android.json?dataversion=none");
    EXPECT_FALSE(member(member(done.json, "dlcversion"), "version").is<std::string>());
}
