// Offscreen desktop app for the pixel tests: a small frame, a design area of
// the same size, frames read back as RGBA (top row first).
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/base/Ref.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"
#include "support/TestFolders.h"

namespace desktoptest {

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
};

struct Frame {
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    // x from the left, y from the BOTTOM (design orientation).
    Pixel at(int x, int y) const {
        Pixel p;
        if (x < 0 || y < 0 || x >= width || y >= height) return p;
        std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)) * 4;
        p.r = rgba[i];
        p.g = rgba[i + 1];
        p.b = rgba[i + 2];
        p.a = rgba[i + 3];
        return p;
    }
    bool blank() const {
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (rgba[i] || rgba[i + 1] || rgba[i + 2]) return false;
        }
        return true;
    }
};

inline ::testing::AssertionResult near(const Pixel& p, int r, int g, int b, int tolerance = 3) {
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << "," << p.g << "," << p.b << ") is not near (" << r
                                         << "," << g << "," << b << ")";
}

// Draws one more frame of the running scene and answers it.
inline Frame captureFrame(engine::DesktopApp& app) {
    app.captureNextFrame();
    app.runFrames(1);
    Frame f;
    f.rgba = app.lastFramePixels();
    f.width = app.frameWidth();
    f.height = app.frameHeight();
    return f;
}

// A tap (touch 0 down and up) at a design point, through the director's touch dispatch.
inline void tap(const engine::Vec2& point) {
    engine::TouchDispatcher* touches = engine::Director::getInstance()->getTouchDispatcher();
    touches->touchBegan(0, point);
    touches->touchEnded(0, point);
}

// The run's folder for the frames the desktop tests keep for people to look at.
inline std::string keptPicturesDir() { return testsupport::keptPicturesDir("desktop"); }

// The test's own folder for the pictures it writes and reads back.
inline std::string picturesDir() { return testsupport::testFolder(); }

// Writes a straight-alpha RGBA picture of w x h filled by `fill(x, yFromTop)`.
template <typename F>
std::string writePicture(const std::string& name, int w, int h, F fill) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            fill(x, y, p);
        }
    }
    std::string path = picturesDir() + name;
    if (!engine::writePngFile(path, rgba, w, h)) return std::string();
    return path;
}

// A 48x32 opaque gradient (a sky), its red and blue turned by `shift`.
inline void fillSky(int x, int y, unsigned char* p, int shift = 0) {
    p[0] = static_cast<unsigned char>(5 * x + shift);
    p[1] = static_cast<unsigned char>(8 * y);
    p[2] = static_cast<unsigned char>(180 - shift);
    p[3] = 255;
}

inline std::string skyPicture() {
    return writePicture("sky.png", 48, 32, [](int x, int y, unsigned char* p) { fillSky(x, y, p); });
}

// 60x72: 21 transparent rows, a soft row, then opaque stripes (a ground strip).
inline std::string groundPicture() {
    return writePicture("ground.png", 60, 72, [](int x, int y, unsigned char* p) {
        p[0] = static_cast<unsigned char>(30 + 3 * y);
        p[1] = static_cast<unsigned char>((x * 7) % 256);
        p[2] = static_cast<unsigned char>(y % 9 == 0 ? 250 : 60);
        p[3] = y < 21 ? 0 : y == 21 ? 100 : 255;
    });
}

class OffscreenTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 90;

    void SetUp() override { open(kWidth, kHeight); }

    void open(int width, int height) {
        app.reset();
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = width;
        options.height = height;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            std::string reason = app->lastError();
            app.reset();
            GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << reason
                         << "); tools/setup.sh installs SDL2 and Mesa";
        }
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(
            static_cast<float>(width), static_cast<float>(height), engine::ResolutionPolicy::NO_BORDER);
    }

    void TearDown() override {
        app.reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
    }

    // Runs the scene for `frames` frames and answers the last one.
    Frame render(engine::Scene* scene, int frames = 2) {
        auto* d = engine::Director::getInstance();
        if (d->getRunningScene()) d->replaceScene(scene);
        else d->runWithScene(scene);
        if (frames > 1) app->runFrames(frames - 1);
        return renderFrame();
    }

    // One more frame of the running scene.
    Frame renderFrame() { return captureFrame(*app); }

    std::unique_ptr<engine::DesktopApp> app;
};

}  // namespace desktoptest
