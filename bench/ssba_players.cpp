// Cost of stepping many animation players: 200 players of a 60-part
// animation (written with the .ssba writer) for 600 frames, on the headless
// back end (director main loop with the recording renderer, so the figure
// includes laying out, visiting and recording every part).
#include <benchmark/benchmark.h>

#include <vector>

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "SsbaWriter.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Ref.h"
#include "engine/platform/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// Counts draw calls and keeps nothing: isolates the players' own cost from
// the recording renderer's bookkeeping.
class CountingRenderer : public engine::Renderer {
public:
    std::size_t quads = 0;
    void drawQuads(const engine::Texture2D*, const engine::V3F_C4B_T2F_Quad*, int count, const engine::AffineTransform&,
                   const engine::BlendFunc&, const engine::ShaderProgram*, const engine::Uniforms&) override {
        quads += static_cast<std::size_t>(count);
    }
    void drawTriangles(const engine::Vec2*, const engine::Color4B*, int, const engine::AffineTransform&,
                       const engine::BlendFunc&, const engine::ShaderProgram*) override {}
    void pushScissor(const engine::Rect&) override {}
    void popScissor() override {}
};

constexpr int kPlayers = 200;
constexpr int kParts = 60;
constexpr int kFrames = 600;

void BM_SsbaPlayers(benchmark::State& state) {
    const auto headerFlags = static_cast<uint32_t>(state.range(0));
    const bool record = state.range(1) != 0;
    engine::HeadlessApp app;
    CountingRenderer counting;
    if (!record) app.director()->setRenderer(&counting);
    // The animation's picture is a generated texture put in place of its name.
    std::vector<unsigned char> pixels(256 * 256 * 4, 200);
    engine::Texture2D* texture = engine::Texture2D::createWithData(pixels.data(), 256, 256, "bench/parts.png");
    SSImageList::hookTexture("parts.png", texture);
    ssba_writer::Animation written = ssba_writer::makeSample(kParts, 60, 30, headerFlags, {"parts.png"});
    std::string reason;
    ssba::AnimationPtr animation = ssba::Animation::parse(ssba_writer::write(written), &reason);
    if (!animation) {
        state.SkipWithError(reason.c_str());
        return;
    }
    SSImageList* images = SSImageList::create(animation.get(), "");
    images->retain();  // the players retain it too, once they exist

    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    for (int i = 0; i < kPlayers; ++i) {
        SSPlayer* player = SSPlayer::create(animation, images, false);
        player->setPosition(static_cast<float>(i % 20) * 60.0f, static_cast<float>(i / 20) * 70.0f);
        player->setScale(0.5f);
        player->setStep(1.0f + static_cast<float>(i % 3) * 0.25f);
        player->playAtLoop();
        scene->addChild(player);
    }
    app.stepFrame();

    std::size_t draws = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) app.stepFrame(1.0f / 60.0f);
        draws += record ? app.renderer().drawCommands().size() : counting.quads / kFrames;
        counting.quads = 0;
    }
    // Seconds per frame (shown with an SI prefix: "m" is milliseconds, "u" microseconds).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrames,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(state.iterations());
    scene->removeAllChildren();
    images->release();
    app.director()->setRenderer(&app.renderer());
    SSImageList::clearHooking();
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace

// First argument, header flags: 0 batch nodes per texture run, 0x1 one sprite
// per record, 0x2 colour-blend program, 0x8 parent transforms with batch nodes.
// Second argument: 1 with the recording renderer, 0 with a renderer that
// only counts.
BENCHMARK(BM_SsbaPlayers)
    ->ArgsProduct({{0, 0x1, 0x2, 0x8}, {1, 0}})
    ->ArgNames({"flags", "record"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
