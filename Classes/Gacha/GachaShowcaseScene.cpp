/*
 * Shows the units one lottery can give as a table. init reads the showcase rows, copies their
 * thing_id values into m_cardIds and gives RecordTable two callbacks: buildCell, which fills a row
 * from the unit's template and its two forms, and a touch handler that only logs the name. The
 * layer owns the table source while the view works from it, which sets the order of the clean-up.
 * The header's back button leads to the lottery menu.
 */
#include "Gacha/GachaShowcaseScene.h"

#include <cstdio>
#include <string>

#include "Data/DbUtilities.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/UnitTransformations.h"
#include "Gacha/GachaMenuScene.h"
#include "Data/RecordValues.h"
#include "Misc/RecordTable.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"

namespace {

engine::Vec2 d(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// The label is anchored at its lower left corner, so that is the point given in at. A tag below 0
// leaves the label untagged. Returns null, with nothing added, when the label cannot be made.
ZVLabel* shadowed(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at, int tag = -1) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 0));
    label->setPosition(at);
    label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    if (tag >= 0) label->setTag(tag);
    parent->addChild(label, 2);
    return label;
}

// One factor for both axes keeps the proportions. A sprite without width keeps its scale, which
// avoids a division by zero.
void scaleToWidth(engine::Sprite* sprite, float width) {
    const engine::Size& size = sprite->getContentSize();
    if (size.width > 0) sprite->setScale(misc::getScreenRate(width) / size.width);
}

}  // namespace

GachaShowcaseScene* GachaShowcaseScene::create(int gachaId) {
    auto* scene = new GachaShowcaseScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_layer = GachaShowcaseLayer::create(gachaId);
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

GachaShowcaseLayer* GachaShowcaseLayer::create(int gachaId) {
    auto* layer = new GachaShowcaseLayer();
    if (!layer->init(gachaId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GachaShowcaseLayer::~GachaShowcaseLayer() {
    // The view is detached first: m_source is destroyed after this body has run, and the view must
    // not ask it for rows by then.
    RecordTable::detachTable(m_view);
    if (m_rows) m_rows->release();
}

bool GachaShowcaseLayer::init(int gachaId) {
    if (!engine::Layer::init()) return false;
    m_gachaId = gachaId;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    if (engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png")) {
        window->setAnchorPoint(engine::Vec2(0, 0));
        window->setPosition(misc::getScreenXY(0, 110));
        addChild(window, 0);
    }
    m_rows = DbUtilities::sharedInstance()->getGachaShowcase(gachaId);
    // The position in m_cardIds is the row number in the table, so units appear in the order of
    // the database rows. The list must be complete before the table is made, because its size is
    // passed as a fixed row count.
    for (std::size_t i = 0; i < RecordValues::countOf(m_rows); ++i)
        m_cardIds.push_back(RecordValues::intOf(RecordValues::at(m_rows, i), "thing_id"));
    engine::Vec2 cell = d(890, 96);
    // Both callbacks capture this without holding a reference, which works because the layer owns
    // the source that keeps them.
    m_source = std::make_unique<RecordTable>(
        engine::Size(cell.x, cell.y), static_cast<unsigned>(m_cardIds.size()),
        [this](engine::TableViewCell* c, unsigned i) { buildCell(c, i); },
        [this](unsigned i) {
            // The name is found through tag 1, set in buildCell. A cell or label that is not there
            // logs an empty name.
            engine::Node* cellNode = m_view ? m_view->cellAtIndex(i) : nullptr;
            auto* name = cellNode ? dynamic_cast<ZVLabel*>(cellNode->getChildByTag(1)) : nullptr;
            engine::log("GachaShowcaseLayer::tableCellTouched() label=%s", name ? name->getString().c_str() : "");
        });
    m_view = RecordTable::attach(this, m_source.get(), engine::Vec2(890, 390), misc::getScreenXY(55, 125), 0);
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeCoinGold, "獲得可能ユニット",
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&GachaShowcaseLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    return true;
}

// A row is built from its index alone. An index past the list gives card id 0, and a missing
// template or form gives an empty name, no stars or zero figures in its place.
void GachaShowcaseLayer::buildCell(engine::Node* cell, unsigned index) {
    int cardId = index < m_cardIds.size() ? m_cardIds[index] : 0;
    if (engine::Sprite* background = engine::Sprite::create("dlc/gacha/showcase/cell_bg.png")) {
        background->setAnchorPoint(engine::Vec2(0, 0));
        cell->addChild(background, 0);
    }
    engine::Sprite* thumb = misc::createThingThumbnail(cardId, "FrameCard");
    // Width and height are scaled separately, each to 70 design units, so a picture that is not
    // square is stretched into one.
    const engine::Size& ts = thumb->getContentSize();
    if (ts.width > 0 && ts.height > 0) {
        thumb->setScaleX(misc::getScreenRate(70) / ts.width);
        thumb->setScaleY(misc::getScreenRate(70) / ts.height);
    }
    thumb->setAnchorPoint(engine::Vec2(0, 0));
    thumb->setPosition(d(12, 10));
    cell->addChild(thumb, 1);
    UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
    UnitTransformationManager* forms = UnitTransformationManager::sharedInstance();
    // Form 1 supplies the attack in the ビークルモード block; form 2 supplies the one in the ロボットモード
    // block and also the weapon icon.
    UnitTransformations* vehicle = forms->getTransformationInfo(cardId, 1);
    UnitTransformations* robot = forms->getTransformationInfo(cardId, 2);
    char path[64];
    // The number is padded to two digits: element 3 loads element_03.png, and a missing template
    // asks for element_00.png. An icon that cannot be loaded is left out of the row.
    std::snprintf(path, sizeof path, "dlc/icon/elements/element_%02d.png", tpl ? tpl->getElements() : 0);
    if (engine::Sprite* element = engine::Sprite::create(path)) {
        element->setAnchorPoint(engine::Vec2(0, 0));
        scaleToWidth(element, 40);
        element->setPosition(d(90, 10));
        cell->addChild(element, 1);
    }
    std::snprintf(path, sizeof path, "dlc/icon/weapon_types/weapon_%02d.png", robot ? robot->getUnitWeaponId() : 0);
    if (engine::Sprite* weapon = engine::Sprite::create(path)) {
        weapon->setAnchorPoint(engine::Vec2(0, 0));
        scaleToWidth(weapon, 40);
        weapon->setPosition(d(125, 10));
        cell->addChild(weapon, 1);
    }
    shadowed(cell, tpl ? tpl->getName() : std::string(), 24, d(170, 15), 1);
    std::string stars;
    // One star per rarity point, ten at most, which limits the width of the line whatever the data
    // says.
    for (int i = 0; tpl && i < tpl->getRarity() && i < 10; ++i) stars += "★";
    shadowed(cell, stars, 24, d(90, 55));
    // Both blocks show the same hit points, taken from the template; only the attack differs
    // between forms.
    int hp = tpl ? tpl->getBaseHp() : 0;
    createLabelsByMode(cell, d(500, 16), "ビークルモード", hp, vehicle ? vehicle->getBaseAttack() : 0);
    createLabelsByMode(cell, d(640, 16), "ロボットモード", hp, robot ? robot->getBaseAttack() : 0);
}

// The block is built upwards from point: attack at the bottom, hit points 20 design units above it
// and the title at 40, so the title is the top line.
void GachaShowcaseLayer::createLabelsByMode(engine::Node* cell, const engine::Vec2& point, const std::string& title,
                                            int hp, int attack) {
    char text[64];
    std::snprintf(text, sizeof text, "ATK:%d", attack);
    shadowed(cell, text, 16, point);
    std::snprintf(text, sizeof text, "HP :%d", hp);
    shadowed(cell, text, 16, point + engine::Vec2(0, misc::getScreenRate(20)));
    shadowed(cell, title, 16, point + engine::Vec2(0, misc::getScreenRate(40)));
}

void GachaShowcaseLayer::onPushedHeaderBack() {
    misc::playSe(9006);
    // The menu is built anew, with the same call registerScenes uses when no tab is given.
    SceneRoad::replaceScene(GachaMenuScene::create(false));
}

void GachaShowcaseLayer::onExit() {
    engine::Layer::onExit();
}
