// The unit card shared by the unit list and party editing: the element-
// coloured frame with the unit's picture, the top strip (element, weapon
// type, leader mark, party badges, lock), the name, the status panel of one
// form, the level and the rarity stars. Drawing only: the screens decide what
// a card does.
#pragma once

#include <string>

#include "Misc/TableViewController.h"
#include "engine/base/Geometry.h"

namespace engine {
class Node;
class Sprite;
}  // namespace engine
class Unit;

namespace UnitCard {

// Tags of a card's parts inside the node it is built into.
constexpr int kShadeTag = 0;       // the mode overlay ("noselect" shade with its label)
constexpr int kPressedTag = 50;    // the shade while a card is pressed
constexpr int kStatusTag = 60;     // the status panel
constexpr int kContentTag = 61;    // everything else of the card

// The pictures of an element (1..5; others the plain set).
struct ElementPictures {
    const char* frame;
    const char* iconFrame;
    const char* partyMark;
    const char* lockMark;
};
ElementPictures picturesForElement(int element);

// Where the card's parts sit (design units inside the card).
struct Style {
    bool baseCardPicture = false;  // party editing shows the base card's picture
    engine::Vec2 pictureCentre{90, 160};
    engine::Vec2 elementIcon{6, 55};
    engine::Vec2 weaponIcon{45, 55};
    bool iconsCentred = false;     // the icon positions are centres (else left edges)
    // The texts of the status panel and the level, as each screen words them.
    const char* hpFormat = "HP  ：%d";
    const char* attackFormat = "ATK：%d";
    const char* defenceFormat = "DEF：%d";
    const char* levelFormat = "LV：%d";
    float statusFontSize = 14;  // design units, before the screen rate
    float statusLineGap = 21;   // between the panel's lines
};
// Party editing's wording (its own colons and level text).
Style partyStyle();
// The rank-up chooser's wording: half-width colons, size 12, 18 apart.
Style rankUpStyle();

// Builds the card of `unit` into `node` (whose content size is the card size).
// `robotForm` picks the form whose stats the status panel shows.
void build(engine::Node* node, Unit* unit, bool robotForm, const Style& style = Style());
// Rewrites the status panel for the other form.
void fillStatus(engine::Node* node, Unit* unit, bool robotForm, const Style& style = Style());
// Lays the "noselect" shade with `text` (font size before the screen rate) as
// the tag-kShadeTag child of `node`; an empty text removes it.
void setShade(engine::Node* node, const std::string& text, float fontSize);
// The same with another shade picture (party editing's empty slot).
void setShade(engine::Node* node, const std::string& text, float fontSize, const char* picture);
// The top strip's frame picture alone, as a card's (an empty slot's frame).
void addStripFrame(engine::Node* node, const char* picture);
// The card's shade sprite for a press (tag kPressedTag), unless the card has an overlay.
void setPressed(engine::Node* node, bool pressed);
// The picture of the unit: thumbnail of kind "Chara", else its large picture, else the not-found picture.
engine::Sprite* createPicture(int cardId);
// One "★" per rarity step.
std::string stars(int rarity);

// The sideways table of cards shared by the unit list and the list of units
// to fit a weapon or a force chip to: one card a cell, across the screen
// under the header, with the horizontal scroll bar.
// One card's cell.
engine::Size tableCellSize();
// Where the table lies on its screen's layer.
TableViewController::TablePlace tablePlace();

}  // namespace UnitCard
