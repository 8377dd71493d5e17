// Small pieces shared by the windows over a unit: labels, pictures and
// buttons laid in design units, the grey look of a button that cannot be
// used, number texts, and tolerant reading of an answer's parts.
#pragma once

#include <picojson.h>

#include <string>

#include "engine/base/Geometry.h"
#include "engine/ui/Control.h"

#include "engine/network/HttpRequest.h"

namespace engine {
class ControlButton;
class Layer;
class Node;
class Sprite;
}  // namespace engine
class ZVLabel;

namespace UnitGrowthKit {

const engine::Color3B kGrey(166, 166, 166);
const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kCyan(0, 255, 255);
const engine::Color3B kRed(255, 0, 0);
constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
constexpr int kCancelSe = 9001;

// printf of one value into a text.
std::string format(const char* pattern, int value);
std::string formatF(const char* pattern, double value);
std::string formatS(const char* pattern, const std::string& value);
// "dlc/chara/picture/%05d.png".
std::string unitPicturePath(int cardId);

// A label of `size` design units (scaled with the screen) at a display point.
ZVLabel* addLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                  const engine::Vec2& anchor, const engine::Color3B& colour = kWhite, int z = 1);
// A picture scaled to `width` design units wide (0: its own size in design units), or null when it is missing.
engine::Sprite* addPicture(engine::Node* parent, const std::string& path, const engine::Vec2& at, float width,
                           const engine::Vec2& anchor, int z = 1);
// A picture button at a touch priority, calling (target, action) when tapped.
engine::ControlButton* addButton(engine::Node* parent, const std::string& picture, const engine::Vec2& at,
                                 const engine::Vec2& anchor, float scale, int priority, engine::Ref* target,
                                 engine::SEL_CCControlHandler action, int z = 2);
// Enabled and white, or disabled and grey.
void setUsable(engine::ControlButton* button, bool usable);

// ---- popups ----
// Makes a layer modal: it claims every touch at `priority`.
void makeModal(engine::Layer* layer, int priority);
// The dimmed backdrop and a window picture drawn `width` design units wide,
// both at the screen centre; the window, or null when its picture is missing.
engine::Sprite* addPopupWindow(engine::Node* parent, const std::string& windowPicture, float width);

// ---- requests ----
// Sends a PUT under the busy overlay (misc::sendUnderCover: a request still
// out is waited for, then it goes); false, nothing sent, while the overlay is
// up already (the press came twice).
bool sendPut(const std::string& path, const std::string& body, const std::string& tag, engine::Ref* target,
             engine::network::SEL_HttpResponse selector);
// First step of an answer handler: hides the overlay and parses the answer;
// on a failure shows the transport's error dialog and answers false.
bool readAnswer(engine::network::HttpResponse* response, picojson::value& answer);

// A member of an answer object; a null value when it is missing.
const picojson::value& part(const picojson::value& v, const char* key);
// Applies "playercards" of an answer's "playerdata" to the unit stores when it is a non-empty list.
bool applyUnits(const picojson::value& playerdata);

}  // namespace UnitGrowthKit
