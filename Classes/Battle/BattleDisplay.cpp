/*
 * Builds and updates what is drawn over a battle: counters, clocks, minimap markers and floating
 * damage numbers. The create methods either add their nodes to the given layer or hand them back
 * for the caller to add, and the update methods then rewrite the texts through the kept pointers.
 * m_mode chooses the clock and the number style, 0 for the plain battle and 1 for a raid, so it
 * has to be set before the nodes are built. Markers and finished number labels are pooled under a
 * retain of their own, which the destructor gives back.
 */
#include "Battle/BattleDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Misc/ParticleLayer.h"
#include "Misc/ReleaseAction.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

namespace {

constexpr const char* kRaidFontGreen = "fonts/bitmap/battle_number_green.fnt";
constexpr const char* kRaidFontRed = "fonts/bitmap/battle_number_red.fnt";
// The reward tables below share this index, so a counter added or moved here has to change in each
// of them.
const char* const kRewardIcons[BattleDisplay::kRewardCounters] = {
    "dlc/battle/icon_s.png", "dlc/battle/icon_m.png", "dlc/battle/icon_d.png", "dlc/battle/icon_r.png"};
const char* const kRewardFormats[BattleDisplay::kRewardCounters] = {"%02d", "%05d", "%04d", "%02d"};
const char* const kRewardInitial[BattleDisplay::kRewardCounters] = {" ", "00", "00000", "00"};
constexpr float kRewardIconX[BattleDisplay::kRewardCounters] = {0.58f, 0.70f, 0.82f, 0.94f};
// Each label starts 0.027 of the width right of its icon and is anchored at its left edge, so
// longer numbers grow away from the icon.
constexpr float kRewardLabelX[BattleDisplay::kRewardCounters] = {0.607f, 0.727f, 0.847f, 0.967f};

engine::Vec2 screenAt(float fx, float fy) { return engine::Vec2(misc::getScreenWD(fx), misc::getScreenHT(fy)); }

ZVLabel* whiteLabel(const std::string& text, float size) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (label) label->setColor(engine::Color3B(255, 255, 255));
    return label;
}

// A null label is skipped, so updates may come before the label was made. Equal text is not set
// again, which matters for the clocks, refreshed far more often than their text changes.
void setText(engine::LabelTTF* label, const std::string& text) {
    if (label && label->getString() != text) label->setString(text);
}

// The pattern must take exactly one int; as it is not a literal here, the compiler may not check
// it. Text beyond 47 characters is cut.
std::string format(const char* pattern, int value) {
    char text[48];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

BattleDisplay::BattleDisplay() = default;

// Gives back the retains taken in createMarkers, setMarkers and returnNumberLabel. Labels still in
// flight are not in the pool and belong to their parent.
BattleDisplay::~BattleDisplay() {
    for (auto& entry : m_freeNumbers) entry.second->release();
    m_freeNumbers.clear();
    for (auto& pool : m_markers) {
        for (engine::Sprite* sprite : pool) sprite->release();
        pool.clear();
    }
}

// ---- building ----

void BattleDisplay::createStageInfo(engine::Node* layer, int z) {
    m_vqRateLabel = whiteLabel(" ", 14);
    m_vqCostLabel = whiteLabel(" ", 14);
    m_vqLevelLabel = whiteLabel(" ", 24);
    m_rescueCostLabel = whiteLabel(" ", 14);
    m_rescueCountLabel = whiteLabel(" ", 18);
    if (!m_vqRateLabel || !m_vqCostLabel || !m_vqLevelLabel || !m_rescueCostLabel || !m_rescueCountLabel) return;
    m_vqRateLabel->setPosition(screenAt(0.81f, 0.0775f));
    m_vqCostLabel->setPosition(screenAt(0.835f, 0.045f));
    m_vqLevelLabel->setPosition(screenAt(0.83f, 0.115f));
    m_rescueCostLabel->setPosition(misc::getScreenXY(210, 566));
    m_rescueCountLabel->setPosition(misc::getScreenXY(248, 568));
    layer->addChild(m_vqRateLabel, z + 2);
    layer->addChild(m_vqCostLabel, z + 2);
    layer->addChild(m_vqLevelLabel, z + 2);
    layer->addChild(m_rescueCostLabel, z + 3);
    layer->addChild(m_rescueCountLabel, z + 3);
}

void BattleDisplay::createRewardFabric(engine::Node* layer, int z) {
    const bool raid = m_mode == 1;
    if (raid) {
        if (engine::Sprite* limit = engine::Sprite::create("dlc/raid/raid_timelimit.png")) {
            limit->setPosition(screenAt(0.5f, 0.92f));
            layer->addChild(limit, 100);
        }
    }
    for (int i = 0; i < kRewardCounters; ++i) {
        if (engine::Sprite* icon = engine::Sprite::create(kRewardIcons[i])) {
            icon->setPosition(screenAt(kRewardIconX[i], 0.942f));
            // In a raid the icons and labels are built all the same but fully transparent, so
            // setRewardLabelText and getRewardLabelText go on working as the store of the counts.
            if (raid) icon->setOpacity(0);
            layer->addChild(icon, z + 1);
        }
        ZVLabel* label = whiteLabel(kRewardInitial[i], 18);
        if (!label) continue;
        label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        label->setPosition(screenAt(kRewardLabelX[i], 0.94f));
        if (raid) label->setOpacity(0);
        layer->addChild(label, i == 0 ? z : z + 1);
        m_rewardLabels[i] = label;
    }
}

void BattleDisplay::createRemainEnemy(engine::Node* layer, int z) {
    if (engine::Sprite* icon = engine::Sprite::create("dlc/battle/icon_e.png")) {
        icon->setPosition(screenAt(0.78f, 0.19f));
        layer->addChild(icon, z);
    }
    m_remainEnemyLabel = whiteLabel(" ", 24);
    if (!m_remainEnemyLabel) return;
    m_remainEnemyLabel->setPosition(screenAt(0.835f, 0.185f));
    layer->addChild(m_remainEnemyLabel, z);
}

// The label is returned without a parent and without a retain here, so the caller must add it to a
// layer to keep it alive. The other methods that return a node work the same way.
engine::LabelTTF* BattleDisplay::createWaveText() {
    m_waveLabel = whiteLabel(" ", 24);
    if (m_waveLabel) m_waveLabel->setPosition(screenAt(0.7f, 0.89f));
    return m_waveLabel;
}

engine::LabelTTF* BattleDisplay::createTransitTimeText() {
    m_transitTimeLabel = whiteLabel("00:00:00", 24);
    if (m_transitTimeLabel) m_transitTimeLabel->setPosition(screenAt(0.92f, 0.89f));
    return m_transitTimeLabel;
}

engine::LabelBMFont* BattleDisplay::createRaidTimeText() {
    // Starts from the whole seconds already in m_transitTime, so the time has to be set first:
    // 90.5 shows as "90:00" until the next resetTransitTime.
    m_raidTimeLabel = engine::LabelBMFont::create(format("%2d:00", static_cast<int>(m_transitTime)), kRaidFontGreen);
    if (!m_raidTimeLabel) return nullptr;
    m_raidTimeLabel->setScale(misc::getScreenRate(0.13f));
    m_raidTimeLabel->setPosition(screenAt(0.55f, 0.91f));
    // A new label begins with the green font, so the flag is cleared to let resetTransitTime
    // switch it to red once more.
    m_raidClockRed = false;
    return m_raidTimeLabel;
}

// The sprites are made without a parent, hence the retain; setMarkers places them later. If a
// picture fails to load, that side's pool stays short and setMarkers tries again on demand.
void BattleDisplay::createMarkers(engine::Node*) {
    for (int side = 0; side < 2; ++side) {
        char file[48];
        std::snprintf(file, sizeof file, "dlc/battle/minimap_chr%02d.png", side);
        for (int i = 0; i < kMarkerPoolSize; ++i) {
            engine::Sprite* sprite = engine::Sprite::create(file);
            if (!sprite) break;
            sprite->retain();
            m_markers[side].push_back(sprite);
        }
    }
}

engine::Sprite* BattleDisplay::createVqGetupSprite() {
    m_vqGlow = engine::Sprite::create("dlc/battle/vq_light.png");
    if (!m_vqGlow) return nullptr;
    m_vqGlow->setPosition(screenAt(0.875f, 0.08f));
    m_vqGlow->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::FadeOut::create(1.0f), engine::FadeIn::create(1.0f))));
    return m_vqGlow;
}

void BattleDisplay::showVqGetupSprite(bool show) {
    // The endless fade drives the opacity and this the visibility, so hiding the glow leaves its
    // action in place.
    if (m_vqGlow) m_vqGlow->setVisible(show);
}

// ---- texts ----

std::string BattleDisplay::elapsedText(float seconds) {
    // Fractions are dropped and negative times count as 0: 3725.9 gives "01:02:05". The hours also
    // pass through % 60, which keeps the text at eight characters.
    int s = static_cast<int>(seconds);
    if (s < 0) s = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", s / 3600 % 60, s / 60 % 60, s % 60);
    return text;
}

std::string BattleDisplay::raidText(float seconds) {
    // Shows seconds and hundredths, not minutes and seconds: 65.25 gives "65:25". Below zero both
    // parts are clamped, so a time that ran past the end reads "00:00".
    int whole = static_cast<int>(seconds);
    int hundredths = static_cast<int>((seconds - static_cast<float>(whole)) * 100.0f);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", std::max(0, whole), std::max(0, hundredths));
    return text;
}

std::string BattleDisplay::rewardText(int index, int value) {
    if (index < 0 || index >= kRewardCounters) return "";
    // The width in the format is a minimum: index 1 turns 42 into "00042", while a longer value is
    // shown in full.
    return format(kRewardFormats[index], value);
}

// Level 10 still shows its cost; from 11 on the cost is ignored.
std::string BattleDisplay::vqCostText(int level, int cost) { return level > 10 ? "MAX" : format("%d", cost); }

// The cost grows by 150 a step: 2 gives "300", 19 gives "2850" and 20 gives "MAX". A negative
// count costs 0.
std::string BattleDisplay::rescueCostText(int n) { return n > 19 ? "MAX" : format("%d", 150 * std::max(0, n)); }

// Fills text and colour and returns true. For a raid style outside 0 to 5 it returns false with
// both left untouched, so the caller must not use the text then; outside a raid unknown styles are
// drawn white.
bool BattleDisplay::damageText(int value, int style, bool raid, bool critical, std::string& text,
                               engine::Color3B& colour) {
    const engine::Color3B red(255, 0, 0), green(0, 255, 0), yellow(255, 255, 0), cyan(0, 255, 255),
        white(255, 255, 255);
    const char* pattern = "%d";
    if (!raid) {
        switch (style) {
            case 0: case 5: colour = red; break;
            case 1: colour = green; break;
            case 2: case 3: colour = yellow; break;
            case 4: colour = cyan; break;
            default: colour = white; break;
        }
    } else {
        // Raid numbers are shown in hundreds, cut toward zero: 1250 in style 0 becomes "-12", in
        // style 2 "+12pt".
        value /= 100;
        switch (style) {
            case 0: colour = red; pattern = "-%d"; break;
            case 1: colour = green; pattern = "+%d"; break;
            case 2: case 3: case 4: colour = white; pattern = "+%dpt"; break;
            case 5: colour = red; pattern = "-%dpt"; break;
            default: return false;
        }
    }
    text = format(pattern, value);
    if (critical) text += "\nCritical!";
    return true;
}

// ---- updates ----

void BattleDisplay::setVqGetupText(int level, int cost, float rate) {
    // Level 0 leaves the three labels as they were instead of clearing them.
    if (level == 0) return;
    setText(m_vqLevelLabel, format("%d", level));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    setText(m_vqRateLabel, text);
    setText(m_vqCostLabel, vqCostText(level, cost));
}

void BattleDisplay::setRescueCount(int n) {
    setText(m_rescueCostLabel, rescueCostText(n));
    setText(m_rescueCountLabel, format("%d", n));
}

void BattleDisplay::setRewardLabelText(int index, int value) {
    if (index < 0 || index >= kRewardCounters) return;
    setText(m_rewardLabels[index], rewardText(index, value));
}

int BattleDisplay::getRewardLabelText(int index) const {
    if (index < 0 || index >= kRewardCounters || !m_rewardLabels[index]) return 0;
    // The label's text is the only store read here. Leading zeros do not matter to atoi ("00042"
    // gives 42), and the blank initial text reads as 0.
    return std::atoi(m_rewardLabels[index]->getString().c_str());
}

void BattleDisplay::setRemainEnemy(int n) {
    // The number is kept beside the label so that decRemainEnemy can count down from it.
    m_remainEnemy = n;
    setText(m_remainEnemyLabel, format("x %02d", m_remainEnemy));
}

// Stops at zero, so a surplus call does not show a negative count; setRemainEnemy itself does not
// clamp.
void BattleDisplay::decRemainEnemy() { setRemainEnemy(std::max(0, m_remainEnemy - 1)); }

void BattleDisplay::setWaveText(int wave, int waveMax) {
    if (m_mode != 0) return;
    char text[48];
    std::snprintf(text, sizeof text, "BATTLE %d/%d", wave, waveMax);
    setText(m_waveLabel, text);
}

// The sign of dt sets the direction: a positive step counts up, a negative one counts down.
void BattleDisplay::setTransitTime(float dt) { resetTransitTime(m_transitTime + dt); }

void BattleDisplay::resetTransitTime(float seconds) {
    // Stored before any label is looked at, so the time runs on even when no clock was created.
    m_transitTime = seconds;
    if (m_mode == 0) {
        setText(m_transitTimeLabel, elapsedText(m_transitTime));
        return;
    }
    if (!m_raidTimeLabel) return;
    std::string text = raidText(m_transitTime);
    if (m_raidTimeLabel->getString() != text) m_raidTimeLabel->setString(text);
    // The flag limits the font change to one per label instead of one per tick. This method does
    // not turn the clock green again.
    if (!m_raidClockRed && isRaidClockRed(m_transitTime)) {
        m_raidClockRed = true;
        m_raidTimeLabel->setFntFile(kRaidFontRed);
    }
}

std::string BattleDisplay::getTransitTime() const {
    // The label's own text wins over the stored seconds; the text is computed only while there is
    // no label.
    if (m_mode == 0) return m_transitTimeLabel ? m_transitTimeLabel->getString() : elapsedText(m_transitTime);
    return m_raidTimeLabel ? m_raidTimeLabel->getString() : raidText(m_transitTime);
}

// ---- minimap ----

float BattleDisplay::minimapFraction(float x) const {
    float width = misc::getScreenWD();
    // Guards the two divisions below; without a width or a base distance every marker lands at the
    // left end.
    if (width <= 0 || m_baseDistance <= 0) return 0;
    // Takes off a margin of 3% of the width, then measures in screen widths against
    // m_baseDistance. With width 1000, margin 30 and base distance 2, x = 1030 gives 0.5. The
    // clamp keeps units outside the field at the ends of the map.
    float c = (x - misc::getScreenWD(0.03f)) / width / m_baseDistance;
    return std::clamp(c, 0.0f, 1.0f);
}

void BattleDisplay::setMarkerPosition(engine::Sprite* sprite, float x) const {
    if (!sprite) return;
    float c = minimapFraction(x);
    // The map strip runs from 0.3645 to 0.642 of the screen width; c = 0.5 lands at 0.50325.
    sprite->setPosition(misc::getScreenWD(0.3645f + 0.2775f * c), misc::getScreenHT(0.82f));
}

// Markers stay on their layer once placed there and are hidden and shown:
// taking a node off the tree and back every frame costs far more than the
// markers' drawing.
void BattleDisplay::resetMarkers() {
    // Hiding is what frees a marker: setMarkers takes visible placed ones as in use, so call this
    // before a new round of positions.
    for (auto& pool : m_markers)
        for (engine::Sprite* sprite : pool)
            if (sprite->isVisible()) sprite->setVisible(false);
}

void BattleDisplay::setMarkers(engine::Node* layer, int z, const std::vector<float>& xs, int side) {
    if (side < 0 || side > 1 || !layer || xs.empty()) return;
    auto& pool = m_markers[side];
    // The index only moves forward, since a marker handed out turns visible and is passed over on
    // the next turn. Markers shown by an earlier call are passed over too, so several calls
    // without a reset add up. A sprite without a parent counts as free although it is visible from
    // the start.
    std::size_t next = 0;
    for (float x : xs) {
        while (next < pool.size() && pool[next]->getParent() && pool[next]->isVisible()) ++next;
        engine::Sprite* sprite = nullptr;
        if (next < pool.size()) {
            sprite = pool[next];
        } else {
            // The pool ran out, so it grows by one sprite, retained like those of createMarkers
            // and reused in later rounds.
            char file[48];
            std::snprintf(file, sizeof file, "dlc/battle/minimap_chr%02d.png", side);
            sprite = engine::Sprite::create(file);
            if (!sprite) return;
            sprite->retain();
            pool.push_back(sprite);
        }
        setMarkerPosition(sprite, x);
        if (sprite->getParent() != layer) {
            // A node can have only one parent, so it leaves the old layer first; it is merely
            // moving, hence no cleanup.
            if (sprite->getParent()) sprite->removeFromParentAndCleanup(false);
            layer->addChild(sprite, z);
        } else if (sprite->getZOrder() != z) {
            layer->reorderChild(sprite, z);
        }
        sprite->setVisible(true);
    }
}

std::size_t BattleDisplay::markersShown(int side) const {
    if (side < 0 || side > 1) return 0;
    // The parent is tested as well because pooled sprites that were never placed are still marked
    // visible.
    return static_cast<std::size_t>(
        std::count_if(m_markers[side].begin(), m_markers[side].end(),
                      [](engine::Sprite* s) { return s->getParent() != nullptr && s->isVisible(); }));
}

// ---- floating numbers and marks ----

// Numbers come and go many times a second in a fight, and a label's picture
// is drawn from its font when first shown: a finished number goes back to a
// pool by its text, and the next number of the same text takes it again.
engine::LabelTTF* BattleDisplay::takeNumberLabel(const std::string& text) {
    auto found = m_freeNumbers.find(text);
    if (found != m_freeNumbers.end()) {
        engine::LabelTTF* label = found->second;
        m_freeNumbers.erase(found);
        // Hands over the retain taken in returnNumberLabel: the label lives until the pool drains,
        // by when the caller must have added it to a parent.
        label->autorelease();
        // The label's last action faded it out to 0. Colour, position and visibility are set anew
        // by createDamageText.
        label->setOpacity(255);
        return label;
    }
    return ZVLabel::create(text, misc::getScreenRate(32));
}

void BattleDisplay::returnNumberLabel(engine::LabelTTF* label) {
    // A full pool drops the label. So does a label with children, because the pool is keyed by
    // text alone and the child would turn up on the next number.
    if (m_freeNumbers.size() >= kNumberPoolSize || !label->getChildren().empty()) {
        label->removeFromParent();
        return;
    }
    // The retain must come before the removal, as the parent may hold the last reference. The
    // cleanup stops the old actions, so the label starts its next use without them.
    label->retain();
    label->removeFromParentAndCleanup(true);
    m_freeNumbers.emplace(label->getString(), label);
}

engine::LabelTTF* BattleDisplay::createDamageText(int value, const engine::Vec2& point, float dx, float delay,
                                                  int style, bool toRight, bool critical) {
    std::string text;
    engine::Color3B colour;
    bool shown = damageText(value, style, m_mode == 1, critical, text, colour);
    // Only plain numbers come from the pool; critical ones carry a frame and are made fresh. A
    // refused style gets a blank label that stays hidden and runs no action, so the caller still
    // receives a node.
    engine::LabelTTF* label = shown && !critical ? takeNumberLabel(text)
                                                 : ZVLabel::create(shown ? text : std::string(" "),
                                                                   misc::getScreenRate(32));
    if (!label) return nullptr;
    label->setColor(colour);
    // Hidden until the Show in the sequence, so nothing is seen during the delay.
    label->setVisible(false);
    const float rise = misc::getScreenRate(100);
    label->setPosition(point.x, point.y + rise / 2);
    if (!shown) return label;
    if (critical) {
        if (engine::Sprite* frame = engine::Sprite::create("dlc/battle/critical_frame.png")) {
            frame->setPosition(misc::getScreenXIgnoredBorder(60), misc::getScreenYIgnoredBorder(20));
            label->addChild(frame, -1);
        }
    }
    float push = misc::getScreenRate(dx) * (toRight ? 1.0f : -1.0f);
    // A critical label ends with ReleaseAction, the others go back to the pool. The callback holds
    // a bare this, so the display has to outlive the labels still running.
    engine::FiniteTimeAction* last = critical ? static_cast<engine::FiniteTimeAction*>(ReleaseAction::create())
                                              : engine::CallFuncN::create([this](engine::Node* node) {
                                                    returnNumberLabel(static_cast<engine::LabelTTF*>(node));
                                                });
    // After the delay the number is knocked sideways and back in 0.1 s, rests 0.2 s, then rises
    // and fades for 0.5 s: 0.8 s in all. The end action must stay last, since it takes the label
    // off its parent.
    label->runAction(engine::Sequence::create(
        engine::DelayTime::create(delay), engine::Show::create(),
        engine::MoveBy::create(0.05f, engine::Vec2(push, 0)), engine::MoveBy::create(0.05f, engine::Vec2(-push, 0)),
        engine::DelayTime::create(0.2f),
        engine::Spawn::create(engine::MoveBy::create(0.5f, engine::Vec2(0, rise)), engine::FadeOut::create(0.5f)),
        last));
    return label;
}

void BattleDisplay::createLvUpText(int slot) {
    // The UI particle layer is shared, so its cache setting is saved, switched for this one effect
    // and put back as it was. Slots are 0.15 of the width apart: slot 2 plays at 0.38.
    ParticleLayer* ui = ParticleLayer::sharedUI();
    bool ignored = ui->isIgnoreCache();
    ui->setIgnoreCache(true);
    ui->createSsba("battle_powerup_anime_1", screenAt(0.08f + 0.15f * static_cast<float>(slot), 0.34f), 0, false,
                   false);
    ui->setIgnoreCache(ignored);
}

void BattleDisplay::createTransformText(int slot) {
    // Same save and restore of the shared setting as in createLvUpText, and the same place for a
    // slot, so both effects sit over the same spot.
    ParticleLayer* ui = ParticleLayer::sharedUI();
    bool ignored = ui->isIgnoreCache();
    ui->setIgnoreCache(true);
    ui->createSsba("battle_transform_anime_1", screenAt(0.08f + 0.15f * static_cast<float>(slot), 0.34f), 0, false,
                   false);
    ui->setIgnoreCache(ignored);
}
