/*
 * Builds one page per party for the scroll view, with the party's number, bonus, five unit slots
 * and an edit button, and picks the page to open on from the stored party number. Pages are made
 * in party order, so page index and zero-based deck index are the same. The edit button carries
 * the one-based number as its tag, which onUnitEdit hands to openPartyEditor to change the scene.
 */
#include "Campaign/PartySelectionLayer.h"

#include <cstdio>
#include <string>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Home/MypageRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// Corners of the five unit slots on a page, in design units.
constexpr float kSlotX[PartySelectionLayer::kSlotCount] = {45, 225, 45, 225, 45};
// Paired with kSlotX by slot index: two columns filled left to right from the top row, so slot 3
// is at (225, 90) and slot 4 is alone at (45, 10).
constexpr float kSlotY[PartySelectionLayer::kSlotCount] = {170, 170, 90, 90, 10};
constexpr float kThumbnailSize = 78.0f;

// The anchor is the top left corner, so x is where the text starts and y its upper edge; further
// lines run down from there.
ZVLabel* addLabel(engine::Node* page, const std::string& text, float size, float x, float y,
                  const engine::Color3B& colour) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    label->setColor(colour);
    label->setPosition(misc::getScreenXyIgnoredBorder(x, y));
    page->addChild(label);
    return label;
}

// Width and height are scaled separately, so pictures of different shapes fill the same square:
// one of 156 by 78 gets 0.5 and 1 times the screen rate. A picture without size keeps its scale,
// which avoids a division by zero.
void addThumbnail(engine::Node* page, engine::Sprite* picture, float x, float y) {
    if (!picture) return;
    const engine::Size& size = picture->getContentSize();
    if (size.width > 0 && size.height > 0) {
        picture->setScaleX(misc::getScreenRate(kThumbnailSize) / size.width);
        picture->setScaleY(misc::getScreenRate(kThumbnailSize) / size.height);
    }
    picture->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // The centre is 35 from the corner and half the size is 39, so the picture ends at x + 74,
    // just before the text at x + 78.
    picture->setPosition(misc::getScreenXyIgnoredBorder(x + 35, y + 35));
    page->addChild(picture);
}

}  // namespace

PartySelectionLayer* PartySelectionLayer::create() {
    auto* layer = new PartySelectionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void PartySelectionLayer::createOverlay() { engine::log("PartySelectionLayer::createOverlay()"); }

engine::Sprite* PartySelectionLayer::createBackground() {
    engine::Sprite* frame = engine::Sprite::create(kFramePicture);
    if (!frame) return nullptr;
    frame->setAnchorPoint(engine::Vec2(0, 0));
    frame->setOpacity(0);
    return frame;
}

int PartySelectionLayer::setPage() {
    int page = engine::UserDefault::getInstance()->getIntegerForKey(kDeckNoKey, 0);
    // The stored number is zero-based: 6 is the last party, and 7 falls back to page 0. The stored
    // value itself is left as it is.
    if (page < 0 || page >= kPartyCount) {
        engine::log("PartySelectionLayer: stored party %d outside the parties", page);
        return 0;
    }
    return page;
}

engine::Array* PartySelectionLayer::createImages() {
    engine::Array* pages = engine::Array::create();
    for (int d = 0; d < kPartyCount; ++d) {
        engine::Sprite* page = createPage(d);
        // One failed page gives up the whole list; leaving it out would shift later pages away
        // from their deck index.
        if (!page) return nullptr;
        pages->addObject(page);
    }
    return pages;
}

engine::Sprite* PartySelectionLayer::createPage(int d) {
    engine::Sprite* page = engine::Sprite::create(kPagePicture);
    if (!page) return nullptr;
    page->setAnchorPoint(engine::Vec2(0, 0));
    page->setOpacity(0);

    Deck* deck = DeckManager::sharedInstance()->getDeck(d);
    // Without a deck the page is still made, with bonus 0 and five empty slots.
    int bonus = deck ? deck->getBonusVq() : 0;
    char text[64];
    std::snprintf(text, sizeof text, "パーティー%d", d + 1);
    addLabel(page, text, 24, 45, 270, engine::Color3B(255, 255, 255));
    addLabel(page, "所持VY合計:", 20, 205, 265, engine::Color3B(255, 255, 255));
    std::snprintf(text, sizeof text, "%d", bonus);
    addLabel(page, text, 20, 325, 265, engine::Color3B(0, 255, 255));

    for (int s = 0; s < kSlotCount; ++s) {
        float x = kSlotX[s];
        float y = kSlotY[s];
        std::string id = deck ? deck->getDeckUnit(s) : std::string();
        // A unit that is not held, or whose card has no template, shows as
        // an empty slot.
        Unit* unit = id.empty() ? nullptr : UnitManager::sharedInstance()->getUnitData(id);
        UnitTemplate* card = unit ? UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId()) : nullptr;
        if (!unit || !card) {
            if (!id.empty()) engine::log("PartySelectionLayer: party %d slot %d holds unknown unit %s", d, s, id.c_str());
            addThumbnail(page, engine::Sprite::create(kEmptySlotPicture), x, y);
            continue;
        }
        addThumbnail(page, misc::createThingThumbnail(unit->getCardId(), "FrameCard"), x, y);
        std::string stars;
        // At most ten stars are shown, whatever the rarity.
        for (int i = 0; i < card->getRarity() && i < 10; ++i) stars += "★";
        addLabel(page, stars, 14, x + 78, y + 70, engine::Color3B(255, 255, 0));
        std::snprintf(text, sizeof text, "LV.%d\nHP.%d\nATK.%d", unit->getLevel(), unit->getHp(), unit->getRobotAttack());
        addLabel(page, text, 14, x + 78, y + 56, engine::Color3B(255, 255, 255));
    }

    if (engine::ControlButton* edit = misc::createControlButton(kEditButtonPicture)) {
        edit->setPosition(misc::getScreenXyIgnoredBorder(315, 40));
        edit->setTouchPriority(kEditButtonTouchPriority);
        // Party index 0 gets tag 1, the numbering openPartyEditor expects.
        edit->setTag(d + 1);
        edit->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PartySelectionLayer::onUnitEdit),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        page->addChild(edit);
    }
    return page;
}

void PartySelectionLayer::onUnitEdit(engine::Ref* sender, engine::ControlEvent) {
    engine::log("%s:%d PartySelectionLayer::onUnitEdit", __FILE__, __LINE__);
    misc::playSe(kEditSe);
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button) openPartyEditor(button->getTag());
}

void PartySelectionLayer::openPartyEditor(int deckNo) {
    // Numbers outside 1 to 7 leave the current scene in place.
    if (deckNo < 1 || deckNo > kPartyCount) return;
    SceneRoad::replaceScene(MypageRoad::createUnitEditSceneFromPartySelection(deckNo, 1, ""));
}
