/*
 * A popup that trains one held unit, either in level or in skill level. Both panels are built
 * once, and the mode decides which is visible and which training record the buttons work on. Plus
 * and minus move that record's target and redraw; OK sends the target to the server, and the
 * answer updates the stores, from which the records are read again before the result cut-in and
 * the opener's refresh. The unit is kept by id only, so each step looks it up and has to cope with
 * its absence.
 */
#include "Unit/UnitReinforceLayer.h"

#include <picojson.h>

#include "Data/CommandSkillTemplate.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/CurrencyManager.h"
#include "Data/SkillLevelupDataManager.h"
#include "Data/Unit.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitGrowthKit.h"
#include "Unit/UnitGrowthOpener.h"
#include "Unit/UnitGrowthTexts.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using namespace UnitGrowthKit;

namespace {

// Turns design coordinates into a screen position; the layout numbers passed to it below are
// design units.
engine::Vec2 at(float x, float y) { return misc::getScreenXY(x, y); }

// Null when either the card's template or its command skill is unknown; callers then show empty
// texts and allow no skill training.
CommandSkillTemplate* commandSkillOf(int cardId) {
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
    return t ? CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(t->getCommandSkillId()) : nullptr;
}

std::string labelText(const ZVLabel* label) { return label ? label->getString() : std::string(); }

}  // namespace

UnitReinforceLayer* UnitReinforceLayer::create(const std::string& id, int mode, int opener) {
    auto* layer = new UnitReinforceLayer();
    // A mode other than skill falls back to level. It is set before init, because init already
    // draws the window for the current mode.
    layer->m_mode = mode == kModeSkill ? kModeSkill : kModeLevel;
    layer->m_opener = opener;
    if (layer->init(id)) {
        layer->autorelease();
        return layer;
    }
    // A layer whose init failed was not yet autoreleased, so it is deleted directly.
    delete layer;
    return nullptr;
}

Unit* UnitReinforceLayer::unit() const { return UnitManager::sharedInstance()->getUnitData(m_id); }

// The body names the level to reach, not the number of steps: training from 10 to 15 sends "15",
// as a string. The mode decides only the key it goes under.
std::string UnitReinforceLayer::trainingBody(const std::string& id, int mode, int target) {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(id), "playercard_id");
    body->setObject(engine::String::createWithFormat("%d", target), mode == kModeSkill ? "skill_level" : "level");
    return Utilities::outputDictionary(body);
}

bool UnitReinforceLayer::init(const std::string& id) {
    if (!engine::Layer::init()) return false;
    m_id = id;
    Unit* u = unit();
    if (!u) {
        engine::log("UnitReinforceLayer::init: no held unit '%s'", id.c_str());
        return false;
    }
    m_cardId = u->getCardId();
    // The price functions have to be in place before showContent, whose first updateWindow already
    // asks for costs.
    m_level.cost = [](int from, int to) { return UnitLevelupDataManager::sharedInstance()->getNeedGoldForLevelup(from, to); };
    m_skill.cost = [](int from, int to) {
        return SkillLevelupDataManager::sharedInstance()->getNeedStoneForLevelup(from, to);
    };
    readValues();
    // Both targets start at the current level, so the window opens with no step chosen.
    m_level.target = m_level.current;
    m_skill.target = m_skill.current;
    showWindow();
    showContent();
    makeModal(this, kTouchPriority);
    return true;
}

// Current values, limits and holdings from the stores; the targets stay.
void UnitReinforceLayer::readValues() {
    Unit* u = unit();
    if (!u) return;
    CommandSkillTemplate* skill = commandSkillOf(m_cardId);
    m_level.current = u->getLevel();
    m_level.maximum = u->getMaxLevel();
    m_level.owned = CurrencyManager::sharedInstance()->getGoldQuantity();
    m_skill.current = u->getSkillLevel();
    // Without a skill template the limit equals the current skill level, which leaves nothing to
    // train.
    m_skill.maximum = skill ? skill->getLevelLimit() : u->getSkillLevel();
    m_skill.owned = CurrencyManager::sharedInstance()->getSkilStoneQuantity();
    // Order matters here: the maximum is first raised to at least the current level, so the two
    // target limits cannot contradict each other. With current 50, maximum 40 and target 45, the
    // maximum becomes 50 and then the target 50. A target already in range is untouched.
    for (UnitGrowthRules::Training* t : {&m_level, &m_skill}) {
        if (t->maximum < t->current) t->maximum = t->current;
        if (t->target < t->current) t->target = t->current;
        if (t->target > t->maximum) t->target = t->maximum;
    }
}

// Both panels exist from the start, so changing mode only has to refill one and switch visibility.
void UnitReinforceLayer::showWindow() {
    buildPanel(m_levelPanel, kModeLevel);
    buildPanel(m_skillPanel, kModeSkill);
}

// Lays out one panel; the mode selects pictures, positions and the middle part (stats or skill
// summary). The level and cost labels get placeholders here, and updateWindow writes the real
// values.
void UnitReinforceLayer::buildPanel(Panel& p, int mode) {
    bool level = mode == kModeLevel;
    p.panel = engine::Node::create();
    addChild(p.panel, 0);
    engine::Sprite* window = addPopupWindow(
        p.panel, level ? "dlc/unitList/window/reinforce_window.png" : "dlc/unitList/window/skillup_window.png", 760);
    if (window) {
        engine::Size size = window->getContentSize();
        // The close button is a child of the window picture, so it is placed by fractions of that
        // picture's size and not by screen position.
        addButton(window, "bic/misc/button/x_btn.png", engine::Vec2(size.width * 0.9685f, size.height * 0.951f),
                  engine::Vec2(0.5f, 0.5f), 1.0f, kButtonPriority, this,
                  engine::cccontrol_selector(&UnitReinforceLayer::onCloseButton));
    }
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    engine::Sprite* picture = misc::createUnitSprite(t ? t->getBaseCardID() : m_cardId);
    if (picture) {
        float h = picture->getContentSize().height;
        // Pictures taller than 420 are shrunk to that height before the common 0.7 rate, and
        // smaller ones are not enlarged: 840 high gives 0.5, 300 high stays at 1. The height test
        // avoids a division by zero.
        picture->setScale(misc::getScreenRate(0.7f) * std::min(1.0f, h > 0 ? 420.0f / h : 1.0f));
        picture->setPosition(engine::Vec2(misc::getScreenWD(0.25f), misc::getScreenHT(0.45f)));
        p.panel->addChild(picture, 1);
    }
    // Below the mode buttons at the window's top.
    if (ZVLabel* guide = addLabel(p.panel, level ? JP::TXT_UNIT_TRAINING_GOLD_GUIDE : JP::TXT_UNIT_TRAINING_STONE_GUIDE,
                                  23, engine::Vec2(misc::getScreenWD(0.4f), misc::getScreenHT(0.69f)),
                                  engine::Vec2(0.0f, 0.5f))) {
        // Inside the window: it ends where the last stat column does.
        const float room = at(837, 0).x - guide->getPositionX();
        // The label is anchored at its left edge, so the distance from its position to the
        // column's end is the width it may take. A text 400 wide with room for 300 is scaled to
        // 0.75.
        const float width = guide->getContentSize().width;
        if (room > 0 && width > room) guide->setScale(room / width);
    }
    p.current = addLabel(p.panel, "Lv.-", 48, at(level ? 300 : 385, 270), engine::Vec2(0.0f, 0.5f));
    addPicture(p.panel, "dlc/unitList/button/arrow.png", at(520, 270), 48, engine::Vec2(0.5f, 0.5f));
    p.minus = addButton(p.panel, "bic/misc/button/left_arrow_btn.png", at(level ? 600 : 580, 270),
                        engine::Vec2(0.5f, 0.5f), misc::getScreenRate(0.8f), kButtonPriority, this,
                        engine::cccontrol_selector(&UnitReinforceLayer::onMinusButton));
    p.target = addLabel(p.panel, "Lv.-", 48, at(level ? 710 : 688, 270), engine::Vec2(0.5f, 0.5f), kCyan);
    p.plus = addButton(p.panel, "bic/misc/button/right_arrow_btn.png", at(level ? 820 : 800, 270),
                       engine::Vec2(0.5f, 0.5f), misc::getScreenRate(0.8f), kButtonPriority, this,
                       engine::cccontrol_selector(&UnitReinforceLayer::onPlusButton));
    p.next = addLabel(p.panel, "", 18, at(level ? 540 : 578, level ? 210 : 215), engine::Vec2(0.0f, 0.5f));
    p.cost = addLabel(p.panel, "", 18, at(level ? 560 : 540, level ? 185 : 190), engine::Vec2(0.0f, 0.5f), kCyan);
    p.owned = addLabel(p.panel, "", 18, at(level ? 560 : 540, level ? 160 : 165), engine::Vec2(0.0f, 0.5f));
    addButton(p.panel, "bic/misc/button/cancel_btn.png", at(350, 100), engine::Vec2(0.5f, 0.5f),
              misc::getScreenRate(0.8f), kButtonPriority, this,
              engine::cccontrol_selector(&UnitReinforceLayer::onCloseButton));
    p.ok = addButton(p.panel, "dlc/unitList/button/reinforce_btn.png", at(610, 100), engine::Vec2(0.5f, 0.5f),
                     misc::getScreenRate(0.8f), kButtonPriority, this,
                     engine::cccontrol_selector(&UnitReinforceLayer::onOkButton));
    Unit* u = unit();
    if (level) {
        UnitTransformations* robot = u ? u->getRobotStatus() : nullptr;
        UnitTransformations* vehicle = u ? u->getVehicleStatus() : nullptr;
        // Left edges in the order robot, vehicle for the current level, then robot, vehicle for
        // the target; side * 2 picks the pair, so the target's vehicle column is index 3, at 745.
        const float columns[] = {290, 430, 605, 745};
        // Each form name keeps to its column: the next column, the arrow
        // between the two levels or the window's edge.
        const float room[] = {130, 112, 130, 92};
        // Label widths are in screen units, so the column's room is converted before comparing. A
        // name twice as wide as its room is scaled to 0.5; one that fits keeps its size.
        auto formName = [&](UnitTransformations* form, int column, const engine::Color3B& colour) {
            ZVLabel* name = addLabel(p.panel, form ? form->getTransFormName() : "", 17, at(columns[column], 405),
                                     engine::Vec2(0.0f, 0.5f), colour);
            const float width = name ? name->getContentSize().width : 0;
            const float limit = misc::getScreenRate(room[column]);
            if (width > limit) name->setScale(limit / width);
        };
        for (int side = 0; side < 2; ++side) {
            const engine::Color3B& colour = side == 0 ? kWhite : kCyan;
            float rx = columns[side * 2], vx = columns[side * 2 + 1];
            formName(robot, side * 2, colour);
            formName(vehicle, side * 2 + 1, colour);
            // Five labels per side: HP, robot attack and defence, vehicle attack and defence. Side
            // 0 fills 0 to 4 and side 1 fills 5 to 9, so the target's vehicle defence is 5 + 4 =
            // 9. updateWindow fills its values in this same order; change both together.
            int base = side * 5;
            m_statLabels[base + 0] = addLabel(p.panel, "HP -", 18, at(rx, 385), engine::Vec2(0.0f, 0.5f), colour);
            m_statLabels[base + 1] = addLabel(p.panel, "ATK -", 18, at(rx, 365), engine::Vec2(0.0f, 0.5f), colour);
            m_statLabels[base + 2] = addLabel(p.panel, "DEF -", 18, at(rx, 345), engine::Vec2(0.0f, 0.5f), colour);
            m_statLabels[base + 3] = addLabel(p.panel, "ATK -", 18, at(vx, 365), engine::Vec2(0.0f, 0.5f), colour);
            m_statLabels[base + 4] = addLabel(p.panel, "DEF -", 18, at(vx, 345), engine::Vec2(0.0f, 0.5f), colour);
        }
        addPicture(p.panel, "dlc/unitList/button/arrow.png", at(560, 370), 36, engine::Vec2(0.5f, 0.5f));
    } else {
        CommandSkillTemplate* skill = commandSkillOf(m_cardId);
        addLabel(p.panel, skill ? skill->getName() : "", 26, at(380, 450), engine::Vec2(0.0f, 0.5f));
        std::string summary = skill ? skill->getSummary() : "";
        // Both sides show the same summary, since it comes from the skill's template and does not
        // depend on the level; only place and colour differ.
        for (int side = 0; side < 2; ++side) {
            ZVLabel* label = ZVLabel::create(summary, misc::getScreenRate(17));
            if (!label) continue;
            // Lines wrap at 10.5 times the font size, 178.5 design units. Height 0 leaves the
            // number of lines open, and the top left anchor makes longer texts grow downwards.
            label->setDimensions(engine::Size(misc::getScreenRate(17) * 10.5f, 0));
            label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
            label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
            label->setPosition(at(side == 0 ? 380 : 620, 405));
            if (side == 1) label->setColor(kCyan);
            p.panel->addChild(label, 1);
            (side == 0 ? p.currentSummary : p.targetSummary) = label;
        }
        addPicture(p.panel, "dlc/unitList/button/arrow.png", at(590, 370), 36, engine::Vec2(0.5f, 0.5f));
    }
}

void UnitReinforceLayer::showContent() {
    Unit* u = unit();
    CommandSkillTemplate* skill = commandSkillOf(m_cardId);
    // The mode buttons hang on the layer and not on a panel, so they stay in view when the panels
    // change places.
    m_levelMode = addButton(this, "dlc/unit/button/unit_btn.png", at(630, 515), engine::Vec2(0.5f, 0.5f),
                            misc::getScreenRate(0.55f), kButtonPriority, this,
                            engine::cccontrol_selector(&UnitReinforceLayer::onChangeMode), 0);
    m_skillMode = addButton(this, "dlc/unitList/button/skill_btn.png", at(750, 515), engine::Vec2(0.5f, 0.5f),
                            misc::getScreenRate(0.55f), kButtonPriority, this,
                            engine::cccontrol_selector(&UnitReinforceLayer::onChangeMode), 0);
    // The tag is how onChangeMode learns which mode was chosen.
    if (m_levelMode) m_levelMode->setTag(kModeLevel);
    if (m_skillMode) m_skillMode->setTag(kModeSkill);
    // A mode can be entered only while the unit has levels left in it; the skill mode also needs a
    // known skill.
    setUsable(m_levelMode, u && u->getLevel() < u->getMaxLevel());
    setUsable(m_skillMode, u && skill && u->getSkillLevel() < skill->getLevelLimit());
    updateWindow();
}

// Redraws the panel of the current mode from its training record. Call it after a change of mode,
// target or stored values; it does not read the stores into the records, which is the job of
// readValues.
void UnitReinforceLayer::updateWindow() {
    Unit* u = unit();
    if (!u) return;
    if (m_mode == kModeLevel) {
        // The stats at the target: the unit is set to it, read, and set back.
        int values[10] = {u->getHp(), u->getRobotAttack(), u->getRobotDefense(), u->getVehicleAttack(),
                          u->getVehicleDefense()};
        int level = u->getLevel();
        // With no step chosen, the unit is left alone and both sides show the same numbers.
        // Otherwise setStatus has to follow setLevel, so that the stats read next belong to the
        // target level.
        if (m_level.target != level) {
            u->setLevel(m_level.target);
            u->setStatus();
        }
        values[5] = u->getHp();
        values[6] = u->getRobotAttack();
        values[7] = u->getRobotDefense();
        values[8] = u->getVehicleAttack();
        values[9] = u->getVehicleDefense();
        // The unit belongs to the shared store, so the real level must be put back before leaving.
        // With level 10 and target 15, skipping this would leave other screens showing a level 15
        // nobody paid for. Do not add a return between the two changes.
        if (m_level.target != level) {
            u->setLevel(level);
            u->setStatus();
        }
        static const char* patterns[5] = {"HP: %d", "ATK: %d", "DEF: %d", "ATK: %d", "DEF: %d"};
        // The patterns repeat for each side: index 7 uses pattern 2, the robot defence at the
        // target.
        for (int i = 0; i < 10; ++i) {
            m_stats[i] = values[i];
            if (m_statLabels[i]) m_statLabels[i]->setString(format(patterns[i % 5], values[i]));
        }
        const Panel& p = m_levelPanel;
        p.current->setString(format("Lv. %d", m_level.current));
        p.target->setString(format("Lv.%d", m_level.target));
        p.owned->setString(format("所持ゴールド: %d", m_level.owned));
        // The line for the next level is emptied when no further level follows.
        p.next->setString(m_level.hasNext() ? format("次のレベルまで: %d", m_level.costBeyond()) : "");
        p.cost->setString(format("必要ゴールド: %d", m_level.costToTarget()));
        setUsable(p.plus, m_level.plusEnabled());
        setUsable(p.minus, m_level.minusEnabled());
        setUsable(p.ok, m_level.okEnabled());
    } else {
        const Panel& p = m_skillPanel;
        p.current->setString(format("Lv.%d", m_skill.current));
        p.target->setString(format("Lv.%d", m_skill.target));
        p.owned->setString(format("所持スキルストーン: %d", m_skill.owned));
        p.next->setString(m_skill.hasNext() ? format("次のレベルまで: %d", m_skill.costBeyond()) : "");
        p.cost->setString(format("必要スキルストーン: %d", m_skill.costToTarget()));
        setUsable(p.plus, m_skill.plusEnabled());
        setUsable(p.minus, m_skill.minusEnabled());
        setUsable(p.ok, m_skill.okEnabled());
    }
    // Both panels are set each time, so the one left behind by a mode change disappears.
    m_levelPanel.panel->setVisible(m_mode == kModeLevel);
    m_skillPanel.panel->setVisible(m_mode == kModeSkill);
}

engine::ControlButton* UnitReinforceLayer::getPlusButton() const { return shown().plus; }
engine::ControlButton* UnitReinforceLayer::getMinusButton() const { return shown().minus; }
engine::ControlButton* UnitReinforceLayer::getOkButton() const { return shown().ok; }
std::string UnitReinforceLayer::currentText() const { return labelText(shown().current); }
std::string UnitReinforceLayer::targetText() const { return labelText(shown().target); }
std::string UnitReinforceLayer::nextText() const { return labelText(shown().next); }
std::string UnitReinforceLayer::costText() const { return labelText(shown().cost); }
std::string UnitReinforceLayer::ownedText() const { return labelText(shown().owned); }
// An index outside 0 to 9 gives an empty text, as does a label that was not made; the level
// panel's labels can be read in either mode.
std::string UnitReinforceLayer::statText(int index) const {
    return index >= 0 && index < 10 ? labelText(m_statLabels[index]) : std::string();
}

void UnitReinforceLayer::onPlus() {
    misc::playSe(kTapSe);
    changeTargetLv(true);
}

void UnitReinforceLayer::onMinus() {
    misc::playSe(kTapSe);
    changeTargetLv(false);
}

// Only the record of the current mode moves. The redraw afterwards brings costs, stats and button
// states in line with the new target.
void UnitReinforceLayer::changeTargetLv(bool up) {
    (m_mode == kModeSkill ? m_skill : m_level).change(up);
    updateWindow();
}

void UnitReinforceLayer::onChangeMode(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    // The targets are not reset, so a choice made in one mode is still there when the player comes
    // back to it.
    m_mode = button->getTag() == kModeSkill ? kModeSkill : kModeLevel;
    updateWindow();
}

void UnitReinforceLayer::onOk() {
    misc::playSe(kAgreeSe);
    putUnit();
}

void UnitReinforceLayer::onClose() {
    misc::playSe(kCancelSe);
    // Leaving the parent may release this layer, so nothing may follow this call.
    removeFromParentAndCleanup(true);
}

void UnitReinforceLayer::putUnit() {
    const UnitGrowthRules::Training& t = m_mode == kModeSkill ? m_skill : m_level;
    // The rule behind the OK button is tested again here, so a call that did not come through the
    // button sends nothing that the window would refuse.
    if (!t.okEnabled()) return;
    sendPut(m_mode == kModeSkill ? kPathSkill : kPathLevel, trainingBody(m_id, m_mode, t.target), kTag, this,
            engine::network::httpresponse_selector(&UnitReinforceLayer::putUnitComplete));
}

void UnitReinforceLayer::putUnitComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value answer;
    // An answer that cannot be used ends here, with the unit, the holdings and the chosen target
    // as they were.
    if (!readAnswer(response, answer)) return;
    Unit* u = unit();
    if (!u) return;
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    const picojson::value& playerdata = part(answer, "playerdata");
    bool level = m_mode == kModeLevel;
    UnitGrowthRules::Training& trained = level ? m_level : m_skill;
    // Kept before readValues overwrites the record, because the cut-in needs the level the
    // training started from.
    int from = trained.current, to = trained.target;
    // The unit as the server keeps it, when the answer carries it; else the target trained to.
    if (!applyUnits(playerdata)) {
        // Only a level change is followed by setStatus; a new skill level is simply stored.
        if (level) {
            u->setLevel(to);
            u->setStatus();
        } else {
            u->setSkillLevel(to);
        }
    }
    const picojson::value& currencies = part(playerdata, "playercurrencies");
    // Holdings are replaced only when the answer carries a currency list, and before readValues,
    // which copies them into the records.
    if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
    // Applying the answer may have changed the store, so the earlier pointer is not relied on and
    // the unit is looked up anew.
    u = unit();
    if (!u) {
        // With the unit gone there is nothing left to show. The opener is refreshed first because
        // it is reached through the parent, which is lost on removal.
        refreshOpener();
        removeFromParentAndCleanup(true);
        return;
    }
    trained.target = -1;  // follows the new current value
    // The -1 lies below any level, so readValues lifts the target to the new current level: after
    // training from 10 to 15, both become 15. The other mode's record is read again as well, since
    // its holdings may have changed.
    readValues();
    trained.target = trained.current;
    // The cut-in shows the level actually stored, not the one asked for: if 15 was requested and
    // the unit now stands at 14, it reads 10 to 14.
    to = trained.current;
    // The tag keeps a second cut-in from being laid over one that is still showing.
    if (!getChildByTag(CustomResultLayer::kTag)) {
        CommandSkillTemplate* skill = commandSkillOf(m_cardId);
        engine::Sprite* picture = misc::createUnitSprite(t ? t->getBaseCardID() : m_cardId);
        CustomResultLayer* cutIn =
            level ? CustomResultLayer::create_Unit_ReinForce(picture, static_cast<unsigned>(from),
                                                             static_cast<unsigned>(to), t ? t->getName() : "")
                  : CustomResultLayer::create_SkillUp(picture, static_cast<unsigned>(from), static_cast<unsigned>(to),
                                                      skill ? skill->getName() : "");
        if (cutIn) addChild(cutIn, 0, CustomResultLayer::kTag);
    }
    // The training may have reached the limit, so the mode buttons are judged again by the same
    // rules as in showContent.
    setUsable(m_levelMode, u->getLevel() < u->getMaxLevel());
    CommandSkillTemplate* skill = commandSkillOf(m_cardId);
    setUsable(m_skillMode, skill && u->getSkillLevel() < skill->getLevelLimit());
    updateWindow();
    refreshOpener();
}

// The layer relies on being a child of what opened it. For the list, the parent is handed to the
// shared opener helper; otherwise the parent is refreshed if it is a detail window, and nothing
// happens if it is something else.
void UnitReinforceLayer::refreshOpener() {
    if (m_opener == kOpenerList) UnitGrowthOpener::refreshCell(getParent());
    else if (auto* detail = dynamic_cast<UnitDetailLayer*>(getParent())) detail->refresh();
}
