// Checking and unpacking of downloaded archives.
#include "NetworkTestSupport.h"

#include "engine/platform/ZipUtils.h"

using namespace nettest;

TEST(ZipNames, OnlyPlainRelativePathsAreSafe) {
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
    EXPECT_EQ(c.files, 2);
    EXPECT_EQ(c.totalBytes, 1005);
}

TEST_F(ZipTest, ArchivesWithEscapingEntriesAreRefusedAndWriteNothing) {
    for (const char* evil : {"../escape.txt", "/tmp/robolane-abs.txt", "a\\..\\b.txt", "dlc/../../x.txt"}) {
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
    entryCap.maxEntryBytes = 4000;
    EXPECT_FALSE(engine::checkZip(path, entryCap).ok);
    engine::ZipLimits totalCap;
    totalCap.maxTotalBytes = 9999;  // less than the archive declares
    EXPECT_FALSE(engine::checkZip(path, totalCap).ok);
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content", totalCap, error));
    EXPECT_FALSE(std::filesystem::exists(root + "content/a.bin"));
    totalCap.maxTotalBytes = 10000;
    EXPECT_TRUE(engine::unzipTo(path, root + "content", totalCap, error)) << error;
}

TEST_F(ZipTest, UnpackReplacesFilesAndLeavesNoStaging) {
    writeFile(root + "content/dlc/a.txt", "old");
    writeFile(root + "content/dlc/keep.txt", "untouched");
    auto path = zip({{"dlc/a.txt", "new"}, {"dlc/sub/b.txt", "bee"}});
    std::string error;
    int files = 0;
    ASSERT_TRUE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error, &files)) << error;
    EXPECT_EQ(files, 2);
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "new");
    EXPECT_EQ(readFile(root + "content/dlc/sub/b.txt"), "bee");
    EXPECT_EQ(readFile(root + "content/dlc/keep.txt"), "untouched");
    EXPECT_FALSE(std::filesystem::exists(root + "content/.unpack"));
}

TEST_F(ZipTest, DamagedDataLeavesInstalledFilesAlone) {
    writeFile(root + "content/dlc/a.txt", "installed");
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    auto path = zip({{"dlc/a.txt", "replacement"}, {"dlc/big.bin", big}});
    // Flip bytes in the middle of the second entry's compressed data.
    std::string bytes = readFile(path);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 16; ++i) bytes[i] ^= 0x5a;
    writeFile(path, bytes);
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "installed");
    EXPECT_FALSE(std::filesystem::exists(root + "content/dlc/big.bin"));
}

TEST_F(ZipTest, NotAnArchiveFailsTheCheck) {
    writeFile(root + "junk.zip", "this is not a zip archive");
    EXPECT_FALSE(engine::checkZip(root + "junk.zip").ok);
    EXPECT_FALSE(engine::checkZip(root + "missing.zip").ok);
}

TEST_F(ZipTest, SymbolicLinkInTheWayIsNotFollowed) {
    std::filesystem::create_directories(root + "outside");
    std::filesystem::create_directories(root + "content");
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
    auto path = zip({{"dlc/made/", ""}, {"other.txt", "x"}});
    std::string error;
    EXPECT_FALSE(engine::unzipTo(path, root + "content/", engine::ZipLimits(), error));
    EXPECT_FALSE(std::filesystem::exists(root + "outside/made"));
}

TEST_F(ZipTest, AsyncUnpackCompletesOnTheMainThread) {
    auto path = zip({{"dlc/a.txt", "async"}});
    bool done = false, result = false;
    auto* owner = new Receiver();
    ASSERT_TRUE(engine::unzipFileAsync(path, root + "content", engine::ZipLimits(), owner,
                                       [&](bool ok, const std::string&) {
                                           done = true;
                                           result = ok;
                                       }));
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(readFile(root + "content/dlc/a.txt"), "async");
    owner->release();
}
