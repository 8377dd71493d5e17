/*
 * Builds the waiting screen from database rows and downloaded pictures as the layer enters,
 * leaving out a part whose row or file cannot be had. addUnitPanel() picks the unit and records
 * its id in m_shownUnitId, which onEnter() then reads to choose the motion, so the panel has to
 * come first. The wait and the change of scene stay with LoadingLayer: onEnter() only schedules
 * its update. A touch goes through ccTouchBegan() to changeTips(), which rewrites the label held
 * in m_tipsLabel.
 */
#include "Misc/LoadingLayerWithTips.h"

#include <cstdio>
#include <string>

#include "Data/SQLiteManager.h"
#include "Data/DbUtilities.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"

namespace {

// The pattern must hold exactly one int conversion. "dlc/ss/%05d/" with 42 gives "dlc/ss/00042/";
// a result longer than 95 characters is cut.
std::string format05(const char* pattern, int id) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, id);
    return buffer;
}

engine::Vec2 at(float a, float b) { return engine::Vec2(misc::getScreenWD(a), misc::getScreenHT(b)); }

// The row at a random index of the rows (none when there are no rows).
engine::Dictionary* randomRow(engine::Array* rows) {
    // An empty array has no index to draw, so it is turned away before randInt(). The row belongs
    // to the array, so callers read it before they release the rows.
    if (!rows || rows->count() == 0) return nullptr;
    int index = misc::randInt(static_cast<int>(rows->count()));
    return engine::as<engine::Dictionary>(rows->objectAtIndex(static_cast<std::size_t>(index)));
}

// Scales the picture to the given width.
void fitWidth(engine::Sprite* sprite, float width) {
    // A width of 0 would divide by zero, so such a picture keeps its scale. A picture 96 wide
    // fitted to 48 gets the scale 0.5.
    float w = sprite->getContentSize().width;
    if (w > 0) sprite->setScale(width / w);
}

}  // namespace

LoadingLayerWithTips* LoadingLayerWithTips::create(LoadingSceneNextScene kind) {
    auto* layer = new LoadingLayerWithTips();
    if (!layer->init(kind)) {
        delete layer;
        return nullptr;
    }
    // The caller gets no reference of its own: the layer lives on only if something, such as the
    // scene, takes it.
    layer->autorelease();
    return layer;
}

bool LoadingLayerWithTips::init(LoadingSceneNextScene kind) {
    if (!LoadingLayer::init(kind)) return false;
    // Every touch on the loading screen changes the tip and goes no further.
    setTouchPriority(1);
    setSwallowsTouches(true);
    return true;
}

// Both ends belong to the range: 2000 and 2999 give 1, while 1999 and 3000 come back unchanged.
int LoadingLayerWithTips::showcaseUnitId(int thingId) { return thingId >= 2000 && thingId <= 2999 ? 1 : thingId; }

std::string LoadingLayerWithTips::randomTip() {
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows("select * from tips");
    std::string summary;
    if (engine::Dictionary* row = randomRow(rows)) summary = row->valueForKey("summary")->getString();
    // The rows are this method's to release, and only after the summary has been copied into the
    // string.
    if (rows) rows->release();
    return summary;
}

void LoadingLayerWithTips::onEnter() {
    // Calls Layer's onEnter and not LoadingLayer's, which would add its own random unit motion and
    // centred animation to this screen.
    engine::Layer::onEnter();
    setTouchEnabled(true);

    bool android = misc::getDeviceType() == 3;
    bool narrow = misc::getScreenWD() < 1136;
    if (engine::Node* background = addLoopingAnimation("tips_bg_tips_bg.ssba", "dlc/named_ssba/", at(0.5f, 0.5f))) {
        if (narrow) background->setScale(0.46f);
        // Comes after the narrow rule on purpose of order: a narrow Android screen ends with 0.52,
        // not 0.46.
        if (android) {
            background->setScaleX(0.52f);
            background->setScaleY(0.52f);
        }
    }

    addUnitPanel();

    ZVLabel* tip = ZVLabel::create(randomTip(), 24);
    if (tip) {
        tip->setDimensions(engine::Size(misc::getScreenWD(0.62f), 0));
        tip->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        // Anchored at the top left, the tip grows downwards from its position when it wraps, away
        // from the frame that stands just above it.
        tip->setAnchorPoint(engine::Vec2(0, 1));
        tip->setPosition(at(0.18f, 0.2f));
        addChild(tip, 3);
        // Not retained: the pointer is good for as long as the label stays a child of this layer.
        m_tipsLabel = tip;
    }
    if (engine::Sprite* frame = engine::Sprite::create("dlc/loading/tips.png")) {
        frame->setAnchorPoint(engine::Vec2(0, 0));
        frame->setPosition(at(0.18f, 0.21f));
        addChild(frame, 2);
    }

    // Still 0 when the showcase gave no unit. Unit 42 plays "00042_1_000.ssba" from
    // "dlc/ss/00042/".
    if (m_shownUnitId > 0) {
        std::string file = format05("%05d_1_000.ssba", m_shownUnitId);
        std::string folder = format05("dlc/ss/%05d/", m_shownUnitId);
        if (engine::Node* motion = addLoopingAnimation(file, folder, at(0.1f, 0.11f), 2))
            motion->setScale(misc::getDeviceType() == 2 ? 1.0f : 0.5f);
    }
    if (engine::Node* loading = addLoopingAnimation("loading_heavy_nowloading_heavy_02.ssba", "bic/ssba/loading/",
                                                    at(0.8f, 0.04f), 2)) {
        if (narrow) loading->setScale(0.46f);
        if (android) loading->setScale(0.52f);
    }
    // Starts LoadingLayer::update(), which counts through the wait list and then leads to the
    // battle; without it the screen would stay for good.
    scheduleUpdate();
}

void LoadingLayerWithTips::addUnitPanel() {
    engine::Array* rows = DbUtilities::sharedInstance()->getGachaShowcaseWithRarity(1, 4);
    engine::Dictionary* row = randomRow(rows);
    int id = row ? showcaseUnitId(row->valueForKey("thing_id")->intValue()) : 0;
    if (rows) rows->release();
    // Leaving here keeps m_shownUnitId at 0, so onEnter() adds no motion either.
    if (id <= 0) return;  // an empty showcase shows no unit

    engine::Sprite* picture = engine::Sprite::create(format05("dlc/chara/picture/%05d.png", id));
    // A unit without a picture borrows that of unit 1, but its own id is still the one recorded
    // and used for the texts.
    if (!picture) picture = engine::Sprite::create(format05("dlc/chara/picture/%05d.png", 1));
    if (picture) {
        picture->setAnchorPoint(engine::Vec2(1, 0.5f));
        picture->setScale(0.75f);
        picture->setPosition(at(0.55f, 0.5f));
        addChild(picture, 1);
    }
    m_shownUnitId = id;

    // Without its records the unit shows only its picture.
    UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(id);
    if (!unit) return;
    UnitTransformations* form = nullptr;
    if (engine::Dictionary* formRow = SQLiteManager::sharedInstance()->selectSingleRow(
            "select * from cardtransformations where card_id == ?", {id})) {
        // A row without columns counts as no record; form then stays null and the panel ends after
        // the HP line.
        if (formRow->count() > 0) form = UnitTransformations::createWithDictionary(formRow);
    }

    // Places a node by its lower left corner at z 3, above the unit picture (1) and the tip frame
    // (2).
    auto place = [this](engine::Node* node, float a, float b) {
        node->setAnchorPoint(engine::Vec2(0, 0));
        node->setPosition(at(a, b));
        addChild(node, 3);
    };
    std::string stars;
    // One star for each step of rarity, ten at the most: rarity 4 gives "★★★★".
    for (int i = 0; i < unit->getRarity() && i < 10; ++i) stars += "★";
    if (engine::LabelTTF* label = engine::LabelTTF::create(stars, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(35))) {
        label->setColor(engine::Color3B(255, 255, 0));
        place(label, 0.55f, 0.655f);
    }
    if (ZVLabel* name = ZVLabel::create(unit->getName(), 32)) place(name, 0.5f, 0.6f);
    char path[96];
    std::snprintf(path, sizeof path, "dlc/icon/elements/element_%02d.png", unit->getElements());
    if (engine::Sprite* element = engine::Sprite::create(path)) {
        fitWidth(element, misc::getScreenRate(48));
        place(element, 0.5f, 0.525f);
    }
    char text[64];
    std::snprintf(text, sizeof text, "HP:%d", unit->getBaseHp());
    if (ZVLabel* hp = ZVLabel::create(text, 30)) place(hp, 0.5f, 0.47f);
    // Weapon, attack and defence come from the transformation record, so they are left out
    // together.
    if (!form) return;
    std::snprintf(path, sizeof path, "dlc/icon/weapon_types/weapon_%02d.png", form->getUnitWeaponId());
    if (engine::Sprite* weapon = engine::Sprite::create(path)) {
        fitWidth(weapon, misc::getScreenRate(48));
        place(weapon, 0.54f, 0.525f);
    }
    std::snprintf(text, sizeof text, "ATK:%d", form->getBaseAttack());
    if (ZVLabel* attack = ZVLabel::create(text, 30)) place(attack, 0.5f, 0.42f);
    std::snprintf(text, sizeof text, "DEF:%d", form->getBaseDefense());
    if (ZVLabel* defence = ZVLabel::create(text, 30)) place(defence, 0.5f, 0.37f);
}

void LoadingLayerWithTips::onExit() {
    // Touches end before the base class stops the update and any pending change of scene.
    setTouchEnabled(false);
    LoadingLayer::onExit();
}

bool LoadingLayerWithTips::ccTouchBegan(engine::Touch*, engine::Event*) {
    changeTips();
    return true;
}

void LoadingLayerWithTips::changeTips() {
    // There is no label before onEnter() has run, or when it could not be created.
    if (!m_tipsLabel) return;
    std::string summary = randomTip();
    // With no tip to show, the one already on the screen stays.
    if (!summary.empty()) m_tipsLabel->setString(summary);
}
