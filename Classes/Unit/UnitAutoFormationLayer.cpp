/*
 * Proposes one party for each of the five elements and sends the accepted one to the server. init
 * takes a snapshot of the held units, lets propose build the five lists of unit ids once, and
 * shows element 5. An element button changes m_element and updateUnitInfoes redraws the boxes, the
 * bonus and the state of the organize button from it. Both cancel and organize ask for
 * confirmation first; organize then goes through putDeck and putDeckComplete, which stores the
 * returned decks before close refreshes the edit screen.
 */
#include "Unit/UnitAutoFormationLayer.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Data/AnswerRule.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/CoveredRequest.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitConfirmationLayer.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListRules.h"
#include "Unit/UnitTexts.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kCancelSe = 9001;
constexpr int kSlots = 5;
// Indexed by element minus 1, and not in screen order: element 5 is leftmost at 260, element 2
// rightmost at 700.
constexpr float kElementX[5] = {590, 700, 480, 370, 260};

// Returns null when the label cannot be made, so callers check before placing it.
engine::LabelTTF* shadowedLabel(const std::string& text, float size) {
    engine::LabelTTF* label = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
    if (label) label->enableShadow(engine::Size(misc::getScreenRate(1.5f), -misc::getScreenRate(1.5f)), 1.0f, 0);
    return label;
}

}  // namespace

// ---------------------------------------------------------------- the box

bool UnitInfoBoxLayer::init() {
    if (!engine::Layer::init()) return false;
    setContentSize(engine::Size(misc::getScreenRate(320), misc::getScreenRate(82)));
    return true;
}

// Adds its pictures and labels without removing earlier ones, so a box is meant for one call;
// updateUnitInfoes makes new boxes each time. A null unit leaves the box empty.
void UnitInfoBoxLayer::setUnit(Unit* unit) {
    if (!unit) return;
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId());
    char text[48];
    // The thumbnail goes by the template's base card, not the unit's own card id. Without a
    // template the number is 0.
    std::snprintf(text, sizeof text, "dlc/thumbnail/Card/%05d.png", t ? t->getBaseCardID() : 0);
    // The file is looked up before loading, and a missing one gives way to the "not found"
    // picture.
    engine::Sprite* picture = engine::FileUtils::getInstance()->isFileExist(text) ? engine::Sprite::create(text) : nullptr;
    if (!picture) picture = engine::Sprite::create("dlc/unit/large/unit_image_not_found.png");
    if (picture) {
        picture->setAnchorPoint(engine::Vec2(0, 0));
        float w = picture->getContentSize().width;
        // Scaled by width to 80 units, which leaves the labels room from x 90 onwards.
        if (w > 0) picture->setScale(misc::getScreenRate(80) / w);
        addChild(picture, 0);
    }
    // Labels hang from their top left corner, so y is the top of the text. A null label is
    // skipped.
    auto place = [this](engine::Node* label, float x, float y) {
        if (!label) return;
        label->setAnchorPoint(engine::Vec2(0, 1));
        label->setPosition(engine::Vec2(misc::getScreenRate(x), misc::getScreenRate(y)));
        addChild(label, 1);
    };
    if (engine::LabelTTF* stars =
            engine::LabelTTF::create(UnitCard::stars(t ? t->getRarity() : 0), Constants::FONT_RODIN_NTLG_PRO_EB,
                                     misc::getScreenRate(14))) {
        stars->setColor(engine::Color3B(255, 255, 0));
        place(stars, 90, 78);
    }
    std::snprintf(text, sizeof text, "LV.%d", unit->getLevel());
    place(shadowedLabel(text, 14), 90, 58);
    std::snprintf(text, sizeof text, "HP.%d", unit->getHp());
    place(shadowedLabel(text, 14), 205, 58);
    // From here the left column holds the robot form and the right column the vehicle form; the
    // texts are the same, so only the position tells them apart.
    std::snprintf(text, sizeof text, "ATK.%d", unit->getRobotAttack());
    place(shadowedLabel(text, 14), 90, 38);
    std::snprintf(text, sizeof text, "ATK.%d", unit->getVehicleAttack());
    place(shadowedLabel(text, 14), 205, 38);
    std::snprintf(text, sizeof text, "DEF.%d", unit->getRobotDefense());
    place(shadowedLabel(text, 14), 90, 18);
    std::snprintf(text, sizeof text, "DEF.%d", unit->getVehicleDefense());
    place(shadowedLabel(text, 14), 205, 18);
}

// ---------------------------------------------------------------- proposals

std::vector<UnitAutoFormationLayer::Candidate> UnitAutoFormationLayer::heldUnits() {
    std::vector<Candidate> out;
    for (const auto& entry : UnitManager::sharedInstance()->getUnitList()) {
        Unit* unit = entry.second;
        if (!unit) continue;
        UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId());
        UnitTransformations* robot = unit->getRobotStatus();
        // A unit without a template gets element 0, which matches no element from 1 to 5, so
        // propose can use it only as a filler. Without a robot status the weapon type is 0 and the
        // unit misses the first pass. Strength is judged by robot attack alone.
        out.push_back({entry.first, unit->getCardId(), t ? t->getElements() : 0, robot ? robot->getUnitWeaponId() : 0,
                       unit->getRobotAttack()});
    }
    return out;
}

// Fills each party in three passes: up to two units with weapon type 1, then units of the same
// element with differing cards, then units of other elements. Example for one element: card 10
// twice with weapon type 1 and attacks 900 and 800, card 11 twice with another type and attacks
// 1000 and 700. The passes take 900, 800 and 1000, skip the 700 as a second card 11, and fill two
// places from elsewhere.
std::vector<std::vector<std::string>> UnitAutoFormationLayer::propose(const std::vector<Candidate>& units) {
    auto byAttack = [](std::vector<const Candidate*>& list) {
        // Strongest first; a stable sort keeps units of equal attack in the order they were
        // listed, so the same input gives the same proposal.
        std::stable_sort(list.begin(), list.end(), [](const Candidate* a, const Candidate* b) { return a->attack > b->attack; });
    };
    std::vector<std::vector<std::string>> proposals(5);
    for (int e = 1; e <= 5; ++e) {
        // The lists hold pointers into units, which must not change while the proposals are built.
        std::vector<const Candidate*> candidates;
        for (const Candidate& c : units)
            if (c.element == e) candidates.push_back(&c);
        byAttack(candidates);
        std::vector<const Candidate*> picked;
        // This pass does not compare cards, so two copies of one card may both be taken.
        for (const Candidate* c : candidates) {
            if (picked.size() >= 2) break;
            if (c->weaponType == 1) picked.push_back(c);
        }
        for (const Candidate* c : candidates) {
            if (picked.size() >= kSlots) break;
            // Comparing cards also keeps out the units picked in the first pass, as they are still
            // in the candidate list.
            bool distinct = std::none_of(picked.begin(), picked.end(), [&](const Candidate* p) { return p->cardId == c->cardId; });
            if (distinct) picked.push_back(c);
        }
        // Places are left only when the second pass has used up every card of this element, so
        // whatever remains below belongs to other elements.
        if (picked.size() < kSlots) {
            std::set<int> cards;
            for (const Candidate* p : picked) cards.insert(p->cardId);
            std::vector<const Candidate*> rest;
            for (const Candidate& c : units)
                if (!cards.count(c.cardId)) rest.push_back(&c);
            byAttack(rest);
            // Only cards already picked are barred, so two copies of one filler card may both get
            // in. With too few units the proposal stays shorter than five, or empty.
            for (const Candidate* c : rest) {
                if (picked.size() >= kSlots) break;
                picked.push_back(c);
            }
        }
        // The order of picking is kept and later becomes the slot order of the deck.
        for (const Candidate* p : picked) proposals[static_cast<std::size_t>(e - 1)].push_back(p->id);
    }
    return proposals;
}

// ---------------------------------------------------------------- the popup

UnitAutoFormationLayer* UnitAutoFormationLayer::show() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    UnitAutoFormationLayer* layer = create();
    // Without a running scene there is nothing to hang the popup on, and the caller gets null.
    if (!layer || !scene) return nullptr;
    scene->addChild(layer, 500);
    return layer;
}

const std::vector<std::string>& UnitAutoFormationLayer::proposal(int element) const {
    static const std::vector<std::string> none;
    // An element outside 1 to 5 gives a shared empty list, so the returned reference stays valid
    // in that case too.
    return element >= 1 && element <= 5 ? m_proposals[static_cast<std::size_t>(element - 1)] : none;
}

bool UnitAutoFormationLayer::init() {
    if (!engine::Layer::init()) return false;
    // Worked out once per popup: units gained or lost while it is open do not change the
    // proposals.
    m_proposals = propose(heldUnits());
    // The starting element must match the cursor made below: picture 05 at x 260, which is the
    // place of button 5.
    m_element = 5;
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(misc::getScreenCenter());
        addChild(backdrop, 0);
    }
    if (engine::Sprite* background = engine::Sprite::create("dlc/unit/auto_formation/background.png")) {
        background->setAnchorPoint(engine::Vec2(0, 0));
        background->setPosition(misc::getScreenXY(50, 30));
        engine::Size size = background->getContentSize();
        // Width and height are stretched separately to 860 by 580; the check avoids a division by
        // zero.
        if (size.width > 0 && size.height > 0) {
            background->setScaleX(misc::getScreenRate(860) / size.width);
            background->setScaleY(misc::getScreenRate(580) / size.height);
        }
        addChild(background, 1);
    }
    for (int e = 1; e <= 5; ++e) {
        engine::ControlButton* button = misc::createControlButton(engine::Size(misc::getScreenRate(70), misc::getScreenRate(70)));
        if (!button) continue;
        char picture[64];
        std::snprintf(picture, sizeof picture, "dlc/unit/auto_formation/element_%02d.png", e);
        if (engine::Sprite* icon = engine::Sprite::create(picture)) {
            icon->setAnchorPoint(engine::Vec2(0, 0));
            float w = icon->getContentSize().width;
            if (w > 0) icon->setScale(misc::getScreenRate(70) / w);
            button->addChild(icon, 1);
        }
        button->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        button->setPosition(misc::getScreenXY(kElementX[e - 1], 415));
        button->setTouchPriority(kTouchPriority);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitAutoFormationLayer::onPushedElement),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        // The tag carries the element, and onPushedElement subtracts the base again to find it.
        addChild(button, 2, kElementTagBase + e);
        m_elementButtons.push_back(button);
    }
    m_cursor = engine::Sprite::create("dlc/unit/auto_formation/element_cursorr_05.png");
    if (m_cursor) {
        float w = m_cursor->getContentSize().width;
        if (w > 0) m_cursor->setScale(misc::getScreenRate(80) / w);
        m_cursor->setOpacity(150);
        // 420 is the buttons' 415 plus the same 5 that onPushedElement adds, so the cursor does
        // not jump when element 5 is tapped again.
        m_cursor->setPosition(misc::getScreenXY(260, 420));
        addChild(m_cursor, 1 + 2, kCursorTag);
    }
    // Returns null if the picture gives no button, so m_organize may be null and is checked at
    // each use.
    auto button = [this](const char* picture, const engine::Vec2& at, engine::SEL_CCControlHandler handler, int tag) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        b->setPosition(at);
        b->setTouchPriority(kTouchPriority);
        b->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(b, 4, tag);
        return b;
    };
    button("bic/misc/button/cancel_btn.png", misc::getScreenXY(330, 90),
           cccontrol_selector(&UnitAutoFormationLayer::showUnitConfirmationLayerCancel), -1);
    m_organize = button("dlc/unit/auto_formation/organize_btn.png", misc::getScreenXY(630, 90),
                        cccontrol_selector(&UnitAutoFormationLayer::showUnitConfirmationLayerDecide), kOrganizeTag);
    button("bic/misc/button/x_btn.png", misc::getScreenXY(900, 580), cccontrol_selector(&UnitAutoFormationLayer::onCloseButton),
           -1);
    // Has to come after m_organize is set, since this first drawing may already have to grey it
    // out.
    updateUnitInfoes();
    setTouchPriority(kTouchPriority);
    // With touches swallowed, the screens under the popup do not react while it is open.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void UnitAutoFormationLayer::onPushedElement(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(kTapSe);
    int element = button->getTag() - kElementTagBase;
    // A tag outside the five elements leaves the present choice as it is.
    if (element < 1 || element > 5) return;
    m_element = element;
    engine::log("UnitAutoFormationLayer::onPushedElement() tag=%d, element_num=%d", button->getTag(), element);
    if (m_cursor) {
        char picture[64];
        std::snprintf(picture, sizeof picture, "dlc/unit/auto_formation/element_cursorr_%02d.png", element);
        // The new sprite only lends its texture; the cursor node stays, with its scale, opacity
        // and tag. If the picture is missing, the old look moves to the new button.
        if (engine::Sprite* look = engine::Sprite::create(picture)) m_cursor->setTexture(look->getTexture());
        m_cursor->setPosition(engine::Vec2(button->getPositionX(), button->getPositionY() + misc::getScreenRate(5)));
    }
    updateUnitInfoes();
}

// Draws everything anew from m_element: the old boxes go first, then the boxes, the bonus sum and
// the organize button are set for the chosen proposal.
void UnitAutoFormationLayer::updateUnitInfoes() {
    for (UnitInfoBoxLayer* box : m_infoBoxes) box->removeFromParentAndCleanup(true);
    m_infoBoxes.clear();
    int sum = 0;
    const std::vector<std::string>& ids = proposal(m_element);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Unit* unit = UnitManager::sharedInstance()->getUnitData(ids[i]);
        // The proposal holds ids, not units, so one that can no longer be found is left out of
        // both the boxes and the sum.
        if (!unit) continue;
        UnitInfoBoxLayer* box = UnitInfoBoxLayer::create();
        if (!box) continue;
        box->setUnit(unit);
        // Two columns, filled row by row: indexes 0 and 1 stand at y 300, 2 and 3 at 213, and 4
        // alone at 126 on the left. A skipped unit leaves its place empty, as the index still
        // counts it.
        box->setPosition(misc::getScreenXY(i % 2 == 0 ? 150 : 495, 300 - static_cast<float>(i / 2) * 87));
        addChild(box, 3);
        m_infoBoxes.push_back(box);
        sum += unit->getVqBonus();
    }
    // Only one of the two outcomes below is drawn, so the leftovers of both are cleared here;
    // otherwise the bonus would stay beside the "none" text or the other way round.
    for (int tag : {kBonusPictureTag, kBonusValueTag, kNoneTag})
        if (getChildByTag(tag)) removeChildByTag(tag, true);
    m_shownBonus = m_infoBoxes.empty() ? 0 : sum;
    if (m_infoBoxes.empty()) {
        if (m_organize) {
            m_organize->setColor(engine::Color3B(166, 166, 166));
            // With no unit to show there is nothing to send, so organize is greyed and disabled
            // until an element with units is chosen.
            m_organize->setEnabled(false);
        }
        if (engine::LabelTTF* none =
                engine::LabelTTF::create(JP::TXT_UNIT_AUTO_NONE, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24))) {
            none->setPosition(misc::getScreenCenter());
            addChild(none, 3, kNoneTag);
        }
        return;
    }
    if (engine::Sprite* bonus = engine::Sprite::create("dlc/unitList/vybonus.png")) {
        bonus->setPosition(misc::getScreenXY(550, 180));
        addChild(bonus, 3, kBonusPictureTag);
    }
    if (engine::LabelTTF* value = shadowedLabel(std::to_string(sum), 20)) {
        value->setAnchorPoint(engine::Vec2(0, 1));
        value->setPosition(misc::getScreenXY(525 + 90, 185 + 10));
        addChild(value, 3, kBonusValueTag);
    }
    if (m_organize) {
        // Undoes the grey state that an empty proposal may have left.
        m_organize->setColor(engine::Color3B(255, 255, 255));
        m_organize->setEnabled(true);
    }
}

void UnitAutoFormationLayer::showUnitConfirmationLayerCancel(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kCancelSe);
    // close is the callback handed to the dialog; the second target and selector are null, so the
    // popup is told nothing of the other answer.
    UnitConfirmationLayer::showDialog(JP::TXT_UNIT_AUTO_CANCEL, misc::getScreenXY(480, 320), kUnitConfirmationLayerTypeYesNo,
                                      this, engine::callfunc_selector(&UnitAutoFormationLayer::close), nullptr, nullptr);
}

void UnitAutoFormationLayer::showUnitConfirmationLayerDecide(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // Nothing is sent yet: the request starts in onOrganization, the callback given here.
    UnitConfirmationLayer::showDialog(JP::TXT_UNIT_AUTO_DECIDE, misc::getScreenXY(480, 320), kUnitConfirmationLayerTypeYesNo,
                                      this, engine::callfunc_selector(&UnitAutoFormationLayer::onOrganization), nullptr,
                                      nullptr);
}

void UnitAutoFormationLayer::onOrganization() {
    misc::playSe(kTapSe);
    putDeck();
}

void UnitAutoFormationLayer::putDeck() {
    const std::vector<std::string>& ids = proposal(m_element);
    // An empty proposal ends here without a request, and the popup stays open.
    if (ids.empty()) return;
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    auto* edit = scene ? dynamic_cast<UnitEditLayer*>(scene->getChildByTag(UnitEditLayer::kLayerTag)) : nullptr;
    // The party goes to the deck page open on the edit screen, or to deck 1 when that screen is
    // not on the running scene.
    int deckNo = edit ? edit->getPage() : 1;
    Deck* party = Deck::create();
    // The first id goes to slot 0. A short proposal sets only the slots it has units for.
    for (std::size_t s = 0; s < ids.size() && s < kSlots; ++s) party->setDeckUnit(static_cast<int>(s), ids[s]);
    // The answer comes back later in putDeckComplete, so the popup stays open for now.
    misc::sendUnderCover(ServerConfig::domainUrl() + "deck/organize", 2, UnitListRules::partyRequestBody(deckNo, party),
                         kTagPostDeck, this,
                         engine::network::httpresponse_selector(&UnitAutoFormationLayer::putDeckComplete));
}

void UnitAutoFormationLayer::putDeckComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // The loading layer is taken away first, so it is gone whether the answer is good or bad.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // Each check runs only if the one before it passed, so answer is not examined before it has
    // been parsed.
    bool ok = network->onNetworkRequestComplete(response) && Utilities::httpResponseToJSON(response, answer) &&
              AnswerRule::accept(answer, {"playerdata.playerdecks"});
    const picojson::value* rows = ok ? JsonRead::member(JsonRead::member(answer, "playerdata"), "playerdecks") : nullptr;
    // A failed request leaves rows null and ends here too, as does an answer whose playerdecks is
    // not an array. The stored decks stay unchanged and the popup stays open.
    if (!JsonRead::isArray(rows)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    engine::Array* decks = DeckManager::jsonToCcarray(*rows);
    // Player and DeckManager receive the same new decks, and both before close, whose refresh of
    // the edit screen should find them in place.
    Player::sharedInstance()->setPartyInfo(decks);
    DeckManager::sharedInstance()->initWithArray(decks);
    close();
}

void UnitAutoFormationLayer::close() {
    // A second call does nothing, so the sound, the refresh and the removal happen once.
    if (m_closed) return;
    m_closed = true;
    misc::playSe(kCancelSe);
    // Removal may drop the last reference to the popup; this one keeps it alive until the method
    // returns.
    engine::RetainScope keep(this);
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // The edit screen is refreshed after a cancel as well, since both ways out end here. Without
    // that screen the step is skipped.
    if (auto* edit = scene ? dynamic_cast<UnitEditLayer*>(scene->getChildByTag(UnitEditLayer::kLayerTag)) : nullptr)
        edit->refreshPartySelectionUI();
    setTouchEnabled(false);
    removeFromParentAndCleanup(true);
}
