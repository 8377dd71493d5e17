/*
 * Checks how FileUtils finds, reads, writes, renames and removes files, using real files in a
 * temporary folder. The fixture points the package root and the writable path at two subfolders
 * and empties the search paths. Tests then mostly place files with writeRaw, which bypasses
 * FileUtils, and ask FileUtils for paths or contents. FileUtils is one shared instance that
 * remembers lookups, so each test saves its settings first and puts them back afterwards. The last
 * tests cover leftover temporary files and permission bits, and rely on POSIX process and file
 * calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "engine/platform/FileUtils.h"

using engine::FileUtils;
using testsupport::readRaw;
using testsupport::TempDir;
using testsupport::writeRaw;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running. With an empty path, the names
        // built below would lie outside a temporary folder.
        ASSERT_FALSE(tmp.path().empty());
        files->setPackageRoot(tmp / "pkg");
        files->setWritablePath(tmp / "writable");
        // With no search paths left over, a lookup can only succeed through what the test itself
        // sets up.
        files->setSearchPaths({});
    }

    // Declared first, so it saves the settings before SetUp changes them and, as members are
    // destroyed in reverse order, restores them after tmp is gone.
    testsupport::FileUtilsGuard guard;
    TempDir tmp;
    FileUtils* files = FileUtils::getInstance();
};

// Search paths are kept as given apart from the closing slash. A relative one stays relative in
// the list and is joined to the package root only when a name is looked up.
TEST_F(FileUtilsTest, SearchPathsEndWithSlashAndResolveRelativeToPackageRoot) {
    // "res" gains a slash and "dl/" keeps its single one. The empty entry stays empty, since a
    // slash added to it would turn it into the root of the file system.
    files->setSearchPaths({"res", tmp / "dl/", ""});
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"res/", tmp / "dl/", ""}));
    // The flag puts the new path in front, where it is searched first. Without the flag it goes to
    // the end.
    files->addSearchPath(tmp / "front", true);
    files->addSearchPath("back");
    EXPECT_EQ(files->getSearchPaths().front(), tmp / "front/");
    EXPECT_EQ(files->getSearchPaths().back(), "back/");
    EXPECT_EQ(files->getPackageRoot(), tmp / "pkg/");
    EXPECT_EQ(files->getWritablePath(), tmp / "writable/");
}

TEST_F(FileUtilsTest, EarlierSearchPathShadowsLater) {
    ASSERT_TRUE(writeRaw(tmp / "dl/img/a.png", "downloaded"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/img/a.png", "packaged"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/img/b.png", "packaged b"));

    files->setSearchPaths({tmp / "dl", "res"});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), tmp / "dl/img/a.png");
    // The first root has no b.png, so the search goes on to "res" under the package root.
    EXPECT_EQ(files->fullPathForFilename("img/b.png"), tmp / "pkg/res/img/b.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "downloaded");

    // Replacing the list replaces the order and forgets earlier answers.
    files->setSearchPaths({"res", tmp / "dl"});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), tmp / "pkg/res/img/a.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "packaged");
}

// After the search paths fail, the package root itself is tried as a last resort. If that fails
// too, the answer is an empty string.
TEST_F(FileUtilsTest, NameNotUnderAnySearchPathIsTriedRelativeToPackageRoot) {
    ASSERT_TRUE(writeRaw(tmp / "pkg/common/bic/etc/bar2.png", "bar"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/Db/gamedata.db", "db"));
    files->setSearchPaths({tmp / "dl", "res"});
    EXPECT_EQ(files->fullPathForFilename("common/bic/etc/bar2.png"), tmp / "pkg/common/bic/etc/bar2.png");
    EXPECT_EQ(files->fullPathForFilename("Db/gamedata.db"), tmp / "pkg/Db/gamedata.db");
    EXPECT_TRUE(files->isFileExist("Db/gamedata.db"));
    EXPECT_EQ(files->fullPathForFilename("common/missing.png"), "");
    // An empty name must not resolve to one of the folders that are searched.
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_FALSE(files->isFileExist("common/missing.png"));
}

// An absolute name skips the search paths. It is still checked for existence, so a missing file
// gives an empty string and not the name back.
TEST_F(FileUtilsTest, AbsolutePathsPassUnchangedWhenTheyExist) {
    ASSERT_TRUE(writeRaw(tmp / "elsewhere/x.bin", "x"));
    files->setSearchPaths({"res"});
    EXPECT_EQ(files->fullPathForFilename(tmp / "elsewhere/x.bin"), tmp / "elsewhere/x.bin");
    EXPECT_EQ(files->fullPathForFilename(tmp / "elsewhere/none.bin"), "");
    EXPECT_TRUE(files->isDirectoryExist(tmp / "elsewhere"));
    // A folder counts as existing only for the directory query, not for the file query.
    EXPECT_FALSE(files->isFileExist(tmp / "elsewhere"));
}

TEST_F(FileUtilsTest, PurgeMakesFilesAppearingAtRunTimeVisible) {
    files->setSearchPaths({tmp / "dl", "res"});
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/se/0001.mp3", "packaged"));
    // These two lookups have to come before the new files are written. They give FileUtils a miss
    // and a hit to remember, and without them the purge below would have nothing to forget.
    EXPECT_EQ(files->fullPathForFilename("se/0002.mp3"), "");
    EXPECT_EQ(files->fullPathForFilename("se/0001.mp3"), tmp / "pkg/res/se/0001.mp3");

    // A download (written by other code) lands in the first root.
    ASSERT_TRUE(writeRaw(tmp / "dl/se/0002.mp3", "new"));
    ASSERT_TRUE(writeRaw(tmp / "dl/se/0001.mp3", "update"));
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("se/0002.mp3"), tmp / "dl/se/0002.mp3");
    EXPECT_EQ(files->fullPathForFilename("se/0001.mp3"), tmp / "dl/se/0001.mp3");

    // Removing through FileUtils forgets the answer at once.
    EXPECT_TRUE(files->removeFile(tmp / "dl/se/0001.mp3"));
    EXPECT_EQ(files->fullPathForFilename("se/0001.mp3"), tmp / "pkg/res/se/0001.mp3");
}

// Relative names given to the writing calls are taken from the writable path, while the reading
// calls here get full paths.
TEST_F(FileUtilsTest, WholeFileReadWriteIsBinaryAndLeavesNoTemporaryFiles) {
    // Zero bytes would cut the data short if it were handled as a C string, and the line-ending
    // bytes would show up a text-mode conversion.
    std::vector<unsigned char> bytes = {0, 1, 2, 0xff, 0, '\n', '\r', 0x80};
    // Writing does not create missing folders, so the caller has to call createDirectory first.
    EXPECT_FALSE(files->writeDataToFile(bytes, "data/blob.bin"));  // folder missing
    ASSERT_TRUE(files->createDirectory("data/deep/er"));
    EXPECT_TRUE(files->isDirectoryExist(tmp / "writable/data/deep/er"));
    ASSERT_TRUE(files->writeDataToFile(bytes, "data/blob.bin"));
    EXPECT_EQ(files->getDataFromFile(tmp / "writable/data/blob.bin"), bytes);
    EXPECT_EQ(files->getFileSize(tmp / "writable/data/blob.bin"), 8);
    // The listing is compared as a whole, so a temporary file left behind by the write would make
    // it fail.
    EXPECT_EQ(testsupport::listDir(tmp / "writable/data"), (std::vector<std::string>{"blob.bin", "deep"}));

    // Overwrite replaces the whole content.
    ASSERT_TRUE(files->writeStringToFile("short", tmp / "writable/data/blob.bin"));
    EXPECT_EQ(readRaw(tmp / "writable/data/blob.bin"), "short");

    ASSERT_TRUE(files->renameFile("data/blob.bin", "data/deep/moved.bin"));
    EXPECT_FALSE(files->isFileExist(tmp / "writable/data/blob.bin"));
    EXPECT_EQ(files->getStringFromFile(tmp / "writable/data/deep/moved.bin"), "short");

    EXPECT_TRUE(files->removeFile("data/deep/moved.bin"));
    // The file is already gone, and removing nothing is reported as a failure.
    EXPECT_FALSE(files->removeFile("data/deep/moved.bin"));
    // The folder still contains "er", so removal takes the contents along with it. The parent
    // folder stays.
    EXPECT_TRUE(files->removeDirectory("data/deep"));
    EXPECT_FALSE(files->isDirectoryExist(tmp / "writable/data/deep"));
    EXPECT_TRUE(files->isDirectoryExist(tmp / "writable/data"));
    // A missing file gives an empty result, just as an empty file would, so callers that need to
    // tell them apart must check for existence.
    EXPECT_TRUE(files->getDataFromFile(tmp / "writable/data/none").empty());
    EXPECT_TRUE(files->getDataFromFile(tmp / "writable/data").empty());  // a folder reads as nothing
}

TEST_F(FileUtilsTest, NamesAreUsedLiterallyWithoutShellOrGlobbing) {
    // The name mixes spaces, quotes, wildcards and command substitution. It must come out on disk
    // letter for letter.
    const std::string odd = "a b $(touch pwned) * ? ~ `x` ; 'q' \"d\".txt";
    ASSERT_TRUE(files->writeStringToFile("literal", odd));
    EXPECT_EQ(readRaw(tmp / ("writable/" + odd)), "literal");
    EXPECT_FALSE(files->isFileExist(tmp / "writable/pwned"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/star.txt", "star"));
    files->setSearchPaths({"res"});
    // star.txt lies in the searched folder, so a lookup that expanded wildcards would find it
    // here.
    EXPECT_EQ(files->fullPathForFilename("*.txt"), "");
    EXPECT_EQ(files->fullPathForFilename("~/star.txt"), "");
}

TEST_F(FileUtilsTest, DefaultWritablePathFollowsXdgDataHome) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned. From here on the
    // pointer only tells whether the variable was set.
    std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
    // An empty path selects the default, which is worked out from the environment at this call and
    // created if needed. The variable therefore has to be set first.
    files->setWritablePath("");
    EXPECT_EQ(files->getWritablePath(), tmp / "xdg/robolane/");
    EXPECT_TRUE(files->isDirectoryExist(tmp / "xdg/robolane"));
    // A variable that was unset has to be unset again, as an empty value is not the same thing.
    // The checks above are non-fatal, so this restoring step is reached even when they fail.
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace

namespace {

// A process id that has surely ended: a child that has been waited for.
long endedPid() {
    pid_t child = ::fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the parent, which could print test output twice.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child remains as a zombie and its id still counts as
    // existing.
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

// Builds the name form that FileUtils has to recognise as its own: "save.plist", process 1234 and
// number 17 give "save.plist.tmp1234_17".
std::string tempName(const std::string& file, long pid, int n) {
    return file + ".tmp" + std::to_string(pid) + "_" + std::to_string(n);
}

// Looks at the path itself without following a link and keeps only the permission bits. If the
// path is missing, the zeroed struct gives 0, which equals neither of the modes expected below.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}

}  // namespace

// A leftover is removed only if its name has the full form for the file being written and its
// process is either gone or this one. Doubtful cases stay.
TEST_F(FileUtilsTest, StaleTemporariesOfAFileGoWhenItIsNextWrittenAndNothingElseDoes) {
    std::string dir = files->getWritablePath();
    long dead = endedPid();
    // The parent is a process other than this one that can be expected to run for the whole test.
    long alive = static_cast<long>(::getppid());
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {tempName("save.plist", dead, 0), true},          // a write that was killed
        {tempName("save.plist", dead, 17), true},
        {tempName("save.plist", ::getpid(), 900), true},  // this process's, not under way (its id came back)
        {tempName("save.plist", alive, 3), false},        // another running process may be writing it
        {tempName("other.plist", dead, 0), false},        // another file's: when that one is written
        {"save.plist.tmp", false},                        // not of our form
        {"save.plist.tmp12_x", false},
        {"save.plist.bak", false},
        {"save.plist.tmp1_2.keep", false},
    };
    for (const Case& c : cases) writeRaw(dir + c.name, "left");
    // A link named like a temporary is not ours either.
    std::string linkName = tempName("save.plist", dead, 5);
    // The link points to an existing file, so it is not dangling. Its name alone would mark it for
    // removal, which shows that the kind of entry is checked too.
    ASSERT_EQ(::symlink((dir + "save.plist.bak").c_str(), (dir + linkName).c_str()), 0);

    ASSERT_TRUE(files->writeStringToFile("new", "save.plist"));
    EXPECT_EQ(readRaw(dir + "save.plist"), "new");
    // access returns nonzero when the file is missing, so the comparison with the expected removal
    // covers both outcomes.
    for (const Case& c : cases) EXPECT_EQ(access((dir + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    struct stat st {};
    // lstat examines the link and not its target, so it fails if the link itself was deleted.
    EXPECT_EQ(::lstat((dir + linkName).c_str(), &st), 0);
}

TEST_F(FileUtilsTest, StaleTemporariesGoAtStart) {
    std::string dir = tmp / "fresh-start/";
    std::string stale = dir + tempName("UserDefault.json", endedPid(), 4);
    writeRaw(stale, "{}");
    writeRaw(dir + "UserDefault.json", "{}");
    // No write happens between placing the leftover and checking for it, so setting the writable
    // path has to do the clearing. The finished file beside it must survive.
    files->setWritablePath(dir);
    EXPECT_EQ(files->getWritablePath(), dir);
    EXPECT_NE(access(stale.c_str(), F_OK), 0);
    EXPECT_EQ(readRaw(dir + "UserDefault.json"), "{}");
}

TEST_F(FileUtilsTest, WrittenFilesAndMadeFoldersAreTheOwnersOnly) {
    ASSERT_TRUE(files->createDirectory("Db/sub"));
    // The intermediate folder is checked as well as the last one, since both were created by the
    // single call.
    EXPECT_EQ(modeOf(files->getWritablePath() + "Db"), 0700u);
    EXPECT_EQ(modeOf(files->getWritablePath() + "Db/sub"), 0700u);
    ASSERT_TRUE(files->writeStringToFile("{\"sessionID\":\"x\"}", "UserDefault.json"));
    EXPECT_EQ(modeOf(files->getWritablePath() + "UserDefault.json"), 0600u);
    // A file written before with wider rights is narrowed by the next write.
    ::chmod((files->getWritablePath() + "UserDefault.json").c_str(), 0644);
    ASSERT_TRUE(files->writeStringToFile("{}", "UserDefault.json"));
    EXPECT_EQ(modeOf(files->getWritablePath() + "UserDefault.json"), 0600u);
    // The caller owns the returned stream and has to close it. The restricted mode also applies to
    // files filled this way and not through the whole-file calls.
    std::FILE* f = FileUtils::openForWriting(files->getWritablePath() + "download.bin");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(modeOf(files->getWritablePath() + "download.bin"), 0600u);
}
