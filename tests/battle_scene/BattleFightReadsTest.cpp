// A played battle reads and builds nothing in the frames where its command
// cut-ins come up or its panels glow for a level-up: the cut-ins draw into
// render targets made at the battle's set-up, and their animations and the
// glows' are read once for the battle. Every picture of the cache it draws
// was handed to the renderer ahead (uploaded in an earlier frame on the
// desktop) and again often enough that no back end drops it as unused.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnit.h"
#include "Battle/SkillEffectLayer.h"
#include "BattleSceneTestSupport.h"
#include "Misc/ParticleLayer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"

namespace {

class BattleFightReadsTest : public ::testing::Test {
protected:
    engine::Scene* scene() const { return env.app->runningScene(); }
    BattleLayer* layer() const {
        engine::Scene* s = scene();
        return s ? dynamic_cast<BattleLayer*>(s->getChildByTag(1)) : nullptr;
    }
    bool commandCutInShown() const {
        engine::Scene* s = scene();
        if (!s) return false;
        for (engine::Node* child : s->getChildren())
            if (dynamic_cast<CommandSkillEffectLayer*>(child)) return true;
        return false;
    }
    int partyLevels(battle::BattleModel& model) const {
        int sum = 0;
        for (int slot = 0; slot < 5; ++slot)
            if (const battle::BattleUnit* unit = model.deckUnit(slot)) sum += unit->m_level;
        return sum;
    }
    battlescenetest::BattleEnvironment env;
};

// Far within the 600 frames the desktop back end keeps an unused picture.
constexpr int kPreparedWithinFrames = 120;

TEST_F(BattleFightReadsTest, CutInsAndGlowsReadNothingAndEveryPictureIsUploadedAhead) {
    env.loginToLocalServer();
    env.openBattle(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    for (int frame = 0; frame < 60 * 8 && model.phase() != battle::BattlePhase::Fight; ++frame) env.app->stepFrame();
    ASSERT_EQ(model.phase(), battle::BattlePhase::Fight);
    EXPECT_GE(SkillEffectLayer::canvasCount(), 5u);
    EXPECT_GE(ParticleLayer::keptSsbaCount(), 2u);

    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    int cutIns = 0, levelUps = 0, picturesDrawn = 0;
    std::map<std::string, std::string> late;  // pictures drawn without being prepared ahead, the first time
    bool shown = false;
    for (int frame = 0; frame < 60 * 40 && model.phase() == battle::BattlePhase::Fight && !model.isOver(); ++frame) {
        const std::size_t read = files->filesRead();
        const std::size_t decoded = engine::TextureCache::getInstance()->loadCount();
        const unsigned targets = engine::RenderTexture::createdCount();
        const int levels = partyLevels(model);
        // Taps reach the model before the frame's steps (a unit on the field
        // levels up; its panel glows in this frame).
        model.m_vq = std::max(model.m_vq, 9999);
        if (frame % 30 == 0)
            for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
        if (frame % 240 == 0 && !shown && !model.m_isEffectPaused)
            for (int slot = 0; slot < 5; ++slot)
                if (model.execSkill(slot)) break;
        env.app->stepFrame();
        const engine::RecordingRenderer& renderer = env.app->renderer();
        const int drawn = renderer.frameCount() - 1;  // the frame just drawn
        for (const engine::RecordedCommand& command : renderer.drawCommands()) {
            if (!command.texture || cache->textureForKey(command.textureKey) != command.texture) continue;
            ++picturesDrawn;
            const int first = renderer.firstPrepared(command.textureKey);
            const int last = renderer.lastPrepared(command.textureKey);
            if (first < 0 || first >= drawn || drawn - last >= kPreparedWithinFrames)
                late.emplace(command.textureKey.substr(command.textureKey.rfind('/') + 1),
                             "drawn in frame " + std::to_string(drawn) + ", prepared first in " +
                                 std::to_string(first) + " and last in " + std::to_string(last));
        }
        const bool cutInStarted = commandCutInShown() && !shown;
        const bool levelledUp = partyLevels(model) > levels;
        shown = commandCutInShown();
        if (!cutInStarted && !levelledUp) continue;
        cutIns += cutInStarted ? 1 : 0;
        levelUps += levelledUp ? 1 : 0;
        std::vector<std::string> names = files->recentReads(std::min<std::size_t>(files->filesRead() - read, 16));
        std::string what;
        for (const std::string& name : names) what += " " + name;
        EXPECT_EQ(files->filesRead(), read) << "frame " << frame << " read" << what;
        EXPECT_EQ(engine::TextureCache::getInstance()->loadCount(), decoded) << "frame " << frame;
        EXPECT_EQ(engine::RenderTexture::createdCount(), targets) << "frame " << frame;
    }
    EXPECT_GE(cutIns, 2);
    EXPECT_GE(levelUps, 2);
    EXPECT_GT(picturesDrawn, 1000);
    for (const auto& picture : late) ADD_FAILURE() << picture.first << " " << picture.second;

    // The battle's end lets the canvases and the kept animations go.
    env.app->director()->replaceScene(engine::Scene::create());
    for (int frame = 0; frame < 3; ++frame) env.app->stepFrame();
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(layer(), nullptr);
    EXPECT_EQ(SkillEffectLayer::canvasCount(), 0u);
    EXPECT_EQ(ParticleLayer::keptSsbaCount(), 0u);
}

// The random events of the field and a raid's own effects read nothing when
// they come: a fever rolled by the battle (its telop, then its zone or
// boxes), the other fever started by hand, a box collected, each jamming; a
// raid's boss entrance and its points.
TEST_F(BattleFightReadsTest, FeversJammingsAndARaidsEntranceAndPointsReadNothingWhenShown) {
    env.loginToLocalServer();
    struct Case {
        const char* name;
        BattleQuestKey quest;
        bool raid;
    };
    for (const Case& c : {Case{"fever and jamming", BattleQuestKey{1, 1, 1, 1, 1, 1}, false},
                          Case{"raid", BattleQuestKey{6, 2, 1, 1, 1, 1}, true}}) {
        SCOPED_TRACE(c.name);
        env.openBattle(c.quest);
        BattleLayer* battle = layer();
        ASSERT_NE(battle, nullptr);
        battle::BattleModel& model = battle->model();
        for (int frame = 0; frame < 60 * 8 && model.phase() != battle::BattlePhase::Fight; ++frame)
            env.app->stepFrame();
        ASSERT_EQ(model.phase(), battle::BattlePhase::Fight);
        engine::FileUtils* files = engine::FileUtils::getInstance();
        engine::TextureCache* cache = engine::TextureCache::getInstance();
        std::vector<std::string> loads;  // what a frame read, decoded or made
        int frame = 0;
        auto step = [&](int frames) {
            for (int i = 0; i < frames; ++i, ++frame) {
                const std::size_t read = files->filesRead(), decoded = cache->loadCount();
                const unsigned targets = engine::RenderTexture::createdCount();
                model.m_vq = std::max(model.m_vq, 9999);
                if (frame % 30 == 0)
                    for (int slot = 0; slot < 5; ++slot)
                        if (model.deckUnit(slot) && model.deckUnit(slot)->m_isStandby) model.tapUnitPanel(slot);
                env.app->stepFrame();
                // A clear sequence loads the next wave's motions ahead, by design.
                if (model.phase() != battle::BattlePhase::Fight) continue;
                std::string what;
                for (const std::string& name : files->recentReads(std::min<std::size_t>(files->filesRead() - read, 4)))
                    what += " read " + name.substr(name.rfind('/') + 1);
                if (cache->loadCount() != decoded) what += " decoded a picture";
                if (engine::RenderTexture::createdCount() != targets) what += " made a render target";
                if (!what.empty() && loads.size() < 8) loads.push_back("frame " + std::to_string(frame) + what);
            }
        };
        if (c.raid) {
            // The boss's entrance, then the units' first points.
            int shown = 0;
            for (int i = 0; i < 60 * 30 && model.m_raidPoints == 0; ++i) step(1);
            shown = model.m_raidPoints;
            step(60);
            EXPECT_GT(shown, 0);
            EXPECT_FALSE(model.m_isRaidIntro);
        } else {
            // A fever rolled at the first chance, past its telop to its end.
            model.m_feverRate = 100;
            model.m_jammingRate = 0;
            for (int i = 0; i < 60 * 30 && !model.m_isFever; ++i) step(1);
            ASSERT_TRUE(model.m_isFever);
            step(60 * 3);
            const bool zone = model.m_zone.exists;
            // A robot on a box collects it.
            if (!zone && !model.bonusBoxes().empty()) {
                const battle::BonusBox box = model.bonusBoxes().front();
                for (const battle::UnitRef& ref : model.m_fieldUnits) {
                    battle::BattleUnit* unit = ref.get();
                    if (!unit || unit->isBase() || unit->isRescue()) continue;
                    unit->m_form = 0;
                    unit->m_x = box.x;
                    unit->m_y = box.y;
                    unit->m_mode = battle::kModeWait;
                    break;
                }
            }
            const std::size_t boxes = model.bonusBoxes().size();
            step(60 * 11);
            EXPECT_FALSE(model.m_isFever);
            if (!zone) {
                EXPECT_LT(model.bonusBoxes().size(), std::max<std::size_t>(boxes, 1));
            }
            // The other kind of fever, then the jammings.
            if (zone)
                model.startBonusBox();
            else
                model.startBonusZone();
            step(60 * 11);
            EXPECT_FALSE(model.m_isFever);
            // Each kind of jamming, the paralysing one last (its marks stay 30 s).
            for (long kind : {0L, 1L, 2L}) {
                long seed = 1;
                for (engine::Random probe;; ++seed) {
                    probe.seed(seed);
                    if (probe.next() % 3 == kind) break;
                }
                model.m_fieldRandom.seed(seed);
                model.jamming();
                step(60 * 5);
                EXPECT_FALSE(model.m_isJamming && model.m_isEffectPaused) << "jamming " << kind;
            }
            EXPECT_FALSE(model.m_jamming3Units.empty());
        }
        for (const std::string& load : loads) ADD_FAILURE() << load;
        env.app->director()->replaceScene(engine::Scene::create());
        for (int i = 0; i < 3; ++i) env.app->stepFrame();
        engine::AutoreleasePool::getInstance()->clear();
    }
}

}  // namespace
