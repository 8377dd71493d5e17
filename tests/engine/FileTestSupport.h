// Helpers for file-based engine tests: the shared file helpers, a guard
// restoring the FileUtils settings and a fixture that finds the test files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "support/TestFiles.h"

namespace testsupport {

// Restores search paths, package root and writable path of FileUtils.
class FileUtilsGuard {
public:
    FileUtilsGuard()
        : m_searchPaths(engine::FileUtils::getInstance()->getSearchPaths()),
          m_packageRoot(engine::FileUtils::getInstance()->getPackageRoot()) {}
    ~FileUtilsGuard() {
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_searchPaths);
        files->setPackageRoot(m_packageRoot);
        files->setWritablePath("");
        files->purgeCachedEntries();
    }

private:
    std::vector<std::string> m_searchPaths;
    std::string m_packageRoot;
};

// Puts the fixture folder first in the search paths for each test and drains
// the autorelease pool afterwards.
class FixtureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedPaths = engine::FileUtils::getInstance()->getSearchPaths();
        engine::FileUtils::getInstance()->addSearchPath(ROBOLANE_TEST_DATA_DIR, true);
    }
    void TearDown() override {
        engine::AutoreleasePool::getInstance()->clear();
        engine::FileUtils::getInstance()->setSearchPaths(m_savedPaths);
    }

private:
    std::vector<std::string> m_savedPaths;
};

}  // namespace testsupport
