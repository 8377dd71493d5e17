// Skill cut-ins over a running scene on the headless back end: the pictures
// drawn into render textures and hooked into the cut-in animations, the
// band the command cut-in is drawn in, the end of a cut-in with its finish
// callback, the team members' masked portraits and their cache, the
// start-up queue's order and timing, and the scrolling background strip.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Battle/ScrollLayer.h"
#include "Battle/SkillEffectLayer.h"
#include "BattleSceneTestSupport.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"

using battlescenetest::BattleEnvironment;

namespace {

constexpr int kCommandSkill = 1019;  // card 1001's second skill in the fixture
constexpr int kCard = 1001;

// Counts the finish callbacks it gets.
class Watcher : public engine::Ref {
public:
    void finished(engine::Ref* argument) {
        ++calls;
        last = argument;
    }
    int calls = 0;
    engine::Ref* last = nullptr;
};

class BattleCutInTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
    }
    void TearDown() override {
        UniteSkillEffectLayer::clearCache();
        SSImageList::clearHooking();
    }
    // Does the animation's image list draw this texture?
    static bool usesTexture(SSPlayer* player, const engine::Texture2D* texture) {
        SSImageList* images = player ? player->getImageList() : nullptr;
        if (!images || !texture) return false;
        for (std::size_t i = 0; i < images->size(); ++i)
            if (images->getTexture(static_cast<int>(i)) == texture) return true;
        return false;
    }
    BattleEnvironment env;
    engine::Scene* scene = nullptr;
};

TEST_F(BattleCutInTest, ACommandCutInShowsItsDrawnPicturesInTheBandAndEndsWithItsCallback) {
    engine::RecordingRenderer& renderer = env.app->renderer();
    Watcher* watcher = new Watcher();
    engine::Ref* argument = new Watcher();
    CommandSkillEffectLayer* cutIn = CommandSkillEffectLayer::show(kCommandSkill, kCard);
    ASSERT_NE(cutIn, nullptr);
    cutIn->setOnFinishedCallback(watcher, engine::callfuncO_selector(&Watcher::finished), argument);
    EXPECT_EQ(cutIn->getParent(), scene);
    EXPECT_EQ(cutIn->skillName(), "ブレイズスラッシュ・改");
    EXPECT_EQ(cutIn->skillNumber(), 320);
    EXPECT_EQ(SSImageList::hookCount(), 0u) << "hooks are cleared once the animation has its pictures";

    // Name, number and unit picture were drawn into textures of their sizes,
    // and the animation shows those textures.
    ASSERT_NE(cutIn->nameTexture(), nullptr);
    ASSERT_NE(cutIn->numberTexture(), nullptr);
    ASSERT_NE(cutIn->unitTexture(), nullptr);
    EXPECT_EQ(cutIn->nameTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(cutIn->nameTexture()->getPixelsHigh(), 128);
    EXPECT_EQ(cutIn->numberTexture()->getPixelsWide(), 300);
    EXPECT_EQ(cutIn->unitTexture()->getPixelsHigh(), 1450);
    EXPECT_FALSE(renderer.drawsInto(cutIn->nameTexture()->getTexture()).empty());
    EXPECT_FALSE(renderer.drawsInto(cutIn->unitTexture()->getTexture()).empty());
    SSPlayer* animation = cutIn->watchedAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(usesTexture(animation, cutIn->nameTexture()->getTexture()));
    EXPECT_TRUE(usesTexture(animation, cutIn->numberTexture()->getTexture()));
    EXPECT_TRUE(usesTexture(animation, cutIn->unitTexture()->getTexture()));

    // Drawn only in the band between 190/640 and 590/640 of the height.
    env.app->stepFrame();
    const engine::Rect band = CommandSkillEffectLayer::band();
    EXPECT_FLOAT_EQ(band.origin.y, misc::getDisplayHT() * 190.0f / 640.0f);
    EXPECT_FLOAT_EQ(band.size.height, misc::getDisplayHT() * 400.0f / 640.0f);
    int inBand = 0;
    for (const engine::RecordedCommand& draw : renderer.drawCommands()) {
        if (draw.texture != cutIn->unitTexture()->getTexture()) continue;
        ++inBand;
        EXPECT_TRUE(draw.scissorEnabled);
        EXPECT_FLOAT_EQ(draw.scissor.origin.y, band.origin.y);
        EXPECT_FLOAT_EQ(draw.scissor.size.height, band.size.height);
    }
    EXPECT_GT(inBand, 0);

    // When the animation ends, the callback runs once and the layer goes.
    cutIn->retain();
    env.app->runFor(3.0f);
    EXPECT_EQ(watcher->calls, 1);
    EXPECT_EQ(watcher->last, argument);
    EXPECT_EQ(cutIn->getParent(), nullptr);
    cutIn->release();
    watcher->release();
    argument->release();
}

TEST_F(BattleCutInTest, WhileCanvasesAreKeptACutInDrawsIntoFreeOnesAndMakesNoRenderTarget) {
    // The names, numbers and picture of both kinds, the start-up cut-in's mask.
    SkillEffectLayer::prepareCanvases();
    const std::size_t prepared = SkillEffectLayer::canvasCount();
    EXPECT_EQ(prepared, 6u);
    SkillEffectLayer::prepareCanvases();  // once
    EXPECT_EQ(SkillEffectLayer::canvasCount(), prepared);
    // A team cut-in of three holds three masked portraits at once.
    SkillEffectLayer::prepareCanvases(3);
    EXPECT_GE(SkillEffectLayer::canvasCount(), prepared + 2);
    env.app->stepFrame();
    const unsigned made = engine::RenderTexture::createdCount();
    CommandSkillEffectLayer* first = CommandSkillEffectLayer::show(kCommandSkill, kCard);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(engine::RenderTexture::createdCount(), made);
    engine::RenderTexture* picture = first->unitTexture();
    ASSERT_NE(picture, nullptr);
    // A second cut-in while the first holds its canvases gets new ones, kept too.
    CommandSkillEffectLayer* second = CommandSkillEffectLayer::show(kCommandSkill, kCard);
    ASSERT_NE(second, nullptr);
    engine::RenderTexture* secondPicture = second->unitTexture();
    EXPECT_NE(secondPicture, picture);
    EXPECT_EQ(engine::RenderTexture::createdCount(), made + 3);
    // Once both are gone, the next one draws into a kept canvas again.
    env.app->runFor(3.0f);
    engine::AutoreleasePool::getInstance()->clear();
    env.app->renderer().clear();
    CommandSkillEffectLayer* third = CommandSkillEffectLayer::show(kCommandSkill, kCard);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(engine::RenderTexture::createdCount(), made + 3);
    EXPECT_TRUE(third->unitTexture() == picture || third->unitTexture() == secondPicture);
    EXPECT_FALSE(env.app->renderer().drawsInto(third->unitTexture()->getTexture()).empty());
    EXPECT_FALSE(env.app->renderer().drawsInto(third->nameTexture()->getTexture()).empty());
    env.app->runFor(3.0f);
    engine::AutoreleasePool::getInstance()->clear();
    SkillEffectLayer::releaseCanvases();
    EXPECT_EQ(SkillEffectLayer::canvasCount(), 0u);
}

TEST_F(BattleCutInTest, ATargetGoneBeforeTheEndIsNotCalled) {
    Watcher* watcher = new Watcher();
    CommandSkillEffectLayer* cutIn = CommandSkillEffectLayer::show(kCommandSkill, kCard);
    ASSERT_NE(cutIn, nullptr);
    cutIn->setOnFinishedCallback(watcher, engine::callfuncO_selector(&Watcher::finished), nullptr);
    watcher->release();  // gone
    env.app->runFor(3.0f);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(BattleCutInTest, NamesAndNumbersOfSkillsWeaponSkillsAndUnknownIds) {
    struct Case {
        int id;
        bool tutorial;
        const char* name;
        int number;
    } cases[] = {
        {kCommandSkill, false, "ブレイズスラッシュ・改", 320},
        {3001, false, "ロングバレル", -1},
        {999999, false, "エラー", -1},
        {2005, true, "アルティメットブレイク", 5000},
        {2999, false, "エラー", -1},
    };
    for (const Case& c : cases) {
        std::string name;
        int number = 0;
        SkillEffectLayer::skillTexts(c.id, c.tutorial, name, number);
        EXPECT_EQ(name, c.name) << c.id;
        EXPECT_EQ(number, c.number) << c.id;
    }
}

TEST_F(BattleCutInTest, ALongSkillNameIsScaledToExactly720Wide) {
    // A test-local skill with a long name (the fixture's names fit).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((env.downloadRoot + "Db/gamedata.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "insert into cardskills (id, name, summary, level_limit, cost, damage, damage_limit, "
                           "delay, skilltype, element_ids) values (1900, 'ULTIMATE MEGA FINAL BREAKER OVERDRIVE', "
                           "'', 1, 100, 1000, 1000, 10, 'attack', 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(CommandSkillTemplateManager::sharedInstance()->initWithDB());
    CommandSkillEffectLayer* cutIn = CommandSkillEffectLayer::show(1900, kCard);
    ASSERT_NE(cutIn, nullptr);
    EXPECT_LT(cutIn->nameScale(), 1.0f);
    // The name's glyphs in its texture span the 720 units of its scaled
    // width (less the glyphs' own side bearings).
    float minX = 1e9f, maxX = -1e9f;
    for (const engine::RecordedCommand& draw : env.app->renderer().drawsInto(cutIn->nameTexture()->getTexture())) {
        for (const engine::Vec2& p : draw.positions) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
    }
    ASSERT_LT(minX, maxX) << cutIn->skillName() << " scale " << cutIn->nameScale() << " draws " << env.app->renderer().drawsInto(cutIn->nameTexture()->getTexture()).size();
    EXPECT_LE(maxX - minX, 720.0f);
    EXPECT_GT(maxX - minX, 705.0f);
    CommandSkillTemplateManager::sharedInstance()->initWithDB();
}

TEST_F(BattleCutInTest, APortraitTheBattleHoldsStaysInThePictureCacheWhenMasked) {
    engine::TextureCache* pictures = engine::TextureCache::getInstance();
    const std::string portraitFile = "dlc/chara/picture/01001.png", maskFile = "dlc/named_ssba/unseen_bg_2_1.png";
    pictures->removeTextureForKey(portraitFile);
    pictures->removeTextureForKey(maskFile);
    // Loaded for the cache alone: both leave the picture cache again.
    ASSERT_NE(UniteSkillEffectLayer::makeCache(2, 1, kCard), nullptr);
    EXPECT_EQ(pictures->textureForKey(portraitFile), nullptr);
    EXPECT_EQ(pictures->textureForKey(maskFile), nullptr);
    // Preloaded by the battle: the portrait stays (a later cut-in does not read it again).
    engine::Texture2D* held = pictures->addImage(portraitFile);
    ASSERT_NE(held, nullptr);
    held->retain();
    ASSERT_NE(UniteSkillEffectLayer::makeCache(2, 1, kCard), nullptr);
    EXPECT_EQ(pictures->textureForKey(portraitFile), held);
    EXPECT_EQ(pictures->textureForKey(maskFile), nullptr);
    held->release();
    UniteSkillEffectLayer::clearCache();
}

TEST_F(BattleCutInTest, TeamPortraitsAreMaskedIntoTheirWindowsAndCached) {
    engine::RecordingRenderer& renderer = env.app->renderer();
    engine::RenderTexture* portrait = UniteSkillEffectLayer::makeCache(2, 1, kCard);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->getPixelsWide(), 256);  // the mask's size
    EXPECT_EQ(portrait->getPixelsHigh(), 360);
    // Portrait (one, zero), mask (destination alpha, zero), portrait again (destination alpha, zero).
    std::vector<engine::RecordedCommand> draws = renderer.drawsInto(portrait->getTexture());
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[0].textureKey.find("chara/picture/01001"), std::string::npos);
    EXPECT_EQ(draws[0].blend, (engine::BlendFunc{engine::blend::ONE, engine::blend::ZERO}));
    EXPECT_NE(draws[1].textureKey.find("unseen_bg_2_1"), std::string::npos);
    EXPECT_EQ(draws[1].blend, (engine::BlendFunc{engine::blend::DST_ALPHA, engine::blend::ZERO}));
    EXPECT_EQ(draws[2].textureKey, draws[0].textureKey);
    EXPECT_EQ(draws[2].blend, (engine::BlendFunc{engine::blend::DST_ALPHA, engine::blend::ZERO}));
    UniteSkillEffectLayer::makeCache(2, 2, 1002);
    EXPECT_EQ(UniteSkillEffectLayer::cacheSize(), 2u);

    // The team cut-in shows the cached portraits; one member sound each 0.2 s.
    env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect);
    std::size_t soundsBefore = env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect).size();
    UniteSkillEffectLayer* cutIn = UniteSkillEffectLayer::show(2, 2001, 480, 320);
    ASSERT_NE(cutIn, nullptr);
    ASSERT_NE(cutIn->watchedAnimation(), nullptr);
    EXPECT_TRUE(usesTexture(cutIn->watchedAnimation(), portrait->getTexture()));
    EXPECT_TRUE(usesTexture(cutIn->watchedAnimation(), UniteSkillEffectLayer::cached(2, 2)->getTexture()));
    EXPECT_FALSE(env.app->director()->isPaused());
    env.app->runFor(0.5f);
    auto sounds = env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect);
    int members = 0;
    for (std::size_t i = soundsBefore; i < sounds.size(); ++i)
        if (sounds[i].path.find("9021") != std::string::npos) ++members;
    EXPECT_EQ(members, 2);
    UniteSkillEffectLayer::clearCache();
    EXPECT_EQ(UniteSkillEffectLayer::cacheSize(), 0u);
}

TEST_F(BattleCutInTest, StartupCutInsPlayLastFirstHalfASecondApart) {
    std::vector<SseInfo> requests = {{1001, 3001, 0}, {1002, 3002, 1}, {1003, 3001, 2}, {1021, 3002, 3}};
    StartupSkillEffectLayer* queue = StartupSkillEffectLayer::show(requests);
    ASSERT_NE(queue, nullptr);
    queue->retain();
    ASSERT_EQ(queue->shown().size(), 1u);  // one at once
    env.app->runFor(0.45f);
    EXPECT_EQ(queue->shown().size(), 1u);
    env.app->runFor(0.1f);
    EXPECT_EQ(queue->shown().size(), 2u);
    env.app->runFor(1.0f);
    ASSERT_EQ(queue->shown().size(), 4u);
    const float expected[4][2] = {{1021, 320}, {1003, 160}, {1002, 480}, {1001, 320}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(queue->shown()[i].cardId, static_cast<unsigned>(expected[i][0])) << i;
        EXPECT_FLOAT_EQ(queue->shown()[i].y, expected[i][1]) << i;
    }
    env.app->runFor(0.6f);
    EXPECT_EQ(queue->getParent(), nullptr);
    queue->release();
    EXPECT_EQ(UniteSkillEffectLayer::cacheSize(), 0u);
}

TEST_F(BattleCutInTest, TheScrollingStripWrapsOneSpriteAFrame) {
    ScrollLayer* strip = ScrollLayer::create("dlc/battle/background/bg_back_2.png", engine::Vec2(0, 320), 1.0f);
    ASSERT_NE(strip, nullptr);
    scene->addChild(strip);
    ASSERT_EQ(strip->getChildrenCount(), 2u);
    auto* first = static_cast<engine::Sprite*>(strip->getChildren()[0]);
    auto* second = static_cast<engine::Sprite*>(strip->getChildren()[1]);
    const float width = first->getContentSize().width;
    EXPECT_FLOAT_EQ(first->getPositionX(), width / 2);
    EXPECT_FLOAT_EQ(second->getPositionX(), width * 1.5f);
    // Moved left by more than two widths: both sprites are past the left
    // border, yet one wraps this frame and the other the next.
    strip->setScroll(-(width * 2.25f));
    env.app->stepFrame();
    EXPECT_FLOAT_EQ(first->getPositionX(), 0.25f * width);
    EXPECT_FLOAT_EQ(second->getPositionX(), -0.75f * width);
    env.app->stepFrame();
    EXPECT_FLOAT_EQ(second->getPositionX(), 1.25f * width);
    env.app->stepFrame();
    EXPECT_FLOAT_EQ(first->getPositionX(), 0.25f * width);
}

}  // namespace
