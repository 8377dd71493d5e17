#include "Battle/BattleLayer.h"

#include <algorithm>
#include <cstdio>

#include "Battle/BattleStageLoader.h"
#include "Battle/BattleTexts.h"
#include "Battle/BattleUnitView.h"
#include "Battle/MissionReturnManager.h"
#include "Battle/ScrollLayer.h"
#include "Battle/SkillEffectLayer.h"
#include "Battle/SsbaMotionSource.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SsbaCache.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Touch.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteFrame.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/Scale9Sprite.h"

using battle::BattleEvent;
using battle::BattleEventType;
using battle::BattleUnit;

namespace {

constexpr int kBattleMusic = 9009;
constexpr int kRaidMusic = 9016;
constexpr int kEffectLayerZ = 1500;
constexpr int kUiEffectLayerZ = 1536;
constexpr int kPanelZ = 100;

}  // namespace

// ---- set-up ----

BattleLayer* BattleLayer::create() {
    auto* layer = new BattleLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

const BattleLayer* BattleLayer::s_fightHolder = nullptr;

BattleLayer::BattleLayer() : m_model(std::make_unique<battle::BattleModel>()) {
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::unregisterAllMethods();
    m_unitScale = misc::getDeviceType() == 2 ? 1.0f : 0.5f;
    m_baseScale = misc::getDeviceType() == 2 ? 1.4f : 0.7f;
    registerTutorialHooks();
}

BattleLayer::~BattleLayer() {
    if (m_things) m_things->release();
    releaseField();
    for (auto& entry : m_views) entry.second->release();
    m_views.clear();
    for (auto& entry : m_marks) clearParalysisMark(entry.second);
    for (auto& entry : m_enemyPlates) entry.second.plate->release();
    for (auto& entry : m_balloons) entry.second.node->release();
    m_balloons.clear();
    for (auto& marks : m_skillMarks)
        for (SSPlayer*& mark : marks)
            if (mark) {
                mark->release();
                mark = nullptr;
            }
    m_enemyPlates.clear();
    clearBerserk();
    for (auto& entry : m_paralysisLabels) entry.second->release();
    m_paralysisLabels.clear();
    // The next screen (a story, the result) may hold the layers already.
    ParticleLayer::shared()->releaseBy(this);
    ParticleLayer::sharedUI()->releaseBy(this);
    for (engine::Texture2D* picture : m_keptPictures) picture->release();
    m_keptPictures.clear();
    // A battle entered before this one went (its scene replaced this one's)
    // holds them now.
    if (s_fightHolder == this) {
        ParticleLayer::releaseKeptSsba();
        SkillEffectLayer::releaseCanvases();
        s_fightHolder = nullptr;
    }
    purgeDrawnCaches();
}

// What a battle drew and nobody holds any more: the motion cache, the
// frames and pictures no node uses.
void BattleLayer::purgeDrawnCaches() {
    SsbaCache::getInstance()->clearCache();
    engine::SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool BattleLayer::init() {
    battle::BattleStage stage;
    std::string error;
    if (!battle::BattleStageLoader::load(stage, error) && error.empty()) error = "the battle could not be loaded";
    return initWithStage(stage, error);
}

bool BattleLayer::initWithStage(const battle::BattleStage& stage, const std::string& loadError,
                                const battle::BattleConfig* config) {
    if (!engine::Layer::init()) return false;
    ParticleLayer::sharedUI()->purgeAll();
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    setKeypadEnabled(true);

    battle::BattleConfig settings;
    if (config) settings = *config;
    if (!config) {
        settings.geometry = battle::BattleGeometry::fromScreen();
        settings.unitScale = m_unitScale;
        settings.tutorial = TutorialLayer::isFound();
        // One seed a battle, taken once at the set-up (the rules never read
        // the clock afterwards); the cosmetic stream has a seed of its own.
        static uint64_t battles = 0;
        uint64_t now = static_cast<uint64_t>(engine::Clock::current()->now());
        settings.seed = (now * 0x9E3779B97F4A7C15ull) ^ ++battles;
        settings.cosmeticSeed = settings.seed ^ 0xC2B2AE3D27D4EB4Full;
        settings.motions = SsbaMotionSource::shared();
    }
    m_loadError = loadError;
    bool built = loadError.empty() && m_model->init(stage, settings);
    if (!built) {
        if (m_loadError.empty()) m_loadError = m_model->errorText();
        engine::log("BattleLayer: %s", m_loadError.c_str());
        m_errorPending = true;
        return true;
    }
    m_model->setResumeWriter(&battle::BattleStageLoader::writeResume);
    if (!buildLayers()) {
        m_loadError = "the battle's pictures could not be loaded";
        m_errorPending = true;
    }
    return true;
}

bool BattleLayer::buildLayers() {
    const battle::BattleStage& stage = m_model->stage();
    m_bgNo = stage.bgNo;
    setStageInfo(m_bgNo);
    m_charaLayer = engine::Layer::create();
    if (!m_charaLayer) return false;
    m_charaLayer->setPosition(0, 0);
    addChild(m_charaLayer, 2);
    m_lastCameraX = m_model->m_cameraX;
    // The HUD: stage info, counters, remaining enemies, wave text and clock,
    // minimap; then the bases, the labels and buttons and the party panels.
    const bool raid = m_model->m_questCategoryId == kRaidCategory;
    m_display.setMode(raid ? 1 : 0);
    m_display.setBattleLayer(this);
    m_display.createStageInfo(this, kPanelZ);
    m_display.createRewardFabric(this, kPanelZ);
    m_display.createRemainEnemy(this, kPanelZ);
    if (!raid) {
        if (engine::LabelTTF* wave = m_display.createWaveText()) addChild(wave, kPanelZ);
        if (engine::LabelTTF* clock = m_display.createTransitTimeText()) addChild(clock, kPanelZ);
    } else {
        m_display.resetTransitTime(m_model->m_transitTime);
        if (engine::LabelBMFont* clock = m_display.createRaidTimeText()) addChild(clock, kPanelZ);
    }
    m_display.createMarkers(this);
    m_display.setBaseDistance(m_model->m_enemyBaseDistance);
    setMinimap();
    if (raid)
        setRaidBaseStatus();
    else
        setBaseStatus();
    for (int i = 0; i < BattleDisplay::kRewardCounters; ++i) m_display.setRewardLabelText(i, 0);
    m_display.setVqGetupText(1, 150, 1.0f);
    m_display.setRescueCount(0);
    setLabels();
    setButtons();
    setDeckInfo();
    buildSkillGauges();
    buildBuffIcons();
    buildField();
    syncViews();
    syncPanels();
    queueShownPictures();
    return true;
}

// The offsets inside a panel by device class: class 1 or 2, class 3
// (Android), and the others (whose element icon sits as on class 1 or 2).
BattleLayer::PanelOffsets BattleLayer::panelOffsets(int deviceType, bool wide) {
    if (deviceType == 3)
        return PanelOffsets{{-140, 60}, {-145, 1}, {-65, 1}, {-145, -15}, {-70, -15}, {-65, 55}};
    if (deviceType == 1 || deviceType == 2)
        return PanelOffsets{wide ? engine::Vec2(15, 60) : engine::Vec2(-70, 95), {14, 1}, {92, 1}, {14, -15},
                            {85, -15}, {95, 55}};
    return PanelOffsets{wide ? engine::Vec2(15, 60) : engine::Vec2(-70, 95), {-75, 35}, {5, 35}, {-75, 20},
                        {0, 20}, {5, 95}};
}

void BattleLayer::queueShownPictures() {
    std::vector<std::string> files;
    auto add = [&files](const std::string& file) {
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    };
    // The wave intro's word and numbers; the start-up skills' cut-in; the
    // element icons of enemies' info.
    add("dlc/battle/battle.png");
    add("fonts/bitmap/battle_number_0.png");
    add("dlc/named_ssba/skill_cutin.png");
    add("dlc/named_ssba/unseen_bg_1_1.png");
    // The cut-ins' skill names and numbers.
    add("fonts/bitmap/skill_name_0.png");
    for (int element = 0; element < 5; ++element) add(getElemIcon(element));
    // The wave start's plate; each sent unit's lit panel edges and the
    // weapons a transformation shows.
    add("dlc/battle/mission_start.png");
    for (int weapon = 0; weapon < 4; ++weapon) add(getWepIcon(weapon));
    // The once-a-second enemy balloons and their arrows.
    for (const char* file : {"dlc/battle/balloon.png", "dlc/battle/arraw_u.png", "dlc/battle/arraw_d.png"}) add(file);
    // The kind plates of enemies' info, a critical hit's frame, the clear
    // sequence's plate, the drops' icons.
    for (const char* file : {"dlc/battle/normal9.png", "dlc/battle/strong9.png", "dlc/battle/fast9.png",
                             "dlc/battle/critical_frame.png", "dlc/battle/victory.png"})
        add(file);
    // The fever's zone, boxes and rewards where the battle rolls a fever.
    if (m_model->m_feverChecks)
        for (const char* file : {"dlc/named_ssba/bonus_zone.png", "dlc/battle/bonus_box.png", "dlc/battle/bonus_plus.png"})
            add(file);
    engine::FileUtils* storage = engine::FileUtils::getInstance();
    for (const char* drop : {"drop_icon_s", "drop_icon_m", "drop_icon_d", "drop_tool", "drop_disk", "drop_memory",
                             "drop_ring", "drop_jewel", "drop_vy"}) {
        const std::string file = std::string("dlc/battle/") + drop + ".png";
        if (storage->isFileExist(file)) add(file);
    }
    // The name plates of the party's weapon skills (their start-up cut-ins).
    for (const battle::PartyMember& member : m_model->stage().party) {
        if (!member.present) continue;
        for (const battle::FittedWeapon& weapon : member.weapons) {
            char file[64];
            std::snprintf(file, sizeof file, "dlc/skill_cutin/teamSkill_%d.png", weapon.weaponId);
            if (weapon.weaponId >= SkillEffectLayer::kTeamIdStart && storage->isFileExist(file)) add(file);
        }
    }
    for (int slot = 0; slot < 5; ++slot) {
        const BattleUnit* unit = m_model->deckUnit(slot);
        if (!unit || !unit->hasStats()) continue;
        char file[64];
        for (const char* side : {"r", "l"}) {
            std::snprintf(file, sizeof file, "dlc/battle/edge_%d_%s.png", unit->m_element, side);
            add(file);
        }
        std::snprintf(file, sizeof file, "dlc/chara/picture/%05d.png", unit->m_cardId);
        add(file);
        if (const battle::SkillRecord* skill = m_model->commandSkillOf(unit)) {
            std::snprintf(file, sizeof file, "dlc/skill_cutin/bg/%d.png", skill->elementIds);
            add(file);
        }
    }
    // Loaded in this order (taken from the back).
    m_picturePreloads.assign(files.rbegin(), files.rend());
}

bool BattleLayer::preloadPictureStep() {
    if (m_picturePreloads.empty()) return false;
    std::string file = m_picturePreloads.back();
    m_picturePreloads.pop_back();
    if (engine::Texture2D* picture = engine::TextureCache::getInstance()->addImage(file)) {
        if (std::find(m_keptPictures.begin(), m_keptPictures.end(), picture) == m_keptPictures.end()) {
            picture->retain();
            m_keptPictures.push_back(picture);
        }
    }
    return true;
}

void BattleLayer::prepareHeldPictures() {
    // A cache of a few hundred pictures is walked in well under a second,
    // far within the frames a back end keeps an unused picture; the uploads
    // of a frame stop after about one portrait's worth of pixels.
    constexpr int kPicturesPerFrame = 24;
    constexpr long kUploadPixelsPerFrame = 2L * 1024 * 1024;
    engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    if (!renderer || cache->count() == 0) return;
    long uploaded = 0;
    for (int i = 0; i < kPicturesPerFrame && uploaded < kUploadPixelsPerFrame; ++i) {
        if (m_prepareCursor >= cache->count()) m_prepareCursor = 0;
        engine::Texture2D* picture = cache->textureAt(m_prepareCursor++);
        if (picture && renderer->prepareTexture(picture))
            uploaded += static_cast<long>(picture->getPixelsWide()) * picture->getPixelsHigh();
    }
}

void BattleLayer::keepShownPicturesCached() {
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    for (engine::Texture2D* picture : m_keptPictures) cache->addTexture(picture);
}

BattleLayer::BarSizes BattleLayer::baseBarSizes() {
    if (misc::getScreenWD() > 1136.0f) return BarSizes{420.0f, 60.0f, 406.0f, 48.0f};
    return BarSizes{210.0f, 30.0f, 203.0f, 24.0f};
}

// The three background strips; quest category 2 has its own set.
void BattleLayer::setStageInfo(int bgNo) {
    const char* prefix = m_model->m_questCategoryId == 2 ? "e_" : "";
    const char* kinds[3] = {"back", "ground", "front"};
    const float speeds[3] = {0.005f, 0.006f, 0.007f};
    ScrollLayer** strips[3] = {&m_bgBack, &m_bgGround, &m_bgFront};
    for (int i = 0; i < 3; ++i) {
        char file[96];
        std::snprintf(file, sizeof file, "dlc/battle/background/%sbg_%s_%d.png", prefix, kinds[i], bgNo);
        ScrollLayer* strip = ScrollLayer::create(file, engine::Vec2(0, misc::getScreenHT(0.5f)), speeds[i]);
        if (!strip) {
            engine::log("BattleLayer: no background %s", file);
            continue;
        }
        *strips[i] = strip;
        addChild(strip, i + 1);  // z 1, 2 and 3; the character layer (z 2) comes after the ground
    }
}

// The enemy base's bar; the player base's is built at each wave start.
void BattleLayer::setBaseStatus() {
    const BarSizes sizes = baseBarSizes();
    float bgW = sizes.bgWidth, bgH = sizes.bgHeight, barW = sizes.barWidth, barH = sizes.barHeight;
    m_enemyBaseHpBg = engine::Scale9Sprite::create("dlc/battle/hp_bg.png");
    m_enemyBaseHpBar = engine::Scale9Sprite::create("dlc/battle/hp_square.png");
    m_enemyBaseHpLabel = ZVLabel::create("", 16);
    if (!m_enemyBaseHpBg || !m_enemyBaseHpBar || !m_enemyBaseHpLabel) return;
    m_enemyBaseHpBg->setPreferredSize(engine::Size(bgW, bgH));
    m_enemyBaseHpBar->setPreferredSize(engine::Size(barW, barH));
    m_enemyBaseHpBar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    m_enemyBarWidth = barW;
    float x = misc::getScreenWD(m_model->m_enemyBaseDistance);
    float y = misc::getScreenHT(0.78125f);
    // The background centred half its width left of the base, the bar (from
    // its left end) centred in it, the label on the background's centre.
    m_enemyBaseHpBg->setPosition(x - bgW / 2, y);
    m_enemyBaseHpBar->setPosition(x - barW / 2 - bgW / 2, y);
    m_enemyBaseHpLabel->setPosition(x - bgW / 2, y);
    m_charaLayer->addChild(m_enemyBaseHpBg, 1401);
    m_charaLayer->addChild(m_enemyBaseHpBar, 1402);
    m_charaLayer->addChild(m_enemyBaseHpLabel, 1403);
    updateEnemyBaseDispHp();
}

// A raid's bases: the player base alone (its unit and view come from the
// model); there is no enemy base and no enemy base bar.
void BattleLayer::setRaidBaseStatus() {
    m_enemyBaseHpBg = nullptr;
    m_enemyBaseHpBar = nullptr;
    m_enemyBaseHpLabel = nullptr;
}

void BattleLayer::buildPlayerBaseHpBar() {
    for (engine::Node* node : {static_cast<engine::Node*>(m_playerBaseHpBg), static_cast<engine::Node*>(m_playerBaseHpBar),
                               static_cast<engine::Node*>(m_playerBaseHpLabel)})
        if (node) node->removeFromParent();
    m_playerBaseHpBg = nullptr;
    m_playerBaseHpBar = nullptr;
    m_playerBaseHpLabel = nullptr;
    if (m_model->m_questCategoryId == kRaidCategory) return;
    const BarSizes sizes = baseBarSizes();
    float bgW = sizes.bgWidth, bgH = sizes.bgHeight, barW = sizes.barWidth, barH = sizes.barHeight;
    m_playerBaseHpBg = engine::Scale9Sprite::create("dlc/battle/hp_bg.png");
    m_playerBaseHpBar = engine::Scale9Sprite::create("dlc/battle/hp_square.png");
    m_playerBaseHpLabel = ZVLabel::create("", 16);
    if (!m_playerBaseHpBg || !m_playerBaseHpBar || !m_playerBaseHpLabel) return;
    m_playerBaseHpBg->setPreferredSize(engine::Size(bgW, bgH));
    m_playerBaseHpBar->setPreferredSize(engine::Size(barW, barH));
    m_playerBaseHpBar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    m_playerBarWidth = barW;
    m_playerBgWidth = bgW;
    m_charaLayer->addChild(m_playerBaseHpBg, 1401);
    m_charaLayer->addChild(m_playerBaseHpBar, 1402);
    m_charaLayer->addChild(m_playerBaseHpLabel, 1403);
    disableBaseHpBarAtStart();
    updatePlayerBaseDispHp();
    // Shown from 0.5 s to 5.5 s after the wave start.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::CallFunc::create([this] { enableBaseHpBarAtStart(); }),
        engine::DelayTime::create(5.0f), engine::CallFunc::create([this] { disableBaseHpBarAtStart(); })));
}

// The party panels along the bottom: one per slot holding a unit, at design
// point (20 + 140 s, 65); a tap sends the unit or levels it up.
void BattleLayer::setDeckInfo() {
    for (int s = 0; s < 5; ++s) {
        const BattleUnit* unit = m_model->deckUnit(s);
        if (!unit || !unit->hasStats()) continue;
        Panel& panel = m_panels[s];
        engine::Sprite* edge = engine::Sprite::create("dlc/battle/edge_n.png");
        if (!edge) continue;
        engine::Node* node = engine::Node::create();
        node->setContentSize(edge->getContentSize());
        node->setPosition(misc::getScreenXY(20.0f + 140.0f * static_cast<float>(s), 65.0f));
        edge->setAnchorPoint(engine::Vec2(0, 0));
        node->addChild(edge, kPanelZ);
        panel.edge = edge;
        m_panelHomes[s] = node->getPosition();
        char file[64];
        std::snprintf(file, sizeof file, "dlc/unit/small/%05d.png", unit->m_cardId);
        panel.picture = engine::Sprite::create(file);
        if (panel.picture) {
            panel.picture->setAnchorPoint(engine::Vec2(-0.16f, -0.17f));
            node->addChild(panel.picture, 101);
            panel.shortMask = engine::LayerColor::create(engine::Color4B(28, 28, 28, 200),
                                                         panel.picture->getContentSize().width,
                                                         panel.picture->getContentSize().height);
            if (panel.shortMask) {
                panel.shortMask->setVisible(false);
                panel.picture->addChild(panel.shortMask, 110);
            }
        }
        panel.vehicleIcon = engine::Sprite::create("dlc/battle/vehicle_icon.png");
        if (panel.vehicleIcon) {
            panel.vehicleIcon->setAnchorPoint(engine::Vec2(-0.16f, -0.17f));
            node->addChild(panel.vehicleIcon, 102);
        }
        // The panels stand at design points on every device, so the captions
        // and icons keep the offsets of device class 1 and 2 (the class 3
        // and other columns would put them over the neighbouring panel), and
        // the element icon the wide screen's point on its own panel (the
        // narrow screen's lies over the panel to the left, where it reads as
        // that unit's element).
        const PanelOffsets offsets = panelOffsets(1, true);
        // The element icon (dark until the unit is made), scale 0.12.
        panel.element = engine::Sprite::create("dlc/battle/dark_icon.png");
        if (panel.element) {
            // The unit is made: its element shows.
            if (unit->m_element >= 1 && unit->m_element <= 5)
                if (engine::Texture2D* t = engine::TextureCache::getInstance()->addImage(getElemIcon(unit->m_element - 1)))
                    panel.element->setTexture(t);
            panel.element->setScale(0.12f);
            // Wholly on its panel's edge picture, not sticking out to the left.
            const float half = panel.element->getContentSize().width * 0.12f / 2 + misc::getScreenRate(2);
            panel.element->setPosition(std::max(misc::getScreenRate(offsets.element.x), half),
                                       misc::getScreenRate(offsets.element.y));
            node->addChild(panel.element, 103);
        }
        ZVLabel* power = ZVLabel::create(JP::TXT_BATTLE_POWER, 16);
        panel.power = power;
        ZVLabel* costCaption = ZVLabel::create(JP::TXT_BATTLE_COST, 16);
        panel.level = ZVLabel::create(" ", 16);
        panel.cost = ZVLabel::create(" ", 16);
        const engine::Vec2 at[4] = {offsets.power, offsets.level, offsets.costCaption, offsets.cost};
        engine::LabelTTF* labels[4] = {power, panel.level, costCaption, panel.cost};
        for (int i = 0; i < 4; ++i) {
            if (!labels[i]) continue;
            labels[i]->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            labels[i]->setPosition(misc::getScreenRate(at[i].x), misc::getScreenRate(at[i].y));
            node->addChild(labels[i], i == 3 ? 105 : 104);
        }
        // One star a rarity step, the first at its offset, each further one
        // half a star's width to the left.
        for (int r = 0; r < std::clamp(unit->m_rarity, 0, 10); ++r) {
            engine::Sprite* star = engine::Sprite::create("dlc/battle/rarity_star.png");
            if (!star) break;
            const float half = star->getContentSize().width / 2;
            star->setPosition(misc::getScreenRate(offsets.firstStar.x) - half * static_cast<float>(r),
                              misc::getScreenRate(offsets.firstStar.y));
            node->addChild(star, 106);
            ++panel.stars;
        }
        panel.sortie = engine::Sprite::create("dlc/battle/sortie.png");
        if (panel.sortie) {
            // As wide as the panel at most (the ready frame over the panel).
            float width = panel.sortie->getContentSize().width;
            if (width > node->getContentSize().width && width > 0)
                panel.sortie->setScale(node->getContentSize().width / width);
            panel.sortie->setAnchorPoint(engine::Vec2(-0.15f, -1.0f));
            panel.sortie->setVisible(false);
            node->addChild(panel.sortie, 111);
        }
        addChild(node, kPanelZ);
        panel.node = node;
        // The hit points of a unit on the field stand just above its panel,
        // where its ready plate shows while it waits (the plate is hidden
        // then): at the bar's own point they would run into the cost value.
        if (m_hpLabels[s]) {
            const engine::Size& size = node->getContentSize();
            m_hpLabels[s]->setPosition(node->getPosition() +
                                       engine::Vec2(size.width / 2, size.height + misc::getScreenRate(16)));
        }
        // The tutorial points at the panel through a see-through stand-in of
        // its size, centred on it (the panel itself moves when dragged).
        if (engine::Sprite* blank = engine::Sprite::create("dlc/icon/etc/blank.png")) {
            const engine::Size& size = node->getContentSize();
            blank->setContentSize(size);
            blank->setOpacity(0);
            blank->setPosition(node->getPositionX() + size.width / 2, node->getPositionY() + size.height / 2);
            addChild(blank, kPanelZ);
            char key[24];
            std::snprintf(key, sizeof key, "unit_button_%d", s);
            TutorialLayer::registerNode(key, blank);
        }
        // The panel's bar: 83 by 25 and 76 by 19, doubled on wide screens.
        const float twice = misc::getScreenWD() > 1136.0f ? 2.0f : 1.0f;
        float hpW = 83.0f * twice, hpH = 25.0f * twice, barW = 76.0f * twice, barH = 19.0f * twice;
        panel.hpBg = engine::Scale9Sprite::create("dlc/battle/hp_bg.png");
        panel.hpBar = engine::Scale9Sprite::create("dlc/battle/hp_square.png");
        if (panel.hpBg && panel.hpBar) {
            panel.hpBg->setPreferredSize(engine::Size(hpW, hpH));
            panel.hpBar->setPreferredSize(engine::Size(barW, barH));
            panel.hpBg->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            panel.hpBar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            panel.hpBg->setPosition(misc::getScreenXY(140.0f * static_cast<float>(s) + 55.0f, 50.0f));
            panel.hpBar->setPosition(misc::getScreenXY(140.0f * static_cast<float>(s) + 58.0f, 50.0f));
            panel.hpBar->setVisible(false);
            // Under the panels, so the captions and values stay readable where they meet.
            addChild(panel.hpBg, kPanelZ - 1);
            addChild(panel.hpBar, kPanelZ - 1);
        }
    }
    // Five weapon icons along the bottom, each showing its slot's weapon type
    // of the current form (slots without a unit show none).
    const float iconScale = misc::getScreenWD() > 1136.0f ? 1.0f : 0.46f;
    for (int s = 0; s < 5; ++s) {
        const BattleUnit* unit = m_model->deckUnit(s);
        std::string file = unit && unit->hasStats() ? getWepIcon(unit->weaponTypeNow() - 1) : "";
        engine::Sprite* icon = engine::Sprite::create(file.empty() ? getWepIcon(0) : file);
        if (!icon) continue;
        icon->setScale(iconScale);
        icon->setPosition(misc::getScreenWD(0.04f + 0.146f * static_cast<float>(s)), misc::getScreenHT(0.078f));
        icon->setVisible(unit && unit->hasStats());
        addChild(icon, 101);
        m_weaponIcons[s] = icon;
    }
    // The row of panels as one highlight for the tutorial, hidden.
    if (engine::LayerColor* row = engine::LayerColor::create(engine::Color4B(255, 0, 0, 128), misc::getScreenRate(630),
                                                             misc::getScreenRate(144))) {
        row->setPosition(misc::getScreenXY(56, 31));
        row->setVisible(false);
        addChild(row, kPanelZ);
        TutorialLayer::registerNode("sortie_buttons", row);
    }
}

// ---- entering and leaving ----

void BattleLayer::onEnter() {
    engine::Layer::onEnter();
    // The error dialog opens with the first frame, over the running scene.
    scheduleUpdate();
    if (m_errorPending) return;
    misc::playBgm(m_model->m_questCategoryId == kRaidCategory ? kRaidMusic : kBattleMusic, true);
    ParticleLayer* field = ParticleLayer::shared();
    field->purgeAll();
    if (field->getParent()) field->removeFromParent();
    if (m_charaLayer) m_charaLayer->addChild(field, kEffectLayerZ);
    ParticleLayer* ui = ParticleLayer::sharedUI();
    if (ui->getParent()) ui->removeFromParent();
    addChild(ui, kUiEffectLayerZ);
    preloadParticleEffects();
    TutorialLayer::show(kPassiveTipsBattle);
}

void BattleLayer::onExit() {
    unscheduleUpdate();
    getScheduler()->setTimeScale(1.0f);
    engine::Layer::onExit();
}

// ---- the frame loop ----

// Touches are dispatched by the back end before the scheduler runs, so a
// touch of this frame has reached the model (ccTouchBegan) before the steps
// below: it acts in the first step of the frame.
//
// The steps follow real time at a fixed 60 a second, whatever the display's
// rate: dt is the scheduler's (scaled by its time scale, 2 while dashing, so
// that effects and motion players run at the battle's speed); the model
// doubles its own step while dashing, so it is fed the unscaled time.
void BattleLayer::update(float dt) {
    if (m_errorPending) {
        showError(m_loadError);
        return;
    }
    if (!m_charaLayer) return;
    engine::Scheduler* scheduler = getScheduler();
    float scale = scheduler->getTimeScale();
    stepFrame(scale > 0.0f ? dt / scale : dt);
    scheduler->setTimeScale(m_model->timeScale());
}

void BattleLayer::stepFrame(float realDt) {
    m_accumulator += realDt;
    int steps = 0;
    // A small tolerance keeps frames of exactly 1/60 s at one step each.
    while (m_accumulator >= kFrameTime - 1e-6 && steps < kMaxStepsPerFrame) {
        m_accumulator -= kFrameTime;
        ++steps;
        ++m_stepsRun;
        m_model->step();
        for (const BattleEvent& event : m_model->takeEvents()) {
            handleEvent(event);
            handleHudEvent(event);
            handleFieldEvent(event);
        }
        if (m_errorPending) return;
    }
    if (steps == kMaxStepsPerFrame) m_accumulator = 0.0;
    if (m_accumulator < 0.0) m_accumulator = 0.0;
    // One card's motions, or else one picture, loaded ahead a frame (none in
    // the frame that dropped the caches), so that no frame of the battle
    // waits on files and pictures.
    if (!m_purgedThisFrame && !m_model->preloadStep()) preloadPictureStep();
    m_purgedThisFrame = false;
    prepareHeldPictures();
    syncViews();
    syncCamera();
    syncPanels();
    syncBossGauges();
    syncHud();
    syncField();
    updatePlayerBaseDispHp();
    updateEnemyBaseDispHp();
    ParticleLayer::shared()->garbageCollection();
    ParticleLayer::sharedUI()->garbageCollection();
}

// Every unit of both sides is drawn; a view whose unit has left is dropped.
void BattleLayer::syncViews() {
    for (auto& entry : m_views) entry.second->m_seen = false;
    for (const std::vector<battle::UnitRef>* side : {&m_model->m_fieldUnits, &m_model->m_enemies}) {
        for (const battle::UnitRef& ref : *side) {
            BattleUnit* unit = ref.get();
            if (!unit) continue;
            ViewKey key(unit, unit->getEnemyUniqueId());
            auto found = m_views.find(key);
            if (found == m_views.end()) {
                BattleUnitView* view =
                    BattleUnitView::create(*unit, m_charaLayer, unit->isBase() ? m_baseScale : m_unitScale);
                if (!view) continue;
                view->retain();
                view->attach(*unit);
                found = m_views.emplace(key, view).first;
                if (unit->isBase() && !unit->m_isEnemy && view->player())
                    TutorialLayer::registerNode("player_base", view->player());
            }
            BattleUnitView* view = found->second;
            view->m_seen = true;
            // A quaking base keeps the place its quake gives it.
            if (unit->isBase() && !view->isHeld() && view->player() &&
                view->player()->getNumberOfRunningActions() > 0) {
                engine::Vec2 keep = view->player()->getPosition();
                view->sync(*unit);
                view->player()->setPosition(keep.x, unit->m_y);
            } else {
                view->sync(*unit);
            }
        }
    }
    for (auto it = m_views.begin(); it != m_views.end();) {
        auto next = std::next(it);
        if (!it->second->m_seen) dropView(it);
        it = next;
    }
}

void BattleLayer::dropView(std::map<ViewKey, BattleUnitView*>::iterator it) {
    int uid = it->first.second;
    auto marks = m_marks.find(uid);
    if (marks != m_marks.end()) {
        clearParalysisMark(marks->second);
        m_marks.erase(marks);
    }
    removeBossGauge(uid);
    it->second->detach();
    it->second->release();
    m_views.erase(it);
}

BattleUnitView* BattleLayer::viewOf(const BattleUnit* unit) const {
    if (!unit) return nullptr;
    auto found = m_views.find(ViewKey(unit, unit->getEnemyUniqueId()));
    return found == m_views.end() ? nullptr : found->second;
}

// The camera centres the character layer on the model's camera x; the
// strips scroll by the change (back, ground and front at 1, 2 and 4 times).
void BattleLayer::syncCamera() {
    float left = m_model->m_cameraX - 0.5f * misc::getScreenWD();
    m_charaLayer->setPosition(-left, 0);
    float delta = m_model->m_cameraX - m_lastCameraX;
    m_lastCameraX = m_model->m_cameraX;
    if (delta == 0.0f) return;
    float dx = -delta * misc::getScreenRate(30);
    if (m_bgBack) m_bgBack->setScroll(dx);
    if (m_bgGround) m_bgGround->setScroll(dx * 2);
    if (m_bgFront && m_bgNo != 13) m_bgFront->setScroll(dx * 4);
    // The player base's bar follows the base.
    if (m_playerBaseHpBg && m_model->m_playerBase) {
        float x = m_model->m_playerBase->m_x;
        m_playerBaseHpBar->setPositionX(x - m_playerBarWidth / 2);
        m_playerBaseHpBg->setPositionX(x);
        m_playerBaseHpLabel->setPositionX(x);
    }
}

// The panels follow their units: numbers, form and masks.
void BattleLayer::syncPanels() {
    for (int s = 0; s < 5; ++s) {
        Panel& panel = m_panels[s];
        const BattleUnit* unit = m_model->deckUnit(s);
        if (!panel.node || !unit) continue;
        const bool shown = !unit->m_isStandby && unit->m_hp > 0;
        updateCharaDispHp(unit, !shown);
        updateCharaDispCost(unit, false);
        updateCharaDispLevel(unit, !shown);
        updateCharaDispSkillCost(unit, !shown);
        if (panel.vehicleIcon) panel.vehicleIcon->setVisible(unit->m_form == 1);
        switchUnitMask(unit);
    }
}

// ---- leaving the battle ----

void BattleLayer::showError(const std::string& text) {
    if (m_errorShown) return;
    m_errorShown = true;
    engine::log("BattleLayer: error: %s", text.c_str());
    DialogLayer::showDialog(JP::TXT_BATTLE_LOAD_ERROR, misc::getScreenXY(480, 320), kDialogLayerTypeReDlc, nullptr,
                            nullptr, nullptr, nullptr, nullptr);
}

// The end of the battle (won, lost or given up): the reports to the server,
// then the result screen or the continue offer (BattleLayerEnd.cpp).
void BattleLayer::showBattleEnd(bool) { endBattle(); }

void BattleLayer::runDelayed(float delay, std::function<void()> action) {
    if (delay <= 0.0f) {
        action();
        return;
    }
    runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(std::move(action))));
}
