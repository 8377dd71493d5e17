// Base of the screen tests drawn offscreen: a 640 x 360 desktop frame showing
// the 1280 x 720 design, an application that starts nothing, pictures kept in
// the run's picture folder (support/TestFolders.h) and pixels read at design
// or display points.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Misc/misc.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/base/Ref.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "support/TestFolders.h"

namespace testsupport {

class NoGame : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class OffscreenScreenTest : public ::testing::Test {
protected:
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 360;

    // `folder` names the pictures' folder in the run's picture folder.
    explicit OffscreenScreenTest(std::string folder) : m_folder(std::move(folder)) {}

    // Opens the offscreen frame; false (with `error`) where there is no
    // offscreen OpenGL ES.
    bool openOffscreen() {
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = app->lastError();
            app.reset();
            return false;
        }
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1280, 720,
                                                                                  engine::ResolutionPolicy::NO_BORDER);
        return true;
    }
    void TearDown() override {
        app.reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
    }
    // Draws the next frame and keeps it as `name` in the test's folder.
    std::vector<unsigned char> capture(const std::string& name) {
        app->captureNextFrame();
        app->runFrames(1);
        std::vector<unsigned char> rgba = app->lastFramePixels();
        engine::writePngFile(keptPicture(m_folder, name), rgba, app->frameWidth(), app->frameHeight());
        return rgba;
    }
    // The pixel at a display point (1280 x 720, origin at the lower left).
    const unsigned char* pixel(const std::vector<unsigned char>& rgba, const engine::Vec2& p) const {
        int fx = static_cast<int>(p.x * kFrameWidth / 1280.0f);
        int fy = kFrameHeight - 1 - static_cast<int>(p.y * kFrameHeight / 720.0f);
        return &rgba[(static_cast<std::size_t>(fy) * kFrameWidth + static_cast<std::size_t>(fx)) * 4];
    }
    // Pixel brightness at a design point of the 960 x 640 layout.
    int brightness(const std::vector<unsigned char>& rgba, float x, float y) const {
        const unsigned char* p = pixel(rgba, misc::getScreenXY(x, y));
        return p[0] + p[1] + p[2];
    }

    NoGame game;
    std::unique_ptr<engine::DesktopApp> app;
    std::string error;

private:
    std::string m_folder;
};

}  // namespace testsupport
