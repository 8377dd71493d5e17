/*
 * Runs a three-icon carousel in which the player browses two factions, opens a profile and
 * confirms a unit, then reports the choice to the server. The front icon's tag becomes
 * m_frontCardId, which the profile, the card request and the unit lookup read. The script opens
 * the window through the registered "showWindow" once onEnter has built it. Confirming posts the
 * card, stores the returned units, then sends a second request that locks the unit and makes it
 * leader; success ends with the event "got_unit". m_busy spans both requests, and an open profile
 * blocks turning and faction changes.
 */
#include "Tutorial/SelectFirstUnitScene.h"

#include <algorithm>
#include <cstdio>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/Player.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialTexts.h"
#include "Unit/UnitRoad.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

namespace {

const char* const kBackground = "bic/tutorial/firstunitselect/background.png";
const char* const kHeading = "bic/tutorial/firstunitselect/unitselect.png";
const char* const kHalvornButton = "bic/tutorial/firstunitselect/halvorn.png";
const char* const kKradaskButton = "bic/tutorial/firstunitselect/kradask.png";
const char* const kRightArrow = "bic/misc/button/right_arrow_btn.png";
const char* const kLeftArrow = "bic/misc/button/left_arrow_btn.png";
const char* const kStatusPlate = "bic/tutorial/firstunitselect/bg_small.png";
const char* const kProfileBack = "bic/tutorial/firstunitselect/bg.png";
const char* const kDecideButton = "bic/tutorial/firstunitselect/fellow.png";

// Gives a shared null value when v is not an object or lacks the key, so lookups can be nested
// without checks in between: if "playerdata" is missing, asking the result for "playercards"
// yields null again. A found member is a reference into v and lasts no longer than v.
const picojson::value& memberOf(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

engine::LabelTTF* makeLabel(const std::string& text, float size) {
    return engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
}

engine::ControlButton* addButton(engine::Node* parent, const char* picture, float x, float y, engine::Ref* target,
                                 engine::SEL_CCControlHandler handler) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(misc::getScreenXY(x, y));
    button->addTargetWithActionForControlEvents(target, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    parent->addChild(button);
    return button;
}

}  // namespace

// The order fixes the opening layout: index 0 stands in front, index 1 on the right and index 2 on
// the left, so card 1 starts between 51 on the left and 65 on the right. The carousel needs three
// entries per faction.
const std::vector<int>& SelectFirstUnitLayer::halvornCards() {
    static const std::vector<int> cards = {1, 65, 51};
    return cards;
}

const std::vector<int>& SelectFirstUnitLayer::kradaskCards() {
    static const std::vector<int> cards = {2, 66, 54};
    return cards;
}

SelectFirstUnitLayer* SelectFirstUnitLayer::create() {
    auto* layer = new SelectFirstUnitLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

SelectFirstUnitLayer::SelectFirstUnitLayer() {
    // Old registrations are cleared before this layer adds its own; in the reverse order
    // "showWindow" would be wiped too and the script could not open the window.
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::unregisterAllMethods();
    TutorialLayer::registerMethod("showWindow", this, engine::callfunc_selector(&SelectFirstUnitLayer::showWindow));
}

// Balances the retain in createIcons, which gives the vectors their own reference beside the one
// the window layer holds as parent.
SelectFirstUnitLayer::~SelectFirstUnitLayer() {
    for (engine::Sprite* s : m_halvornIcons) s->release();
    for (engine::Sprite* s : m_kradaskIcons) s->release();
}

bool SelectFirstUnitLayer::init() {
    if (!engine::Layer::init()) return false;
    setTouchEnabled(true);
    return true;
}

void SelectFirstUnitLayer::onEnter() {
    engine::Layer::onEnter();
    // The window is built on the first entry and kept, so a later entry does not add a second set
    // of icons. createWindow must run first because the icons become children of m_windowLayer.
    if (!m_windowLayer) {
        createWindow();
        createHalvornIcons();
        createKradaskIcons();
        m_windowLayer->setVisible(false);
    }
    setTouchPriority(0);
    setSwallowsTouches(true);
    TutorialLayer::show(kPassiveTipsNone);
}

void SelectFirstUnitLayer::onExit() {
    TutorialLayer::unregisterOwnedBy(this);
    engine::Layer::onExit();
}

// The background hangs on this layer and shows at once, while the rest goes into m_windowLayer and
// waits for showWindow. Within the window, icons use z-orders 0 to 2, the plate and its labels 10
// and the profile 11, so text stays above the moving icons and the profile above both.
void SelectFirstUnitLayer::createWindow() {
    if (engine::Sprite* background = engine::Sprite::create(kBackground)) {
        background->setPosition(misc::getScreenXY(480, 320));
        background->setScale(1.15f);
        addChild(background);
    }
    m_windowLayer = engine::Layer::create();
    addChild(m_windowLayer, 1);
    if (engine::Sprite* heading = engine::Sprite::create(kHeading)) {
        heading->setPosition(misc::getScreenXY(250, 600));
        m_windowLayer->addChild(heading);
    }
    if (engine::LabelTTF* note = makeLabel(JP::TXT_FIRST_UNIT_NOTE, 15)) {
        note->setPosition(misc::getScreenXY(250, 550));
        m_windowLayer->addChild(note);
    }
    addButton(m_windowLayer, kHalvornButton, 550, 550, this, engine::cccontrol_selector(&SelectFirstUnitLayer::onHalvorn));
    addButton(m_windowLayer, kKradaskButton, 750, 550, this, engine::cccontrol_selector(&SelectFirstUnitLayer::onKradask));
    addButton(m_windowLayer, kRightArrow, 900, 320, this, engine::cccontrol_selector(&SelectFirstUnitLayer::onRight));
    addButton(m_windowLayer, kLeftArrow, 60, 320, this, engine::cccontrol_selector(&SelectFirstUnitLayer::onLeft));
    if (engine::Sprite* plate = engine::Sprite::create(kStatusPlate)) {
        plate->setPosition(misc::getScreenXY(480, 200));
        m_windowLayer->addChild(plate, 10);
    }
    if (engine::LabelTTF* title = makeLabel("", 30)) {
        title->setPosition(misc::getScreenXY(480, 240));
        title->setTag(kTitleLabelTag);
        title->setVisible(false);
        m_windowLayer->addChild(title, 10);
    }
    if (engine::LabelTTF* status = makeLabel("", 25)) {
        status->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        status->setPosition(misc::getScreenXY(480, 180));
        status->setTag(kStatusLabelTag);
        status->setVisible(false);
        m_windowLayer->addChild(status, 10);
    }
}

void SelectFirstUnitLayer::createIcons(const std::vector<int>& cards, std::vector<engine::Sprite*>& icons) {
    for (int card : cards) {
        char path[96];
        std::snprintf(path, sizeof path, "bic/tutorial/firstunitselect/%d.png", card);
        engine::Sprite* icon = engine::Sprite::create(path);
        // An empty sprite stands in for a missing picture, so the list still has three entries;
        // with fewer, setUnitPosition and turn do nothing.
        if (!icon) icon = engine::Sprite::create();
        // The tag carries the card id, and carouselOrder and setUnitPosition read it back. Icons
        // share a parent with the labels and the profile, so a card id must differ from 100, 150
        // and 200, or getChildByTag could return the wrong child.
        icon->setTag(card);
        icon->setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.4f)));
        icon->setVisible(false);
        icon->retain();
        m_windowLayer->addChild(icon, 1);
        icons.push_back(icon);
    }
}

void SelectFirstUnitLayer::createHalvornIcons() { createIcons(halvornCards(), m_halvornIcons); }
void SelectFirstUnitLayer::createKradaskIcons() { createIcons(kradaskCards(), m_kradaskIcons); }

void SelectFirstUnitLayer::showWindow() {
    if (!m_windowLayer) return;
    m_windowLayer->setVisible(true);
    showHalvornIcons();
}

void SelectFirstUnitLayer::showHalvornIcons() { showIcons(0); }
void SelectFirstUnitLayer::showKradaskIcons() { showIcons(1); }

// Switches between the two icon sets without reordering them, so a faction comes back with the
// icon that was in front when it was left. The call is ignored under an open profile, because
// m_frontCardId must keep naming the card the profile shows.
void SelectFirstUnitLayer::showIcons(int faction) {
    if (isIntroductionOpen()) return;
    m_faction = faction;
    for (engine::Sprite* s : m_halvornIcons) s->setVisible(faction == 0);
    for (engine::Sprite* s : m_kradaskIcons) s->setVisible(faction == 1);
    setUnitPosition();
}

std::vector<int> SelectFirstUnitLayer::carouselOrder() const {
    std::vector<int> out;
    for (engine::Sprite* s : m_faction == 0 ? m_halvornIcons : m_kradaskIcons) out.push_back(s->getTag());
    return out;
}

bool SelectFirstUnitLayer::isIntroductionOpen() const {
    return m_windowLayer && m_windowLayer->getChildByTag(kIntroductionTag) != nullptr;
}

bool SelectFirstUnitLayer::isCarouselMoving() const {
    for (engine::Sprite* s : m_faction == 0 ? m_halvornIcons : m_kradaskIcons)
        if (s->getNumberOfRunningActions() > 0) return true;
    return false;
}

void SelectFirstUnitLayer::setUnitPosition() {
    std::vector<engine::Sprite*>& icons = m_faction == 0 ? m_halvornIcons : m_kradaskIcons;
    if (icons.size() < 3) return;
    if (engine::Node* status = m_windowLayer->getChildByTag(kStatusLabelTag)) status->setVisible(false);
    engine::Sprite* front = icons[0];
    // The id changes before the move ends, so a tap during the move already opens the new front
    // card.
    m_frontCardId = front->getTag();
    m_windowLayer->reorderChild(front, 2);
    const int frontCard = m_frontCardId;
    // Pressing the current faction's button restarts a move that is still running; stopping the
    // old sequence keeps two moves from pulling at one icon and drops the pending status update.
    front->stopAllActions();
    front->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleTo::create(kMoveSeconds, 1.1f),
                              engine::MoveTo::create(kMoveSeconds, engine::Vec2(misc::getScreenWD(0.5f),
                                                                                misc::getScreenHT(0.4f)))),
        engine::CallFunc::create([this, frontCard] { changeUnitStatus(frontCard); })));
    const float sides[2] = {0.7f, 0.3f};
    for (int i = 1; i <= 2; ++i) {
        engine::Sprite* icon = icons[static_cast<size_t>(i)];
        icon->stopAllActions();
        icon->runAction(engine::Spawn::create(
            engine::ScaleTo::create(kMoveSeconds, 0.75f),
            engine::MoveTo::create(kMoveSeconds, engine::Vec2(misc::getScreenWD(sides[i - 1]), misc::getScreenHT(0.4f)))));
    }
    // The icon on the side the carousel turned to lies above the other.
    m_windowLayer->reorderChild(icons[1], m_lastTurn == 1 ? 1 : 0);
    // After a left turn from [1, 65, 51] to [65, 51, 1], card 51 crosses from left to right at
    // z-order 0, beneath card 1 at 1 and card 65 at 2. A right turn gives [51, 1, 65], and there
    // 65 crosses at 0. The icon with the longest way thus passes behind the others.
    m_windowLayer->reorderChild(icons[2], m_lastTurn == 1 ? 0 : 1);
}

// Values outside 1 to 5 give an empty name, including the 0 that statusText starts from when the
// card has no template.
std::string SelectFirstUnitLayer::elementName(int element) {
    switch (element) {
        case 1: return "ファイア";
        case 2: return "アイス";
        case 3: return "ショック";
        case 4: return "ライト";
        case 5: return "ダーク";
        default: return "";
    }
}

// Missing data does not fail: without a transformation record both values stay 0, and without a
// template the element text stays empty. With attack 120, defense 80 and element 2 the three lines
// read ATK:120, DEF:80 and 属性:アイス.
std::string SelectFirstUnitLayer::statusText(int cardId) {
    int attack = 0, defense = 0, element = 0;
    if (UnitTransformations* form = UnitTransformationManager::sharedInstance()->getTransformationInfo(cardId, 2)) {
        attack = form->getBaseAttack();
        defense = form->getBaseDefense();
    }
    if (UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId))
        element = unit->getElements();
    char text[160];
    std::snprintf(text, sizeof text, "ATK:%d\nDEF:%d\n属性:%s", attack, defense, elementName(element).c_str());
    return text;
}

// Runs at the end of the front icon's move. If a label could not be created, the lookup and the
// cast give null and that part is skipped. An unknown card leaves the name after the wide space
// empty.
void SelectFirstUnitLayer::changeUnitStatus(int cardId) {
    UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
    std::string name = unit ? unit->getName() : std::string();
    std::string title = UnitRoad::unitPosition(cardId) + "　" + name;
    if (auto* label = dynamic_cast<engine::LabelTTF*>(m_windowLayer->getChildByTag(kTitleLabelTag))) {
        label->setString(title);
        label->setVisible(true);
    }
    if (auto* label = dynamic_cast<engine::LabelTTF*>(m_windowLayer->getChildByTag(kStatusLabelTag))) {
        label->setString(statusText(cardId));
        label->setVisible(true);
    }
}

void SelectFirstUnitLayer::turn(int direction) {
    // A turn is dropped, not queued, while the icons still move, so quick taps cannot pile up
    // rotations.
    if (!m_windowLayer || !m_windowLayer->isVisible() || isIntroductionOpen() || isCarouselMoving()) return;
    std::vector<engine::Sprite*>& icons = m_faction == 0 ? m_halvornIcons : m_kradaskIcons;
    if (icons.size() < 3) return;
    // std::rotate makes the given element the new first one. From [1, 65, 51], direction 0 starts
    // at index 1 and gives [65, 51, 1]; direction 1 starts at index 2 and gives [51, 1, 65]. Both
    // rely on the size check above.
    if (direction == 0) std::rotate(icons.begin(), icons.begin() + 1, icons.end());  // [1, 2, 0]
    else std::rotate(icons.begin(), icons.begin() + 2, icons.end());                 // [2, 0, 1]
    m_lastTurn = direction;
    setUnitPosition();
}

void SelectFirstUnitLayer::onClickLeftButton() { turn(0); }
void SelectFirstUnitLayer::onClickRightButton() { turn(1); }
void SelectFirstUnitLayer::onLeft(engine::Ref*, engine::ControlEvent) { onClickLeftButton(); }
void SelectFirstUnitLayer::onRight(engine::Ref*, engine::ControlEvent) { onClickRightButton(); }
void SelectFirstUnitLayer::onHalvorn(engine::Ref*, engine::ControlEvent) { showHalvornIcons(); }
void SelectFirstUnitLayer::onKradask(engine::Ref*, engine::ControlEvent) { showKradaskIcons(); }
void SelectFirstUnitLayer::onDecide(engine::Ref*, engine::ControlEvent) { onClickIntroductionDecide(); }

// Returning true claims the touch, which ccTouchEnded needs in order to be called for it. The
// start point serves both the drag distance and the tap test there.
bool SelectFirstUnitLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    m_touchStart = touch->getLocation();
    return true;
}

// Tells a drag from a tap by horizontal distance alone: with a limit of 30, moving from x 500 to
// 465 gives -35 and turns left, while stopping at 480 gives -20 and counts as a tap. With a
// profile open the distance is ignored and the touch closes it.
void SelectFirstUnitLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!m_windowLayer || !m_windowLayer->isVisible()) return;
    float dx = touch->getLocation().x - m_touchStart.x;
    if (!isIntroductionOpen() && dx <= -kDragDistance) {
        onClickLeftButton();
        return;
    }
    if (!isIntroductionOpen() && dx >= kDragDistance) {
        onClickRightButton();
        return;
    }
    // The tap area spans 0.35 to 0.65 of the width, around the front icon. The start of the touch
    // is tested rather than its end, and a front id of 0 means no carousel has been laid out yet.
    engine::Rect front(misc::getScreenWD(0.35f), misc::getScreenY(25), misc::getScreenWD(0.3f),
                       misc::getScreenHT(0.65f));
    if (isIntroductionOpen()) closeUnitIntroduction();
    else if (front.containsPoint(m_touchStart) && m_frontCardId != 0) showUnitIntroduction(m_frontCardId);
}

// Builds the profile as one tagged child layer, so removing that child takes down the whole panel
// and also resets isIntroductionOpen. Parts are added back to front, dimming first and button
// last; a picture or label that cannot be created is left out without stopping the rest.
void SelectFirstUnitLayer::showUnitIntroduction(int cardId) {
    if (!m_windowLayer || isIntroductionOpen()) return;
    engine::Layer* profile = engine::Layer::create();
    profile->setTag(kIntroductionTag);
    m_windowLayer->addChild(profile, 11);
    engine::Size size = engine::Director::getInstance()->getWinSize();
    if (auto* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), size.width, size.height))
        profile->addChild(dim);
    if (engine::Sprite* back = engine::Sprite::create(kProfileBack)) {
        back->setPosition(misc::getScreenCenter());
        profile->addChild(back);
    }
    char path[96];
    // Padded to three digits, so card 1 loads 001.png here, while its carousel icon is 1.png.
    std::snprintf(path, sizeof path, "bic/tutorial/firstunitselect/%03d.png", cardId);
    if (engine::Sprite* picture = engine::Sprite::create(path)) {
        picture->setPosition(misc::getScreenCenter());
        profile->addChild(picture);
    }
    if (engine::LabelTTF* status = makeLabel(statusText(cardId), 25)) {
        status->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        status->setAnchorPoint(engine::Vec2(0, 0.5f));
        status->setPosition(engine::Vec2(misc::getScreenWD(0.16f), misc::getScreenHT(0.7f)));
        profile->addChild(status);
    }
    std::string text = UnitRoad::unitProfile(cardId);
    if (engine::LabelTTF* story =
            engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(25),
                                     engine::Size(misc::getScreenRate(25) * 27, 0), engine::TextHAlignment::LEFT)) {
        story->setAnchorPoint(engine::Vec2(0, 0.5f));
        story->setPosition(engine::Vec2(misc::getScreenWD(0.16f), misc::getScreenHT(0.32f)));
        profile->addChild(story);
    }
    if (engine::ControlButton* decide = misc::createControlButton(kDecideButton)) {
        decide->setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.1f)));
        // The value -3 puts the button ahead of this layer's priority 0, so a press on it reaches
        // onDecide instead of being taken as the touch that closes the profile.
        decide->setTouchPriority(-3);
        decide->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&SelectFirstUnitLayer::onDecide),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        profile->addChild(decide);
    }
}

void SelectFirstUnitLayer::closeUnitIntroduction() {
    if (m_windowLayer) m_windowLayer->removeChildByTag(kIntroductionTag);
}

// m_busy makes further presses do nothing until the exchange has failed or the lock request has
// been answered.
void SelectFirstUnitLayer::onClickIntroductionDecide() {
    if (m_busy || m_frontCardId == 0) return;
    m_busy = true;
    LightLoadingLayer::show(true, nullptr);
    sendCardRequest(0);
}

// One request at a time: while another one (the tutorial's progress) is on
// its way, the choice waits for it instead of being dropped.
void SelectFirstUnitLayer::sendCardRequest(float) {
    if (NetworkManager::sharedInstance()->isRequest()) {
        scheduleOnce(engine::schedule_selector(&SelectFirstUnitLayer::sendCardRequest), 0.1f);
        return;
    }
    char body[64];
    std::snprintf(body, sizeof body, "{\"card_id\":%d}", m_frontCardId);
    NetworkManager::sharedInstance()->NetworkRequestPost(
        ServerConfig::domainUrl() + kPathTutorialCard, body, kTagTutorialCard, this,
        engine::network::httpresponse_selector(&SelectFirstUnitLayer::onCardRequestComplete));
}

// An accepted answer stores the new units and goes on to the lock request, with m_busy and the
// loading layer still on. The already-granted code leads there too if the unit is held, or else
// ends the step with "got_unit". Other failures show the error and free the button for a new try.
void SelectFirstUnitLayer::onCardRequestComplete(engine::network::HttpClient*,
                                                 engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    bool parsed = Utilities::httpResponseToJSON(response, answer) && answer.is<picojson::object>();
    if (!ok || !parsed || !AnswerRule::accept(answer)) {
        LightLoadingLayer::hide();
        m_busy = false;
        const picojson::value& code = memberOf(answer, "errcode");
        if (parsed && code.is<double>() && code.get<double>() == kErrorAlreadyGranted) {
            // Granted before. A held unit of this card is still made the
            // leader, so the player never leaves without one; the tutorial
            // goes on either way.
            if (UnitManager::sharedInstance()->getUnitDataWithCardId(m_frontCardId)) {
                m_busy = true;
                LightLoadingLayer::show(true, nullptr);
                sendLockRequest();
                return;
            }
            TutorialLayer::sendEvent("got_unit");
            return;
        }
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& cards = memberOf(memberOf(answer, "playerdata"), "playercards");
    if (cards.is<picojson::array>()) {
        // sendLockRequest looks the unit up in UnitManager, so the list has to be stored before
        // that call.
        UnitManager::sharedInstance()->setUnitDataWithJson(cards);
        Player::sharedInstance()->setPlayerUnit(UnitManager::jsonToCcarray(cards));
    }
    sendLockRequest();
}

// The request names the owned unit by its unique id, not by its card id, so the unit is looked up
// first. If none is held, the step stops with an error message and m_busy is cleared.
void SelectFirstUnitLayer::sendLockRequest() {
    Unit* unit = UnitManager::sharedInstance()->getUnitDataWithCardId(m_frontCardId);
    if (!unit) {
        LightLoadingLayer::hide();
        m_busy = false;
        NetworkManager::sharedInstance()->receivedError(nullptr, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    picojson::object body;
    body["playercard_id"] = picojson::value(unit->getUniqueId());
    body["lock"] = picojson::value(1.0);
    body["leader"] = picojson::value(1.0);
    NetworkManager::sharedInstance()->NetworkRequestPut(
        ServerConfig::domainUrl() + kPathCardUnit, picojson::value(body).serialize(), kTagUnitLock, this,
        engine::network::httpresponse_selector(&SelectFirstUnitLayer::onLockRequestComplete));
}

// Busy state is cleared first, so both outcomes leave the button usable. After a failure, pressing
// it again posts the card once more; if the server then reports it as granted,
// onCardRequestComplete comes back to the lock request for a held unit.
void SelectFirstUnitLayer::onLockRequestComplete(engine::network::HttpClient*,
                                                 engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    m_busy = false;
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    if (!ok || !Utilities::httpResponseToJSON(response, answer) || !AnswerRule::accept(answer)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    const picojson::value& playerdata = memberOf(answer, "playerdata");
    Player::sharedInstance()->initWithJson(playerdata);
    const picojson::value& cards = memberOf(playerdata, "playercards");
    if (cards.is<picojson::array>()) {
        UnitManager::sharedInstance()->setUnitDataWithJson(cards);
        Player::sharedInstance()->setPlayerUnit(UnitManager::jsonToCcarray(cards));
    }
    // Sent last, once Player and UnitManager hold the new state, because the script goes on from
    // here.
    TutorialLayer::sendEvent("got_unit");
}

void SelectFirstUnitLayer::onClickBackButton() { SceneRoad::goTo(SceneRoad::kDestinationTitle); }

// If the layer cannot be created, the scene is still returned, just without it.
SelectFirstUnitScene* SelectFirstUnitScene::create() {
    auto* scene = new SelectFirstUnitScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    if (SelectFirstUnitLayer* layer = SelectFirstUnitLayer::create()) scene->addChild(layer);
    return scene;
}
