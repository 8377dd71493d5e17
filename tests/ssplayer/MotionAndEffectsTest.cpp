/*
 * Checks how numbered unit motions are named, cached and swapped, and how effect layers create,
 * reuse, delay and drop particle systems and animation players. The tests write small pictures and
 * animations into a TestContent; the x position of the single part in each animation is a mark
 * naming its file, which markOf reads back from a player. Frames are stepped by hand through a
 * headless app, so delays and idle times pass only where a test lets them. SsbaCache and the
 * autorelease pool outlive a test, so MotionTest empties both when it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "Misc/Hash32.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "TestContent.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using engine::Vec2;
namespace w = ssba_writer;

namespace {

// One-part animation whose part x position tells which file it came from.
w::Animation marked(int mark, int frames = 3) {
    w::Animation a;
    a.images = {"u.png"};
    a.parts = {{"root", -1, 0, false, 0}};
    // Each frame carries the same mark, so a test may read it whichever frame the player has
    // reached.
    for (int f = 0; f < frames; ++f) {
        w::Frame frame;
        w::Record r;
        r.posX = mark;
        frame.records.push_back(r);
        a.frames.push_back(frame);
    }
    return a;
}

// Writes motions 0 to 10 for forms 0 and 1, and with extra also 100 to 110, each marked form *
// 1000 + motion: form 1 motion 2 reads back as 1002. skipMotion leaves out one of the basic files
// and counts across both forms as form * 11 + motion, so 5 is form 0 motion 5 and 13 is form 1
// motion 2. The default -1 matches no file.
void writeUnit(sstest::TestContent& content, const std::string& folder, const std::string& stem, bool extra,
               int skipMotion = -1) {
    content.writePng(folder + "u.png", 16, 16);
    for (int form = 0; form < 2; ++form) {
        for (int m = 0; m <= 10; ++m) {
            if (form * 11 + m == skipMotion) continue;
            content.writeSsba(folder + ssba::motionFileName(stem, form, m), marked(form * 1000 + m));
        }
        if (!extra) continue;
        for (int m = 100; m <= 110; ++m) content.writeSsba(folder + ssba::motionFileName(stem, form, m), marked(form * 1000 + m));
    }
}

// A player without part states gives -1, a value no mark here uses, so a failed load cannot pass
// for a file.
float markOf(SSPlayer* player) { return player->getPartStates().empty() ? -1 : player->getPartStates()[0]->x; }

}  // namespace

TEST(MotionFiles, IndicesAndNames) {
    // Indices 0 to 21 hold motions 0 to 10 of form 0 and then of form 1; 22 to 43 hold motions 100
    // to 110 in the same order. Index 30 is 30 - 22 = 8, so form 0 motion 108, and index 43 is 43
    // - 33 = 10, so form 1 motion 110.
    struct Case {
        int index, form, motion;
    } cases[] = {{0, 0, 0}, {10, 0, 10}, {11, 1, 0}, {21, 1, 10}, {22, 0, 100}, {30, 0, 108}, {33, 1, 100}, {43, 1, 110}};
    for (const Case& c : cases) {
        int form = -1, motion = -1;
        ASSERT_TRUE(ssba::motionFileOf(c.index, form, motion));
        EXPECT_EQ(form, c.form) << c.index;
        EXPECT_EQ(motion, c.motion) << c.index;
    }
    int f, m;
    // 44 is one past the last index and -1 one before the first. The return value is the only sign
    // of refusal checked here, so callers have to test it before they use the form and motion.
    EXPECT_FALSE(ssba::motionFileOf(44, f, m));
    EXPECT_FALSE(ssba::motionFileOf(-1, f, m));
    EXPECT_EQ(ssba::motionFileName("00012", 1, 7), "00012_1_007.ssba");
    // The last field is the extra-motions flag. It belongs to the key because the same unit loaded
    // with and without extra motions gives sets of different size.
    EXPECT_EQ(SsbaCache::keyFor(12, "00012", "dlc/ss/00012/", false), "12:00012:dlc/ss/00012/:0");
}

class MotionTest : public ::testing::Test {
protected:
    // Two tests here use unit 00012 in the same folder, one of them with a file left out. Without
    // clearing the cache, the second could be served the set loaded for the first.
    void TearDown() override {
        SsbaCache::getInstance()->clearCache();
        engine::AutoreleasePool::getInstance()->clear();
    }
    // Declared before app, so it is built first and destroyed last, and the files exist for as
    // long as the app does.
    sstest::TestContent content;
    engine::HeadlessApp app;
};

TEST_F(MotionTest, ListWithoutExtraMotions) {
    writeUnit(content, "dlc/ss/00012/", "00012", false, /*skip*/ 5);
    engine::Log::Capture log;
    SSPlayerList* list = SSPlayerList::create(12, "00012", "dlc/ss/00012/", SsbaCache::getInstance());
    ASSERT_NE(list, nullptr);
    list->retain();  // as the battle unit does
    EXPECT_EQ(list->getPlayerCount(), 22);
    EXPECT_FALSE(list->hasExtraMotions());
    // Stays -1 until changeAnimation has chosen a motion.
    EXPECT_EQ(list->getAnimationType(), -1);
    for (int i = 0; i < 22; ++i) {
        SSPlayer* p = list->getPlayer(i);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getTag(), 12);
        EXPECT_FALSE(p->isPlaying());
    }
    EXPECT_FALSE(list->getPlayer(5)->hasAnimation());  // missing file: a player that shows nothing
    // Index 13 is form 1 motion 2 (13 - 11), marked 1 * 1000 + 2. The file missing at index 5 has
    // not shifted the ones after it.
    EXPECT_EQ(markOf(list->getPlayer(13)), 1002.0f);

    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    SSPlayer* shown = nullptr;
    // changeAnimation takes the pointer by reference. With no player shown before, there are no
    // settings or parent to carry over, so the test adds the new player to the scene itself.
    list->changeAnimation(shown, 0);
    ASSERT_EQ(shown, list->getPlayer(0));
    scene->addChild(shown, 7);
    // These settings, the z-order 7 and the tag 99 differ from what a player in the list starts
    // with, so the swap to motion 12 below can show that each was carried over.
    shown->setPosition(40, 50);
    shown->setScale(0.5f);
    shown->setFlipX(true);
    shown->setTag(99);
    shown->playAtLoop();

    // Motions 22..43 do not exist for this unit, nor do negative ones: refused.
    SSPlayer* before = shown;
    list->changeAnimation(shown, 30);
    list->changeAnimation(shown, -1);
    list->changeAnimation(shown, 44);
    EXPECT_EQ(shown, before);
    EXPECT_TRUE(shown->isPlaying());
    EXPECT_TRUE(log.contains("not loaded"));

    list->changeAnimation(shown, 12);
    ASSERT_EQ(shown, list->getPlayer(12));
    EXPECT_FALSE(before->isPlaying());
    EXPECT_EQ(before->getParent(), nullptr);
    EXPECT_EQ(shown->getParent(), scene);
    EXPECT_EQ(shown->getPosition(), Vec2(40, 50));
    EXPECT_FLOAT_EQ(shown->getScaleX(), 0.5f);
    EXPECT_TRUE(shown->isFlipX());
    EXPECT_EQ(shown->getZOrder(), 7);
    EXPECT_EQ(shown->getTag(), 99);
    EXPECT_FALSE(shown->isPlaying());  // the caller starts it
    EXPECT_EQ(list->getAnimationType(), 12);
    shown->playAtLoop();
    app.stepFrame(1.0f / 30);
    EXPECT_EQ(shown->getFrameNo(), 1);  // its update runs

    // The current motion again: stopped, kept.
    list->changeAnimation(shown, 12);
    EXPECT_EQ(shown, list->getPlayer(12));
    EXPECT_FALSE(shown->isPlaying());
    list->release();
}

TEST_F(MotionTest, ListWithExtraMotions) {
    writeUnit(content, "dlc/ss/00034/", "00034", true);
    // The cache may be null: the list still ends up with all 44 motions.
    SSPlayerList* list = SSPlayerList::create(34, "00034", "dlc/ss/00034/", nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->hasExtraMotions());
    EXPECT_EQ(list->getPlayerCount(), 44);
    SSPlayer* shown = nullptr;
    list->changeAnimation(shown, 30);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(markOf(shown), 108.0f);  // form 0 motion 108
    // Index 43 is form 1 motion 110, hence 1000 + 110.
    EXPECT_EQ(markOf(list->getPlayer(43)), 1110.0f);
    shown->playAtLoop();
    // 44 is out of range for a full list too, so the call is refused and motion 30 plays on.
    list->changeAnimation(shown, 44);
    EXPECT_EQ(shown, list->getPlayer(30));
    EXPECT_TRUE(shown->isPlaying());
}

TEST_F(MotionTest, CacheEntriesByKey) {
    writeUnit(content, "dlc/ss/00012/", "00012", false);
    SsbaCache* cache = SsbaCache::getInstance();
    const SsbaCache::Entry& first = cache->get(12, "00012", "dlc/ss/00012/", false);
    const SsbaCache::Entry& second = cache->get(12, "00012", "dlc/ss/00012/", false);
    // The pointers are compared, not the contents: a second request with the same key must be
    // served from the first entry instead of loading again.
    EXPECT_EQ(first.motions, second.motions);
    EXPECT_EQ(first.imageList, second.imageList);
    EXPECT_EQ(first.motions->size(), 22u);
    // All 22 motions name the same picture, so the set shares one image list with one entry.
    EXPECT_EQ(first.imageList->size(), 1u);
    EXPECT_EQ(cache->size(), 1u);
    // The changed flag makes a new key and therefore a second entry. Files that do not exist leave
    // null slots, so an index keeps its meaning. The entry obtained first is read again after this
    // call and must stay valid when another one is added.
    const SsbaCache::Entry& other = cache->get(12, "00012", "dlc/ss/00012/", true);
    EXPECT_NE(other.motions, first.motions);
    EXPECT_EQ(other.motions->size(), 44u);
    EXPECT_EQ((*other.motions)[30], nullptr);  // no such file
    EXPECT_EQ(cache->size(), 2u);
    // A player made from a cached set keeps its data after the cache is cleared.
    SSPlayer* player = SSPlayer::create((*first.motions)[3], first.imageList, false);
    cache->clearCache();
    EXPECT_EQ(cache->size(), 0u);
    player->playAtLoop();
    player->update(1.0f / 30);
    EXPECT_EQ(markOf(player), 3.0f);
}

// ---- effect layers ----

class EffectLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        app.director()->runWithScene(scene);
        app.stepFrame();
        layer = ParticleLayer::create();
        scene->addChild(layer);
        // The content covers one particle effect, played as number 2, and three animations of four
        // frames: 7999 in the numbered folder, 8000 at the content root, and "hit" in the folder
        // for named ones. Each animation has its own u.png beside it.
        content.writePng("dlc/particle/effect_status_up/p.png", 4, 4);
        content.writeParticle("dlc/particle/effect_status_up/effect_status_up.plist", "p.png", 0.5f, 10, 0.3f);
        content.writePng("dlc/ssba/u.png", 8, 8);
        content.writeSsba("dlc/ssba/7999.ssba", marked(7999, 4));
        content.writePng("u.png", 8, 8);
        content.writeSsba("8000.ssba", marked(8000, 4));
        content.writePng("dlc/named_ssba/u.png", 8, 8);
        content.writeSsba("dlc/named_ssba/hit.ssba", marked(1, 4));
    }
    // The layer is used here, so a test that resets it has to put a live one in its place before
    // it ends.
    void TearDown() override {
        layer->purgeAll();
        engine::AutoreleasePool::getInstance()->clear();
    }
    sstest::TestContent content;
    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
    ParticleLayer* layer = nullptr;
};

TEST_F(EffectLayerTest, FileNamesAndScales) {
    EXPECT_EQ(ParticleLayer::particleFileFor(1), "dlc/particle/effect_smoke/effect_smoke.plist");
    EXPECT_EQ(ParticleLayer::particleFileFor(6), "dlc/particle/effect_fire_attack/effect_fire_attack.plist");
    // A number without a name of its own falls back to a four-digit file directly in the particle
    // folder.
    EXPECT_EQ(ParticleLayer::particleFileFor(9), "dlc/particle/0009.plist");
    std::string folder, file;
    // 7999 still comes from dlc/ssba while 8000 is looked up at the content root. Smaller numbers
    // are padded to four digits, so 1 becomes 0001.ssba.
    ParticleLayer::ssbaFileFor(7999, folder, file);
    EXPECT_EQ(folder + file, "dlc/ssba/7999.ssba");
    ParticleLayer::ssbaFileFor(8000, folder, file);
    EXPECT_EQ(folder + file, "8000.ssba");
    ParticleLayer::ssbaFileFor(1, folder, file);
    EXPECT_EQ(folder + file, "dlc/ssba/0001.ssba");

    // The device type is global state. The checks below are EXPECTs, which do not leave the test
    // on failure, so the line that restores it is reached even when a scale is wrong.
    int savedType = misc::getDeviceType();
    misc::setDeviceType(3);
    EXPECT_FLOAT_EQ(ParticleLayer::particleScale(), 0.52f);
    EXPECT_FLOAT_EQ(ParticleLayer::ssbaScale(), 0.52f);
    misc::setDeviceType(2);
    // On device type 2 the scales also depend on the screen width, so the expected numbers follow
    // the width in force instead of assuming one.
    bool narrow = misc::getScreenWD() < 1136.0f;
    EXPECT_FLOAT_EQ(ParticleLayer::particleScale(), narrow ? 0.49f : 1.0f);
    EXPECT_FLOAT_EQ(ParticleLayer::ssbaScale(), narrow ? 0.46f : 1.0f);
    misc::setDeviceType(savedType);
}

TEST_F(EffectLayerTest, ParticleSystemsAreReusedWhenIdle) {
    engine::ParticleSystem* first = layer->createParticle(2, Vec2(10, 20), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), layer);
    EXPECT_EQ(layer->particleCacheSize(), 1u);
    engine::ParticleSystem* again = layer->createParticle(2, Vec2(99, 99), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->getPosition(), Vec2(10, 20));  // still emitting: unchanged
    EXPECT_EQ(layer->particleCacheSize(), 1u);
    // The description emits for 0.5 s, so after a second the cached system is idle and the next
    // request may restart it at the new position.
    app.runFor(1.0f);
    EXPECT_FALSE(first->isActive());
    engine::ParticleSystem* reused = layer->createParticle(2, Vec2(5, 6), 0);
    EXPECT_EQ(reused, first);
    EXPECT_TRUE(reused->isActive());
    EXPECT_EQ(reused->getPosition(), Vec2(5, 6));
    EXPECT_EQ(reused->getParent(), layer);
    // Ten particles living 0.3 s make about 33 a second, so 0.1 s is enough to emit some, provided
    // the reused system is being updated again.
    app.stepFrame(0.1f);
    EXPECT_GT(reused->getParticleCount(), 0u);  // updating again
    EXPECT_EQ(layer->createParticle(77, Vec2(), 0), nullptr);  // no description: nothing cached
    EXPECT_EQ(layer->particleCacheSize(), 1u);
}

// A particle read ahead plays without reading a file, also after its idle
// system was collected and unused pictures were dropped; a purge forgets it.
TEST_F(EffectLayerTest, APreloadedParticleReadsNoFileWhenItPlays) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The result is true only when a description was newly read; one already held and one that
    // does not exist both give false.
    EXPECT_TRUE(layer->preloadParticle(2));
    EXPECT_FALSE(layer->preloadParticle(2));   // already read
    EXPECT_FALSE(layer->preloadParticle(77));  // no description
    EXPECT_EQ(layer->particleDescriptionCount(), 1u);
    EXPECT_EQ(layer->particleCacheSize(), 0u);  // nothing plays yet
    // Taken after the preload, so an equal count at the end shows that both plays did without any
    // file access.
    const std::size_t read = files->filesRead();
    engine::ParticleSystem* system = layer->createParticle(2, Vec2(3, 4), 0);
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isActive());
    EXPECT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getSourceFile(), "dlc/particle/effect_status_up/effect_status_up.plist");
    app.runFor(1.0f);
    // Collects idle systems at once, without waiting for the hundredth call that garbageCollection
    // needs. The description stays, which is what lets the second play work.
    layer->garbageCollectionForce();
    EXPECT_EQ(layer->particleCacheSize(), 0u);
    // The pool is drained first: a system still waiting in it would hold its texture, and the
    // texture would not count as unused.
    engine::AutoreleasePool::getInstance()->clear();
    engine::TextureCache::getInstance()->removeUnusedTextures();
    system = layer->createParticle(2, Vec2(), 0);
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(files->filesRead(), read);
    layer->purgeAll();
    EXPECT_EQ(layer->particleDescriptionCount(), 0u);
}

TEST_F(EffectLayerTest, NumberedAnimationsComeFromTheirFolders) {
    // The arguments after the position are the delay, the mirroring and whether the caches are
    // used.
    SSPlayer* a = layer->createSsba(7999, Vec2(1, 2), 0, false, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(markOf(a), 7999.0f);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->getParent(), layer);
    SSPlayer* b = layer->createSsba(8000, Vec2(1, 2), 0, true, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(markOf(b), 8000.0f);
    EXPECT_TRUE(b->isFlipX());
    // Mirroring does not show in getScaleX, which reports the plain scale of the layer.
    EXPECT_FLOAT_EQ(b->getScaleX(), ParticleLayer::ssbaScale());
    // The caches are asked for here, yet a failed load enters nothing. The two players above were
    // made without them, so both sizes are 0.
    EXPECT_EQ(layer->createSsba(1234, Vec2(), 0, false, true), nullptr);
    EXPECT_EQ(layer->dataCacheSize(), 0u);
    EXPECT_EQ(layer->playerCacheSize(), 0u);
}

TEST_F(EffectLayerTest, CachedPlayerIsReturnedWhilePlayingAndRestartedAfter) {
    SSPlayer* first = layer->createSsba("hit", Vec2(10, 10), 0, false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(layer->playerCacheSize(), 1u);
    EXPECT_EQ(layer->dataCacheSize(), 1u);
    // The request asks for another position and for mirroring, but the player is still running, so
    // it comes back untouched.
    SSPlayer* second = layer->createSsba("hit", Vec2(50, 50), 0, true, true);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getPosition(), Vec2(10, 10));
    EXPECT_EQ(layer->playerCacheSize(), 1u);
    // "hit" has four frames, so half a second is enough to finish a single run.
    app.runFor(0.5f);
    EXPECT_FALSE(first->isPlaying());
    EXPECT_EQ(first->getParent(), layer);  // finished players stay, showing their last frame
    SSPlayer* third = layer->createSsba("hit", Vec2(50, 50), 0, true, true);
    EXPECT_EQ(third, first);
    EXPECT_TRUE(third->isPlaying());
    EXPECT_EQ(third->getPosition(), Vec2(50, 50));
    EXPECT_TRUE(third->isFlipX());
    app.stepFrame(1.0f / 30);
    EXPECT_EQ(third->getFrameNo(), 1);  // its update was scheduled again
}

TEST_F(EffectLayerTest, IgnoringTheCacheBuildsPlayersButLoadsOnce) {
    // With the cache ignored, a running player is no longer handed out again, but each new one is
    // still entered, giving two players. The loaded data is shared all the same, which is why both
    // report the same animation.
    layer->setIgnoreCache(true);
    SSPlayer* a = layer->createSsba("hit", Vec2(), 0, false, true);
    SSPlayer* b = layer->createSsba("hit", Vec2(), 0, false, true);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getAnimation(), b->getAnimation());
    EXPECT_EQ(layer->dataCacheSize(), 1u);
    EXPECT_EQ(layer->playerCacheSize(), 2u);
}

TEST_F(EffectLayerTest, DelayedEffectsStayAliveUntilAdded) {
    SSPlayer* player = layer->createSsba("hit", Vec2(), 0.2f, false, false);
    ASSERT_NE(player, nullptr);
    // While the delay runs the player has no parent, so only the delayed call can keep it alive
    // once the pool is drained. The weak reference shows whether it does.
    engine::WeakRef<SSPlayer> weak(player);
    EXPECT_EQ(player->getParent(), nullptr);
    app.stepFrame(0.1f);  // the autorelease pool is drained here
    ASSERT_TRUE(weak.get());
    EXPECT_EQ(player->getParent(), nullptr);
    // 0.1 + 0.15 s passes the delay of 0.2 s; the short frame after it gives the call one more
    // update to run in.
    app.stepFrame(0.15f);
    app.stepFrame(0.01f);
    ASSERT_TRUE(weak.get());
    EXPECT_EQ(player->getParent(), layer);

    engine::ParticleSystem* system = layer->createParticle(2, Vec2(), 0.2f);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getParent(), nullptr);
    app.stepFrame(0.25f);
    app.stepFrame(0.01f);
    EXPECT_EQ(system->getParent(), layer);

    // A delayed call dropped with its layer releases the node it held.
    ParticleLayer* other = ParticleLayer::create();
    scene->addChild(other);
    SSPlayer* orphan = other->createSsba("hit", Vec2(), 5.0f, false, false);
    engine::WeakRef<SSPlayer> orphanWeak(orphan);
    other->reset();
    // This frame drains the pool, which held the other reference to the player.
    app.stepFrame();
    EXPECT_FALSE(orphanWeak.get());
}

TEST_F(EffectLayerTest, CollectionRunsOnEveryHundredthCall) {
    SSPlayer* player = layer->createSsba("hit", Vec2(), 0, false, true);
    ASSERT_NE(player, nullptr);
    // A stopped player may be collected, so that it survives the next 99 calls is due to the
    // counter alone.
    player->stop();
    for (int i = 0; i < 99; ++i) layer->garbageCollection();
    EXPECT_EQ(layer->playerCacheSize(), 1u);
    layer->garbageCollection();  // the 100th
    EXPECT_EQ(layer->getCollectionCounter(), 100u);
    EXPECT_EQ(layer->playerCacheSize(), 0u);
    EXPECT_EQ(layer->dataCacheSize(), 1u);  // data is kept
    SSPlayer* again = layer->createSsba("hit", Vec2(), 0, false, true);
    ASSERT_NE(again, nullptr);
    again->stop();
    // The counter stands at 100 after the collection and goes on from there, so this call only
    // counts although the player is idle again.
    layer->garbageCollection();  // the 101st
    EXPECT_EQ(layer->playerCacheSize(), 1u);
}

TEST_F(EffectLayerTest, PurgeAndReset) {
    SSPlayer* kept = layer->createSsba("hit", Vec2(), 0, false, true);
    ASSERT_NE(kept, nullptr);
    // A caller keeps a non-owning cached player past the purge: its data stays valid.
    kept->retain();
    layer->createParticle(2, Vec2(), 0);
    layer->setZOrder(12);
    // Besides emptying the three caches, the purge takes the children off the layer and puts its
    // z-order back to 0.
    layer->purgeAll();
    EXPECT_EQ(layer->particleCacheSize(), 0u);
    EXPECT_EQ(layer->playerCacheSize(), 0u);
    EXPECT_EQ(layer->dataCacheSize(), 0u);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getZOrder(), 0);
    // The player no longer sits under the layer, so the test updates it by hand. The mark can only
    // be read if the player itself keeps its animation data alive.
    kept->playAtLoop();
    kept->update(1.0f / 30);
    EXPECT_EQ(markOf(kept), 1.0f);
    kept->release();
    layer->reset();
    // No frame has run since SetUp made the layer, so the pool still holds it and it can be read
    // after leaving the scene. Stepping a frame before this line would end that.
    EXPECT_EQ(layer->getParent(), nullptr);
    layer = ParticleLayer::create();  // for TearDown

    // Added by number into the caches without playing.
    ParticleLayer* preload = ParticleLayer::create();
    // The result is true only when a player was newly entered. The same name again and a number
    // without a file both give false, and nothing is put on the layer.
    EXPECT_TRUE(preload->addCacheSsba("hit", Vec2(3, 4), true));
    EXPECT_FALSE(preload->addCacheSsba("hit", Vec2(3, 4), true));
    EXPECT_EQ(preload->playerCacheSize(), 1u);
    EXPECT_EQ(preload->getChildrenCount(), 0u);
    EXPECT_FALSE(preload->addCacheSsba(4321, Vec2(), false));
}

TEST_F(EffectLayerTest, AKeptAnimationIsReadOnceThroughPurgesAndPicturePurgesUntilReleased) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::TextureCache* pictures = engine::TextureCache::getInstance();
    // keepSsba is static: what it keeps belongs to no layer, so a purge of one layer cannot drop
    // it, and it stays until releaseKeptSsba.
    ASSERT_TRUE(ParticleLayer::keepSsba("hit", true));
    EXPECT_FALSE(ParticleLayer::keepSsba("hit", true));  // kept already
    EXPECT_FALSE(ParticleLayer::keepSsba(4321, true));   // no such file
    EXPECT_TRUE(ParticleLayer::keepSsba(7999, true));
    EXPECT_EQ(ParticleLayer::keptSsbaCount(), 2u);
    // Both counters are taken after the keeping, so any later read or decoding shows as a
    // difference.
    const std::size_t read = files->filesRead();
    const std::size_t decoded = pictures->loadCount();

    // Played without the caches, on any layer, after purges of the layer and
    // of the pictures nobody shows: nothing is read or decoded again.
    ParticleLayer* other = ParticleLayer::create();
    scene->addChild(other);
    SSPlayer* first = layer->createSsba("hit", Vec2(), 0, false, false);
    ASSERT_NE(first, nullptr);
    // The three steps drop what could hide a reload: the layer's own references, those waiting in
    // the pool, and the textures nobody uses. The picture of the kept animation must come through
    // because its image list still holds it.
    layer->purgeAll();
    engine::AutoreleasePool::getInstance()->clear();
    pictures->removeUnusedTextures();
    SSPlayer* second = other->createSsba("hit", Vec2(), 0, false, false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(markOf(second), 1.0f);
    EXPECT_EQ(second->getImageList()->getTexture(0), pictures->textureForKey("dlc/named_ssba/u.png"));
    EXPECT_NE(second->getImageList()->getTexture(0), nullptr);
    // Two layers get the same animation object, so the kept data is shared and not copied for each
    // play.
    EXPECT_EQ(layer->createSsba(7999, Vec2(), 0, false, false)->getAnimation(),
              other->createSsba(7999, Vec2(), 0, false, false)->getAnimation());
    EXPECT_EQ(layer->dataCacheSize(), 0u);
    EXPECT_EQ(files->filesRead(), read);
    EXPECT_EQ(pictures->loadCount(), decoded);

    // With pictures hooked for one play, the player gets a list of its own
    // with the hooked picture; the kept list is left as it was.
    engine::Texture2D* hooked = pictures->addImage("dlc/ssba/u.png");
    ASSERT_NE(hooked, nullptr);
    SSImageList::hookTexture("u.png", hooked);
    SSPlayer* withHook = layer->createSsba("hit", Vec2(), 0, false, false);
    // Hooks are static and would act on later image lists too, so they are cleared right after the
    // one play that needs them.
    SSImageList::clearHooking();
    ASSERT_NE(withHook, nullptr);
    EXPECT_EQ(withHook->getImageList()->getTexture(0), hooked);
    EXPECT_NE(second->getImageList()->getTexture(0), hooked);
    // Entered into the data cache when asked for the cache.
    ASSERT_NE(layer->createSsba("hit", Vec2(), 0, false, true), nullptr);
    EXPECT_EQ(layer->dataCacheSize(), 1u);
    EXPECT_EQ(files->filesRead(), read);

    // Released: the next play reads the file again.
    other->reset();
    layer->purgeAll();
    ParticleLayer::releaseKeptSsba();
    EXPECT_EQ(ParticleLayer::keptSsbaCount(), 0u);
    ASSERT_NE(layer->createSsba("hit", Vec2(), 0, false, false), nullptr);
    // Exactly one more read: the animation file is read again, its picture is not.
    EXPECT_EQ(files->filesRead(), read + 1);
}

TEST_F(EffectLayerTest, SharedLayersAreDistinctAndLasting) {
    ParticleLayer* a = ParticleLayer::shared();
    EXPECT_EQ(a, ParticleLayer::shared());
    EXPECT_NE(a, ParticleLayer::sharedUI());
    EXPECT_NE(ParticleLayer::sharedUI(), ParticleLayer::sharedCutin());
    scene->addChild(a);
    a->reset();
    EXPECT_EQ(a->getParent(), nullptr);
    // Draining the pool would free an instance that only the scene and the pool had held. A shared
    // layer keeps a reference of its own, so it outlasts both the reset and this line.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(a, ParticleLayer::shared());
    EXPECT_GE(a->getReferenceCount(), 1u);
}
