/*
 * Sets up two units and shows the damage of a single hit from one to the other. The player unit
 * comes from a slot of the current deck, typed into a dialog that answers through onPushedOk();
 * the enemy unit comes from the six boxes, checked and then loaded by id. Both units live as long
 * as the layer and are set up again in place, so either can be changed without touching the other.
 * hit() needs both to be set up first, and the attack buttons write its result into their own
 * labels. Refusals go to one shared message label.
 */
#include "Battle/BattleCheckScene.h"

#include <climits>
#include <cstdio>

#include "Battle/BattleEndTexts.h"
#include "Battle/BattleStageLoader.h"
#include "Battle/BattleUnit.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/base/Values.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

// Values 10 to 14 stay clear of the tags 0 to 5 that init() gives the edit boxes on the same
// layer.
enum ButtonTag { kSetPlayer = 10, kSetEnemy, kAtkPlayer, kAtkEnemy, kLeave };

}  // namespace

// The rows must keep the order of the Box enum: one index picks the range here, the box in m_boxes
// and the value read from it. The name is both the box's placeholder and the start of its refusal
// message.
const BattleCheckLayer::Range BattleCheckLayer::kRanges[kBoxCount] = {
    {"id", 1, 99999},   {"type", 1, 2},     {"elemType", 1, 5},
    {"atkType", 1, 4},  {"protType", 1, 3}, {"level", 1, 999},
};

BattleCheckScene* BattleCheckScene::create() {
    auto* scene = new BattleCheckScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_layer = BattleCheckLayer::create();
    // The scene is returned even when its layer could not be made; getLayer() is then null.
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

BattleCheckLayer* BattleCheckLayer::create() {
    auto* layer = new BattleCheckLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

BattleCheckLayer::~BattleCheckLayer() {
    if (m_playerUnit) m_playerUnit->release();
    if (m_enemyUnit) m_enemyUnit->release();
}

bool BattleCheckLayer::init() {
    if (!engine::Layer::init()) return false;
    m_playerUnit = battle::BattleUnit::create();
    m_enemyUnit = battle::BattleUnit::create();
    if (!m_playerUnit || !m_enemyUnit) return false;
    // The layer keeps the units for its whole life, so it takes its own reference to each; the
    // destructor gives them back.
    m_playerUnit->retain();
    m_enemyUnit->retain();
    if (auto* grey = engine::LayerColor::create(engine::Color4B(64, 64, 64, 255), misc::getDisplayWD(), misc::getDisplayHT()))
        addChild(grey, 0);
    addButton("set Player", 60, 600, kSetPlayer);
    addButton("set Enemy", 680, 600, kSetEnemy);
    addButton("Player->Enemy", 60, 480, kAtkPlayer);
    addButton("Enemy->Player", 60, 420, kAtkEnemy);
    addButton("Exit", 900, 20, kLeave);
    auto label = [this](const std::string& text, float size, float x, float y) {
        ZVLabel* l = ZVLabel::create(text, size);
        if (l) {
            l->setPosition(misc::getScreenXY(x, y));
            addChild(l, 2);
        }
        return l;
    };
    m_playerDamageLabel = label("0", 32, 300, 480);
    m_enemyDamageLabel = label("0", 32, 300, 420);
    label(JP::TXT_CHECK_NOTE, 32, 480, 180);
    m_messageLabel = label("", 24, 480, 130);
    m_unitLabel = label("", 24, 480, 230);
    const float ys[kBoxCount] = {600, 540, 480, 420, 360, 300};
    for (int i = 0; i < kBoxCount; ++i) {
        engine::Scale9Sprite* bg = engine::Scale9Sprite::create("bic/misc/window/editboxbg.png");
        engine::EditBox* box = bg ? engine::EditBox::create(engine::Size(misc::getScreenRate(256), misc::getScreenRate(32)), bg)
                                  : nullptr;
        // A box that cannot be made stays null in m_boxes, and onPushedIdSetterEnemy() reads it as
        // empty text, which counts as 1.
        if (!box) continue;
        box->setPosition(misc::getScreenXY(900, ys[i]));
        // Five digits are enough for the highest limit in kRanges, 99999.
        box->setMaxLength(5);
        box->setInputMode(engine::EditBoxInputMode::NUMERIC);
        box->setFontColor(engine::Color3B(0, 0, 0));
        box->setPlaceholderFontColor(engine::Color3B(40, 40, 40));
        box->setPlaceHolder(kRanges[i].name);
        box->setTag(i);
        addChild(box, 3);
        m_boxes[i] = box;
    }
    // Lets the back key reach keyBackClicked(), which leaves like the Exit button.
    setKeypadEnabled(true);
    return true;
}

void BattleCheckLayer::addButton(const char* text, float x, float y, int tag) {
    engine::ControlButton* button = misc::createControlButton(text, 32);
    if (!button) return;
    button->setPosition(misc::getScreenXY(x, y));
    button->setTag(tag);
    // The five buttons share one handler, which tells them apart by tag.
    button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BattleCheckLayer::onButton),
                                                engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 4);
}

void BattleCheckLayer::onButton(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case kSetPlayer: onPushedIdSetterPlayer(); break;
        case kSetEnemy: onPushedIdSetterEnemy(); break;
        case kAtkPlayer: onPushedAtkPlayer(); break;
        case kAtkEnemy: onPushedAtkEnemy(); break;
        case kLeave: onPushedLeave(); break;
        default: break;
    }
}

// ---- reading the boxes ----

bool BattleCheckLayer::readValue(const std::string& text, const Range& range, int& value) {
    if (text.empty()) {
        value = 1;
        return true;
    }
    // Nine digits make at most 999999999, so the result fits an int whatever the range. Leading
    // zeros count towards the nine.
    if (text.size() > 9) return false;
    long long v = 0;
    for (char c : text) {
        // A sign, a space or a decimal point refuses the whole text, and value keeps what it held.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Raised before the range test, since each range starts at 1. For the type box "0" gives 1,
    // "02" gives 2 and "3" is refused.
    if (v == 0) v = 1;
    if (v < range.low || v > range.high) return false;
    value = static_cast<int>(v);
    return true;
}

bool BattleCheckLayer::readSlot(const std::string& text, int& slot) {
    // Exactly one character is taken, so "3" gives 3 while "03" and "5" are refused and slot stays
    // as it was.
    if (text.empty() || text.size() > 1 || text[0] < '0' || text[0] > '4') return false;
    slot = text[0] - '0';
    return true;
}

void BattleCheckLayer::showMessage(const std::string& text) {
    if (m_messageLabel) m_messageLabel->setString(text);
}

std::string BattleCheckLayer::playerDamageText() const {
    return m_playerDamageLabel ? m_playerDamageLabel->getString() : std::string();
}
std::string BattleCheckLayer::enemyDamageText() const {
    return m_enemyDamageLabel ? m_enemyDamageLabel->getString() : std::string();
}
std::string BattleCheckLayer::messageText() const { return m_messageLabel ? m_messageLabel->getString() : std::string(); }

// ---- the two units ----

void BattleCheckLayer::onPushedIdSetterPlayer() {
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        JP::TXT_CHECK_DECK, misc::getScreenXY(480, 320), kDialogLayerTypeEditSend, this,
        engine::callfuncO_selector(&BattleCheckLayer::onPushedOk), nullptr, nullptr);
    // The limit helps the typing; onPushedOk() still checks the text through readSlot().
    if (dialog) dialog->setMaxLength(1);
}

void BattleCheckLayer::onPushedOk(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    int slot = 0;
    if (!typed || !readSlot(typed->getString(), slot)) {
        showMessage("deck number: 0-4");
        return;
    }
    setPlayerSlot(slot);
}

bool BattleCheckLayer::setPlayerSlot(int slot) {
    // The deck is looked up on each call, so a change of the current deck counts from the next
    // press. No deck, an empty slot and a record that fails to load all end in the same message.
    DeckManager* decks = DeckManager::sharedInstance();
    Deck* deck = decks->getDeck(decks->getCurrentDeckIndex());
    const std::string id = deck ? deck->getDeckUnit(slot) : std::string();
    std::string error;
    battle::PartyMember member;
    if (id.empty() || !battle::BattleStageLoader::loadPartyMember(id, member, error)) {
        showMessage("deck " + std::to_string(slot) + ": no unit");
        return false;
    }
    // The unit must be given the layer's copy, because the local record ends with this call while
    // the unit goes on referring to it.
    m_member = member;
    if (!m_playerUnit->setParameter(slot, m_member)) {
        showMessage("deck " + std::to_string(slot) + ": no unit");
        return false;
    }
    // Set only once the unit has taken the record, so it stays -1 until a first setup succeeds.
    m_deckSlot = slot;
    showMessage("");
    if (m_unitLabel) m_unitLabel->setString("player: " + m_member.card.name);
    return true;
}

void BattleCheckLayer::onPushedIdSetterEnemy() {
    // The values are gathered here first, and the first bad box ends the call before the enemy is
    // touched. A level of "1000" shows "level: 1-999".
    int values[kBoxCount] = {};
    for (int i = 0; i < kBoxCount; ++i) {
        const std::string text = m_boxes[i] ? m_boxes[i]->getText() : std::string();
        if (!readValue(text, kRanges[i], values[i])) {
            char message[96];
            std::snprintf(message, sizeof message, "%s: %d-%d", kRanges[i].name, kRanges[i].low, kRanges[i].high);
            showMessage(message);
            return;
        }
    }
    battle::EnemyRecord row;
    if (!battle::BattleStageLoader::loadEnemy(values[kBoxId], row)) {
        showMessage("id " + std::to_string(values[kBoxId]) + ": no enemy");
        return;
    }
    battle::CardRecord card;
    // An enemy without a card record can still be tested: the card keeps its default fields and
    // takes only the id.
    if (!battle::BattleStageLoader::loadCard(values[kBoxId], card)) card.cardId = values[kBoxId];
    m_enemyRow = row;
    m_enemyCard = card;
    // The unit is given the layer's own records, as for the player unit; element, attack type,
    // protection type and level come from the boxes.
    m_enemyUnit->setEnemyParameter(m_enemyCard, m_enemyRow, values[kBoxElemType], values[kBoxAtkType],
                                   values[kBoxProtType], values[kBoxLevel]);
    // Type 2 is the robot form, any other the vehicle form.
    m_enemyUnit->m_form = values[kBoxType] == 2 ? 0 : 1;
    showMessage("");
}

// ---- hits ----

int BattleCheckLayer::hit(battle::BattleUnit* attacker, battle::BattleUnit* defender) {
    // A refused hit returns 0, which the calling button then shows as the damage.
    if (!attacker->hasStats() || !defender->hasStats()) {
        showMessage("set both units first");
        return 0;
    }
    // The defender's hit points are kept here and put back after the hit, so repeated presses do
    // not add up.
    const int hp = defender->m_hp;
    int damage = 0;
    // The critical roll is made anew for each press, so the same two units can show different
    // damage.
    const bool critical = attacker->isCritical(static_cast<long>(misc::randInt(INT_MAX)));
    defender->hitDamage(attacker->getAttack(), attacker->m_element, damage, critical, attacker->getAtkMulti(), attacker,
                        battle::HitContext());
    // Every hit is measured against a whole unit.
    defender->m_hp = hp;
    return damage;
}

void BattleCheckLayer::onPushedAtkPlayer() {
    int damage = hit(m_playerUnit, m_enemyUnit);
    if (m_playerDamageLabel) m_playerDamageLabel->setString(std::to_string(damage));
}

void BattleCheckLayer::onPushedAtkEnemy() {
    int damage = hit(m_enemyUnit, m_playerUnit);
    if (m_enemyDamageLabel) m_enemyDamageLabel->setString(std::to_string(damage));
}

void BattleCheckLayer::onPushedLeave() { SceneRoad::goTo(SceneRoad::kDestinationTitle); }
