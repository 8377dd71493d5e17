// Checking and unpacking of downloaded archives.
#include "NetworkTestSupport.h"

#include <cstring>

#include "engine/platform/ZipUtils.h"

using namespace nettest;

// Builds small archives on disk and runs them through the path rule, the check and the unpacker.
// checkZip judges an archive by its path alone, unzipTo unpacks it into a target folder, and
// unzipFileAsync does the same on a worker and reports through the scheduler. Refusals are mostly
// proved twice: by the returned false and by looking at the disk, where the target must be as it
// was before the call. Archives, targets and link destinations sit under the fixture's root, so a
// test can also look beside the target for stray files.
TEST(ZipNames, OnlyPlainRelativePathsAreSafe) {
    // The rule goes by whole path segments: "a..b/c" passes because its dots are part of a longer
    // name, while "a/.." is refused although it would still end inside the folder. Backslashes, a
    // drive prefix, a control character and the empty name are refused too.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"dlc/help/a.png", true}, {"a", true},           {"dir/", true},          {"a..b/c", true},
        {"..", false},            {"../x", false},       {"a/../../x", false},    {"a/..", false},
        {"/etc/passwd", false},   {"a\\..\\x", false},   {"C:/x", false},         {"", false},
        {"a\nb", false},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::isSafeRelativePath(c.name), c.safe) << c.name;
}

class ZipTest : public NetFixture {
protected:
    // Entries are written in the order given, which several tests rely on, and a name ending in a
    // slash with empty contents stands for a folder. A failed build is recorded without stopping
    // the test, so the path is returned even then.
    std::string zip(const std::vector<std::pair<std::string, std::string>>& entries, const char* name = "a.zip") {
        std::string path = root + name;
        EXPECT_TRUE(makeZip(path, entries));
        return path;
    }
};

TEST_F(ZipTest, CheckCountsFilesAndTheirSizes) {
    auto path = zip({{"dlc/", ""}, {"dlc/a.txt", "hello"}, {"dlc/b/c.bin", std::string(1000, 'x')}});
    engine::ZipCheck c = engine::checkZip(path);
    EXPECT_TRUE(c.ok) << c.error;
    // The folder entry "dlc/" is not counted as a file: two files remain, with 5 + 1000 = 1005
    // bytes.
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.totalBytes, 1005);
}

TEST_F(ZipTest, ArchivesWithEscapingEntriesAreRefusedAndWriteNothing) {
    // Four ways out of the target: a parent step, an absolute path, backslash separators, and
    // parent steps hidden behind a real folder. In the last one the first ".." cancels "dlc" and
    // the second one leaves the target.
    for (const char* evil : {"../escape.txt", "/tmp/robolane-abs.txt", "a\\..\\b.txt", "dlc/../../x.txt"}) {
        // The harmless entry comes first on purpose. An unpacker that judged each name only when
        // reaching it would already have written dlc/ok.txt by the time it met the bad one.
        auto path = zip({{"dlc/ok.txt", "ok"}, {evil, "bad"}}, "evil.zip");
        EXPECT_FALSE(engine::checkZip(path).ok) << evil;
        std::string error;
        std::string target = root + "content/";
        EXPECT_FALSE(engine::unzipTo(path, target, engine::ZipLimits(), error)) << evil;
        EXPECT_FALSE(std::filesystem::exists(target + "dlc/ok.txt")) << evil;
        EXPECT_FALSE(std::filesystem::exists(root + "escape.txt"));
        std::filesystem::remove(path);
    }
}

TEST_F(ZipTest, SizeLimitsAreEnforced) {
    auto path = zip({{"a.bin", std::string(5000, 'a')}, {"b.bin", std::string(5000, 'b')}});
    engine::ZipLimits entryCap;
    // Only the entry cap is lowered and the other limits keep their defaults, so 5000 bytes
    // against 4000 is what fails here.
    entryCap.maxEntryBytes = 4000;
    EXPECT_FALSE(engine::checkZip(path, entryCap).ok);
    engine::ZipLimits totalCap;
    totalCap.maxTotalBytes = 9999;  // less than the archive declares
    EXPECT_FALSE(engine::checkZip(path, totalCap).ok);
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content", totalCap, error));
    EXPECT_FALSE(std::filesystem::exists(root + "content/a.bin"));
    // The total is an inclusive limit: 5000 + 5000 = 10000 passes at 10000 and failed at 9999. The
    // same target is used again, so the earlier refusal must not have left anything that blocks
    // this unpack.
    totalCap.maxTotalBytes = 10000;
    EXPECT_TRUE(engine::unzipTo(path, root + "content", totalCap, error)) << error;
}

TEST_F(ZipTest, UnpackReplacesFilesAndLeavesNoStaging) {
    writeFile(root + "content/dlc/a.txt", "old");
    // This file is not in the archive. It shows that unpacking merges into the folder and does not
    // swap the whole folder for a new one.
    writeFile(root + "content/dlc/keep.txt", "untouched");
    auto path = zip({{"dlc/a.txt", "new"}, {"dlc/sub/b.txt", "bee"}});
    std::string error;
    int files = 0;
    ASSERT_TRUE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error, &files)) << error;
    EXPECT_EQ(files, 2);
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "new");
    EXPECT_EQ(readFile(root + "content/dlc/sub/b.txt"), "bee");
    EXPECT_EQ(readFile(root + "content/dlc/keep.txt"), "untouched");
    // Entries are staged in this folder inside the target before they are moved into place, and it
    // has to be gone once the unpack has succeeded.
    EXPECT_FALSE(std::filesystem::exists(root + "content/.unpack"));
}

TEST_F(ZipTest, DamagedDataLeavesInstalledFilesAlone) {
    writeFile(root + "content/dlc/a.txt", "installed");
    std::string big(200000, '\0');
    // Gives varied contents that repeat only every 251 bytes: index 0 gives 0 and index 1 gives
    // 7919 % 251 = 138. A constant fill would compress to almost nothing and leave little data to
    // damage.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    auto path = zip({{"dlc/a.txt", "replacement"}, {"dlc/big.bin", big}});
    // Flip bytes in the middle of the second entry's compressed data.
    std::string bytes = readFile(path);
    // XOR with a value other than zero changes each of the 16 bytes for certain, and the file
    // keeps its length, so the offsets stored in the archive still point to the right places.
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5a;
    writeFile(path, bytes);
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    // dlc/a.txt is the first entry and is intact. Its old text proves that a good entry is not put
    // in place before the damaged one behind it has been read.
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "installed");
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/big.bin"));
}

TEST_F(ZipTest, NotAnArchiveFailsTheCheck) {
    writeFile(root + "junk.zip", "this is not a zip archive");
    EXPECT_FALSE(engine::checkZip(root + "junk.zip").ok);
    // A path with no file behind it is reported the same way as junk contents, through ok being
    // false.
    EXPECT_FALSE(engine::checkZip(root + "missing.zip").ok);
}

TEST_F(ZipTest, SymbolicLinkInTheWayIsNotFollowed) {
    std::filesystem::create_directories(root + "outside");
    std::filesystem::create_directories(root + "content");
    // The target's "dlc" is really the outside folder, so a plain write to content/dlc/a.txt would
    // land in outside/a.txt although the entry's name is a proper relative path.
    std::filesystem::create_directory_symlink(root + "outside", root + "content/dlc");
    auto path = zip({{"dlc/a.txt", "x"}});
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_FALSE(std::filesystem::exists(root + "outside/a.txt"));
}

TEST_F(ZipTest, FolderEntriesDoNotFollowALinkEither) {
    std::filesystem::create_directories(root + "outside");
    std::filesystem::create_directories(root + "content");
    std::filesystem::create_directory_symlink(root + "outside", root + "content/dlc");
    // A folder entry has no data to write, but creating it through the link would still make
    // outside/made. Folder creation therefore needs the same link check as file writing.
    auto path = zip({{"dlc/made/", ""}, {"other.txt", "x"}});
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_FALSE(std::filesystem::exists(root + "outside/made"));
}

TEST_F(ZipTest, AsyncUnpackCompletesOnTheMainThread) {
    auto path = zip({{"dlc/a.txt", "async"}});
    bool done = false, result = false;
    // The owner goes along with the request and is released only at the end, after the callback
    // has run.
    auto* owner = new Receiver();
    ASSERT_TRUE(engine::unzipFileAsync(path, root + "content", engine::ZipLimits(), owner,
                                       [&](bool ok, const std::string&) {
                                           done = true;
                                           result = ok;
                                       }));
    // Once the worker has ended, its result waits for the main thread's next frame.
    ASSERT_TRUE(engine::waitForUnzipWorkers(kHangGuardMs));
    EXPECT_EQ(engine::unzipWorkersRunning(), 0);
    // The worker is finished and the callback has still not run, so a finished worker alone does
    // not mean that the caller knows the result.
    EXPECT_FALSE(done);
    // One scheduler update is enough to deliver the result. The callback runs inside this call, on
    // the thread that makes it.
    engine::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    EXPECT_TRUE(done);
    EXPECT_TRUE(result);
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "async");
    owner->release();
}

TEST_F(ZipTest, EntriesUnderTheWorkFolderNameAreRefused) {
    // Such an entry would be moved into place and then deleted with the work
    // folder while the unpack reported success.
    for (const char* name : {".unpack/dlc/a.txt", ".UNPACK/x.txt", ".Unpack/new/dlc/a.txt"}) {
        auto path = zip({{"dlc/ok.txt", "ok"}, {name, "payload"}}, "work.zip");
        EXPECT_FALSE(engine::checkZip(path).ok) << name;
        std::string error;
        EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error)) << name;
        EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/ok.txt")) << name;
        std::filesystem::remove(path);
    }
    // A name that merely starts the same way is an ordinary entry.
    auto path = zip({{".unpacked/a.txt", "fine"}}, "near.zip");
    std::string error;
    EXPECT_TRUE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error)) << error;
    EXPECT_EQ(readFile(root + "content/.unpacked/a.txt"), "fine");
}

TEST_F(ZipTest, ARefusedArchiveReplacesNothingEvenWhenTheLinkComesLate) {
    writeFile(root + "content/dlc/a.txt", "installed");
    std::filesystem::create_directories(root + "outside");
    std::filesystem::create_directory_symlink(root + "outside", root + "content/planted");
    // The link is met only by the third entry, after two that could be installed. The destinations
    // of all entries must therefore be judged before the first file is moved, or a.txt would be
    // replaced and new.txt added by an unpack that then fails.
    auto path = zip({{"dlc/a.txt", "replacement"}, {"dlc/new.txt", "new"}, {"planted/b.txt", "x"}});
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "installed");
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/new.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "outside"));
    EXPECT_FALSE(std::filesystem::exists(root + "content/.unpack"));
}

TEST_F(ZipTest, AFolderWhereAFileGoesRefusesTheWholeArchive) {
    writeFile(root + "content/dlc/a.txt", "installed");
    // A file cannot be moved onto a folder. The clash belongs to the second entry, so it has to be
    // found before the first one replaces a.txt.
    std::filesystem::create_directories(root + "content/dlc/taken.txt");
    auto path = zip({{"dlc/a.txt", "replacement"}, {"dlc/taken.txt", "x"}});
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "installed");
}

TEST_F(ZipTest, ExpansionAndTotalAreCappedWhateverTheCallerAsks) {
    // These are 3 * 1024 * 1024 = 3145728 equal bytes, which deflate shrinks about a thousandfold,
    // so the file on disk stays tiny.
    std::string zeros(3 * 1024 * 1024, '\0');
    auto bomb = zip({{"a.bin", zeros}}, "bomb.zip");
    engine::ZipLimits open;  // no total given
    engine::ZipCheck c = engine::checkZip(bomb, open);
    EXPECT_FALSE(c.ok);
    std::string error;
    EXPECT_FALSE(engine::unzipTo(bomb, root + "content/", open, error));
    EXPECT_FALSE(std::filesystem::exists(root + "content/a.bin"));

    // Many entries, each small enough to pass alone, still expand too much together.
    std::vector<std::pair<std::string, std::string>> many;
    // Eight entries of 1000000 bytes make 8000000 in total, so the expansion has to be added up
    // over the whole archive.
    for (int i = 0; i < 8; ++i) many.push_back({"m" + std::to_string(i) + ".bin", std::string(1000 * 1000, 'z')});
    EXPECT_FALSE(engine::checkZip(zip(many, "many.zip")).ok);

    // Small repetitive files and incompressible data are fine.
    EXPECT_TRUE(engine::checkZip(zip({{"a.txt", std::string(100000, 'a')}}, "small.zip")).ok);

    // A total above the fixed ceiling is not granted.
    engine::ZipLimits wide;
    // With the caller's three limits at the largest value, none of them can be the one that
    // refuses the 3 GB below.
    wide.maxTotalBytes = INT64_MAX;
    wide.maxEntryBytes = INT64_MAX;
    wide.maxRatio = INT64_MAX;
    std::string bytes = readFile(bomb);
    // Declare 3 GB in the central directory's size fields of the one entry.
    std::size_t cd = bytes.rfind(std::string("PK\x01\x02", 4));
    ASSERT_NE(cd, std::string::npos);
    // The value fits an unsigned 32-bit field but is above 2147483647, so a reader that kept it in
    // a signed 32-bit integer would see a negative size, and that would pass any upper limit.
    uint32_t huge = 3000000000u;
    // The uncompressed size is stored at offset 24 of a central directory header as four
    // little-endian bytes. memcpy writes the host's byte order, so this relies on a little-endian
    // machine.
    std::memcpy(&bytes[cd + 24], &huge, 4);
    writeFile(root + "declared.zip", bytes);
    EXPECT_FALSE(engine::checkZip(root + "declared.zip", wide).ok);
}

TEST_F(ZipTest, NamesTwiceAreRefused) {
    // Both entries claim one destination, so accepting them would let their order decide which
    // contents stay.
    auto path = zip({{"dlc/a.txt", "one"}, {"dlc/a.txt", "two"}});
    EXPECT_FALSE(engine::checkZip(path).ok);
}

TEST_F(ZipTest, UnpackedFilesAndFoldersAreTheOwnersOnly) {
    auto path = zip({{"dlc/sub/a.txt", "x"}});
    std::string error;
    ASSERT_TRUE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error)) << error;
    auto perms = [](const std::string& p) {
        // The mask drops the set-id and sticky bits, so only the read, write and execute bits are
        // compared.
        return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(perms(root + "content/dlc/sub/a.txt"),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Folders keep the owner's execute bit, unlike files, since a folder cannot be entered without
    // it.
    EXPECT_EQ(perms(root + "content/dlc/sub"), std::filesystem::perms::owner_all);
}
