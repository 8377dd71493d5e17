/*
 * Makes folders on demand and hands out their paths: scratch folders that are deleted again, and
 * picture folders that stay. testFolder fills one of two remembered paths, one for the running
 * test and one for the process. A gtest listener removes the first as a test ends, and static
 * destruction removes whatever is left at exit.
 */
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string makeUniqueFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return std::string();
    return std::string(buffer.data()) + "/";
}

void removeFolder(std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    fs::remove_all(path, ec);
    // Cleared even when the removal failed, so the next testFolder call makes a new folder instead
    // of returning this one.
    path.clear();
}

// The folder of the test running now, and of the process outside tests.
struct Folders {
    std::string test;
    std::string process;
    ~Folders() {
        removeFolder(test);
        removeFolder(process);
    }
};

Folders& folders() {
    static Folders f;
    return f;
}

class RemoveTestFolder : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { removeFolder(folders().test); }
};

// Registered when this file is linked in, that is whenever a test asks for a folder.
const bool kListening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RemoveTestFolder());
    return true;
}();

}  // namespace

std::string testFolder() {
    (void)kListening;
    bool inTest = ::testing::UnitTest::GetInstance()->current_test_info() != nullptr;
    std::string& path = inTest ? folders().test : folders().process;
    // After a failed mkdtemp the path stays empty: the caller gets an empty string and the next
    // call tries again.
    if (path.empty()) path = makeUniqueFolder(inTest ? "robolane-test" : "robolane-tests");
    return path;
}

std::string keptPicturesDir(const std::string& area) {
    const char* chosen = std::getenv("ROBOLANE_TEST_PICTURES");
    // With the variable set to /out, area "title" gives /out/title/; an empty value counts as
    // unset.
    std::string root = chosen && *chosen ? std::string(chosen)
                                         : std::string(ROBOLANE_BINARY_DIR) + "/test-pictures/run-" +
                                               std::to_string(static_cast<long>(::getppid()));
    std::string dir = root + "/" + area + "/";
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir;
}

std::string keptPicture(const std::string& area, const std::string& name) { return keptPicturesDir(area) + name; }

}  // namespace testsupport
