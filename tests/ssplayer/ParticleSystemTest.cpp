/*
 * Checks particle systems made from description files: the settings read, emission and ageing, the
 * draw they record, and the outcome of missing, damaged or odd descriptions. The tests call update
 * with chosen time steps instead of running a scene, so particle counts follow from the emission
 * rate and the time passed. Systems are left to the autorelease pool, which the fixture drains
 * after each test.
 */
#include <gtest/gtest.h>

#include "TestContent.h"
#include "engine/base/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/Texture2D.h"
#include "engine/render/RecordingRenderer.h"

using engine::ParticleSystem;

namespace {
class ParticleSystemTest : public ::testing::Test {
protected:
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }
    sstest::TestContent content;
};
}  // namespace

TEST_F(ParticleSystemTest, ReadsTheDescriptionAndEmits) {
    content.writePng("dlc/particle/fx/spark.png", 8, 8);
    content.writeParticle("dlc/particle/fx/fx.plist", "spark.png", 0.5f, 20, 0.4f);
    ParticleSystem* system = ParticleSystem::create("dlc/particle/fx/fx.plist");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_FLOAT_EQ(system->getDuration(), 0.5f);
    // The rate is the particle count over the lifespan: 20 / 0.4 s = 50 a second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    EXPECT_EQ(system->getGravity(), engine::Vec2(0, -50));
    ASSERT_NE(system->getTexture(), nullptr);
    // Premultiplied pictures: the straight-alpha source factor becomes ONE.
    EXPECT_EQ(system->getBlendFunc(), (engine::BlendFunc{engine::blend::ONE, engine::blend::ONE}));
    EXPECT_TRUE(system->isActive());

    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 4u);  // 50 a second, counted strictly past each period
    for (const auto& p : system->particles()) EXPECT_GT(p.position.y, 0.0f);  // launched upwards
    system->update(0.1f);
    system->update(0.1f);
    system->update(0.1f);
    unsigned before = system->getParticleCount();
    EXPECT_LE(before, 20u);
    // The four steps so far make 0.4 s, inside the duration of 0.5 s; this one brings 0.6 s and
    // ends the emission.
    system->update(0.2f);  // past the duration
    EXPECT_FALSE(system->isActive());
    // Another second outlasts the lifespan of 0.4 s, so the particles still in flight die out.
    for (int i = 0; i < 10; ++i) system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isFinished());

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->update(0.05f);
    EXPECT_GT(system->getParticleCount(), 0u);
    system->stopSystem();
    EXPECT_FALSE(system->isActive());
}

TEST_F(ParticleSystemTest, DrawsOneQuadPerParticle) {
    content.writePng("p/spark.png", 4, 4);
    content.writeParticle("p/fx.plist", "spark.png", -1.0f, 10, 1.0f);
    ParticleSystem* system = ParticleSystem::create("p/fx.plist");
    ASSERT_NE(system, nullptr);
    system->setPosition(100, 50);
    system->update(0.35f);
    // Ten particles living 1 s make one every 0.1 s, and 0.35 s has passed three such periods.
    ASSERT_EQ(system->getParticleCount(), 3u);
    engine::RecordingRenderer renderer;
    system->visit(renderer, engine::AffineTransform::identity());
    auto draws = renderer.drawCommands();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].count, 3);
    EXPECT_NE(draws[0].textureKey.find("spark.png"), std::string::npos);
    // Three quads of four corners each, sent in a single draw.
    ASSERT_EQ(draws[0].positions.size(), 12u);
    // Centred on the emitter horizontally, in world space.
    float sumX = 0;
    for (const auto& p : draws[0].positions) sumX += p.x;
    // The corners lie evenly around each particle, so their mean x is the mean of the particle
    // centres, here the emitter's 100.
    EXPECT_NEAR(sumX / 12.0f, 100.0f, 0.01f);
    EXPECT_FALSE(system->isFinished());  // endless
}

TEST_F(ParticleSystemTest, MissingOrDamagedDescriptionsGiveNoSystem) {
    engine::Log::Capture log;
    EXPECT_EQ(ParticleSystem::create("nope.plist"), nullptr);
    // The key has no value and neither the dict nor the plist is closed.
    content.writeText("bad.plist", "<plist><dict><key>x</key>");
    EXPECT_EQ(ParticleSystem::create("bad.plist"), nullptr);
    // A picture name leaving the content folder is not loaded.
    content.writePng("outside.png", 2, 2);
    content.writeParticle("fx/evil.plist", "../outside.png");
    ParticleSystem* system = ParticleSystem::create("fx/evil.plist");
    // Only the picture is turned down; the system itself is still made.
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTexture(), nullptr);
    // Time passes as usual, yet without a texture nothing may reach the renderer.
    system->update(0.2f);
    engine::RecordingRenderer renderer;
    system->visit(renderer, engine::AffineTransform::identity());
    EXPECT_TRUE(renderer.drawCommands().empty());
}

TEST_F(ParticleSystemTest, OddNumbersFallBackToDefaults) {
    content.writePng("q/spark.png", 4, 4);
    content.writeText("q/odd.plist",
                      "<plist><dict>"
                      "<key>maxParticles</key><string>-40</string>"
                      "<key>particleLifespan</key><string>nan</string>"
                      "<key>blendFuncSource</key><string>-5</string>"
                      "<key>blendFuncDestination</key><string>1e30</string>"
                      "<key>emitterType</key><string>1</string>"
                      "<key>textureFileName</key><string>spark.png</string>"
                      "</dict></plist>");
    engine::Log::Capture log;
    ParticleSystem* system = ParticleSystem::create("q/odd.plist");
    ASSERT_NE(system, nullptr);
    // A negative count becomes 0. With a lifespan that is not a number, the rate has to come out
    // as 0 and not as nan, or the update below could emit without bound.
    EXPECT_EQ(system->getTotalParticles(), 0u);
    EXPECT_EQ(system->getEmissionRate(), 0.0f);
    // Neither blend factor is usable, so the premultiplied default takes the place of both.
    EXPECT_EQ(system->getBlendFunc(), engine::BlendFunc::alphaPremultiplied());
    EXPECT_TRUE(log.contains("radius mode"));
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
}
