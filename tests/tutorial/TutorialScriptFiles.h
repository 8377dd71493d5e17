// Ships a test's own tutorial script in front of the content pack's: the
// file is written under `root` (added once as the first search path) and
// the director reads its scripts afresh.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "Tutorial/TutorialDirector.h"
#include "engine/platform/FileUtils.h"

namespace tutorialtest {

// `name` is the script's file in the pack ("bic/script/..."); `searchPathAdded`
// is kept by the caller so the root goes in front only once.
inline void shipScript(const std::string& root, const std::string& name, const std::string& text,
                       bool& searchPathAdded) {
    std::filesystem::create_directories(std::filesystem::path(root + name).parent_path());
    if (std::FILE* f = std::fopen((root + name).c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    if (!searchPathAdded) engine::FileUtils::getInstance()->addSearchPath(root, true);
    searchPathAdded = true;
    engine::FileUtils::getInstance()->purgeCachedEntries();
    TutorialDirector::sharedInstance()->forgetScripts();
}

}  // namespace tutorialtest
