// Helpers for file-based engine tests: the shared file helpers and a guard
// restoring the FileUtils settings.
#pragma once

#include <string>
#include <vector>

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

}  // namespace testsupport
