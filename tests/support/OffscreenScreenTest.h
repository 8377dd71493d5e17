// Base of the screen tests drawn offscreen: a 640 x 360 desktop frame showing
// the 1280 x 720 design, an application that starts nothing, pictures kept in
// the run's picture folder (support/TestFolders.h) and pixels read at design
// or display points.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <algorithm>
#include <cstdlib>
#include <map>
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
#include "engine/scene/Node.h"
#include "engine/text/LabelTTF.h"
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

    // A node's box on the display (1280 x 720 points), from its content size and transform.
    static engine::Rect displayBox(const engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        engine::Vec2 corners[4] = {{0, 0}, {size.width, 0}, {0, size.height}, {size.width, size.height}};
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const engine::Vec2& c : corners) {
            engine::Vec2 w = node->convertToWorldSpace(c);
            minX = std::min(minX, w.x);
            minY = std::min(minY, w.y);
            maxX = std::max(maxX, w.x);
            maxY = std::max(maxY, w.y);
        }
        return engine::Rect(minX, minY, maxX - minX, maxY - minY);
    }
    // True when `inner`'s display box lies within `outer`'s (a border of `slack` points allowed).
    static bool liesWithin(const engine::Node* inner, const engine::Node* outer, float slack = 2.0f) {
        engine::Rect a = displayBox(inner), b = displayBox(outer);
        return a.getMinX() >= b.getMinX() - slack && a.getMaxX() <= b.getMaxX() + slack &&
               a.getMinY() >= b.getMinY() - slack && a.getMaxY() <= b.getMaxY() + slack;
    }
    // The share of the frame's pixels inside a display box that differ clearly (by more than 60 in the sum of
    // the channels) from the box's most common colour: text or a picture drawn there gives ink, an empty or
    // covered box next to none.
    double inkIn(const std::vector<unsigned char>& rgba, const engine::Rect& box) const {
        int x0 = std::max(0, static_cast<int>(box.getMinX() * kFrameWidth / 1280.0f));
        int x1 = std::min(kFrameWidth - 1, static_cast<int>(box.getMaxX() * kFrameWidth / 1280.0f));
        int y0 = std::max(0, static_cast<int>(box.getMinY() * kFrameHeight / 720.0f));
        int y1 = std::min(kFrameHeight - 1, static_cast<int>(box.getMaxY() * kFrameHeight / 720.0f));
        if (x1 < x0 || y1 < y0 || rgba.size() < static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4) return 0.0;
        auto at = [&](int x, int y) { return &rgba[(static_cast<std::size_t>(kFrameHeight - 1 - y) * kFrameWidth + x) * 4]; };
        std::map<unsigned, int> counts;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const unsigned char* p = at(x, y);
                ++counts[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            }
        unsigned common = 0;
        int best = -1;
        for (const auto& kv : counts)
            if (kv.second > best) {
                best = kv.second;
                common = kv.first;
            }
        int r = static_cast<int>((common >> 8) & 15) * 16 + 8, g = static_cast<int>((common >> 4) & 15) * 16 + 8,
            b = static_cast<int>(common & 15) * 16 + 8;
        int ink = 0, all = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const unsigned char* p = at(x, y);
                ++all;
                ink += std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 60;
            }
        return all ? static_cast<double>(ink) / all : 0.0;
    }
    double inkIn(const std::vector<unsigned char>& rgba, const engine::Node* node) const {
        return inkIn(rgba, displayBox(node));
    }

    // The first visible text label under `root` (depth first) showing exactly `text`, or null.
    static engine::LabelTTF* labelShowing(engine::Node* root, const std::string& text) {
        if (!root || !root->isVisible()) return nullptr;
        if (auto* label = dynamic_cast<engine::LabelTTF*>(root))
            if (label->getString() == text) return label;
        for (engine::Node* child : root->getChildren())
            if (engine::LabelTTF* found = labelShowing(child, text)) return found;
        return nullptr;
    }

    NoGame game;
    std::unique_ptr<engine::DesktopApp> app;
    std::string error;

private:
    std::string m_folder;
};

}  // namespace testsupport
