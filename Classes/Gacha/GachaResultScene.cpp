/*
 * Builds the result screen of a lottery draw from an array of entry dictionaries. The scene picks
 * the view by the number of entries, and the shared base layer retains the array, calls the view's
 * createUi and then puts the header with the back button on top. The single view draws one entry
 * large on a window; the list view hands the same array to a scroll view, which fills its table
 * cells through buildCell. Both views show the same five values per entry and add the old ones
 * beside them when the entry calls for a comparison.
 */
#include "Gacha/GachaResultScene.h"

#include <cstdio>
#include <string>

#include "Gacha/GachaMenuScene.h"
#include "Data/RecordValues.h"
#include "Misc/RecordTable.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Misc/SceneRoad.h"
#include "engine/sprite/Sprite.h"

using RecordValues::at;
using RecordValues::boolOf;
using RecordValues::countOf;
using RecordValues::intOf;
using RecordValues::textOf;

namespace {

// Key endings that are joined with "new_" or "old_" to read an entry. The order must match the
// captions arrays of both views, since one row index serves both: row 1 reads "new_max_level" and
// "old_max_level" under the level cap caption.
const char* const kValueKeys[] = {"vigility_count", "max_level", "vq_bonus", "max_weapon_count", "max_chip_count"};

// Converts design coordinates for nodes inside a window or cell, and design sizes too; nodes
// placed directly on a layer use misc::getScreenXY instead.
engine::Vec2 d(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// The default z of 3 keeps texts above the pictures, which the views add to the same parents at 1
// and 2. The result is null when the label can't be created, so callers that style it further
// check it first.
ZVLabel* label(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
               const engine::Vec2& anchor, int z = 3) {
    ZVLabel* l = ZVLabel::create(text, misc::getScreenRate(size));
    if (!l) return nullptr;
    l->setAnchorPoint(anchor);
    l->setPosition(at);
    parent->addChild(l, z);
    return l;
}

std::string number(int n) { return std::to_string(n); }

void addBackground(engine::Node* parent) {
    if (engine::Sprite* background = engine::Sprite::create("dlc/gacha/get/background.png")) {
        background->setPosition(misc::getScreenXY(480, 320));
        background->setScale(1.15f);
        parent->addChild(background, 0);
    }
}

}  // namespace

// ---- scene ----

GachaResultScene* GachaResultScene::create(engine::Array* entries) {
    auto* scene = new GachaResultScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // Resolved before counting, so that the choice of view and the view itself work on the same
    // array.
    if (!entries) entries = ApiManager::sharedInstance()->getPostGachashopResultInfo();
    // Counts entries, not copies: a single entry whose num is 10 still gets the single view. An
    // empty result goes to the list, which then has no rows.
    if (countOf(entries) == 1) scene->m_layer = GachaSingleResultLayer::create(entries);
    else scene->m_layer = GachaMultiResultLayer::create(entries);
    // When the view could not be created the scene is still returned, only without a layer, and
    // getLayer gives null.
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

// ---- base ----

GachaResultLayer::~GachaResultLayer() {
    if (m_entries) m_entries->release();
}

bool GachaResultLayer::init(engine::Array* entries) {
    if (!engine::Layer::init()) return false;
    // Must be set before createUi, which reads it. A null argument becomes an empty array, and the
    // retain covers either case and is balanced in the destructor.
    m_entries = entries ? entries : engine::Array::create();
    m_entries->retain();
    // Virtual call that reaches the derived view because init runs on the fully constructed
    // object; from the base constructor it would run the empty base version.
    createUi();
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeCoinGold, "ガチャ結果", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&GachaResultLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    return true;
}

void GachaResultLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kBgm, true);
}

void GachaResultLayer::onPushedHeaderBack() { SceneRoad::replaceScene(GachaMenuScene::create(false)); }

// ---- single view ----

GachaSingleResultLayer* GachaSingleResultLayer::create(engine::Array* entries) {
    auto* layer = new GachaSingleResultLayer();
    if (!layer->init(entries)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void GachaSingleResultLayer::createUi() {
    addBackground(this);
    engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png");
    // The window is the parent of everything that follows, so a missing picture is replaced by an
    // empty sprite rather than skipped.
    if (!window) window = engine::Sprite::create();
    window->setAnchorPoint(engine::Vec2(0, 0));
    window->setPosition(misc::getScreenXY(0, 105));
    addChild(window, 1);
    m_window = window;
    engine::Dictionary* entry = at(m_entries, 0);
    bool isNew = boolOf(entry, "is_new");
    bool rankUp = intOf(entry, "new_vigility_count") > 0;
    // A new card has no earlier values worth comparing, so is_new suppresses the old column here
    // even when the rank-up badge is shown.
    bool showOld = rankUp && !isNew;

    if (ZVLabel* name = label(window, textOf(entry, "name"), 32, d(480, 350), engine::Vec2(0, 1)))
        name->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    const char* captions[] = {"ランク:", "レベル上限:", "所持VY:", "ウェポンスロット:", "チップスロット:"};
    for (int row = 0; row < 5; ++row) {
        float y = 270.0f - 30.0f * static_cast<float>(row);
        label(window, captions[row], 20, d(500, y), engine::Vec2(0, 1));
        // Numbers are anchored at their right edge to line up in columns. Without a comparison the
        // new value stands at x 720; with one it moves to 900 and the old value takes 720.
        label(window, number(intOf(entry, std::string("new_") + kValueKeys[row])), 24, d(showOld ? 900 : 720, y),
              engine::Vec2(1, 1));
        if (showOld)
            label(window, number(intOf(entry, std::string("old_") + kValueKeys[row])), 24, d(720, y), engine::Vec2(1, 1));
    }
    if (isNew) {
        if (engine::Sprite* mark = engine::Sprite::create("dlc/gacha/get/new.png")) {
            mark->setPosition(d(105, 375));
            mark->setScale(0.7f);
            window->addChild(mark, 2);
        }
    }
    if (rankUp) {
        if (engine::Sprite* badge = engine::Sprite::create("dlc/gacha/get/runkup.png")) {
            badge->setPosition(d(165, 370));
            badge->setScale(0.7f);
            window->addChild(badge, 2);
        }
        if (showOld) {
            if (engine::Sprite* arrow = engine::Sprite::create("bic/misc/button/arrow_small_r.png")) {
                // Sits between the old column at 720 and the new one at 900, level with the middle
                // row: 270 - 30 * 2 = 210.
                arrow->setPosition(d(780, 210));
                window->addChild(arrow, 2);
            }
        }
    }
    engine::Sprite* unit = misc::createUnitSprite(intOf(entry, "card_id"));
    unit->setPosition(d(250, 200));
    unit->setScale(0.75f);
    window->addChild(unit, 1);
    int rarity = intOf(entry, "rarity", 1);
    for (int i = 0; i < rarity; ++i) {
        if (engine::Sprite* star = engine::Sprite::create("bic/misc/icon/rarity_star.png")) {
            star->setAnchorPoint(engine::Vec2(0, 0));
            star->setScale(0.5f);
            // Stars run to the right in steps of 30, so rarity 3 puts them at x 500, 530 and 560.
            star->setPosition(d(500.0f + 30.0f * i, 285));
            window->addChild(star, 2);
        }
    }
}

// ---- list view ----

GachaMultiResultLayer* GachaMultiResultLayer::create(engine::Array* entries) {
    auto* layer = new GachaMultiResultLayer();
    if (!layer->init(entries)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void GachaMultiResultLayer::createUi() {
    addBackground(this);
    if (engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png")) {
        window->setPosition(misc::getScreenXY(480, 320));
        addChild(window, 1);
    }
    m_list = GachaResultScrollView::create(m_entries);
    if (m_list) {
        m_list->setPosition(misc::getScreenXY(95, 125));
        addChild(m_list, 2);
    }
}

GachaResultScrollView* GachaResultScrollView::create(engine::Array* entries) {
    auto* view = new GachaResultScrollView();
    if (!view->init(entries)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

GachaResultScrollView::~GachaResultScrollView() {
    // Runs while m_source still exists, because members are destroyed only after the destructor
    // body; the table is thus detached from its source before that source goes away.
    RecordTable::detachTable(m_view);
    if (m_entries) m_entries->release();
}

bool GachaResultScrollView::init(engine::Array* entries) {
    if (!engine::Layer::init()) return false;
    m_entries = entries ? entries : engine::Array::create();
    m_entries->retain();
    setTouchPriority(-129);
    engine::Vec2 cell = d(800, 130);
    // The row count is fixed here, so entries added to the array later would not get a row. The
    // callback captures this without retaining it, which holds because the view itself owns the
    // source.
    m_source = std::make_unique<RecordTable>(
        engine::Size(cell.x, cell.y), static_cast<unsigned>(countOf(m_entries)),
        [this](engine::TableViewCell* c, unsigned i) { buildCell(c, at(m_entries, i)); });
    m_view = RecordTable::attach(this, m_source.get(), engine::Vec2(810, 390), engine::Vec2(0, 0), -129);
    return true;
}

void GachaResultScrollView::onExit() {
    engine::Layer::onExit();
}

// Works from the entry alone and only adds children, so the cell must come in empty; a second call
// on the same cell would stack another row over the first.
void GachaResultScrollView::buildCell(engine::Node* cell, engine::Dictionary* entry) {
    engine::Sprite* background = engine::Sprite::create("dlc/gacha/result/scrollview/cell_bg.png");
    if (!background) background = engine::Sprite::create();
    background->setAnchorPoint(engine::Vec2(0, 0));
    cell->addChild(background, 0);
    if (ZVLabel* name = label(background, textOf(entry, "name"), 24, d(160, 80), engine::Vec2(0, 1))) {
        name->setDimensions(engine::Size(d(160, 85).x, d(160, 85).y));
        name->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }
    engine::Sprite* thumb = misc::createThingThumbnail(intOf(entry, "card_id"), "Card");
    const engine::Size& ts = thumb->getContentSize();
    // The zero check prevents a division by zero for a picture without a size. Width and height
    // are scaled separately, so every thumbnail fills the same square even if that distorts it.
    if (ts.width > 0 && ts.height > 0) {
        thumb->setScaleX(d(90, 90).x / ts.width);
        thumb->setScaleY(d(90, 90).y / ts.height);
    }
    thumb->setPosition(d(70, 60));
    background->addChild(thumb, 1);
    label(background, "×" + number(intOf(entry, "num")), 24, d(120, 35), engine::Vec2(0, 1));
    std::string stars;
    // Stars are text here, capped at ten characters whatever the rarity says.
    for (int i = 0; i < intOf(entry, "rarity", 1) && i < 10; ++i) stars += "★";
    if (ZVLabel* s = label(background, stars, 24, d(160, 35), engine::Vec2(0, 1))) s->setColor(engine::Color3B(255, 255, 0));
    bool isNew = boolOf(entry, "is_new");
    bool rankUp = intOf(entry, "new_vigility_count") > 0;
    // Unlike the single view, the entry's own is_show_old flag decides, so a new card can show old
    // values as well.
    bool showOld = rankUp && boolOf(entry, "is_show_old");
    const char* captions[] = {"ランク", "レベル上限", "所持VY", "ウェポンスロット", "チップスロット"};
    for (int row = 0; row < 5; ++row) {
        // Five rows in steps of 16 put the tops at 90, 74, 58, 42 and 26.
        float y = 90.0f - 16.0f * static_cast<float>(row);
        label(background, captions[row], 14, d(360, y), engine::Vec2(0, 1));
        label(background, number(intOf(entry, std::string("new_") + kValueKeys[row])), 14, d(showOld ? 660 : 530, y),
              engine::Vec2(1, 1));
        if (showOld)
            label(background, number(intOf(entry, std::string("old_") + kValueKeys[row])), 14, d(530, y),
                  engine::Vec2(1, 1));
    }
    if (isNew) {
        if (engine::Sprite* mark = engine::Sprite::create("dlc/gacha/result/new.png")) {
            mark->setAnchorPoint(engine::Vec2(0, 1));
            mark->setPosition(d(155, 100));
            background->addChild(mark, 2);
        }
    }
    if (rankUp) {
        if (engine::Sprite* badge = engine::Sprite::create("dlc/gacha/result/arousal.png")) {
            badge->setAnchorPoint(engine::Vec2(0, 1));
            // The badge takes the place of the new mark at x 155 only when old values are shown
            // and the card isn't new; otherwise it stands at 210, clear of the mark's position.
            badge->setPosition(showOld && !isNew ? d(155, 100) : d(210, 100));
            background->addChild(badge, 2);
        }
        if (showOld) {
            if (engine::Sprite* arrow = engine::Sprite::create("bic/misc/button/arrow_small_r.png")) {
                arrow->setAnchorPoint(engine::Vec2(0, 1));
                arrow->setPosition(d(560, 90));
                background->addChild(arrow, 2);
            }
        }
    }
}
