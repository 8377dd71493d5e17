// The program's drawn runs stop where they are asked to: at a scene (exit
// status 3 when it never comes), after --frames frames of a window run, and
// write the last frame shown. The window run uses SDL's offscreen video
// driver here, so no display is needed.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DesktopTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runProgram(const std::string& environment, const std::string& arguments) {
    ProgramRun run;
    // A data folder of its own for each run of the program.
    static int runs = 0;
    std::string data = testsupport::testFolder() + "road-data-" + std::to_string(++runs);
    std::string command = environment + " " + std::string(ROBOLANE_BINARY_DIR) + "/robolane --data-dir '" + data +
                          "' --server http://127.0.0.1:9 " + arguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    int status = pclose(pipe);
    engine::FileUtils::getInstance()->removeDirectory(data + "/");
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool noDisplay(const ProgramRun& run) { return run.status == 1 && run.output.find("no desktop display") != std::string::npos; }

}  // namespace

TEST(ProgramRoadOffscreen, StopsAtTheSceneAskedFor) {
    ProgramRun reached = runProgram("", "--offscreen 100 --stop-at TitleScene");
    if (noDisplay(reached)) GTEST_SKIP() << reached.output;
    EXPECT_EQ(reached.status, 0) << reached.output;
    EXPECT_NE(reached.output.find("reached TitleScene after 1 frames"), std::string::npos) << reached.output;

    ProgramRun never = runProgram("", "--offscreen 3 --stop-at NoSuchScene");
    EXPECT_EQ(never.status, 3) << never.output;
    EXPECT_NE(never.output.find("NoSuchScene not reached"), std::string::npos) << never.output;
}

TEST(ProgramRoadOffscreen, AWindowRunEndsAfterItsFramesAndWritesTheLastOne) {
    std::string shot = testsupport::testFolder() + "window-run-shot.png";
    std::remove(shot.c_str());
    ProgramRun run = runProgram("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy",
                         "--desktop --frames 5 --screenshot '" + shot + "'");
    if (noDisplay(run)) GTEST_SKIP() << run.output;
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("running scene: TitleScene"), std::string::npos) << run.output;
    engine::Image* image = engine::Image::createWithImageFile(shot);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 1280);
    EXPECT_EQ(image->getHeight(), 720);
    bool drawn = false;
    const auto& data = image->getData();
    for (std::size_t i = 0; i + 3 < data.size() && !drawn; i += 4) drawn = data[i] || data[i + 1] || data[i + 2];
    EXPECT_TRUE(drawn);
    engine::AutoreleasePool::getInstance()->clear();
}
