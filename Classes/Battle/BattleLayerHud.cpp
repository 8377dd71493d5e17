// The battle layer's HUD: the minimap, the panel numbers and masks, the
// energy counter, the buttons, the skill gauges and the enemy information
// plates. Everything here is drawn from the model's state (or its events);
// the buttons hand their presses to the model.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Battle/BattleLayer.h"
#include "Battle/SkillEffectLayer.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/Director.h"
#include "Data/ItemManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ReleaseAction.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

using battle::BattleEvent;
using battle::BattleEventType;
using battle::BattleUnit;

namespace {

// Base z order of the HUD on this layer. The raw z numbers below, such as 101, 111 and 1537, are
// meant against it: the larger number draws on top, so moving this value without them changes what
// covers what.
constexpr int kHudZ = 100;
constexpr int kSeDash = 2037;
constexpr int kEnergyCubeItem = 1004001;
constexpr int kTornadoItem = 1003001;
// Seconds an enemy plate stays up before its own action sequence takes it off.
constexpr float kEnemyInfoTime = 8.0f;

// Turns fractions of the screen area into a point, so (0.5, 0.5) is its middle whatever the window
// size.
engine::Vec2 screenAt(float fx, float fy) { return engine::Vec2(misc::getScreenWD(fx), misc::getScreenHT(fy)); }

// Accepts a null label, so callers need not check whether creation succeeded. The compare skips
// labels that already show the text, which matters because syncHud comes through here every frame
// and setting a string makes the label rebuild its picture.
void setText(engine::LabelTTF* label, const std::string& text) {
    if (label && label->getString() != text) label->setString(text);
}

// The longest 32-bit value, -2147483648, takes 11 characters and the terminator, well inside the
// buffer.
std::string number(int value) {
    char text[24];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// For pictures that are never touched again: no pointer is kept and the parent node owns the
// sprite. If the picture can't be created, nothing is added and building goes on.
void addPicture(engine::Node* layer, const char* file, const engine::Vec2& at, int z) {
    if (engine::Sprite* sprite = engine::Sprite::create(file)) {
        sprite->setPosition(at);
        layer->addChild(sprite, z);
    }
}

}  // namespace

// ---- building ----

void BattleLayer::setMinimap() {
    // The bar is centred at x 490 and the start and goal pictures sit 170 to either side of it,
    // one z step higher so that they cover its ends.
    addPicture(this, "dlc/battle/bar.png", misc::getScreenXY(490, 525), kHudZ);
    addPicture(this, "dlc/battle/minimap_start.png", misc::getScreenXY(320, 525), kHudZ + 1);
    addPicture(this, "dlc/battle/minimap_goal.png", misc::getScreenXY(660, 525), kHudZ + 1);
    // Kept in a member, unlike the other minimap pictures, because syncMinimap moves it every
    // frame. The position given here holds until the first of those calls.
    m_playerBaseIcon = engine::Sprite::create("dlc/battle/icon_pbase.png");
    if (m_playerBaseIcon) {
        m_playerBaseIcon->setPosition(misc::getScreenXY(350, 530));
        addChild(m_playerBaseIcon, kHudZ + 1);
    }
    // A raid quest gets no enemy base icon on the minimap.
    if (m_model->m_questCategoryId != kRaidCategory)
        addPicture(this, "dlc/battle/icon_ebase.png", misc::getScreenXY(630, 530), kHudZ + 1);
}

// Both rows step by 0.146 of the screen width per slot, the same step the skill gauges use, so a
// change of panel spacing has to be made in all these places. Slot 2's HP label, for example, is
// at 0.095 + 2 * 0.146 = 0.387.
void BattleLayer::setLabels() {
    const float hpX[5] = {0.095f, 0.241f, 0.387f, 0.533f, 0.679f};
    const float costX[5] = {0.055f, 0.201f, 0.347f, 0.493f, 0.639f};
    for (int s = 0; s < 5; ++s) {
        // Labels are made for all five slots, with or without a unit, and start empty. The
        // updateCharaDisp methods fill them once a unit is known.
        m_hpLabels[s] = ZVLabel::create("", misc::getScreenRate(18));
        if (m_hpLabels[s]) {
            m_hpLabels[s]->setPosition(screenAt(hpX[s], 0.078f));
            addChild(m_hpLabels[s], 101);
        }
        m_skillCostLabels[s] = ZVLabel::create("", misc::getScreenRate(14));
        if (m_skillCostLabels[s]) {
            m_skillCostLabels[s]->setPosition(screenAt(costX[s], 0.028f));
            // Far above the bars and slot texts, which stop at 111 on this layer, so the skill
            // cost stays readable over them.
            addChild(m_skillCostLabels[s], 1537);
        }
    }
    // syncHud rewrites this text only when the model's energy differs from the value last shown.
    m_totalVqLabel = ZVLabel::create("0", misc::getScreenRate(24));
    if (m_totalVqLabel) {
        m_totalVqLabel->setPosition(screenAt(0.84f, 0.252f));
        addChild(m_totalVqLabel, 101);
        TutorialLayer::registerNode("total_vyrium", m_totalVqLabel);
    }
}

// Presses reach the layer's handlers through selectors. Each button is checked before use, so a
// missing picture costs one button and not the whole HUD. The tutorial is told some of the nodes
// by name, which makes those strings part of a contract with its scripts.
void BattleLayer::setButtons() {
    using engine::ControlEvent;
    const bool tutorial = TutorialLayer::isFound();
    m_pauseButton = misc::createControlButton("dlc/battle/stop.png", misc::getScreenXY(70, 585));
    if (m_pauseButton) {
        m_pauseButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BattleLayer::onClickPause),
                                                           ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_pauseButton, kHudZ);
    }
    m_dashButton = misc::createControlButton("dlc/battle/dash.png", screenAt(0.935f, 0.22f));
    if (m_dashButton) {
        // The button's selected state stands for dashing: onDash and syncHud set it from the
        // model, and this picture is what it then shows.
        if (engine::Scale9Sprite* selected = engine::Scale9Sprite::create("dlc/battle/doubledash.png"))
            m_dashButton->setBackgroundSpriteForState(selected, engine::ControlState::SELECTED);
        // Both the press and the release are registered with one handler, which tells them apart
        // by the event it receives. The other buttons here react to the release alone.
        m_dashButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BattleLayer::onDash),
                                                          ControlEvent::TOUCH_DOWN | ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_dashButton, kHudZ);
    }
    // During the tutorial the button is built from one picture, without the separate one that is
    // passed for it in ordinary play.
    m_rescueButton = tutorial ? misc::createControlButton("dlc/battle/rescue.png")
                              : misc::createControlButton("dlc/battle/rescue.png", "dlc/battle/norescue.png");
    if (m_rescueButton) {
        m_rescueButton->setPosition(misc::getScreenXY(215, 585));
        m_rescueButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BattleLayer::onRescue),
                                                            ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_rescueButton, kHudZ);
        TutorialLayer::registerNode("rescue_button", m_rescueButton);
    }
    addPicture(this, "dlc/battle/ui_bottom.png", misc::getScreenXY(357, 95), kHudZ);
    m_vqButton = misc::createControlButton("dlc/battle/vq.png", "dlc/battle/novq.png");
    if (m_vqButton) {
        m_vqButton->setPosition(screenAt(0.875f, 0.08f));
        m_vqButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleLayer::onClickSpGetUp), ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_vqButton, kHudZ);
        TutorialLayer::registerNode("vq_get_up_button", m_vqButton);
    }
    // The display object creates the glow and later shows or hides it; this layer just gives it a
    // parent. At 101 it lies over the button at kHudZ.
    if (engine::Sprite* glow = m_display.createVqGetupSprite()) addChild(glow, 101);
    m_cubeButton = misc::createControlButton("dlc/battle/cube.png", "dlc/battle/nocube.png");
    if (m_cubeButton) {
        m_cubeButton->setPosition(misc::getScreenXY(443, 585));
        m_cubeButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleLayer::onClickItem1), ControlEvent::TOUCH_UP_INSIDE);
        // The stock is read once, while building: with none left, the button starts out disabled.
        if (ItemManager::sharedInstance()->getQuantity(kEnergyCubeItem) <= 0) m_cubeButton->setEnabled(false);
        addChild(m_cubeButton, kHudZ);
        TutorialLayer::registerNode("vyrium_cube_button", m_cubeButton);
    }
    m_tornadoButton = misc::createControlButton("dlc/battle/tornado.png", "dlc/battle/notornado.png");
    if (m_tornadoButton) {
        m_tornadoButton->setPosition(misc::getScreenXY(352, 585));
        m_tornadoButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleLayer::onClickItem2), ControlEvent::TOUCH_UP_INSIDE);
        if (ItemManager::sharedInstance()->getQuantity(kTornadoItem) <= 0) m_tornadoButton->setEnabled(false);
        addChild(m_tornadoButton, kHudZ);
        TutorialLayer::registerNode("tornado_button", m_tornadoButton);
    }
    addPicture(this, "dlc/battle/icon_c.png", screenAt(0.78f, 0.257f), kHudZ);
}

// The skill bar of each slot with a unit: background and gauge (hidden
// until the unit is on the field), filling from the left.
// Positions are fractions of the game's screen area (wherever the window
// places it), so the bars stay inside it at any window shape.
void BattleLayer::buildSkillGauges() {
    // Needs the panels to exist already, since a slot whose panel has no node is skipped and then
    // has no gauge, marks or slot text. Later code therefore checks these pointers for null.
    const float y = misc::getScreenHT(0.03f);
    for (int s = 0; s < 5; ++s) {
        if (!m_panels[s].node) continue;
        const float fs = static_cast<float>(s);
        if (engine::Sprite* bg = engine::Sprite::create("dlc/battle/skill_bar_bg.png")) {
            bg->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            // Slot 2, for example, has its background at 0.146 * 2 + 0.021 = 0.313 of the width
            // and its gauge at 0.328. Both are anchored at the left edge, so these are left ends
            // and not centres.
            bg->setPosition(misc::getScreenWD(0.146f * fs + 0.021f), y);
            addChild(bg, kHudZ);
        }
        engine::Sprite* gauge = engine::Sprite::create("dlc/battle/skill_bar_gauge.png");
        if (!gauge) continue;
        // The full size must be read before setGaugePercent first cuts the picture, because
        // setting a texture rect also changes the sprite's content size. The cut width and the
        // touch box are both worked out from this value.
        m_gaugeSize = gauge->getContentSize();
        // With the anchor on the left, shortening the picture moves its right end and leaves the
        // left one in place.
        gauge->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        gauge->setPosition(misc::getScreenWD(0.146f * fs + 0.036f), y);
        gauge->setVisible(false);
        addChild(gauge, kHudZ);
        m_skillGauges[s] = gauge;
        setGaugePercent(s, 100.0f);
        char key[24];
        std::snprintf(key, sizeof key, "skillBar_%d", s);
        TutorialLayer::registerNode(key, gauge);
        // The three marks, looping on the UI effect layer, hidden.
        ParticleLayer* ui = ParticleLayer::sharedUI();
        // The UI effect layer is shared, so its cache setting is remembered and put back after the
        // three marks are made. Writing a fixed value back would change the behaviour for its
        // other users.
        const bool ignored = ui->isIgnoreCache();
        ui->setIgnoreCache(true);
        for (int m = 0; m < 3; ++m) {
            char name[32];
            std::snprintf(name, sizeof name, "skill_attack_btn_%d", m + 1);
            // The index m has a fixed meaning: syncHud shows 0 for ready, 1 for short and 2 for
            // cooling while short. Reordering the names here would show the wrong mark.
            SSPlayer* mark = ui->createSsba(name, engine::Vec2(misc::getScreenWD(0.146f * fs + 0.081f), y), 0, false, false);
            if (!mark) continue;
            mark->playAtLoop();
            mark->setVisible(false);
            // The marks belong to the shared layer and not to this one, so a reference of our own
            // keeps the stored pointer valid even if that layer drops its children. It has to be
            // released when the battle layer is done with them.
            mark->retain();
            m_skillMarks[s][m] = mark;
        }
        ui->setIgnoreCache(ignored);
        // The slot's text (energy short, transformation locked), red.
        if (ZVLabel* label = ZVLabel::create("", misc::getScreenRate(16))) {
            label->setColor(engine::Color3B(255, 0, 0));
            label->setPosition(misc::getScreenXY(77.0f + 140.0f * fs, 150.0f));
            addChild(label, 111);
            // Stored so that syncHud can copy the model's text for the slot into it every frame.
            m_slotLabels[s] = label;
        }
    }
}

// Answers 1 to 3 for the first visible mark, or 0 for none or a slot out of range. If two marks
// were visible, the lower number would win.
int BattleLayer::skillMarkShown(int slot) const {
    if (slot < 0 || slot > 4) return 0;
    for (int m = 0; m < 3; ++m)
        if (m_skillMarks[slot][m] && m_skillMarks[slot][m]->isVisible()) return m + 1;
    return 0;
}

// A bar progress timer: the gauge shows the left `percent` of its picture.
void BattleLayer::setGaugePercent(int slot, float percent) {
    // The slot is not range checked, so callers must pass 0 to 4. A slot without a gauge is
    // ignored.
    engine::Sprite* gauge = m_skillGauges[slot];
    if (!gauge) return;
    percent = std::clamp(percent, 0.0f, 100.0f);
    // An unchanged value is skipped, as this runs every frame. The width test lets an empty rect
    // be set again even when the number is the same.
    if (percent == m_gaugePercent[slot] && gauge->getTextureRect().size.width > 0) return;
    m_gaugePercent[slot] = percent;
    // The picture is cut, not squeezed: a gauge 200 wide at 25 percent shows its left 50 units at
    // normal scale.
    gauge->setTextureRect(engine::Rect(0, 0, m_gaugeSize.width * percent / 100.0f, m_gaugeSize.height));
}

// ---- panel numbers and masks ----

void BattleLayer::updateCharaDispHp(const BattleUnit* unit, bool hide) {
    // The slot indexes arrays of five, so anything outside 0 to 4 has to stop here. The party test
    // keeps units of the other side from writing into a panel. The panel methods below start with
    // the same guard.
    if (!unit || unit->m_slot < 0 || unit->m_slot > 4 || !unit->isPartyUnit()) return;
    const int s = unit->m_slot;
    Panel& panel = m_panels[s];
    if (hide) {
        setText(m_hpLabels[s], "");
        if (panel.hpBar) panel.hpBar->setVisible(false);
        return;
    }
    setText(m_hpLabels[s], number(unit->m_hp));
    if (panel.hpBar) {
        // Both operands are cast because an integer division would give 0 for any HP below the
        // maximum. A maximum of 0 yields an empty bar instead of a division by zero.
        float ratio = unit->m_maxHp > 0 ? static_cast<float>(unit->m_hp) / static_cast<float>(unit->m_maxHp) : 0;
        // The bar is limited to its own length while the label prints the raw number: 30 of 120 HP
        // scales it to 0.25, and HP above the maximum leaves it at 1.
        panel.hpBar->setScaleX(std::clamp(ratio, 0.0f, 1.0f));
        panel.hpBar->setVisible(true);
    }
}

// The flag exists to match the sibling methods but is not read: the cost is written in either
// case.
void BattleLayer::updateCharaDispCost(const BattleUnit* unit, bool) {
    if (!unit || unit->m_slot < 0 || unit->m_slot > 4 || !unit->isPartyUnit()) return;
    setText(m_panels[unit->m_slot].cost, number(unit->m_cost));
}

void BattleLayer::updateCharaDispLevel(const BattleUnit* unit, bool hide) {
    if (!unit || unit->m_slot < 0 || unit->m_slot > 4 || !unit->isPartyUnit()) return;
    setText(m_panels[unit->m_slot].level, hide ? std::string("") : number(unit->m_level));
}

void BattleLayer::updateCharaDispSkillCost(const BattleUnit* unit, bool hide) {
    if (!unit || unit->m_slot < 0 || unit->m_slot > 4 || !unit->isPartyUnit()) return;
    // The model's slot cost comes first, and the unit's own skill cost is used while the slot has
    // none. With a slot cost of 0 and a unit cost of 30, the label shows 30.
    int cost = m_model->m_skillSlots[unit->m_slot].cost;
    setText(m_skillCostLabels[unit->m_slot], hide ? std::string("") : number(cost > 0 ? cost : unit->m_skillCost));
}

// Ready frame: the cost is covered and the unit waits in its panel. Short
// mask: the energy is short of the cost, or the unit is retreating.
// On-field mark: the unit is not on standby.
void BattleLayer::switchUnitMask(const BattleUnit* unit) {
    if (!unit || unit->m_slot < 0 || unit->m_slot > 4 || !unit->isPartyUnit()) return;
    const int s = unit->m_slot;
    Panel& panel = m_panels[s];
    const int c = unit->m_cost;
    const int e = m_model->m_vq;
    // Both energy comparisons are strict. With a cost of 50, the frame shows from 51 energy for a
    // waiting unit and the mask shows up to 49; at exactly 50 the energy turns on neither.
    if (panel.sortie) panel.sortie->setVisible(c < e && unit->m_isStandby);
    if (panel.shortMask) panel.shortMask->setVisible(e < c || unit->m_mode == battle::kModeRetreat);
    if (panel.power) panel.power->setVisible(!unit->m_isStandby);
    // The slot's energy-short flag is the model's (its panel check of every
    // frame sets it the same way); the slot text reads it.
}

// A read-only query: mask 0 is the ready frame, 1 the short mask and any other number the on-field
// mark. A node that was never created counts as not shown.
bool BattleLayer::isMaskShown(int slot, int mask) const {
    if (slot < 0 || slot > 4) return false;
    const Panel& panel = m_panels[slot];
    const engine::Node* node = mask == 0 ? static_cast<const engine::Node*>(panel.sortie)
                               : mask == 1 ? static_cast<const engine::Node*>(panel.shortMask)
                                           : static_cast<const engine::Node*>(panel.power);
    return node && node->isVisible();
}

// Takes an index from 0, while units and buff entries count elements from 1, so callers subtract
// one: element 3 becomes index 2, the shock icon. Out of range gives an empty string.
std::string BattleLayer::getElemIcon(int i) {
    static const char* const names[5] = {"fire", "ice", "shock", "light", "dark"};
    if (i < 0 || i > 4) return "";
    return std::string("dlc/battle/") + names[i] + "_icon.png";
}

// Also counts from 0, so weapon type 1 arrives as index 0 and gives weapon_01.png. The empty
// result for other types is what updateWeaponIcon checks before it loads anything.
std::string BattleLayer::getWepIcon(int i) {
    static const char* const names[4] = {"01", "02", "03", "04"};
    if (i < 0 || i > 3) return "";
    return std::string("dlc/icon/weapon_types/weapon_") + names[i] + ".png";
}

// ---- enemy information plates ----

void BattleLayer::dispEnemyInfo(const BattleUnit* unit, float size) {
    if (!unit || !m_charaLayer) return;
    const int uid = unit->getEnemyUniqueId();
    // One plate per enemy: a second call while the entry exists changes nothing and does not
    // restart its time.
    if (m_enemyPlates.count(uid)) return;
    // Above 1136 units of screen width the background is twice as large, 210 by 60 instead of 105
    // by 30. The bar grows about as much.
    const bool wide = misc::getScreenWD() > 1136.0f;
    const float bgW = wide ? 210.0f : 105.0f, bgH = wide ? 60.0f : 30.0f;
    const float barW = wide ? 192.0f : 98.0f, barH = wide ? 48.0f : 24.0f;
    engine::Node* plate = engine::Node::create();
    if (!plate) return;
    // Attack types count from 1, so entry 0 is a filler and the range check on the next lines
    // keeps it from being used. A unit of another type gets no type icon.
    const char* typeIcons[4] = {nullptr, "dlc/battle/normal9.png", "dlc/battle/strong9.png", "dlc/battle/fast9.png"};
    int type = unit->m_attackType;
    engine::Sprite* typeIcon = type >= 1 && type <= 3 ? engine::Sprite::create(typeIcons[type]) : nullptr;
    if (typeIcon) {
        typeIcon->setScale(0.66f);
        // Children are placed around the plate's origin, which is the middle of the bar. With a
        // bar 98 wide the icon's centre is near -65, left of the bar's end at -49.
        typeIcon->setPosition(-barW / 1.5f, 0);
        plate->addChild(typeIcon, 1);
    }
    if (engine::Sprite* element = engine::Sprite::create(getElemIcon(unit->m_element - 1))) {
        element->setScale(0.12f);
        // Placed further left by the type icon's width: for an icon 40 wide and a bar of 98 this
        // is (-40 - 98) / 1.5 = -92.
        if (typeIcon) element->setPosition((-typeIcon->getContentSize().width - barW) / 1.5f, 0);
        plate->addChild(element, 1);
    }
    engine::Scale9Sprite* bg = engine::Scale9Sprite::create("dlc/battle/hp_bg.png");
    engine::Scale9Sprite* bar = engine::Scale9Sprite::create("dlc/battle/hp_square.png");
    if (bg) {
        bg->setPreferredSize(engine::Size(bgW, bgH));
        plate->addChild(bg, 2);
    }
    if (bar) {
        bar->setPreferredSize(engine::Size(barW, barH));
        // Anchored at its left end and moved back by half its width, the full bar is centred, and
        // updateEnemyInfo can shrink it towards the left by scaling x alone.
        bar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        bar->setPosition(-barW / 2, 0);
        plate->addChild(bar, 3);
    }
    ZVLabel* text = ZVLabel::create(number(unit->m_hp), misc::getScreenRate(16));
    if (text) {
        text->setColor(engine::Color3B(255, 255, 255));
        plate->addChild(text, 4);
    }
    // The size is the enemy's scale relative to the normal unit scale, which handleHudEvent gets
    // by a division. Such a result is rarely exactly 1.1 or 1.3, hence the small tolerance. Other
    // sizes get no extra picture.
    if (std::fabs(size - 1.1f) < 0.01f) {
        addPicture(plate, "dlc/battle/enemy_big.png", engine::Vec2(misc::getScreenRate(90), 0), 5);
    } else if (std::fabs(size - 1.3f) < 0.01f) {
        addPicture(plate, "dlc/battle/enemy_megabig.png",
                   engine::Vec2(misc::getScreenRate(100), -misc::getScreenRate(20)), 5);
    }
    plate->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    plate->setScale(0.8f);
    // The plate lives on the character layer, so unit coordinates can be used unchanged and it
    // scrolls with the units.
    plate->setPosition(unit->m_x, unit->m_y + misc::getScreenRate(100));
    m_charaLayer->addChild(plate, unit->m_z + 1);
    // The plate takes itself off when the time is up. The map is not told, so the rest of the
    // class recognises an expired plate by its missing parent.
    plate->runAction(engine::Sequence::create(engine::DelayTime::create(kEnemyInfoTime), ReleaseAction::create()));
    // The map's own reference. Without it the plate could be freed when its time runs out, and the
    // getParent checks would then read freed memory. syncEnemyInfos releases it when it erases the
    // entry.
    plate->retain();
    // The bar and the text are children of the plate and live as long as it does, so they are not
    // retained separately.
    m_enemyPlates[uid] = EnemyPlate{plate, bar, text};
}

void BattleLayer::updateEnemyInfo(const BattleUnit* unit) {
    if (!unit) return;
    auto found = m_enemyPlates.find(unit->getEnemyUniqueId());
    // An expired plate can stay in the map until syncEnemyInfos drops it, and there is no use in
    // updating it before then.
    if (found == m_enemyPlates.end() || !found->second.plate->getParent()) return;
    EnemyPlate& plate = found->second;
    // Just x follows the enemy. The height stays as it was when the plate was made, so vertical
    // movement does not shake it.
    plate.plate->setPositionX(unit->m_x);
    if (plate.bar) {
        float ratio = unit->m_maxHp > 0 ? static_cast<float>(unit->m_hp) / static_cast<float>(unit->m_maxHp) : 0;
        plate.bar->setScaleX(std::clamp(ratio, 0.0f, 1.0f));
    }
    // A killing blow can take HP below zero; the plate then reads 0.
    setText(plate.text, number(std::max(0, unit->m_hp)));
}

engine::Node* BattleLayer::enemyInfoPlate(int uniqueId) const {
    // An expired plate is reported as absent even while its entry is still in the map.
    auto found = m_enemyPlates.find(uniqueId);
    return found == m_enemyPlates.end() || !found->second.plate->getParent() ? nullptr : found->second.plate;
}

// Plates follow their enemies; a plate whose time is up, or whose enemy has
// gone, is dropped.
// The countdown over each paralysed enemy: "%d" of its whole seconds left,
// size 24 (scaled), at its x and y + 120 (scaled), one above its player;
// taken off when the paralysis ends or the enemy leaves.
void BattleLayer::syncParalysisLabels() {
    if (!m_charaLayer) return;
    // First collects the paralysed enemies by id, leaving out bases, then drops labels no longer
    // in the set, then creates or refreshes the others.
    std::map<int, const BattleUnit*> paralysed;
    for (const battle::UnitRef& ref : m_model->m_enemies) {
        const BattleUnit* enemy = ref.get();
        if (enemy && !enemy->isBase() && enemy->isParalysedNow()) paralysed[enemy->getEnemyUniqueId()] = enemy;
    }
    for (auto it = m_paralysisLabels.begin(); it != m_paralysisLabels.end();) {
        if (paralysed.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromParent();
        // Balances the retain in updateParalyisisCount. It comes after the removal from the parent
        // and before the entry is erased, while the pointer can still be reached.
        it->second->release();
        it = m_paralysisLabels.erase(it);
    }
    // The loop runs over the local map, so the call may add to or erase from m_paralysisLabels
    // without invalidating the iterator in use.
    for (const auto& entry : paralysed) updateParalyisisCount(entry.second, entry.second->paralysisSeconds());
}

void BattleLayer::updateParalyisisCount(const BattleUnit* unit, int seconds) {
    if (!unit || !m_charaLayer) return;
    const int uid = unit->getEnemyUniqueId();
    auto found = m_paralysisLabels.find(uid);
    if (found != m_paralysisLabels.end()) {
        // Below one whole second there is nothing to count down, so the label goes at once, even
        // if the enemy still counts as paralysed. The same limit below prevents it from being made
        // again.
        if (seconds < 1) {
            found->second->removeFromParent();
            found->second->release();
            m_paralysisLabels.erase(found);
            return;
        }
        setText(found->second, number(seconds));
        found->second->setPosition(unit->m_x, unit->m_y + misc::getScreenRate(120));
        return;
    }
    if (seconds < 1) return;
    ZVLabel* label = ZVLabel::create(number(seconds), misc::getScreenRate(24));
    if (!label) return;
    // The map's own reference, released on both paths that erase an entry: here and in
    // syncParalysisLabels.
    label->retain();
    label->setPosition(unit->m_x, unit->m_y + misc::getScreenRate(120));
    m_charaLayer->addChild(label, unit->m_z + 1);
    m_paralysisLabels[uid] = label;
}

void BattleLayer::updateWeaponIcon(const BattleUnit* unit) {
    if (!unit || !unit->isPartyUnit() || unit->m_slot < 0 || unit->m_slot > 4) return;
    engine::Sprite* icon = m_weaponIcons[unit->m_slot];
    if (!icon) return;
    const std::string file = getWepIcon(unit->weaponTypeNow() - 1);
    if (file.empty()) return;
    // The sprite stays and gets another texture, so its place and z order are kept. If the picture
    // can't be loaded, the old icon remains.
    if (engine::Texture2D* t = engine::TextureCache::getInstance()->addImage(file)) icon->setTexture(t);
}

engine::LabelTTF* BattleLayer::paralysisLabel(int uniqueId) const {
    auto found = m_paralysisLabels.find(uniqueId);
    return found == m_paralysisLabels.end() ? nullptr : found->second;
}

// Runs each frame from syncHud. An entry goes when its plate has expired or the model no longer
// finds the enemy; in the second case the plate may still be on screen, which is why it is also
// removed from its parent.
void BattleLayer::syncEnemyInfos() {
    for (auto it = m_enemyPlates.begin(); it != m_enemyPlates.end();) {
        const BattleUnit* unit = m_model->findUnit(it->first);
        if (!it->second.plate->getParent() || !unit) {
            it->second.plate->removeFromParent();
            it->second.plate->release();
            // Erasing invalidates the current iterator, so the loop goes on from the one erase
            // returns and must not advance as well.
            it = m_enemyPlates.erase(it);
            continue;
        }
        updateEnemyInfo(unit);
        ++it;
    }
}

// ---- buff icons and enemy balloons ----

// The buff icons of every slot on one layer, fading out and in forever.
void BattleLayer::buildBuffIcons() {
    m_buffLayer = engine::Layer::create();
    if (!m_buffLayer) return;
    addChild(m_buffLayer, 111);
    // The action is on the common layer and not on each icon, so all slots blink in step, one full
    // cycle per second.
    m_buffLayer->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeOut::create(0.5f), engine::FadeIn::create(0.5f))));
    for (int s = 0; s < 5; ++s) {
        if (!m_panels[s].node) continue;
        const float x = 60.0f + 140.0f * static_cast<float>(s);
        BuffSlot& slot = m_buffSlots[s];
        // The pictures named here are starting values. setBuffInfoPlayer swaps the textures when
        // an entry arrives, and until then everything stays hidden.
        slot.icon = engine::Sprite::create("dlc/battle/buff_atk.png");
        slot.arrow = engine::Sprite::create("dlc/battle/arraw_u.png");
        slot.element = engine::Sprite::create("dlc/battle/fire_icon.png");
        slot.count = ZVLabel::create("", misc::getScreenRate(30));
        if (slot.icon) {
            slot.icon->setPosition(misc::getScreenXY(x, 200));
            m_buffLayer->addChild(slot.icon, 1);
        }
        if (slot.arrow) {
            slot.arrow->setPosition(misc::getScreenXY(x + 40, 200));
            m_buffLayer->addChild(slot.arrow, 2);
        }
        if (slot.element) {
            slot.element->setScale(0.1f);
            slot.element->setPosition(misc::getScreenXY(x - 10, 230));
            m_buffLayer->addChild(slot.element, 2);
        }
        if (slot.count) {
            slot.count->setPosition(misc::getScreenXY(x + 30, 230));
            m_buffLayer->addChild(slot.count, 3);
        }
        // The casts are needed because the braced list must have a single element type and the
        // members are sprites and a label.
        for (engine::Node* node : {static_cast<engine::Node*>(slot.icon), static_cast<engine::Node*>(slot.arrow),
                                   static_cast<engine::Node*>(slot.element), static_cast<engine::Node*>(slot.count)})
            if (node) node->setVisible(false);
    }
}

// Shows the slot's current entry: kind picture (or the drop marker's
// picture), arrow up for raises and markers, element picture and "x n".
void BattleLayer::setBuffInfoPlayer(int s) {
    if (s < 0 || s > 4) return;
    BuffSlot& slot = m_buffSlots[s];
    const battle::buffList& entry = m_model->m_slotBuffShown[static_cast<std::size_t>(s)];
    // Called for every slot in every frame, so an entry equal in all four fields leaves the nodes
    // alone. A new field that affects the picture would have to join this test and the copies
    // below.
    if (entry.code == slot.code && entry.element == slot.elementShown && entry.count == slot.countShown &&
        entry.amount == slot.amount)
        return;
    slot.code = entry.code;
    slot.elementShown = entry.element;
    slot.countShown = entry.count;
    slot.amount = entry.amount;
    // Everything is hidden before the new entry is drawn, so no arrow or element of the previous
    // one can stay behind.
    for (engine::Node* node : {static_cast<engine::Node*>(slot.icon), static_cast<engine::Node*>(slot.arrow),
                               static_cast<engine::Node*>(slot.element)})
        if (node) node->setVisible(false);
    setText(slot.count, "");
    if (entry.code <= 0 || !slot.icon) return;
    const int code = entry.code;
    const bool marker = code >= 61 && code <= 64;
    // Codes 1 to 60 repeat in blocks of ten: the first five kinds are raises, the other five the
    // matching drops. Code 27 gives (27 - 1) % 10 = 6, which is above 4 and so points down, and 6
    // % 5 = 1 picks the def picture.
    const int kind = code >= 1 && code <= 60 ? (code - 1) % 10 : -1;
    const bool up = marker || (kind >= 0 && kind <= 4);
    engine::TextureCache* textures = engine::TextureCache::getInstance();
    if (slot.arrow && (kind >= 0 || marker)) {
        if (engine::Texture2D* t = textures->addImage(up ? "dlc/battle/arraw_u.png" : "dlc/battle/arraw_d.png"))
            slot.arrow->setTexture(t);
        slot.arrow->setVisible(true);
    }
    auto showIcon = [&](const std::string& file, const engine::Vec2& at) {
        engine::Texture2D* t = textures->addImage(file);
        if (!t) return;
        slot.icon->setTexture(t);
        // The pictures differ in size, and a sprite keeps its old rect when its texture is
        // replaced. Without this reset, a larger thumbnail would be cropped to the previous icon's
        // size.
        slot.icon->setTextureRect(engine::Rect(0, 0, t->getContentSize().width, t->getContentSize().height));
        slot.icon->setPosition(at);
        slot.icon->setVisible(true);
    };
    const float x = 140.0f * static_cast<float>(s);
    if (kind >= 0) {
        static const char* const kinds[5] = {"atk", "def", "cri", "spd", "mul"};
        showIcon(std::string("dlc/battle/buff_") + kinds[kind % 5] + ".png", misc::getScreenXY(x + 60, 200));
    }
    // Element 0 shows the count without an element picture, 1 to 5 show both, and a value outside
    // this range shows neither.
    if (entry.element >= 0 && entry.element <= 5) {
        if (entry.element >= 1 && slot.element) {
            if (engine::Texture2D* t = textures->addImage(getElemIcon(entry.element - 1))) slot.element->setTexture(t);
            slot.element->setVisible(true);
        }
        setText(slot.count, "x " + number(entry.count));
    }
    if (marker) {
        // Stays empty when no picture applies, for example when materialPicture returns 0 for code
        // 63. The test below then leaves the icon hidden.
        char file[64] = "";
        if (code == 61) std::snprintf(file, sizeof file, "dlc/battle/icon_m.png");
        if (code == 64) std::snprintf(file, sizeof file, "dlc/battle/icon_s.png");
        // For this code the entry's amount is not a strength but the number of the item thumbnail.
        if (code == 62) std::snprintf(file, sizeof file, "dlc/thumbnail/item/%d.png", static_cast<int>(entry.amount));
        if (code == 63) {
            const int id = BattleEnd::materialPicture(static_cast<int>(entry.amount), m_model->stage().stageElement);
            if (id) std::snprintf(file, sizeof file, "dlc/thumbnail/item/%d.png", id);
        }
        if (file[0]) {
            // The two small icons sit near the usual buff position; item thumbnails are placed
            // further right and higher.
            const bool small = code == 61 || code == 64;
            showIcon(file, small ? misc::getScreenXY(x + 50, 205) : misc::getScreenXY(x + 120, 280));
        }
    }
}

engine::Node* BattleLayer::enemyBalloon(int uniqueId) const {
    auto found = m_balloons.find(uniqueId);
    return found == m_balloons.end() ? nullptr : found->second.node;
}

// Each enemy's balloon shows the model's current name ("ATK" with an arrow
// up or down) over the enemy; it goes with the name or the enemy.
void BattleLayer::syncBalloons() {
    if (!m_charaLayer) return;
    // Old balloons are removed before new ones are made. A dead enemy or an empty name is enough,
    // even if the enemy is still in the model.
    for (auto it = m_balloons.begin(); it != m_balloons.end();) {
        const BattleUnit* enemy = m_model->findUnit(it->first);
        if (!enemy || enemy->m_hp <= 0 || enemy->m_balloonName.empty()) {
            it->second.node->removeFromParent();
            it->second.node->release();
            it = m_balloons.erase(it);
        } else {
            ++it;
        }
    }
    const float dx = misc::getScreenRate(40), dy = misc::getScreenRate(80);
    for (const battle::UnitRef& ref : m_model->m_enemies) {
        const BattleUnit* enemy = ref.get();
        if (!enemy || enemy->isBase() || enemy->m_hp <= 0 || enemy->m_balloonName.empty()) continue;
        // A name without a display text gets no new balloon.
        const std::string text = battle::BattleModel::balloonText(enemy->m_balloonName);
        if (text.empty()) continue;
        auto found = m_balloons.find(enemy->getEnemyUniqueId());
        if (found == m_balloons.end()) {
            Balloon balloon;
            engine::Sprite* plate = engine::Sprite::create("dlc/battle/balloon.png");
            if (!plate) continue;
            balloon.node = plate;
            balloon.text = ZVLabel::create(text, misc::getScreenRate(18));
            if (balloon.text) {
                balloon.text->setPosition(plate->getContentSize().width / 2 - misc::getScreenRate(10),
                                          plate->getContentSize().height / 2 + misc::getScreenRate(8));
                plate->addChild(balloon.text, 1);
            }
            balloon.arrow = engine::Sprite::create("dlc/battle/arraw_u.png");
            if (balloon.arrow) {
                // The arrow is set flush against the text: its centre is the text's right end plus
                // half its own width. Text centred at 40 and 30 wide ends at 55, so an arrow 10
                // wide goes to 60.
                float right = balloon.text ? balloon.text->getPositionX() + balloon.text->getContentSize().width / 2 : 0;
                balloon.arrow->setPosition(right + balloon.arrow->getContentSize().width / 2,
                                           plate->getContentSize().height / 2);
                plate->addChild(balloon.arrow, 1);
            }
            // The map's own reference, given back in the removal pass above.
            plate->retain();
            m_charaLayer->addChild(plate, enemy->m_z + 1);
            found = m_balloons.emplace(enemy->getEnemyUniqueId(), balloon).first;
        }
        Balloon& balloon = found->second;
        // A new balloon has no name yet, so it also enters here and gets its arrow direction in
        // the same pass. Afterwards the text and texture change only with the name.
        if (balloon.name != enemy->m_balloonName) {
            balloon.name = enemy->m_balloonName;
            setText(balloon.text, text);
            if (balloon.arrow) {
                const char* file = battle::BattleModel::balloonIsUp(balloon.name) ? "dlc/battle/arraw_u.png"
                                                                                   : "dlc/battle/arraw_d.png";
                if (engine::Texture2D* t = engine::TextureCache::getInstance()->addImage(file))
                    balloon.arrow->setTexture(t);
            }
        }
        // Set every frame, for new and old balloons alike, so they follow their enemies.
        balloon.node->setPosition(enemy->m_x + dx, enemy->m_y + dy);
    }
}

// ---- per frame ----

void BattleLayer::syncMinimap() {
    // The markers are handed out afresh each frame: reset first, then one batch per side. Without
    // the reset, markers of units that have left could remain.
    m_display.resetMarkers();
    std::vector<float> xs;
    xs.reserve(m_model->m_enemies.size());
    // The bases are left out of the dots. Empty references are skipped before anything is read
    // through them.
    for (const battle::UnitRef& ref : m_model->m_fieldUnits)
        if (ref.get() && ref.get() != m_model->m_playerBase.get()) xs.push_back(ref->m_x);
    // Kind 0 is our side, at z 103, and kind 1 the enemies, at 102, so our dots cover theirs where
    // they meet.
    m_display.setMarkers(this, 103, xs, 0);
    xs.clear();
    for (const battle::UnitRef& ref : m_model->m_enemies)
        if (ref.get() && ref.get() != m_model->m_enemyBase.get()) xs.push_back(ref->m_x);
    m_display.setMarkers(this, 102, xs, 1);
    if (m_playerBaseIcon && m_model->m_playerBase) {
        m_display.setMarkerPosition(m_playerBaseIcon, m_model->m_playerBase->m_x);
        // Set after the marker call, so the icon keeps this height whatever y that call leaves.
        m_playerBaseIcon->setPositionY(misc::getScreenHT(0.828f));
    }
}

// Called per frame to bring the HUD in line with the model. Costly or visible changes are compared
// with what is shown first, so a quiet frame does little work.
void BattleLayer::syncHud() {
    const battle::BattleModel& model = *m_model;
    if (model.m_vq != m_shownVq) {
        m_shownVq = model.m_vq;
        setText(m_totalVqLabel, number(model.m_vq));
    }
    const bool canLevel = model.isVqGetUpEnabled();
    if (m_vqButton && m_vqButton->isEnabled() != canLevel) m_vqButton->setEnabled(canLevel);
    m_display.showVqGetupSprite(canLevel);
    if (model.m_vqLevel != m_shownVqLevel) {
        m_shownVqLevel = model.m_vqLevel;
        // The text names the level to be reached, while the cost is looked up by the current one:
        // at level 3 it says 4 with the cost stored for 3.
        int next = model.m_vqLevel + 1;
        m_display.setVqGetupText(next, battle::BattleModel::getVqGetUpCost(model.m_vqLevel), model.getVqGetUpRate());
    }
    for (int i = 0; i < BattleDisplay::kRewardCounters; ++i) m_display.setRewardLabelText(i, model.m_rewards[i]);
    m_display.setRescueCount(model.m_rescueCount);
    if (model.m_wave >= 1 && model.phase() != battle::BattlePhase::Setup)
        m_display.setWaveText(model.m_wave, model.m_waveMax);
    m_display.resetTransitTime(model.m_transitTime);
    if (m_dashButton && m_dashButton->isSelected() != model.m_isDash) m_dashButton->setSelected(model.m_isDash);
    // Must come after the wave text above: in this mode the zeros have to be the last value
    // written.
    if (m_display.getMode() == 1) m_display.setWaveText(0, 0);
    syncMinimap();
    syncEnemyInfos();
    syncParalysisLabels();
    for (int s = 0; s < 5; ++s) setBuffInfoPlayer(s);
    syncBalloons();
    // The skill gauges of the units on the field.
    for (int s = 0; s < 5; ++s) {
        if (!m_skillGauges[s]) continue;
        const BattleUnit* unit = model.deckUnit(s);
        // A unit counts as fielded when it has left standby and still has HP; the marks below use
        // the same rule. For other slots the gauge keeps its old width, which does not matter
        // while it is hidden.
        const bool shown = unit && !unit->m_isStandby && unit->m_hp > 0;
        if (m_skillGauges[s]->isVisible() != shown) m_skillGauges[s]->setVisible(shown);
        if (!shown) continue;
        setGaugePercent(s, model.m_skillSlots[s].gauge);
    }
    // The skill marks and the slot texts.
    for (int s = 0; s < 5; ++s) {
        const battle::SkillSlotState& state = model.m_skillSlots[s];
        const BattleUnit* unit = model.deckUnit(s);
        const bool fielded = unit && !unit->m_isStandby && unit->m_hp > 0;
        // The order must match the marks built in buildSkillGauges and the numbers skillMarkShown
        // returns.
        const bool shown[3] = {fielded && state.readyMark, fielded && state.shortMark, fielded && state.coolingShortMark};
        for (int m = 0; m < 3; ++m) {
            SSPlayer* mark = m_skillMarks[s][m];
            if (mark && mark->isVisible() != shown[m]) mark->setVisible(shown[m]);
        }
        setText(m_slotLabels[s], model.m_slotText[s]);
    }
}

// What the HUD shows of the model's events.
void BattleLayer::handleHudEvent(const BattleEvent& event) {
    // Handles changes that happen once, such as texts, sounds and cut-ins, while lasting state is
    // left to syncHud. Units are looked up by id and may be gone by the time the event arrives, so
    // the results are checked.
    switch (event.type) {
        case BattleEventType::WaveStart:
            m_display.setBaseDistance(m_model->m_enemyBaseDistance);
            m_display.setRemainEnemy(static_cast<int>(m_model->m_enemyPopInfo.size()));
            // The first wave sends no tutorial event, as nothing came before it.
            if (event.value >= 2) TutorialLayer::sendEvent("nextWave");
            break;
        case BattleEventType::SkillCutInEnd:
            TutorialLayer::sendEvent("onFinishedSkillEffect");
            break;
        case BattleEventType::EnemySpawned: {
            const BattleUnit* enemy = m_model->findUnit(event.unitId);
            // A set flag means no plate. The division gives the size class: a scale of 0.55 with a
            // unit scale of 0.5 is 1.1, the big mark. Without a unit scale the size is taken as
            // normal.
            if (enemy && !event.flag) dispEnemyInfo(enemy, m_unitScale > 0 ? enemy->m_scale / m_unitScale : 1.0f);
            break;
        }
        case BattleEventType::EnemyRemoved:
            m_display.decRemainEnemy();
            // Counts down from the number that WaveStart set from the model's spawn list.
            break;
        case BattleEventType::UnitLevelUp: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (unit && unit->isPartyUnit() && event.value2 == 0) m_display.createLvUpText(unit->m_slot);
            break;
        }
        case BattleEventType::UnitTransformed: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (unit && unit->isPartyUnit()) {
                m_display.createTransformText(unit->m_slot);
                // A transformation can change the weapon type, so the panel's icon is loaded
                // again.
                updateWeaponIcon(unit);
            }
            break;
        }
        case BattleEventType::UnitHit: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (!unit || !m_charaLayer) break;
            // The display makes the label and this layer places it. It goes on the character layer
            // because its position is in unit coordinates, at a z of 1501 to stay above the
            // fighters.
            if (engine::LabelTTF* label = m_display.createDamageText(event.value, engine::Vec2(unit->m_x, unit->m_y),
                                                                     25, event.delay, 0, !unit->m_isEnemy,
                                                                     event.flag))
                m_charaLayer->addChild(label, 1501);
            break;
        }
        case BattleEventType::UnitHealed: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (!unit || !m_charaLayer) break;
            if (engine::LabelTTF* label = m_display.createDamageText(
                    event.value, engine::Vec2(unit->m_x, unit->m_y), 25, event.delay, 1, false, false))
                m_charaLayer->addChild(label, 1501);
            break;
        }
        case BattleEventType::SkillCutInStart: {
            if (!event.flag) {
                CommandSkillEffectLayer::show(event.value, event.otherId);
                misc::playSe(event.otherId, false, true);
                break;
            }
            std::vector<int> members = m_model->teamSkillMembers(event.value);
            // The layout knows one to five portraits. Three members give a count of 3 with places
            // 1 to 3; seven would be cut to five, and the loop below stops at the same limit.
            const int count = std::clamp(static_cast<int>(members.size()), 1, 5);
            UniteSkillEffectLayer::clearCache();
            for (int i = 0; i < static_cast<int>(members.size()) && i < 5; ++i)
                UniteSkillEffectLayer::makeCache(count, i + 1, members[static_cast<std::size_t>(i)]);
            // Making the cache takes the portraits out of the picture cache.
            keepShownPicturesCached();
            // Must follow the loop that prepares the portraits, since it is called with the same
            // count they were made for.
            UniteSkillEffectLayer::show(count, event.value, 480, 320);
            break;
        }
        case BattleEventType::SkillEffect: {
            // At the screen's centre, after the skill's hit delay.
            ParticleLayer* ui = ParticleLayer::sharedUI();
            engine::Vec2 centre(misc::getScreenWD() / 2, misc::getDisplayHT() / 2);
            // The sign selects the source: -12 plays the effect named unionskill_12, a positive
            // value is passed on as a number, and 0 plays the common skill effect.
            if (event.value2 < 0) {
                char name[32];
                std::snprintf(name, sizeof name, "unionskill_%d", -event.value2);
                ui->createSsba(name, centre, event.delay, false, false);
            } else if (event.value2 > 0) {
                ui->createSsba(event.value2, centre, event.delay, false, false);
            } else {
                ui->createSsba("skill_normal_skill01", centre, event.delay, false, false);
            }
            break;
        }
        case BattleEventType::SkillHit: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (!unit || !m_charaLayer) break;
            if (engine::LabelTTF* label = m_display.createDamageText(event.value, engine::Vec2(unit->m_x, unit->m_y),
                                                                     25, 0, 4, true, event.flag))
                m_charaLayer->addChild(label, 1501);
            break;
        }
        case BattleEventType::StartupSkillCutIns:
        case BattleEventType::DeathSkillCutIns: {
            const std::vector<battle::SseInfo>& requests = event.type == BattleEventType::StartupSkillCutIns
                                                               ? m_model->startupCutIns()
                                                               : m_model->deathCutIns();
            if (requests.empty()) break;
            for (std::size_t i = 0; i < requests.size(); ++i) misc::playSe(9021);
            engine::Director* director = engine::Director::getInstance();
            // The battle is paused while the cut-ins are being set up. The earlier state is
            // remembered so that a game that was already paused stays paused afterwards.
            const bool wasPaused = director->isPaused();
            director->pause();
            StartupSkillEffectLayer::show(requests);
            if (!wasPaused) director->resume();
            break;
        }
        default:
            break;
    }
}

// ---- buttons ----

void BattleLayer::onDash(engine::Ref*, engine::ControlEvent event) {
    if (m_model->m_isStopped) return;
    if (event == engine::ControlEvent::TOUCH_DOWN) {
        // Read before the call, because dashTouchDown may change the lock. A press that finds the
        // dash locked makes no dash sound.
        const bool unlocking = m_model->m_dashLocked;
        m_model->dashTouchDown();
        if (!unlocking) misc::playSe(kSeDash);
    } else {
        m_model->dashTouchUp();
        misc::playSe(kSeDash);
    }
    // The picture follows the model's answer, not the finger, and changes at once instead of at
    // the next syncHud.
    if (m_dashButton) m_dashButton->setSelected(m_model->m_isDash);
}

// Nothing is redrawn here: the new level and energy appear when syncHud next compares them with
// what is shown.
void BattleLayer::onClickSpGetUp(engine::Ref*, engine::ControlEvent) { m_model->onClickSpGetUp(); }

// The item and rescue buttons: BattleLayerField.cpp.

// ---- skill gauges ----

// A touch on a skill gauge fires the slot's skill; the touch is not claimed.
bool BattleLayer::touchSkillGauges(const engine::Vec2& point) {
    bool hit = false;
    for (int s = 0; s < 5; ++s) {
        engine::Sprite* gauge = m_skillGauges[s];
        if (!gauge) continue;
        // Built from the full size and not from the sprite's current one, which shrinks with the
        // percentage, so a nearly empty gauge can still be hit. The x is already the left edge,
        // while y is the middle and needs half the height taken off.
        engine::Rect box(gauge->getPositionX(), gauge->getPositionY() - m_gaugeSize.height / 2, m_gaugeSize.width,
                         m_gaugeSize.height);
        if (!box.containsPoint(point)) continue;
        hit = true;
        if (!TutorialLayer::isFound()) {
            fireSkill(s);
            break;
        }
        // The tutorial's skill scene starts at once; the other gauges are still tried.
        if (m_model->startSkillSceneFromTutorial(s)) TutorialLayer::sendEvent("execSkill_by_ccTouchBegan");
    }
    // Says whether a gauge was under the finger, not whether a skill started.
    return hit;
}

void BattleLayer::fireSkill(int slot) { m_model->execSkill(slot); }
