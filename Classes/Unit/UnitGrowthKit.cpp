/*
 * Helpers that popups over a unit share, from building their controls to sending a request and
 * reading its answer. The control builders create a node, place it and attach it to the parent, or
 * return null and attach nothing when creation fails. For requests, sendPut() refuses to start
 * while the loading overlay is up, and readAnswer() takes the overlay down again, so each answer
 * handler must call it first. part() and applyUnits() then pick the data out of the parsed answer.
 */
#include "Unit/UnitGrowthKit.h"

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/UnitManager.h"
#include "Misc/CoveredRequest.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace UnitGrowthKit {

// The pattern must contain exactly one conversion that takes an int. Text beyond 255 bytes is cut
// off.
std::string format(const char* pattern, int value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string formatF(const char* pattern, double value) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Cuts the whole result at 1023 bytes, pattern included.
std::string formatS(const char* pattern, const std::string& value) {
    char text[1024];
    std::snprintf(text, sizeof text, pattern, value.c_str());
    return text;
}

// Pads to five digits: card 42 gives "00042.png", while a six-digit id is written in full.
std::string unitPicturePath(int cardId) { return format("dlc/chara/picture/%05d.png", cardId); }

// Only the font size is scaled with the screen; the position is used as given, so callers convert
// it themselves.
ZVLabel* addLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                  const engine::Vec2& anchor, const engine::Color3B& colour, int z) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    label->setColor(colour);
    parent->addChild(label, z);
    return label;
}

engine::Sprite* addPicture(engine::Node* parent, const std::string& path, const engine::Vec2& at, float width,
                           const engine::Vec2& anchor, int z) {
    engine::Sprite* sprite = engine::Sprite::create(path);
    if (!sprite) return nullptr;
    float w = sprite->getContentSize().width;
    // A 360 wide picture asked for at 180 gets half the screen rate as its scale. Testing w keeps
    // a picture of zero width from causing a division by zero.
    sprite->setScale(width > 0.0f && w > 0.0f ? misc::getScreenRate(width) / w : misc::getScreenRate(1.0f));
    sprite->setAnchorPoint(anchor);
    sprite->setPosition(at);
    parent->addChild(sprite, z);
    return sprite;
}

// Unlike the width in addPicture(), the scale is applied as given, so a caller whose parent is not
// scaled passes it through getScreenRate() first.
engine::ControlButton* addButton(engine::Node* parent, const std::string& picture, const engine::Vec2& at,
                                 const engine::Vec2& anchor, float scale, int priority, engine::Ref* target,
                                 engine::SEL_CCControlHandler action, int z) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setScale(scale);
    button->setAnchorPoint(anchor);
    button->setPosition(at);
    button->setTouchPriority(priority);
    button->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    parent->addChild(button, z);
    return button;
}

void setUsable(engine::ControlButton* button, bool usable) {
    if (!button) return;
    button->setEnabled(usable);
    button->setColor(usable ? kWhite : kGrey);
}

// Priority and swallowing are set before touches are switched on, so both are in place when the
// first touch arrives.
void makeModal(engine::Layer* layer, int priority) {
    layer->setTouchPriority(priority);
    layer->setSwallowsTouches(true);
    layer->setTouchEnabled(true);
}

// Backdrop and window share z 0, so the backdrop has to be added first to lie underneath. Content
// added at the default z of 1 or 2 comes above both. The backdrop stays even if the window picture
// is missing and null is returned.
engine::Sprite* addPopupWindow(engine::Node* parent, const std::string& windowPicture, float width) {
    engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png");
    if (backdrop) {
        backdrop->setPosition(misc::getScreenCenter());
        parent->addChild(backdrop, 0);
    }
    engine::Sprite* window = engine::Sprite::create(windowPicture);
    if (!window) return nullptr;
    window->setPosition(misc::getScreenCenter());
    float w = window->getContentSize().width;
    if (width > 0.0f && w > 0.0f) window->setScale(misc::getScreenRate(width) / w);
    parent->addChild(window, 0);
    return window;
}

bool sendPut(const std::string& path, const std::string& body, const std::string& tag, engine::Ref* target,
             engine::network::SEL_HttpResponse selector) {
    // Under the cover the press cannot come twice.
    if (LightLoadingLayer::isShow()) return false;
    misc::sendUnderCover(ServerConfig::domainUrl() + path, 2, body, tag, target, selector);
    // True means only that the request was handed over; success or failure is known when the
    // selector is called.
    return true;
}

bool readAnswer(engine::network::HttpResponse* response, picojson::value& answer) {
    // Hidden before the outcome is known, since an overlay left up after a failure would block
    // every later sendPut().
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    // Parsing is tried only after the transport reports success, and the answer must then pass the
    // check for "playerdata". A failure at any of the three steps leads to the same dialog.
    if (ok && Utilities::httpResponseToJSON(response, answer) && AnswerRule::accept(answer, {"playerdata"})) return true;
    network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
    return false;
}

// Returns a reference into v, so v must outlive it; a temporary must not be passed. A missing
// member gives the shared null value, which is not an object, so nested calls also end in null
// instead of failing.
const picojson::value& part(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const auto& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

bool applyUnits(const picojson::value& playerdata) {
    const picojson::value& cards = part(playerdata, "playercards");
    if (!cards.is<picojson::array>() || cards.get<picojson::array>().empty()) return false;
    engine::Array* units = UnitManager::jsonToCcarray(cards);
    // Both stores receive the same array, so they hold the same unit objects. An empty or missing
    // list returns earlier and leaves them as they were.
    UnitManager::sharedInstance()->setUnitData(units);
    Player::sharedInstance()->setPlayerUnit(units);
    return true;
}

}  // namespace UnitGrowthKit
