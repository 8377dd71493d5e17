// Offscreen drawing of a busy 1280x720 scene with the GL renderer on Mesa:
// 600 frames per run, moving sprites of several pictures, translucent colour
// layers, draw nodes, a scissored strip and a stencil-clipped panel. Reports
// the time per frame (GL finished every frame), draw calls and quads per
// frame, and the peak resident memory of the process.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/base/Ref.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"

using namespace engine;

namespace {

// runBusyScene drives the whole measurement: it starts an offscreen app, gives the Director a
// scene from busyScene, draws two untimed frames and then times batches of kFrames frames.
// busyScene puts everything into one tree fed by four generated textures; ScissorStrip and
// ClippedPanel override visit to wrap the drawing of their children in scissor or stencil state.
// The registered benchmarks vary only the number of sprites and the order of their pictures. Frame
// statistics are copied out while the app still exists, and the shared texture cache and
// autorelease pool are emptied once it is gone.
constexpr int kFrames = 600;

// On Linux ru_maxrss is in kilobytes. It is a high-water mark of the process and never falls, so a
// later benchmark reports at least the peak of the earlier ones.
long peakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Paints an opaque disc on a transparent square. The colour formulas fit a byte for index 0 to 3
// (index 3 gives red 220, green 105); index 4 would give red 280 and wrap.
Texture2D* makeTexture(int index, int size) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &rgba[static_cast<std::size_t>((y * size + x) * 4)];
            int dx = x - size / 2, dy = y - size / 2;
            // Compares squared distances, so no root is needed: for size 64 the limit is 1024, and
            // the corner (0, 0) gives 32*32 + 32*32 = 2048, outside.
            bool inside = dx * dx + dy * dy < size * size / 4;
            p[0] = static_cast<unsigned char>(inside ? 60 * index + 40 : 0);
            p[1] = static_cast<unsigned char>(inside ? 255 - 50 * index : 0);
            p[2] = static_cast<unsigned char>(inside ? (x * 255) / size : 0);
            p[3] = inside ? 255 : 0;
        }
    }
    return Texture2D::createWithData(rgba.data(), size, size, "bench-picture-" + std::to_string(index));
}

class ScissorStrip : public Node {
public:
    ENGINE_CREATE_FUNC(ScissorStrip)
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override {
        // The rectangle is fixed, whatever the node's transform: full width, y from 190 to 590.
        // Push and pop must stay paired, or the clip would reach nodes drawn after the strip.
        renderer.pushScissor(Rect(0, 190, 1280, 400));
        Node::visit(renderer, parentWorld);
        renderer.popScissor();
    }
};

// The mask is held by a reference of its own and is not a child, so the ordinary visit of the
// children does not draw it as a picture.
class ClippedPanel : public Node {
public:
    ENGINE_CREATE_FUNC(ClippedPanel)
    ~ClippedPanel() override {
        if (m_mask) m_mask->release();
    }
    void setMask(Node* mask) {
        // Retaining before releasing keeps the node alive when the same mask is set again. The
        // mask must not be null.
        mask->retain();
        if (m_mask) m_mask->release();
        m_mask = mask;
    }
    void visit(Renderer& renderer, const AffineTransform& parentWorld) override {
        if (!m_mask) return Node::visit(renderer, parentWorld);
        // The order matters: the mask is drawn between begin and end, the children after that
        // against the finished stencil, and the pop ends the clipping. The mask gets parentWorld,
        // so its position counts in the space of the panel's parent.
        renderer.beginStencilMask(0.5f, false);
        m_mask->visit(renderer, parentWorld);
        renderer.endStencilMask();
        Node::visit(renderer, parentWorld);
        renderer.popStencil();
    }

private:
    Node* m_mask = nullptr;
};

// `sprites` moving sprites; with `interleaved` the pictures alternate in draw
// order (one draw call per sprite), otherwise they come grouped by picture.
Scene* busyScene(int sprites, bool interleaved) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(20, 30, 60, 255), 1280, 720));
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 4; ++i) textures.push_back(makeTexture(i, 64));

    ScissorStrip* strip = ScissorStrip::create();
    scene->addChild(strip);
    for (int i = 0; i < sprites; ++i) {
        // Grouped with 500 sprites, i = 124 gives 496 / 500 = 0 and i = 125 gives 1; the last,
        // 1996 / 500, gives 3, so the index stays below 4.
        int t = interleaved ? i % 4 : (i * 4) / sprites;
        Sprite* s = Sprite::createWithTexture(textures[static_cast<std::size_t>(t)]);
        // The steps 37 and 53 share no factor with 1280 and 720, so no starting position repeats
        // within the first 11520 sprites.
        s->setPosition(static_cast<float>((i * 37) % 1280), static_cast<float>((i * 53) % 720));
        s->setScale(0.5f + static_cast<float>(i % 5) * 0.2f);
        s->setOpacity(static_cast<uint8_t>(128 + (i % 4) * 40));
        s->runAction(RepeatForever::create(RotateBy::create(2.0f, 360.0f)));
        // Moving 40 right and 40 back leaves no drift, however many frames run. The nullptr ends
        // the argument list.
        s->runAction(RepeatForever::create(Sequence::create(MoveBy::create(1.0f, Vec2(40, 0)),
                                                            MoveBy::create(1.0f, Vec2(-40, 0)), nullptr)));
        (i % 3 == 0 ? static_cast<Node*>(strip) : static_cast<Node*>(scene))->addChild(s);
    }
    for (int i = 0; i < 40; ++i) {
        LayerColor* dim = LayerColor::create(Color4B(255, 255, 255, 24), 120, 60);
        dim->setPosition(static_cast<float>((i * 131) % 1160), static_cast<float>((i * 71) % 660));
        scene->addChild(dim);
    }
    DrawNode* draw = DrawNode::create();
    for (int i = 0; i < 60; ++i) {
        draw->drawDot(Vec2(static_cast<float>((i * 97) % 1280), static_cast<float>((i * 41) % 720)), 12,
                      Color4F(1, 1, 0, 0.5f));
    }
    Vec2 radar[6] = {{600, 300}, {680, 340}, {680, 420}, {600, 460}, {520, 420}, {520, 340}};
    draw->drawPolygon(radar, 6, Color4F(0, 1, 1, 0.5f), 1, Color4F(0, 1, 1, 1));
    scene->addChild(draw);

    ClippedPanel* panel = ClippedPanel::create();
    Sprite* mask = Sprite::createWithTexture(textures[0]);
    mask->setPosition(1100, 560);
    mask->setScale(4.0f);
    panel->setMask(mask);
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::createWithTexture(textures[static_cast<std::size_t>(i % 4)]);
        s->setPosition(static_cast<float>(980 + (i % 10) * 24), static_cast<float>(440 + (i / 10) * 48));
        panel->addChild(s);
    }
    scene->addChild(panel);
    return scene;
}

void runBusyScene(benchmark::State& state, bool interleaved) {
    DesktopOptions options;
    options.offscreen = true;
    options.width = 1280;
    options.height = 720;
    auto app = std::make_unique<DesktopApp>(options);
    if (!app->init()) {
        state.SkipWithError(("no offscreen OpenGL ES: " + app->lastError()).c_str());
        return;
    }
    Director::getInstance()->runWithScene(busyScene(static_cast<int>(state.range(0)), interleaved));
    app->runFrames(2);  // uploads and program compiles out of the way
    // Waits for the warm-up's GL work, which would otherwise be charged to the first timed frame.
    glFinish();
    double frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            app->runFrames(1);
            glFinish();
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += kFrames;
    }
    // This refers to data inside the renderer, so the counters must be filled before app.reset().
    const GLRenderer::Stats& stats = app->renderer()->lastFrameStats();
    state.counters["frames"] = frames;
    state.counters["ms_per_frame"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["quads"] = stats.quads;
    state.counters["triangles"] = stats.triangles;
    app.reset();
    TextureCache::getInstance()->removeAllTextures();
    AutoreleasePool::getInstance()->clear();
    state.counters["peak_rss_mb"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void BM_BusySceneGrouped(benchmark::State& state) { runBusyScene(state, false); }
void BM_BusySceneInterleaved(benchmark::State& state) { runBusyScene(state, true); }

}  // namespace

// One iteration is already 600 frames, so the count is fixed instead of left to the library.
BENCHMARK(BM_BusySceneGrouped)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusySceneInterleaved)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
