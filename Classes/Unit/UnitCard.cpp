/*
 * Draws a unit's card from sprites and labels hung under a node that the caller supplies and
 * sizes. The build function puts the fixed parts into one content holder and leaves the stats to
 * fillStatus, which hangs its own holder beside it, so the form can be switched without redrawing
 * the rest. Shades and the press effect are further children of the same node. Nothing is
 * remembered between calls except through tags, by which a later call finds the part to replace.
 * Design units go through the screen rate, while lengths derived from the node's content size are
 * used unscaled.
 */
#include "Unit/UnitCard.h"

#include <algorithm>
#include <cstdio>

#include "Data/DeckManager.h"
#include "Data/Unit.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Unit/UnitTexts.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/sprite/Sprite.h"

namespace UnitCard {

namespace {

constexpr const char* kNotFoundPicture = "dlc/unit/large/unit_image_not_found.png";
constexpr const char* kShadePicture = "dlc/unitList/noselect.png";
constexpr const char* kStatusFramePicture = "dlc/unitList/status_frame.png";
// Lets addStripFrame tell the strip made by build from a whole card. A card node passed to
// addStripFrame must not carry this tag itself, or the frame would be stretched over the entire
// card.
constexpr int kStripTag = 62;

float rate(float v) { return misc::getScreenRate(v); }
// Takes raw design units; a value that has already been through rate would be scaled twice.
engine::Vec2 at(float x, float y) { return engine::Vec2(rate(x), rate(y)); }

// Scales a sprite to a width (and keeps its proportions) or to a box.
void fitWidth(engine::Sprite* s, float width) {
    // A sprite of zero width keeps its scale, which avoids dividing by zero.
    float w = s->getContentSize().width;
    if (w > 0) s->setScale(width / w);
}
// Scales each axis on its own, so proportions can change. The scale is worked out from the content
// size, so a second call replaces the first instead of multiplying with it. An axis of size zero
// is left alone, as with the empty node setShade falls back to.
void fitBox(engine::Node* s, float width, float height) {
    engine::Size size = s->getContentSize();
    if (size.width > 0) s->setScaleX(width / size.width);
    if (size.height > 0) s->setScaleY(height / size.height);
}

// The units are mixed: size is in design units and gets scaled here, but pos must already be in
// screen units. The result can be null, so callers that recolour or shrink the label test it
// first.
ZVLabel* label(engine::Node* parent, const std::string& text, float size, const engine::Vec2& pos,
               const engine::Vec2& anchor, int z = 3) {
    ZVLabel* l = ZVLabel::create(text, rate(size));
    if (!l) return nullptr;
    l->setAnchorPoint(anchor);
    l->setPosition(pos);
    parent->addChild(l, z);
    return l;
}

}  // namespace

// Element 0 lands in the default set, which build relies on when a unit's template is not found.
ElementPictures picturesForElement(int element) {
    switch (element) {
        case 1: return {"dlc/unitList/frame/frame_red.png", "dlc/unitList/element/element_red.png",
                        "dlc/unitList/party/party_red.png", "dlc/unitList/lock/lock_red.png"};
        case 2: return {"dlc/unitList/frame/frame_blue.png", "dlc/unitList/element/element_blue.png",
                        "dlc/unitList/party/party_blue.png", "dlc/unitList/lock/lock_blue.png"};
        case 3: return {"dlc/unitList/frame/frame_green.png", "dlc/unitList/element/element_green.png",
                        "dlc/unitList/party/party_green.png", "dlc/unitList/lock/lock_green.png"};
        case 4: return {"dlc/unitList/frame/frame_yellow.png", "dlc/unitList/element/element_yellow.png",
                        "dlc/unitList/party/party_yellow.png", "dlc/unitList/lock/lock_yellow.png"};
        case 5: return {"dlc/unitList/frame/frame_gray.png", "dlc/unitList/element/element_gray.png",
                        "dlc/unitList/party/party_gray.png", "dlc/unitList/lock/lock_gray.png"};
        default: return {"dlc/unitList/unit_frame.png", "dlc/unitList/icon_frame.png", "dlc/unitList/party.png",
                         "dlc/unitList/lock.png"};
    }
}

Style partyStyle() {
    Style style;
    style.baseCardPicture = true;
    style.pictureCentre = engine::Vec2(80, 165);
    // These are centres because iconsCentred is set: the left edges 15 and 53 plus half of the 40
    // wide icon that build draws, giving 35 and 73.
    style.elementIcon = engine::Vec2(15 + 20, 58);
    style.weaponIcon = engine::Vec2(53 + 20, 58);
    style.iconsCentred = true;
    style.hpFormat = "HP：%d";
    style.levelFormat = "LV: %d";
    return style;
}

Style rankUpStyle() {
    Style style;
    style.hpFormat = "HP  :%d";
    style.attackFormat = "ATK:%d";
    style.defenceFormat = "DEF:%d";
    style.levelFormat = "Lv:%d";
    style.statusFontSize = 12;
    style.statusLineGap = 18;
    return style;
}

// Stops at ten stars; a rarity of zero or less gives an empty string.
std::string stars(int rarity) {
    std::string s;
    for (int i = 0; i < rarity && i < 10; ++i) s += "★";
    return s;
}

engine::Sprite* createPicture(int cardId) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string thumbnail = misc::thingThumbnailPath(cardId, "Chara");
    // A file that exists but yields no sprite also falls through to the next choice.
    if (files->isFileExist(thumbnail))
        if (engine::Sprite* s = engine::Sprite::create(thumbnail)) return s;
    char path[48];
    // The id is padded to five digits, so card 42 looks for 00042.png.
    std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", cardId);
    if (files->isFileExist(path))
        if (engine::Sprite* s = engine::Sprite::create(path)) return s;
    return engine::Sprite::create(kNotFoundPicture);
}

// Does nothing without a node or a unit. The content holder is added without looking for an
// earlier one, unlike the status panel, so the node should not already hold a card. Missing data
// thins the card instead of stopping it: without a template the element and rarity count as 0 and
// the name is empty, and a sprite that cannot be created is left out.
void build(engine::Node* node, Unit* unit, bool robotForm, const Style& style) {
    if (!node || !unit) return;
    const engine::Size card = node->getContentSize();
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId());
    ElementPictures pictures = picturesForElement(t ? t->getElements() : 0);

    engine::Node* content = engine::Node::create();
    content->setContentSize(card);
    node->addChild(content, 1, kContentTag);
    // setShade and setPressed repeat this centre and the 0.96 by 0.9 fit of the frame. Change them
    // together, or the shades no longer cover the frame.
    engine::Vec2 frameCentre(card.width * 0.55f, card.height * 0.45f);

    // The picture under the frame, kept inside the card.
    if (engine::Sprite* picture = createPicture(style.baseCardPicture ? unit->getbaseCardId() : unit->getCardId())) {
        fitBox(picture, rate(160), rate(345));
        engine::Size box(rate(160), rate(345));
        // Caps the height at nine tenths of the card and narrows the width by the same ratio. For
        // a card of 175 by 370 at rate 1, h is min(345, 333) = 333 and the width becomes about
        // 154.
        float h = std::min(box.height, card.height * 0.9f);
        fitBox(picture, box.width * h / box.height, h);
        picture->setPosition(at(style.pictureCentre.x, style.pictureCentre.y));
        content->addChild(picture, 1);
    }
    if (engine::Sprite* frame = engine::Sprite::create(pictures.frame)) {
        fitBox(frame, card.width * 0.96f, card.height * 0.9f);
        frame->setPosition(frameCentre);
        // Within the content holder the frame has z 0, the picture 1, the strip 2 and the labels
        // 3.
        content->addChild(frame, 0);
    }

    // The top strip.
    engine::Node* strip = engine::Node::create();
    // At rate 1 a card of 175 by 370 gets a strip of 170 by 74 with its lower edge at y 296.
    strip->setContentSize(engine::Size(card.width - rate(5), card.height / 5));
    strip->setPosition(engine::Vec2(0, card.height - card.height / 5));
    // Must be set before addStripFrame runs, since that call reads the tag to choose between
    // filling the node and filling only its top fifth.
    strip->setTag(kStripTag);
    content->addChild(strip, 2);
    addStripFrame(strip, pictures.iconFrame);
    char path[64];
    engine::Vec2 iconAnchor = style.iconsCentred ? engine::Vec2(0.5f, 0.5f) : engine::Vec2(0, 0.5f);
    std::snprintf(path, sizeof path, "dlc/icon/elements/element_%02d.png", t ? t->getElements() : 0);
    if (engine::Sprite* icon = engine::Sprite::create(path)) {
        fitWidth(icon, rate(40));
        icon->setAnchorPoint(iconAnchor);
        // Icon positions are relative to the strip, and both icons sit 10 below the style's y: the
        // default 55 becomes 45.
        icon->setPosition(at(style.elementIcon.x, style.elementIcon.y - 10));
        strip->addChild(icon, 1);
    }
    UnitTransformations* robot = unit->getRobotStatus();
    // The weapon type is read from the robot form even when the panel shows the vehicle form. A
    // unit without a robot form asks for picture 00.
    std::snprintf(path, sizeof path, "dlc/icon/weapon_types/weapon_%02d.png", robot ? robot->getUnitWeaponId() : 0);
    if (engine::Sprite* icon = engine::Sprite::create(path)) {
        fitWidth(icon, rate(40));
        icon->setAnchorPoint(iconAnchor);
        icon->setPosition(at(style.weaponIcon.x, style.weaponIcon.y - 10));
        strip->addChild(icon, 1);
    }
    if (unit->isLeader()) {
        // Right of the weapon icon, ending inside the strip.
        const float right = strip->getContentSize().width - rate(4);
        // The 40 wide weapon icon ends 20 right of its centre or 40 right of its left edge, and 2
        // more keep a gap. With the default style and a 170 wide strip at rate 1, iconRight is 45
        // + 40 + 2 = 87 and right is 166, which leaves 79 for the label.
        const float iconRight = rate(style.weaponIcon.x + (style.iconsCentred ? 20.0f : 40.0f) + 2.0f);
        if (ZVLabel* leader = label(strip, JP::TXT_UNIT_LEADER, 16, engine::Vec2(right, rate(55)),
                                    engine::Vec2(1.0f, 0.5f))) {
            leader->setColor(engine::Color3B(0, 255, 255));
            const float room = right - iconRight;
            // Without the test for room, a zero or negative scale would hide or mirror the label.
            if (room > 0 && leader->getContentSize().width > room) leader->setScale(room / leader->getContentSize().width);
        }
    }
    std::vector<int> parties = DeckManager::sharedInstance()->getOrganaizedDeckList(unit->getUniqueId());
    if (!parties.empty()) {
        // One row along the strip's foot, under the element and weapon
        // icons: the party mark, then a number for each party (seven fit
        // before the lock mark).
        if (engine::Sprite* mark = engine::Sprite::create(pictures.partyMark)) {
            fitWidth(mark, rate(18));
            mark->setPosition(at(12, 12));
            strip->addChild(mark, 1);
        }
        for (std::size_t i = 0; i < parties.size(); ++i) {
            // Party numbers count from 0 but the badge pictures from 1, so party 0 shows
            // party_no01.png.
            std::snprintf(path, sizeof path, "dlc/unitList/party_no%02d.png", parties[i] + 1);
            engine::Sprite* badge = engine::Sprite::create(path);
            if (!badge) continue;
            fitWidth(badge, rate(15));
            // The seventh badge is centred at 30 + 15 * 6 = 120 and ends at 127.5, while the 28
            // wide lock mark centred at 150 starts at 136. An eighth would end at 142.5 and
            // overlap it.
            badge->setPosition(at(30 + 15 * static_cast<float>(i), 12));
            strip->addChild(badge, 1);
        }
    }
    if (unit->getLock()) {
        if (engine::Sprite* lock = engine::Sprite::create(pictures.lockMark)) {
            fitWidth(lock, rate(28));
            lock->setPosition(at(150, 22));
            strip->addChild(lock, 1);
        }
    }

    // Name, status panel, level and stars.
    if (ZVLabel* name = label(content, t ? t->getName() : std::string(), 16,
                              engine::Vec2(card.width * 0.5f, card.height * 0.74f), engine::Vec2(0.5f, 0.5f))) {
        float limit = rate(16) * 9;
        if (name->getContentSize().width > limit) name->setScale(limit / name->getContentSize().width);
    }
    fillStatus(node, unit, robotForm, style);
    char text[32];
    // The level format must take exactly one int, as must the three status formats. Output beyond
    // 31 bytes is cut.
    std::snprintf(text, sizeof text, style.levelFormat, unit->getLevel());
    // The level and the stars share a line at y 62, just below the status panel, which at rate 1
    // spans y 80 to 180.
    label(content, text, 16, at(10, 62), engine::Vec2(0, 0.5f));
    if (ZVLabel* star = label(content, stars(t ? t->getRarity() : 0), 16, engine::Vec2(card.width - rate(8), rate(62)),
                              engine::Vec2(1, 0.5f)))
        star->setColor(engine::Color3B(255, 255, 0));
}

// Can be called again on the same node, since the old panel is removed first. The chosen form
// supplies the name, attack and defence; HP comes from the same getter for both. A missing form
// only leaves the name blank.
void fillStatus(engine::Node* node, Unit* unit, bool robotForm, const Style& style) {
    if (!node || !unit) return;
    if (node->getChildByTag(kStatusTag)) node->removeChildByTag(kStatusTag, true);
    const engine::Size card = node->getContentSize();
    // The panel picture and its texts side by side in one holder, so the
    // panel's scale does not squeeze the texts.
    engine::Node* holder = engine::Node::create();
    holder->setContentSize(card);
    // Added to the node and not to the content holder, because the lookup above searches the
    // node's own children for the tag.
    node->addChild(holder, 2, kStatusTag);
    engine::Size box(card.width * 0.86f, rate(100));
    engine::Vec2 centre(card.width * 0.5f, rate(130));
    if (engine::Sprite* panel = engine::Sprite::create(kStatusFramePicture)) {
        fitBox(panel, box.width, box.height);
        panel->setPosition(centre);
        holder->addChild(panel, 0);
    }
    engine::Node* texts = engine::Node::create();
    texts->setContentSize(box);
    // Puts the origin of the texts at the panel's lower left corner, so the lines below are placed
    // relative to the panel. For a 175 wide card at rate 1 the box is 150.5 by 100 and the corner
    // is (12.25, 80).
    texts->setPosition(engine::Vec2(centre.x - box.width * 0.5f, centre.y - box.height * 0.5f));
    holder->addChild(texts, 1);

    UnitTransformations* form = robotForm ? unit->getRobotStatus() : unit->getVehicleStatus();
    int attack = robotForm ? unit->getRobotAttack() : unit->getVehicleAttack();
    int defence = robotForm ? unit->getRobotDefense() : unit->getVehicleDefense();
    char line[3][32];
    std::snprintf(line[0], sizeof line[0], style.hpFormat, unit->getHp());
    std::snprintf(line[1], sizeof line[1], style.attackFormat, attack);
    std::snprintf(line[2], sizeof line[2], style.defenceFormat, defence);
    float x = rate(10);
    float top = rate(92);
    if (ZVLabel* name = label(texts, form ? form->getTransFormName() : std::string(), style.statusFontSize,
                              engine::Vec2(x, top),
                              engine::Vec2(0, 1))) {
        float limit = box.width - 2 * x;
        if (name->getContentSize().width > limit) name->setScale(limit / name->getContentSize().width);
    }
    // Each line hangs from its top edge under the form's name at 92. The default gap of 21 gives
    // 71, 50 and 29; the rank-up gap of 18 gives 74, 56 and 38.
    for (int i = 0; i < 3; ++i)
        label(texts, line[i], style.statusFontSize,
              engine::Vec2(x, top - rate(style.statusLineGap) * static_cast<float>(i + 1)), engine::Vec2(0, 1));
}

void setShade(engine::Node* node, const std::string& text, float fontSize) {
    setShade(node, text, fontSize, kShadePicture);
}

void setShade(engine::Node* node, const std::string& text, float fontSize, const char* picture) {
    if (!node) return;
    if (node->getChildByTag(kShadeTag)) node->removeChildByTag(kShadeTag, true);
    // Comes after the removal, which is how an empty text clears the overlay.
    if (text.empty()) return;
    const engine::Size card = node->getContentSize();
    engine::Node* shade = engine::Sprite::create(picture);
    // Without the picture an empty node is used, so the text still appears and the tag still tells
    // setPressed that the card has an overlay.
    if (!shade) shade = engine::Node::create();
    engine::Node* holder = engine::Node::create();
    holder->setContentSize(card);
    fitBox(shade, card.width * 0.96f, card.height * 0.9f);
    shade->setPosition(engine::Vec2(card.width * 0.55f, card.height * 0.45f));
    holder->addChild(shade, 0);
    label(holder, text, fontSize, engine::Vec2(card.width * 0.5f + rate(5), card.height * 2 / 3), engine::Vec2(0.5f, 0.5f));
    // Z 5 lies above the content at 1 and the status panel at 2, and below the press shade at 6.
    node->addChild(holder, 5, kShadeTag);
}

void addStripFrame(engine::Node* node, const char* picture) {
    if (!node) return;
    engine::Sprite* frame = engine::Sprite::create(picture);
    if (!frame) return;
    engine::Node* target = node;
    engine::Size strip = node->getContentSize();
    // On a whole card the strip is its top fifth; on a strip node the node itself.
    if (node->getTag() != kStripTag) {
        // Repeats the size and position build gives its strip, so the frame of an empty slot lines
        // up with those of built cards.
        strip = engine::Size(node->getContentSize().width - rate(5), node->getContentSize().height / 5);
        frame->setPosition(engine::Vec2(0, node->getContentSize().height - strip.height));
    }
    fitBox(frame, strip.width, strip.height);
    frame->setAnchorPoint(engine::Vec2(0, 0));
    target->addChild(frame, 0);
}

// Removing the old shade first keeps repeated presses from stacking, and a release needs nothing
// more than that removal.
void setPressed(engine::Node* node, bool pressed) {
    if (!node) return;
    if (node->getChildByTag(kPressedTag)) node->removeChildByTag(kPressedTag, true);
    if (!pressed || node->getChildByTag(kShadeTag)) return;
    engine::Sprite* shade = engine::Sprite::create(kShadePicture);
    if (!shade) return;
    const engine::Size card = node->getContentSize();
    fitBox(shade, card.width * 0.96f, card.height * 0.9f);
    shade->setPosition(engine::Vec2(card.width * 0.55f, card.height * 0.45f));
    node->addChild(shade, 6, kPressedTag);
}

engine::Size tableCellSize() {
    const engine::Vec2 cell = misc::getScreenXyIgnoredBorder(175, 370);
    return engine::Size(cell.x, cell.y);
}

TableViewController::TablePlace tablePlace() {
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(misc::getScreenXIgnoredBorder(960), misc::getScreenYIgnoredBorder(420));
    // The y works out to 160, where 210 is half of the view's design height of 420.
    place.position = misc::getScreenXY(10, 320 + 50 - 210);
    place.z = 2;
    place.direction = engine::ScrollViewDirection::HORIZONTAL;
    place.scrollBarKind = 3;
    return place;
}

}  // namespace UnitCard
