#include <gtest/gtest.h>

#include <cstdlib>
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
        ASSERT_FALSE(tmp.path().empty());
        files->setPackageRoot(tmp / "pkg");
        files->setWritablePath(tmp / "writable");
        files->setSearchPaths({});
    }

    testsupport::FileUtilsGuard guard;
    TempDir tmp;
    FileUtils* files = FileUtils::getInstance();
};

TEST_F(FileUtilsTest, SearchPathsEndWithSlashAndResolveRelativeToPackageRoot) {
    files->setSearchPaths({"res", tmp / "dl/", ""});
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"res/", tmp / "dl/", ""}));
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
    EXPECT_EQ(files->fullPathForFilename("img/b.png"), tmp / "pkg/res/img/b.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "downloaded");

    // Replacing the list replaces the order and forgets earlier answers.
    files->setSearchPaths({"res", tmp / "dl"});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), tmp / "pkg/res/img/a.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "packaged");
}

TEST_F(FileUtilsTest, NameNotUnderAnySearchPathIsTriedRelativeToPackageRoot) {
    ASSERT_TRUE(writeRaw(tmp / "pkg/common/bic/etc/bar2.png", "bar"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/Db/gamedata.db", "db"));
    files->setSearchPaths({tmp / "dl", "res"});
    EXPECT_EQ(files->fullPathForFilename("common/bic/etc/bar2.png"), tmp / "pkg/common/bic/etc/bar2.png");
    EXPECT_EQ(files->fullPathForFilename("Db/gamedata.db"), tmp / "pkg/Db/gamedata.db");
    EXPECT_TRUE(files->isFileExist("Db/gamedata.db"));
    EXPECT_EQ(files->fullPathForFilename("common/missing.png"), "");
    EXPECT_EQ(files->fullPathForFilename(""), "");
    EXPECT_FALSE(files->isFileExist("common/missing.png"));
}

TEST_F(FileUtilsTest, AbsolutePathsPassUnchangedWhenTheyExist) {
    ASSERT_TRUE(writeRaw(tmp / "elsewhere/x.bin", "x"));
    files->setSearchPaths({"res"});
    EXPECT_EQ(files->fullPathForFilename(tmp / "elsewhere/x.bin"), tmp / "elsewhere/x.bin");
    EXPECT_EQ(files->fullPathForFilename(tmp / "elsewhere/none.bin"), "");
    EXPECT_TRUE(files->isDirectoryExist(tmp / "elsewhere"));
    EXPECT_FALSE(files->isFileExist(tmp / "elsewhere"));
}

TEST_F(FileUtilsTest, PurgeMakesFilesAppearingAtRunTimeVisible) {
    files->setSearchPaths({tmp / "dl", "res"});
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/se/0001.mp3", "packaged"));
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

TEST_F(FileUtilsTest, WholeFileReadWriteIsBinaryAndLeavesNoTemporaryFiles) {
    std::vector<unsigned char> bytes = {0, 1, 2, 0xff, 0, '\n', '\r', 0x80};
    EXPECT_FALSE(files->writeDataToFile(bytes, "data/blob.bin"));  // folder missing
    ASSERT_TRUE(files->createDirectory("data/deep/er"));
    EXPECT_TRUE(files->isDirectoryExist(tmp / "writable/data/deep/er"));
    ASSERT_TRUE(files->writeDataToFile(bytes, "data/blob.bin"));
    EXPECT_EQ(files->getDataFromFile(tmp / "writable/data/blob.bin"), bytes);
    EXPECT_EQ(files->getFileSize(tmp / "writable/data/blob.bin"), 8);
    EXPECT_EQ(testsupport::listDir(tmp / "writable/data"), (std::vector<std::string>{"blob.bin", "deep"}));

    // Overwrite replaces the whole content.
    ASSERT_TRUE(files->writeStringToFile("short", tmp / "writable/data/blob.bin"));
    EXPECT_EQ(readRaw(tmp / "writable/data/blob.bin"), "short");

    ASSERT_TRUE(files->renameFile("data/blob.bin", "data/deep/moved.bin"));
    EXPECT_FALSE(files->isFileExist(tmp / "writable/data/blob.bin"));
    EXPECT_EQ(files->getStringFromFile(tmp / "writable/data/deep/moved.bin"), "short");

    EXPECT_TRUE(files->removeFile("data/deep/moved.bin"));
    EXPECT_FALSE(files->removeFile("data/deep/moved.bin"));
    EXPECT_TRUE(files->removeDirectory("data/deep"));
    EXPECT_FALSE(files->isDirectoryExist(tmp / "writable/data/deep"));
    EXPECT_TRUE(files->isDirectoryExist(tmp / "writable/data"));
    EXPECT_TRUE(files->getDataFromFile(tmp / "writable/data/none").empty());
    EXPECT_TRUE(files->getDataFromFile(tmp / "writable/data").empty());  // a folder reads as nothing
}

TEST_F(FileUtilsTest, NamesAreUsedLiterallyWithoutShellOrGlobbing) {
    const std::string odd = "a b $(touch pwned) * ? ~ `x` ; 'q' \"d\".txt";
    ASSERT_TRUE(files->writeStringToFile("literal", odd));
    EXPECT_EQ(readRaw(tmp / ("writable/" + odd)), "literal");
    EXPECT_FALSE(files->isFileExist(tmp / "writable/pwned"));
    ASSERT_TRUE(writeRaw(tmp / "pkg/res/star.txt", "star"));
    files->setSearchPaths({"res"});
    EXPECT_EQ(files->fullPathForFilename("*.txt"), "");
    EXPECT_EQ(files->fullPathForFilename("~/star.txt"), "");
}

TEST_F(FileUtilsTest, DefaultWritablePathFollowsXdgDataHome) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", (tmp / "xdg").c_str(), 1);
    files->setWritablePath("");
    EXPECT_EQ(files->getWritablePath(), tmp / "xdg/robolane/");
    EXPECT_TRUE(files->isDirectoryExist(tmp / "xdg/robolane"));
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

}  // namespace
