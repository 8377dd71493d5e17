/*
 * Builds a layer with a title, two arrows and a row of five unit pictures that shows one deck at a
 * time. init makes the title, the arrows and an empty holder for the pictures, then opens the page
 * stored in the user defaults. A page change goes through setPage, which brings the number into
 * range and lets refresh rewrite the title and rebuild the pictures. Nothing here writes the
 * chosen page back to the user defaults.
 */
#include "Mission/MissionPartyPicker.h"

#include <cstdio>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionTexts.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr int kTitleTag = 1;
constexpr float kWidth = 462;   // design size of the pages
constexpr float kHeight = 320;
constexpr float kThumbnail = 80;  // design size of a unit picture
}  // namespace

MissionPartyPicker* MissionPartyPicker::create() {
    auto* picker = new MissionPartyPicker();
    if (!picker->init()) {
        delete picker;
        return nullptr;
    }
    picker->autorelease();
    return picker;
}

// An invalid number falls back to the first page, not to the nearest end: 7 gives 0 rather than 6,
// and -1 gives 0 too.
int MissionPartyPicker::validPage(int stored) { return stored >= 0 && stored < kPageCount ? stored : 0; }

bool MissionPartyPicker::init() {
    if (!engine::Layer::init()) return false;
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(kWidth, kHeight);
    setContentSize(engine::Size(size.x, size.y));
    if (ZVLabel* title = ZVLabel::create("", misc::getScreenRate(24))) {
        title->setPosition(misc::getScreenXyIgnoredBorder(kWidth * 0.5f, kHeight - 30));
        addChild(title, 1, kTitleTag);
    }
    auto arrow = [this](const char* picture, float x, engine::SEL_CCControlHandler handler) {
        engine::ControlButton* button = misc::createControlButton(picture);
        if (!button) return;
        button->setPosition(misc::getScreenXyIgnoredBorder(x, kHeight - 30));
        button->setTouchPriority(kButtonPriority);
        button->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(button, 2);
    };
    arrow("bic/misc/button/arrow_small_l.png", 60, engine::cccontrol_selector(&MissionPartyPicker::onPushedPrev));
    arrow("bic/misc/button/arrow_small_r.png", kWidth - 60,
          engine::cccontrol_selector(&MissionPartyPicker::onPushedNext));
    // The pictures get a holder of their own so that refresh can remove them together without
    // touching the title and arrows. It must exist before setPage runs, because refresh stops
    // after the title when there is no holder.
    m_units = engine::Node::create();
    addChild(m_units, 1);
    setPage(validPage(engine::UserDefault::getInstance()->getIntegerForKey(kDeckNoKey, 0)));
    return true;
}

void MissionPartyPicker::setPage(int page) {
    m_page = validPage(page);
    refresh();
}

void MissionPartyPicker::refresh() {
    if (auto* title = dynamic_cast<ZVLabel*>(getChildByTag(kTitleTag))) {
        char text[32];
        std::snprintf(text, sizeof text, JP::TXT_QUEST_PARTY_PAGE, m_page + 1);
        title->setString(text);
    }
    if (!m_units) return;
    m_units->removeAllChildren();
    Deck* deck = DeckManager::sharedInstance()->getDeck(m_page);
    for (int slot = 0; slot < 5; ++slot) {
        std::string id = deck ? deck->getDeckUnit(slot) : std::string();
        // A slot whose unit is not held shows as empty.
        Unit* unit = id.empty() ? nullptr : UnitManager::sharedInstance()->getUnitData(id);
        engine::Sprite* picture = unit ? misc::createThingThumbnail(unit->getCardId(), "Card")
                                       : engine::Sprite::create("dlc/thumbnail/not_found.png");
        if (!picture) continue;
        // Design x runs 50, 140, 230, 320, 410, inside the width of 462.
        float x = 50 + slot * 90.0f;
        picture->setPosition(misc::getScreenXyIgnoredBorder(x, kHeight * 0.5f));
        engine::Size s = picture->getContentSize();
        // Scales by width, so pictures of different sizes come out equally wide; a picture of
        // width 0 keeps its scale, which avoids a division by zero.
        if (s.width > 0) picture->setScale(misc::getScreenRate(kThumbnail) / s.width);
        if (!unit) picture->setOpacity(90);
        m_units->addChild(picture);
    }
}

void MissionPartyPicker::onPushedPrev(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kPageSe);
    // Adding kPageCount first keeps the left side of % from going negative: page 0 gives (0 + 7 -
    // 1) % 7 = 6, the last page.
    setPage((m_page + kPageCount - 1) % kPageCount);
}

void MissionPartyPicker::onPushedNext(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kPageSe);
    setPage((m_page + 1) % kPageCount);
}
