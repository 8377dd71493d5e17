// The program's offscreen mode: frames drawn with OpenGL ES, the last one
// written as a PNG, the scene tree printed; option mistakes are refused.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DesktopTestSupport.h"
#include "engine/platform/Image.h"

namespace {

// Launches the built program through the shell and judges it by exit status, printed text and the
// picture it saves. The helper collects both output streams and returns the exit status, or -1 if
// the program could not be started or did not exit normally. One test checks a short drawn run,
// the other that faulty options end with status 2.
int runProgram(const std::string& arguments, std::string* output = nullptr) {
    std::string command = std::string(ROBOLANE_BINARY_DIR) + "/robolane " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ProgramOffscreen, DrawsFramesAndWritesTheLastOne) {
    std::string dir = testsupport::testFolder();
    std::string shot = dir + "program-shot.png";
    // Removes an old picture, so that only one written by this run can satisfy the checks.
    std::remove(shot.c_str());
    std::string output;
    int status = runProgram("--offscreen 3 --screenshot '" + shot + "' --data-dir '" + dir + "program-data'", &output);
    if (status == 1 && output.find("no desktop display") != std::string::npos) {
        GTEST_SKIP() << "offscreen OpenGL ES is not available here: " << output;
    }
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Scene"), std::string::npos) << output;
    engine::Image* image = engine::Image::createWithImageFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 1280);
    EXPECT_EQ(image->getHeight(), 720);
    bool drawn = false;
    const auto& data = image->getData();
    // Looks at the colour channels only, since opaque black would otherwise count as drawn, and
    // stops at the first coloured pixel.
    for (std::size_t i = 0; i + 3 < data.size() && !drawn; i += 4) drawn = data[i] || data[i + 1] || data[i + 2];
    EXPECT_TRUE(drawn);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(ProgramOffscreen, RefusesBadOptions) {
    EXPECT_EQ(runProgram("--screenshot /tmp/never.png"), 2);
    EXPECT_EQ(runProgram("--offscreen many"), 2);
    EXPECT_EQ(runProgram("--offscreen"), 2);
}
