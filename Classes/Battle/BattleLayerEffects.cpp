// What the battle's events show and play: the bases' bars and quake, the
// wave intro, the boss warning and gauge, attack and hit effects with their
// sounds, and the once-a-second status effects over the units.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Battle/BattleLayer.h"
#include "Battle/BattleUnitView.h"
#include "Battle/SkillEffectLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/SinCurveAction.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/BMFont.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/Scale9Sprite.h"

using battle::BattleEvent;
using battle::BattleEventType;
using battle::BattleUnit;

namespace {

// playWarningBoss starts this sound and keeps its id in m_warningSeId; playWarningBoss2 stops it
// by that id two seconds later.
constexpr int kWarningSe = 9020;
constexpr int kBossSe = 6187;
constexpr int kClearSe = 9010;
// The two motions of the player base's advance: transformPBase1 plays the first, and
// transformPBase2 goes over to the second 0.4 s later.
constexpr int kPlayerBaseTransformMotion = 17;
constexpr int kPlayerBaseDriveMotion = 1;
// Seconds for the move started by movePBase. The move begins about 0.5 s after the clear sequence,
// so it ends some 3.7 s after it, well behind the enemy base's 1.5 s withdrawal.
constexpr float kPlayerBaseMoveTime = 3.2f;
constexpr int kEnemyBaseWithdrawMotion = 17;
constexpr float kEnemyBaseWithdrawTime = 1.5f;
// Units whose vehicle form attacks with the robot voice effect.
constexpr int kSoundRoboArray[] = {5, 27, 39, 61, 62, 63, 64};

// Only setAttackEffect asks this, and only for units in form 1. A listed card gets effect 81
// whatever its element or weapon type.
bool isRoboVoice(int cardId) {
    return std::find(std::begin(kSoundRoboArray), std::end(kSoundRoboArray), cardId) != std::end(kSoundRoboArray);
}

// Gives the x scale of a bar, kept within 0 and 1 so that a bar is neither mirrored by negative HP
// nor drawn past its full width. With a max of 200, a value of 150 gives 0.75, -20 gives 0 and 250
// gives 1. A max of 0 or less gives an empty bar instead of a division by zero.
float clampRatio(int value, int max) {
    if (max <= 0) return 0.0f;
    float ratio = static_cast<float>(value) / static_cast<float>(max);
    return ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
}

engine::Vec2 windowCentre() {
    engine::Size size = engine::Director::getInstance()->getWinSize();
    return engine::Vec2(size.width / 2, size.height / 2);
}

}  // namespace

// ---- events ----

void BattleLayer::handleEvent(const BattleEvent& event) {
    // An event with unit id 0 names no unit, and a named one may already have left the model. Both
    // leave unit null, so every use of it below, or the method it is handed to, has to check it.
    const BattleUnit* unit = event.unitId ? m_model->findUnit(event.unitId) : nullptr;
    switch (event.type) {
        // Handing a base back ends the hold that transformPBase1 and withdrawEBase took for the
        // clear sequence. Delayed steps of that sequence which are still waiting then find the
        // base no longer held and stop.
        case BattleEventType::WaveStart:
            // The base stands again where the wave start puts it.
            if (BattleUnitView* base = viewOf(m_model->m_playerBase.get())) base->handBack();
            if (BattleUnitView* base = viewOf(m_model->m_enemyBase.get())) base->handBack();
            buildPlayerBaseHpBar();
            showWaveStartPlate();
            break;
        case BattleEventType::WaveIntroStart:
            showBattleNumber();
            break;
        case BattleEventType::WaveIntroEnd:
            hideBattleNumber();
            break;
        case BattleEventType::EnemySpawned:
            // Raids get no gauge of this kind. The gauge methods look bosses up by id and return
            // when they find none, so the later events need no raid check.
            if (event.flag && unit && m_model->m_questCategoryId != kRaidCategory) buildBossGauge(unit);
            break;
        case BattleEventType::BossWarningStart: {
            addBlackLayer();
            playWarningBoss();
            // The race is copied out now because the unit may be gone when the delayed call runs.
            // Without a unit it is 0, which playWarningBoss2 treats like every race other than 1.
            int race = unit ? unit->m_race : 0;
            runDelayed(2.0f, [this, race] { playWarningBoss2(race); });
            break;
        }
        case BattleEventType::BossWarningEnd:
            removeBlackLayer();
            break;
        case BattleEventType::Swing:
            setAttackEffect(unit, event.delay);
            break;
        // A value2 of 0 picks the small hit effect, any other value the medium one.
        case BattleEventType::UnitHit:
            // A killed unit gets its death handling only, no hit reaction.
            if (unit && unit->m_hp >= 1) setDamagedAction(unit, event.value2 == 0, event.delay);
            break;
        case BattleEventType::BerserkOn:
            // The first stage starts the warning loop in any case.
            showBerserk("boss_berserkermode_powerup", true);
            break;
        case BattleEventType::Berserk2On:
            // The second stage restarts the warning only if one is up. If it was cleared or could
            // not be made, just the power-up animation plays.
            showBerserk("boss_berserkermode_super_powerup", m_berserkWarning != nullptr);
            break;
        case BattleEventType::UnitHealed:
            if (unit && event.value2 == 1)
                ParticleLayer::shared()->createSsba(901, engine::Vec2(unit->m_x, unit->m_y), event.delay, false, true);
            break;
        case BattleEventType::HealerSwingEffect:
            if (BattleUnitView* view = unit ? viewOf(unit) : nullptr) {
                engine::Vec2 point = view->effectPoint();
                // A point with a zero coordinate counts as no effect point, the same test as in
                // setAttackEffect, and nothing is drawn.
                if (point.x != 0 && point.y != 0)
                    ParticleLayer::shared()->createSsba(91, point, event.delay, event.flag, true);
            }
            break;
        case BattleEventType::BaseInvincibleStart:
            enableBaseHpBar(1);
            runDelayed(2.0f, [this] { disableBaseHpBar(1); });
            break;
        case BattleEventType::SkillDamageStart:
            misc::playSe(event.value);
            break;

        case BattleEventType::UnitKnockedBack:
            // The large hit effect is kept for knock-backs. It uses its own fixed delay, not the
            // event's.
            setHitEffectL(unit);
            break;
        case BattleEventType::EnemyDied: {
            int set = event.value;
            // A set of 0 means no death effect. The sound and the clean-up below still run.
            if (set != 0) {
                // The unit may already be out of the model here; unitPoint then falls back on the
                // position carried by the event.
                engine::Vec2 at = unitPoint(unit, &event);
                at.y += misc::getScreenRate(50);
                char name[16];
                // Appending "03" to the set gives its third effect: set 5 becomes "503" and then
                // the number 503, the same as 100 * 5 + 3. Sixteen characters hold the longest
                // int, the two digits and the end mark.
                std::snprintf(name, sizeof name, "%d03", set);
                ParticleLayer::shared()->createSsba(std::atoi(name), at, event.delay, false, true);
            }
            misc::playSe(2);
            removeBossGauge(event.unitId);
            // The berserk animations belong to the boss, so the death of an ordinary enemy leaves
            // them running.
            if (unit && unit->m_isBoss) clearBerserk();
            break;
        }
        case BattleEventType::EnemyRemoved:
            // A boss that died has lost its gauge already. Removing an id that has no gauge does
            // nothing, so both events can ask for it.
            removeBossGauge(event.unitId);
            if (unit && unit->m_isBoss) clearBerserk();
            break;
        case BattleEventType::BaseHit: {
            // A value2 of 1 means that the enemy's base was hit, anything else the player's.
            bool enemy = event.value2 == 1;
            SSPlayer* base = basePlayer(enemy);
            const BattleUnit* attacker = event.otherId ? m_model->findUnit(event.otherId) : nullptr;
            // The attacker may be unnamed or already gone; the battle's current sound set then
            // stands in for its element.
            int element = attacker ? attacker->m_element : m_model->m_seSet;
            // The last argument turns the effects towards the field: to the right of the player's
            // base, to the left of the enemy's.
            if (base) setHitEffectToBase(base, element, !enemy);
            // The full damage as a number at the base.
            if (base && m_charaLayer) {
                // The number goes 50 scaled units right of and above the base. It is added to the
                // character layer because the base's position is read in that layer's coordinates.
                engine::Vec2 at(base->getPositionX() + misc::getScreenRate(50),
                                base->getPositionY() + misc::getScreenRate(50));
                if (engine::LabelTTF* label =
                        m_display.createDamageText(event.value, at, 25, event.delay, 0, !enemy, event.flag))
                    m_charaLayer->addChild(label, 1501);
            }
            // Only the player base's bar is brought up by a hit and hidden again after two
            // seconds; the enemy base's bar is not touched here.
            if (!enemy) {
                enableBaseHpBar(1);
                runDelayed(2.0f, [this] { disableBaseHpBar(1); });
            }
            // The quake waits for the hit's own delay. The callback keeps only the side and looks
            // the base up when it runs, so no pointer to a player is held over the wait.
            runDelayed(event.delay, [this, enemy] { enemy ? quakeEnemyBase() : quakePlayerBase(); });
            break;
        }
        case BattleEventType::OnceASecond:
            addPlayerEffect();
            break;
        case BattleEventType::WaveWon:
            ParticleLayer::sharedUI()->createParticle(1, misc::getScreenXY(900, 300), 0.0f);
            break;
        case BattleEventType::ClearSequence: {
            // What the last wave drew goes; the next wave's motions are
            // loaded ahead while the sequence runs.
            purgeDrawnCaches();
            UniteSkillEffectLayer::clearCache();
            m_purgedThisFrame = true;
            engine::Sprite* plate = engine::Sprite::create("dlc/battle/victory.png");
            if (plate) {
                float w = plate->getContentSize().width;
                // The plate starts with its centre half its width beyond the right edge, so it is
                // just out of view, and slides to the middle after 0.5 s.
                plate->setPosition(misc::getScreenWD(1.0f) + w / 2, misc::getScreenHT(0.5f));
                addChild(plate, 80021);
                plate->runAction(engine::Sequence::create(
                    engine::DelayTime::create(0.5f),
                    engine::MoveTo::create(0.5f, engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f))),
                    engine::DelayTime::create(1.3f), engine::RemoveSelf::create()));
            }
            engine::Size win = engine::Director::getInstance()->getWinSize();
            engine::LayerColor* cover = engine::LayerColor::create(engine::Color4B(0, 0, 0, 180), win.width, win.height);
            if (cover) {
                // The colour above comes with an alpha of 180, so the cover has to be set to 0
                // first for the fade to 180 to be seen. Its 0.8 s fade and 1.5 s wait end at 2.3
                // s, together with the plate's 0.5 + 0.5 + 1.3 s, and both remove themselves.
                cover->setOpacity(0);
                addChild(cover, 80020);
                cover->runAction(engine::Sequence::create(engine::FadeTo::create(0.8f, 180),
                                                          engine::DelayTime::create(1.5f),
                                                          engine::RemoveSelf::create()));
            }
            // The enemy base starts to leave first. By the time movePBase runs it is already on
            // its way, and the player base's target is worked out from where it stands then.
            withdrawEBase();
            transformPBase1();
            // The three steps of the advance run at 0, 0.4 and 0.5 s. The inner delay is started
            // from inside the outer one, so the move cannot come before the drive motion.
            runDelayed(0.4f, [this] {
                transformPBase2();
                runDelayed(0.1f, [this] { movePBase(); });
            });
            misc::playSe(kClearSe);
            break;
        }
        case BattleEventType::Victory: {
            SSPlayer* base = basePlayer(true);
            // The effect is placed on the enemy's base, and left out if that base has no player to
            // take a position from.
            if (base) ParticleLayer::shared()->createSsba(101, base->getPosition(), 0.0f, false, true);
            break;
        }
        case BattleEventType::Defeat:
            ParticleLayer::sharedUI()->createParticle(1, misc::getScreenXY(60, 300), 0.0f);
            break;
        case BattleEventType::BattleEnd:
            showBattleEnd(event.value == 1);
            break;
        case BattleEventType::EnergyChanged:
            // Only a change with a value2 of 1 or more plays the counter's animation; other energy
            // changes show nothing here.
            if (event.value2 >= 1)
                ParticleLayer::sharedUI()->createSsba("itemcount_05", misc::getScreenXY(755, 165), 0.0f, false, true);
            break;
        case BattleEventType::UnitSortied:
            // A sent party unit's panel (sent by a tap or by a resumed wave) shows its edge lit.
            if (unit && unit->isPartyUnit() && unit->m_slot >= 0 && unit->m_slot < 5) setEdgePicture(unit->m_slot, "r");
            break;
        case BattleEventType::UnitLevelUp:
        case BattleEventType::UnitTransformed:
            // Level-ups share this case but make no sound here. A transformation plays sound 3
            // when its value is 1 and sound 4 otherwise.
            if (event.type == BattleEventType::UnitTransformed) misc::playSe(event.value == 1 ? 3 : 4);
            break;
        default:
            break;
    }
}

// The unit's present position comes first, then the one recorded in the event, and the origin if
// there is neither. The event's point matters for units that the model has already dropped.
engine::Vec2 BattleLayer::unitPoint(const BattleUnit* unit, const BattleEvent* event) const {
    if (unit) return engine::Vec2(unit->m_x, unit->m_y);
    if (event) return engine::Vec2(event->x, event->y);
    return engine::Vec2();
}

// Null when the base has no view or the view has no player yet, so callers check the result before
// using it.
SSPlayer* BattleLayer::basePlayer(bool enemy) const {
    const battle::UnitRef& base = enemy ? m_model->m_enemyBase : m_model->m_playerBase;
    BattleUnitView* view = viewOf(base.get());
    return view ? view->player() : nullptr;
}

// ---- the player base's advance ----

void BattleLayer::transformPBase1() {
    BattleUnitView* view = viewOf(m_model->m_playerBase.get());
    if (!view) return;
    view->hold();
    view->playHeld(kPlayerBaseTransformMotion, false);
}

void BattleLayer::transformPBase2() {
    BattleUnitView* view = viewOf(m_model->m_playerBase.get());
    if (!view || !view->isHeld()) return;  // the next wave took the base back
    view->playHeld(kPlayerBaseDriveMotion, true);
}

// Last step of the advance. It needs players for both bases, since the target is measured from the
// enemy's, and leaves the player base where it is if one is missing or the base was handed back in
// the meantime.
void BattleLayer::movePBase() {
    BattleUnitView* view = viewOf(m_model->m_playerBase.get());
    SSPlayer* enemyBase = basePlayer(true);
    if (!view || !view->isHeld() || !view->player() || !enemyBase) return;
    // The enemy base's x on the character layer plus 200 scaled units, read
    // as a design x (the enemy base's withdraw target is worked out alike).
    engine::Vec2 target(misc::getScreenX(enemyBase->getPositionX() + misc::getScreenRate(200)),
                        misc::getScreenHT(0.52f));
    view->player()->runAction(engine::MoveTo::create(kPlayerBaseMoveTime, target));
}

// The enemy base's part of the clear sequence. The motion is played even without a player to move,
// but the slide needs one. Once the slide runs it also keeps quakes off, because quakeBase leaves
// a node with a running action alone.
void BattleLayer::withdrawEBase() {
    BattleUnitView* view = viewOf(m_model->m_enemyBase.get());
    if (!view) return;
    view->hold();
    view->playHeld(kEnemyBaseWithdrawMotion, false);
    SSPlayer* player = view->player();
    if (!player) return;
    player->setFlipX(false);
    // Its own x on the character layer plus 200 scaled units, read as a
    // design x, like the player base's advance target.
    engine::Vec2 target(misc::getScreenX(player->getPositionX() + misc::getScreenRate(200)),
                        misc::getScreenHT(0.52f));
    // This has to come before the runAction below, or it would stop the new move as well.
    player->stopAllActions();  // a quake still running ends here
    player->runAction(engine::MoveTo::create(kEnemyBaseWithdrawTime, target));
}

// ---- the bases' bars ----

void BattleLayer::updatePlayerBaseDispHp() {
    // A missing bar means that the set has not been built. The label and the background are used
    // below without a check, so they must exist whenever the bar does.
    if (m_model->m_questCategoryId == kRaidCategory || !m_playerBaseHpBar) return;
    char text[24];
    std::snprintf(text, sizeof text, "%d", m_model->m_playerBaseHp);
    // The text is set only when it differs, so unchanged HP does not make the label lay itself out
    // again.
    if (m_playerBaseHpLabel->getString() != text) m_playerBaseHpLabel->setString(text);
    m_playerBaseHpBar->setScaleX(clampRatio(m_model->m_playerBaseHp, m_model->m_playerBaseMaxHp));
    // Only x follows the base; the height is a fixed share of the screen.
    if (m_model->m_playerBase) {
        float x = m_model->m_playerBase->m_x;
        float y = misc::getScreenHT(0.78125f);
        m_playerBaseHpBg->setPosition(x, y);
        // The fill is placed half its full width left of the base, while the background and the
        // label take the base's own x.
        m_playerBaseHpBar->setPosition(x - m_playerBarWidth / 2, y);
        m_playerBaseHpLabel->setPosition(x, y + misc::getScreenRate(8));
    }
}

// Refreshes the number and the fill only. Unlike the player's bar, this one is not moved here.
void BattleLayer::updateEnemyBaseDispHp() {
    if (!m_enemyBaseHpBar) return;
    char text[24];
    std::snprintf(text, sizeof text, "%d", m_model->m_enemyBaseHp);
    if (m_enemyBaseHpLabel->getString() != text) m_enemyBaseHpLabel->setString(text);
    m_enemyBaseHpBar->setScaleX(clampRatio(m_model->m_enemyBaseHp, m_model->m_enemyBaseMaxHp));
}

// which: 1 the player base, 2 the enemy base; other values change nothing.
void BattleLayer::setBaseHpBarVisible(int which, bool visible) {
    if (m_model->m_questCategoryId == kRaidCategory) return;
    // The entries stay null for any which other than 1 or 2 and for parts not built yet. The loop
    // skips nulls, so this can be called before the bars exist.
    engine::Node* nodes[3] = {nullptr, nullptr, nullptr};
    if (which == 1) {
        nodes[0] = m_playerBaseHpBg, nodes[1] = m_playerBaseHpBar, nodes[2] = m_playerBaseHpLabel;
    } else if (which == 2) {
        nodes[0] = m_enemyBaseHpBg, nodes[1] = m_enemyBaseHpBar, nodes[2] = m_enemyBaseHpLabel;
    }
    for (engine::Node* node : nodes)
        if (node) node->setVisible(visible);
}

void BattleLayer::enableBaseHpBar(int which) { setBaseHpBarVisible(which, true); }
void BattleLayer::disableBaseHpBar(int which) { setBaseHpBarVisible(which, false); }
// The two start variants are fixed to the player base's bar; the enemy's is left as it is.
void BattleLayer::enableBaseHpBarAtStart() { enableBaseHpBar(1); }
void BattleLayer::disableBaseHpBarAtStart() { disableBaseHpBar(1); }

// ---- the boss gauge ----

void BattleLayer::buildBossGauge(const BattleUnit* boss) {
    int uid = boss->getEnemyUniqueId();
    // A gauge left under the same id goes first; overwriting its entry would leave the old nodes
    // on the layer with nothing to remove them.
    removeBossGauge(uid);
    BossGauge gauge;
    gauge.plate = engine::Node::create();
    engine::Scale9Sprite* bg = engine::Scale9Sprite::create("dlc/battle/hp_bg.png");
    gauge.bar = engine::Scale9Sprite::create("dlc/battle/hp_square.png");
    gauge.label = ZVLabel::create("", misc::getScreenRate(16));
    // Nothing is attached to the layer or stored yet at this point, so a failed creation leaves
    // the boss without a gauge, not with half of one.
    if (!gauge.plate || !bg || !gauge.bar || !gauge.label) return;
    const BarSizes sizes = baseBarSizes();
    gauge.barWidth = sizes.barWidth;
    bg->setPreferredSize(engine::Size(sizes.bgWidth, sizes.bgHeight));
    gauge.bar->setPreferredSize(engine::Size(gauge.barWidth, sizes.barHeight));
    // Anchored at its left end, the bar shrinks towards the left when setScaleX is applied. For a
    // width of 200 it starts at x -100 and reaches 100 when full, and 0 at half HP.
    gauge.bar->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    gauge.bar->setPositionX(-gauge.barWidth / 2);
    gauge.plate->addChild(bg);
    gauge.plate->addChild(gauge.bar);
    int protector = boss->protectorTypeNow();
    const char* plate = protector == 2 ? "dlc/battle/strong9.png" : protector == 3 ? "dlc/battle/fast9.png"
                                                                                  : "dlc/battle/normal9.png";
    if (engine::Sprite* mark = engine::Sprite::create(plate)) {
        mark->setScale(0.66f);
        // For a bar 300 wide this is x -200, 50 beyond the bar's left end at -150.
        mark->setPositionX(-gauge.barWidth / 1.5f);
        gauge.plate->addChild(mark);
    }
    // The boss's element icon, left of the protector plate.
    const std::string elementIcon = getElemIcon(boss->m_element - 1);
    if (engine::Sprite* element = elementIcon.empty() ? nullptr : engine::Sprite::create(elementIcon)) {
        element->setScale(0.12f);
        // Scaled by 0.12, an icon 500 wide takes 60, so with a bar 300 wide it sits at (-60 - 300)
        // / 1.5 = -240, 40 further left than the protector plate.
        element->setPositionX((-element->getContentSize().width * 0.12f - gauge.barWidth) / 1.5f);
        gauge.plate->addChild(element);
        gauge.element = element;
    }
    // The label is one step higher than the plate, so that the number is drawn over the bar.
    m_charaLayer->addChild(gauge.plate, 80010);
    m_charaLayer->addChild(gauge.label, 80011);
    // The gauge has to be stored before the update below, which finds it through this map. In the
    // other order the gauge would not be placed or filled until a later update.
    m_bossGauges[uid] = gauge;
    updateEnemyBossDispHp(boss);
    misc::playSe(kBossSe);
    misc::playBgm(kClearSe, true);
}

// Takes both nodes off the layer and forgets the gauge; the plate's children go with it. An
// unknown id does nothing. The id is taken by value because syncBossGauges passes the key of the
// very entry erased here.
void BattleLayer::removeBossGauge(int uniqueId) {
    auto found = m_bossGauges.find(uniqueId);
    if (found == m_bossGauges.end()) return;
    if (found->second.plate) found->second.plate->removeFromParent();
    if (found->second.label) found->second.label->removeFromParent();
    m_bossGauges.erase(found);
}

void BattleLayer::updateEnemyBossDispHp(const BattleUnit* boss) {
    if (!boss) return;
    auto found = m_bossGauges.find(boss->getEnemyUniqueId());
    if (found == m_bossGauges.end()) return;
    BossGauge& gauge = found->second;
    // Plate and label share one point, 280 scaled units above the boss, set again at each update
    // so that the gauge follows it.
    engine::Vec2 at(boss->m_x, boss->m_y + misc::getScreenRate(280));
    gauge.plate->setPosition(at);
    gauge.bar->setScaleX(clampRatio(boss->m_hp, boss->m_maxHp));
    char text[24];
    // HP below zero is shown as 0, in step with the bar, whose ratio is clamped the same way.
    std::snprintf(text, sizeof text, "%d", boss->m_hp > 0 ? boss->m_hp : 0);
    if (gauge.label->getString() != text) gauge.label->setString(text);
    gauge.label->setPosition(at);
}

// Brings every gauge up to date and drops those whose boss the model no longer knows, whether or
// not an event announced it.
void BattleLayer::syncBossGauges() {
    for (auto it = m_bossGauges.begin(); it != m_bossGauges.end();) {
        // Taken before the removal, which erases the current entry and makes its iterator
        // unusable.
        auto next = std::next(it);
        const BattleUnit* boss = m_model->findUnit(it->first);
        if (boss) {
            updateEnemyBossDispHp(boss);
        } else {
            removeBossGauge(it->first);
        }
        it = next;
    }
}

// ---- quake, cover, warning, intro ----

// A base that is already quaking is left alone.
void BattleLayer::quakeBase(engine::Node* sprite) {
    // Any running action counts, not only a quake, so a base on the move is not shaken either. A
    // null node is accepted because a base may have no player.
    if (!sprite || sprite->getNumberOfRunningActions() > 0) return;
    // The first argument grows with the scheduler's time scale and the second shrinks with it, so
    // a faster battle does not change the look of the quake. With u at 0.5, scale 1 gives 0.25 and
    // 90, scale 2 gives 0.5 and 45; the product is 22.5 both times. A scale of 0 or less is taken
    // as 1, as the second one is divided by it.
    float s = getScheduler()->getTimeScale();
    if (s <= 0.0f) s = 1.0f;
    float u = misc::randReal();
    sprite->runAction(SinCurveAction::create(0.25f * s, (1.0f + u) * 60.0f / s, misc::getScreenRate(16), 0.0f));
}

void BattleLayer::quakeEnemyBase() { quakeBase(basePlayer(true)); }
void BattleLayer::quakePlayerBase() { quakeBase(basePlayer(false)); }

void BattleLayer::addBlackLayer() {
    // There is one cover at a time. Without this a second warning would lose the pointer to the
    // first cover, which would then stay on screen.
    removeBlackLayer();
    engine::Size win = engine::Director::getInstance()->getWinSize();
    m_blackLayer = engine::LayerColor::create(engine::Color4B(0, 0, 0, 180), win.width, win.height);
    if (!m_blackLayer) return;
    // This replaces the alpha of 180 given in the colour, so the field stays about half visible.
    m_blackLayer->setOpacity(128);
    addChild(m_blackLayer, 110);
}

void BattleLayer::removeBlackLayer() {
    if (m_blackLayer) m_blackLayer->removeFromParent();
    // Cleared so that a second call, or the one at the start of addBlackLayer, does not touch a
    // removed node.
    m_blackLayer = nullptr;
}

void BattleLayer::playWarningBoss() {
    m_warningSeId = misc::playSe(kWarningSe, true);
    const char* name = m_model->m_questCategoryId == kRaidCategory ? "raidboss_appear_anime" : "warning_boss";
    ParticleLayer::sharedUI()->createSsba(name, windowCentre(), 0.0f, false, true);
}

// Second half of the warning, two seconds after playWarningBoss. Race 1 has its own animation and
// every other value, also the 0 of an unknown unit, gets the second one.
void BattleLayer::playWarningBoss2(int race) {
    if (m_warningSeId) misc::stopSe(m_warningSeId);
    m_warningSeId = 0;
    ParticleLayer::sharedUI()->createSsba(race == 1 ? "warning_boss_halvorn" : "warning_boss_kradask",
                                          windowCentre(), 0.0f, false, true);
}

// "BATTLE" left of "wave/waves" at the centre: in over 0.25 s, 1 s, out over 0.5 s.
void BattleLayer::showBattleNumber() {
    // Takes off what an earlier intro left before the two members are overwritten.
    hideBattleNumber();
    char text[24];
    std::snprintf(text, sizeof text, "%d/%d", m_model->m_wave, m_model->m_waveMax);
    engine::LabelBMFont* number = engine::LabelBMFont::create(text, "fonts/bitmap/battle_number.fnt");
    engine::Sprite* word = engine::Sprite::create("dlc/battle/battle.png");
    engine::Vec2 at = misc::getScreenXY(480, 320);
    engine::Node* nodes[2] = {number, word};
    // Both nodes are put at the same point. The number is anchored at its lower left corner and
    // the word at its lower right, so they meet there whatever their widths.
    if (number) number->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    if (word) word->setAnchorPoint(engine::Vec2(1.0f, 0.0f));
    for (engine::Node* node : nodes) {
        if (!node) continue;
        node->setPosition(at);
        node->setScale(misc::getScreenRate(0.5f));
        node->setOpacity(0);
        addChild(node, 1501);
        // The sequence does not end in RemoveSelf, as it does for the plates, because the members
        // still point at these nodes. They stay on the layer, faded out, until hideBattleNumber
        // takes them off.
        node->runAction(engine::Sequence::create(engine::FadeIn::create(0.25f), engine::DelayTime::create(1.0f),
                                                 engine::FadeOut::create(0.5f)));
    }
    m_battleNumber = number;
    m_battleWord = word;
}

void BattleLayer::hideBattleNumber() {
    if (m_battleNumber) m_battleNumber->removeFromParent();
    if (m_battleWord) m_battleWord->removeFromParent();
    m_battleNumber = nullptr;
    m_battleWord = nullptr;
}

// No member keeps the plate, so it removes itself after 0.2 + 2.0 + 0.5 = 2.7 s. The sound plays
// even if the picture could not be made.
void BattleLayer::showMissionStart() {
    engine::Sprite* plate = engine::Sprite::create("dlc/battle/mission_start.png");
    if (plate) {
        plate->setPosition(misc::getScreenXY(480, 320));
        plate->setOpacity(0);
        addChild(plate, 1501);
        plate->runAction(engine::Sequence::create(engine::FadeIn::create(0.2f), engine::DelayTime::create(2.0f),
                                                  engine::FadeOut::create(0.5f), engine::RemoveSelf::create()));
    }
    misc::playSe(0, false, true);
}

// The wave start's plate: "dlc/battle/mission_start.png" at the centre,
// fading out over 0.5 s.
void BattleLayer::showWaveStartPlate() {
    engine::Sprite* plate = engine::Sprite::create("dlc/battle/mission_start.png");
    if (!plate) return;
    plate->setPosition(misc::getScreenXY(480, 320));
    addChild(plate, 1501);
    plate->runAction(engine::Sequence::create(engine::FadeOut::create(0.5f), engine::RemoveSelf::create()));
}

// A berserk stage of the boss: its power-up animation at the window's centre
// (replacing the last one), and the warning loop (re)started under it.
void BattleLayer::showBerserk(const char* powerUp, bool warning) {
    ParticleLayer* ui = ParticleLayer::sharedUI();
    // Ends a player kept by one of the two members: the release answers the retain taken below,
    // and the null keeps it from being released twice.
    auto drop = [](SSPlayer*& player) {
        if (!player) return;
        player->stop();
        player->removeFromParent();
        player->release();
        player = nullptr;
    };
    drop(m_berserkEffect);
    m_berserkEffect = ui->createSsba(powerUp, windowCentre(), 0.0f, false, false);
    if (m_berserkEffect) {
        // The retain keeps the player usable through the member even if its layer lets go of it
        // first; the next berserk stage or clearBerserk releases it.
        m_berserkEffect->retain();
        m_berserkEffect->setZOrder(10000);
    }
    // Without the flag a loop that is already running is left as it is.
    if (!warning) return;
    drop(m_berserkWarning);
    m_berserkWarning = ui->createSsba("boss_berserkermode_keikoku_loop", windowCentre(), 0.0f, false, false);
    if (m_berserkWarning) {
        m_berserkWarning->retain();
        // A loop count of 0 repeats without end, so the warning stays until it is replaced or
        // cleared.
        m_berserkWarning->setLoop(0);
        m_berserkWarning->setZOrder(10000);
    }
}

void BattleLayer::clearBerserk() {
    // The list holds the addresses of the members, so the null is written to the members
    // themselves. That makes a second call harmless, as when a boss's death is followed by its
    // removal.
    for (SSPlayer** player : {&m_berserkEffect, &m_berserkWarning}) {
        if (!*player) continue;
        (*player)->stop();
        (*player)->removeFromParent();
        (*player)->release();
        *player = nullptr;
    }
}

// ---- attack and hit effects ----

void BattleLayer::setAttackEffect(const BattleUnit* unit, float delay) {
    if (!unit || !m_charaLayer) return;
    BattleUnitView* view = viewOf(unit);
    if (!view) return;
    engine::Vec2 point = view->effectPoint();
    if (point.x == 0 || point.y == 0) return;
    // The form is used as an index into the weapon types, so it is clamped first.
    int form = BattleUnit::clampForm(unit->m_form);
    int wt = unit->m_weaponType[form];
    int base = 0;
    if (wt == 1) {
        // Weapon type 1 in form 0 has no effect and no sound of its own at the swing.
        if (form == 0) return;
        base = 6;
    } else if (wt == 2) {
        base = 6;
    } else if (wt == 3) {
        base = form == 0 ? 11 : 6;
    } else {
        base = form == 0 ? 1 : 6;
    }
    // This replaces the base chosen above, and 81 is then used as it is, without the shift for the
    // element.
    if (form == 1 && isRoboVoice(unit->m_cardId)) base = 81;
    bool mirror = !unit->m_isEnemy;
    // These two cards have an animation of their own, played whatever the weapon type, form or
    // element. It returns before any sound is asked for.
    if (unit->m_cardId == 185 || unit->m_cardId == 29) {
        ParticleLayer::shared()->createSsba("effect_fire_attack", point, delay, mirror, true);
        return;
    }
    // Clamped to 1 to 5 so that the sum stays among the five numbers of its base, 6 to 10 for base
    // 6.
    int element = unit->m_element < 1 ? 1 : unit->m_element > 5 ? 5 : unit->m_element;
    int number = base == 81 ? 81 : base + element - 1;
    ParticleLayer::shared()->createSsba(number, point, delay, mirror, true);
    setSoundEffect(unit, 8000, number);
    // This weapon draws a second effect, five numbers after the first: with element 4 it is 11 + 4
    // + 4 = 19 beside 14.
    if (wt == 3 && form == 0) {
        ParticleLayer::shared()->createSsba(base + element + 4, point, delay, mirror, true);
        setSoundEffect(unit, 8000, number);
    }
}

// Kind 8000 comes from the swings and plays the number as given. Kind 8100 comes from the hits and
// ignores the number when the unit passed in is in form 0 with weapon type 1; an attack type of 2
// then plays 602.
void BattleLayer::setSoundEffect(const BattleUnit* unit, int kind, int number) {
    if (kind == 8100 && unit && unit->m_form == 0 && unit->m_weaponType[0] == 1) {
        misc::playSe(600 + unit->m_attackType);
        return;
    }
    misc::playSe(number);
}

namespace {

// A hit's explosion player, following its unit while it plays.
class FollowingPlayer : public battle::FollowingEffect {
public:
    // The retain keeps the player valid for as long as the unit's list holds this object, even if
    // the particle layer has dropped it. The player must not be null, which hitEffect checks. The
    // object is handed on by shared_ptr and not copied, since each destructor releases once.
    explicit FollowingPlayer(SSPlayer* player) : m_player(player) { m_player->retain(); }
    ~FollowingPlayer() override { m_player->release(); }
    bool isPlaying() const override { return m_player->isPlaying(); }
    // Only x follows the unit; the height stays where the hit was drawn.
    void moveToX(float x) override { m_player->setPositionX(x); }

private:
    SSPlayer* m_player;
};

// Effect n + offset of the battle's sound set at the unit; nothing for the
// tornado's set (above 800). Its player joins the unit's explosions.
void hitEffect(BattleLayer* layer, const BattleUnit* unit, int seSet, int offset, float delay) {
    if (!unit) return;
    int n = 100 * seSet;
    if (n > 800) return;
    engine::Vec2 at(unit->m_x, unit->m_y + misc::getScreenRate(50));
    SSPlayer* player = ParticleLayer::shared()->createSsba(n + offset, at, delay, false, true);
    if (player)
        if (BattleUnit* target = layer->model().findUnit(unit->getEnemyUniqueId()))
            target->addExplosion(std::make_shared<FollowingPlayer>(player));
    layer->setSoundEffect(unit, 8100, n + offset);
}

}  // namespace

// Large, medium and small use offsets 3, 2 and 1 of the set. The small one alone adds no delay of
// its own.
void BattleLayer::setHitEffectL(const BattleUnit* unit) { hitEffect(this, unit, m_model->m_seSet, 3, 0.2f); }
void BattleLayer::setHitEffectM(const BattleUnit* unit) { hitEffect(this, unit, m_model->m_seSet, 2, 0.2f); }
void BattleLayer::setHitEffectS(const BattleUnit* unit) { hitEffect(this, unit, m_model->m_seSet, 1, 0.0f); }

// Places three effects of the element's set around a point beside the base. They share one random
// height, so they spread around it together: with u at 40 they lie 40 above, 90 below and 90 above
// the base's y, in scaled units. The third has the shortest delay, so they show in the order m +
// 2, m, m + 1.
void BattleLayer::setHitEffectToBase(engine::Node* baseSprite, int element, bool towardsRight) {
    if (!baseSprite) return;
    float d = misc::getScreenX(100);
    if (!towardsRight) d = -d;
    float u = static_cast<float>(misc::randInt(100));
    // Element 3 gives 301, and the calls below add 302 and 303.
    int m = element >= 1 && element <= 5 ? 100 * element + 1 : 0;
    engine::Vec2 at = baseSprite->getPosition();
    ParticleLayer* field = ParticleLayer::shared();
    field->createSsba(m, engine::Vec2(at.x + d, at.y + misc::getScreenRate(u)), 0.7f, false, true);
    field->createSsba(m + 1, engine::Vec2(at.x + d + misc::getScreenRate(30), at.y - misc::getScreenRate(u + 50)),
                      1.2f, false, true);
    field->createSsba(m + 2, engine::Vec2(at.x + d - misc::getScreenRate(30), at.y + misc::getScreenRate(u + 50)),
                      0.2f, false, true);
}

// The model has switched the motion; the effect follows the hit delay
// (0.2 s when the hit has none).
void BattleLayer::setDamagedAction(const BattleUnit* unit, bool small, float delay) {
    if (!unit) return;
    if (delay == 0.0f) delay = 0.2f;
    // The id is kept in place of the pointer because the unit may be removed during the delay. It
    // is looked up again when the callback runs, and a unit that has gone gets no effect.
    int uid = unit->getEnemyUniqueId();
    runDelayed(delay, [this, uid, small] {
        const BattleUnit* target = m_model->findUnit(uid);
        if (!target) return;
        // The medium effect adds 0.2 s of its own after this delay. A hit without a delay so shows
        // its small effect after 0.2 s and its medium one after 0.4 s.
        if (small) {
            setHitEffectS(target);
        } else {
            setHitEffectM(target);
        }
    });
}

// ---- once a second ----

// Read when the battle takes the effect layers over, so that no effect of the
// fight reads a file: the dust, smoke and status particles of the field and
// the wave's end, the paralysis and evolution animations; and, kept for the
// whole battle (see keepFightAnimations), the other animations of the fight
// and the cut-ins' render targets.
void BattleLayer::preloadParticleEffects() {
    ParticleLayer* field = ParticleLayer::shared();
    ParticleLayer* ui = ParticleLayer::sharedUI();
    // These are the particle numbers that addPlayerEffect draws on the field; a number added there
    // belongs here too. The one for the UI layer marks the end of a wave or a defeat.
    for (int number : {1, 2, 3, 5}) field->preloadParticle(number);
    ui->preloadParticle(1);
    for (const char* name : {"paralyz_effect", "rare_anime_1"}) ui->addCacheSsba(name, engine::Vec2(), false);
    // The field's swings, hits and deaths (see setAttackEffect and hitEffect;
    // a hit's set is its attacker's element, 8 for robot voices) of the
    // elements that fight here, and the heals.
    std::vector<int> elements;
    // Clamps as setAttackEffect does, so that the numbers loaded are the ones asked for later, and
    // lists each element once.
    auto addElement = [&elements](int element) {
        element = std::clamp(element, 1, 5);
        if (std::find(elements.begin(), elements.end(), element) == elements.end()) elements.push_back(element);
    };
    for (int slot = 0; slot < 5; ++slot) {
        const BattleUnit* unit = m_model->deckUnit(slot);
        if (unit && unit->hasStats()) addElement(unit->m_element);
    }
    // All waves are gone through, not just the first, since enemies of later waves may bring other
    // elements.
    for (const auto& wave : m_model->stage().waves)
        for (const battle::EnemyPopInfo& row : wave) addElement(row.attackElements);
    // The numbers that do not depend on an element: the robot voice swing, the healer's swing, the
    // heal, and the hits of set 8.
    std::vector<int> numbers = {81, 91, 901, 801, 802, 803};
    for (int element : elements) {
        // The bases are those of setAttackEffect, with 16 for the second effect of weapon type 3.
        // Element 4 gives 4, 9, 14 and 19, and the loop below adds its hits 401 to 403.
        for (int base : {1, 6, 11, 16}) numbers.push_back(base + element - 1);
        for (int hit = 1; hit <= 3; ++hit) numbers.push_back(100 * element + hit);
    }
    for (int number : numbers) field->addCacheSsba(number, engine::Vec2(), false);
    keepFightAnimations();
    // The cut-ins' fonts; the canvases of the cut-ins (team cut-ins of up to
    // the party's size).
    for (const char* font : {"fonts/bitmap/skill_name.fnt", "fonts/bitmap/battle_number.fnt"})
        engine::BMFontConfiguration::load(font);
    // Empty deck slots and units without stats do not count, so the canvases match the largest
    // team cut-in this party can form.
    int partyUnits = 0;
    for (int slot = 0; slot < 5; ++slot) {
        const BattleUnit* unit = m_model->deckUnit(slot);
        if (unit && unit->hasStats()) ++partyUnits;
    }
    SkillEffectLayer::prepareCanvases(partyUnits);
    s_fightHolder = this;
}

// The animations played during the fight without the effect layers' caches
// (or after their purge), each read once for the battle: the panels' level-up
// and transformation glows, the cut-ins, the party's skill effects, the
// boss's warnings and berserk steps, the items and their counter, the fever's
// and jamming's animations where the battle rolls them (any but a raid), a
// raid's points. The command cut-in's
// pictures are all drawn for each one (its own are not held: one is as large
// as the frame); the team cut-ins keep theirs (a command skill's team cut-in
// shows the animation's own name plates).
void BattleLayer::keepFightAnimations() {
    for (const char* name : {"battle_powerup_anime_1", "battle_transform_anime_1", "skill_normal_skill01",
                             "itemcount_02", "itemcount_05", "battle_item1", "battle_item2"})
        ParticleLayer::keepSsba(name, true);
    // False here means that the pictures are not held with the animation.
    ParticleLayer::keepSsba("skill_cutin_anime_1", false);
    ParticleLayer::keepSsba("teamskill_unite_anime_1", true);  // the weapon skills' start-up cut-ins
    int partyUnits = 0;
    for (int slot = 0; slot < 5; ++slot) {
        const BattleUnit* unit = m_model->deckUnit(slot);
        if (!unit || !unit->hasStats()) continue;
        ++partyUnits;
        const battle::SkillRecord* skill = m_model->commandSkillOf(unit);
        // The effect's number is the skill's element ids times 1000, so 3 gives 3000. With 0 there
        // is no effect to keep.
        if (skill && skill->elementIds != 0) ParticleLayer::keepSsba(skill->elementIds * 1000, true);
    }
    // A team skill of n members: its cut-in and its effect.
    char name[40];
    // A team may be any size up to the whole party, so three units keep the cut-ins and effects
    // for 1, 2 and 3 members.
    for (int members = 1; members <= partyUnits; ++members) {
        std::snprintf(name, sizeof name, "teamskill_unite_anime_%d", members);
        ParticleLayer::keepSsba(name, true);
        std::snprintf(name, sizeof name, "unionskill_%d", members);
        ParticleLayer::keepSsba(name, true);
    }
    if (m_model->m_feverChecks)
        for (const char* name : {"bonus_zone_telop", "bonus_box_telop", "zone_second10", "boxget_anime", "orbit_anime"})
            ParticleLayer::keepSsba(name, true);
    if (m_model->m_jammingChecks)
        for (const char* name : {"jamming_telop", "jamming02_anime", "jamming03_anime", "jamming04_anime",
                                 "paralyz_effect"})  // the paralysing jamming's mark on the field layer
            ParticleLayer::keepSsba(name, true);
    const bool raid = m_model->m_questCategoryId == kRaidCategory;
    if (raid) ParticleLayer::keepSsba("pointget_pointget", true);
    // One boss row in any wave is enough; a stage without one skips the animations below.
    bool boss = false;
    for (const auto& wave : m_model->stage().waves)
        for (const battle::EnemyPopInfo& row : wave) boss = boss || row.isBoss;
    if (!boss) return;
    // The first name follows the same raid check as playWarningBoss. The names have to match those
    // used there, in playWarningBoss2 and in showBerserk, or the animation kept is not the one
    // played.
    for (const char* name : {raid ? "raidboss_appear_anime" : "warning_boss", "warning_boss_halvorn",
                             "warning_boss_kradask", "boss_berserkermode_powerup", "boss_berserkermode_super_powerup",
                             "boss_berserkermode_keikoku_loop"})
        ParticleLayer::keepSsba(name, true);
}

// Dust under vehicles on the move, smoke over retreating units, the buff,
// debuff and paralysis marks, and the glow of evolved units.
void BattleLayer::addPlayerEffect() {
    ParticleLayer* field = ParticleLayer::shared();
    ParticleLayer* ui = ParticleLayer::sharedUI();
    for (const std::vector<battle::UnitRef>* side : {&m_model->m_fieldUnits, &m_model->m_enemies}) {
        for (const battle::UnitRef& ref : *side) {
            const BattleUnit* unit = ref.get();
            // Bases and units without stats get no status effects.
            if (!unit || unit->isBase() || !unit->hasStats()) continue;
            engine::Vec2 at(unit->m_x, unit->m_y);
            engine::Vec2 above(unit->m_x, unit->m_y + misc::getScreenRate(50));
            // Dust needs the unit's sand flag, the vehicle form and a mode from 0 to 2. Mode 1
            // gets the smoke below as well.
            if (unit->m_sandFlag && unit->m_form == 1 && unit->m_mode >= 0 && unit->m_mode <= 2)
                field->createParticle(5, at, 0.0f);
            if (unit->m_mode == 1) field->createParticle(1, above, 0.0f);
            Marks& marks = m_marks[unit->getEnemyUniqueId()];
            // Worked out afresh each second. Comparing it with the remembered mark shows when
            // paralysis begins and when it ends.
            bool paralysed = false;
            for (const auto& entry : unit->m_buffs)
                if (entry.second.shown) marks.buff = true;
            for (const auto& entry : unit->m_debuffs) {
                if (!entry.second.shown) continue;
                // Debuff 65 is the paralysis. It has its own effect and does not count towards the
                // general debuff mark.
                if (entry.first == 65) {
                    paralysed = true;
                } else {
                    marks.debuff = true;
                }
            }
            if (marks.buff) field->createParticle(2, above, 0.0f);
            if (marks.debuff) field->createParticle(3, above, 0.0f);
            // One endless paralysis effect a unit, taken off when it ends.
            if (paralysed && !marks.paralysis) {
                // Set before the effect is made, so a failed creation is not tried again each
                // second while the paralysis lasts.
                marks.paralysis = true;
                marks.paralysisEffect = ui->createSsba("paralyz_effect", above, 0.0f, false, false);
                if (marks.paralysisEffect) {
                    // Released again in clearParalysisMark.
                    marks.paralysisEffect->retain();
                    marks.paralysisEffect->setLoop(0);
                }
            } else if (!paralysed && marks.paralysis) {
                clearParalysisMark(marks);
            }
            // The effect does not follow the unit by itself; it is put over the unit again once a
            // second.
            if (marks.paralysisEffect) marks.paralysisEffect->setPosition(above);
            if (!unit->m_isRescue) {
                auto card = m_model->stage().cards.find(unit->m_cardId);
                // A unit counts as evolved when its base card is known and differs from its own:
                // card 120 with base card 20 glows, card 120 with base card 120 does not. The
                // unit's own data goes before the stage's card list, and a card in neither is
                // taken as its own base.
                int baseCard = card != m_model->stage().cards.end() ? card->second.baseCardId : unit->m_cardId;
                if (unit->m_unitData) baseCard = unit->m_unitData->card.baseCardId;
                if (baseCard != 0 && baseCard != unit->m_cardId) {
                    if (SSPlayer* glow = ui->createSsba("rare_anime_1", at, 0.0f, false, true))
                        glow->setScale(glow->getScale() * misc::getScreenRate(1));
                }
            }
        }
    }
}

// Forgets the mark even if its effect could not be made, so that the next paralysis starts a new
// one. The pointer is cleared after the release because addPlayerEffect tests it right afterwards
// to move the effect.
void BattleLayer::clearParalysisMark(Marks& marks) {
    marks.paralysis = false;
    if (!marks.paralysisEffect) return;
    marks.paralysisEffect->stop();
    marks.paralysisEffect->removeFromParent();
    marks.paralysisEffect->release();
    marks.paralysisEffect = nullptr;
}
