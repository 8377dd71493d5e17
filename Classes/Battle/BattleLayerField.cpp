// What the battle layer shows of fever and jamming, the battle items, the
// drops, rescue and the raid, from the model's state and events; the item
// and rescue buttons; and the hooks the scripted tutorial calls by name.
#include <cstdio>

#include "Battle/BattleLayer.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

using battle::BattleEvent;
using battle::BattleEventType;
using battle::BattleUnit;

namespace {

// The fever telop and the jamming telop both play this sound, so a new value here changes both.
constexpr int kFeverSe = 9036;
constexpr int kZoneLoopSe = 9034;
constexpr int kBoxSe = 9032;
constexpr int kJammingSe = 9031;
constexpr int kCubeSe = 9998;
constexpr int kTornadoSe = 2053;
constexpr int kRaidBossSe = 6187;
// The z orders below belong to two parents. The zone, reward and rescue label values order
// children of this layer, while kBoxZ and kIconZ order children of m_charaLayer, so a value of one
// group says nothing about its place against the other.
constexpr int kZoneZ = 105;
constexpr int kRewardZ = 111;
constexpr int kRescueLabelZ = 115;
constexpr int kBoxZ = 1405;
constexpr int kIconZ = 200;
constexpr float kBoxDesignSize = 64.0f;

engine::Vec2 designAt(float x, float y) { return misc::getScreenXY(x, y); }

// Fades a node out over `fade` seconds after `wait`, then removes it.
void fadeAndRemove(engine::Node* node, float wait, float fade) {
    // RemoveSelf must stay last, because the node has to keep its parent until the fade is over.
    // The reward labels pass wait 0 and fade 1.5, so they are gone after 1.5 seconds.
    node->runAction(engine::Sequence::create(engine::DelayTime::create(wait), engine::FadeOut::create(fade),
                                             engine::RemoveSelf::create()));
}

// How the icons of one drop kind look and where they fly. The picture is a bare name that
// showDropIcons puts between "dlc/battle/" and ".png"; the target is in design coordinates and
// still has to go through getScreenXY.
struct DropIconKind {
    const char* picture;
    float targetX, targetY;
};

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new kind. The return after it is still needed, since the kind is cast from a plain event number
// and may match no case.
DropIconKind iconKind(battle::DropKind kind) {
    switch (kind) {
        case battle::DropKind::SkillStone: return {"drop_icon_s", 580, 603};
        case battle::DropKind::ZeltCoin: return {"drop_icon_m", 680, 603};
        case battle::DropKind::Parts: return {"drop_icon_d", 780, 603};
        case battle::DropKind::Tool: return {"drop_tool", 880, 603};
        case battle::DropKind::Disk: return {"drop_disk", 880, 603};
        case battle::DropKind::Memory: return {"drop_memory", 880, 603};
        case battle::DropKind::Ring: return {"drop_ring", 880, 603};
        case battle::DropKind::Jewel: return {"drop_jewel", 880, 603};
        case battle::DropKind::Vy: return {"drop_vy", 850, 150};
    }
    return {"drop_vy", 850, 150};
}

}  // namespace

// ---- the number of flying icons of a drop ----

int BattleLayer::dropIconCount(battle::DropKind kind, int quantity) {
    // Integer division decides the count, so small drops fly no icon at all: under 5 coins, under
    // 3 parts or under 30 Vy the result is 0.
    if (quantity <= 0) return 0;
    switch (kind) {
        // The divisor changes at 100 to hold the number of sprites down, so the count is not
        // monotonic: 99 coins give 99 / 5 = 19 icons, and 100 coins give 100 / 10 = 10.
        case battle::DropKind::ZeltCoin: return quantity < 100 ? quantity / 5 : quantity / 10;
        case battle::DropKind::Parts: return quantity / 3;
        case battle::DropKind::Vy: return quantity / 30;
        // The other kinds fly no icon; for them showDropIcons plays just the effects at the
        // counter.
        default: return 0;
    }
}

// ---- building ----

void BattleLayer::buildField() {
    const battle::BattleModel& model = *m_model;
    const bool raid = model.m_questCategoryId == kRaidCategory;
    // A raid has no battle items.
    for (engine::ControlButton* button : {m_cubeButton, m_tornadoButton}) {
        // The buttons are hidden, not removed, so syncFieldButtons can go on setting their enabled
        // state in a raid.
        if (button && raid) button->setVisible(false);
    }
    if (raid) {
        // This label is created in a raid only. syncField tests the pointer and not the category,
        // so a null label is what keeps the points display off in other battles.
        m_raidPointsLabel = ZVLabel::create("0pt", misc::getScreenRate(24));
        if (m_raidPointsLabel) {
            m_raidPointsLabel->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            m_raidPointsLabel->setPosition(designAt(850, 590));
            addChild(m_raidPointsLabel, 100);
        }
    }
    // A null entry means the arrow was not created yet; showArrowFromTutorial fills the entries on
    // first use.
    m_arrows.fill(nullptr);
    syncFieldButtons();
}

// Gives back the references this layer took with retain. The nodes are not taken off their parents
// here, and each map is emptied and each pointer nulled, so a second call releases nothing twice.
void BattleLayer::releaseField() {
    for (auto& entry : m_rescuePlates) entry.second.node->release();
    m_rescuePlates.clear();
    for (auto& entry : m_boxSprites) entry.second->release();
    m_boxSprites.clear();
    for (auto& entry : m_jammingEffects) {
        entry.second->stop();
        entry.second->release();
    }
    m_jammingEffects.clear();
    if (m_zoneNode) m_zoneNode->release();
    m_zoneNode = nullptr;
    if (m_zoneCountdown) m_zoneCountdown->release();
    m_zoneCountdown = nullptr;
    // The zone sound is started as a loop and is stopped through its handle. Zero stands for no
    // loop running, so the handle has to be cleared along with the stop.
    if (m_zoneLoopSe) misc::stopSe(m_zoneLoopSe);
    m_zoneLoopSe = 0;
}

// Derives the buttons' state from the model alone, so it can be called at any moment. syncField
// runs it each frame, and any state set elsewhere lasts until then.
void BattleLayer::syncFieldButtons() {
    const battle::BattleModel& model = *m_model;
    if (m_cubeButton) m_cubeButton->setEnabled(model.isCubeUsable());
    // A running tornado locks its own button even while the model still reports the item as
    // usable.
    if (m_tornadoButton) m_tornadoButton->setEnabled(model.isTornadoUsable() && !model.m_isTornado);
    // The twentieth rescue is the last one: at a count of 19 the button can still be enabled, at
    // 20 it cannot.
    if (m_rescueButton) m_rescueButton->setEnabled(model.isRescueEnabled() && model.m_rescueCount < 20);
    // The paralysis jamming locks the panels' transformation.
    setTransformLocked(model.m_isTransformLockedAll);
}

// ---- the buttons ----

void BattleLayer::onClickItem1(engine::Ref*, engine::ControlEvent) {
    if (m_model->m_isStopped) return;
    m_model->onClickItem1();
    // The model may have changed what is usable, so the buttons are brought up to date at once and
    // not in the next frame.
    syncFieldButtons();
}

void BattleLayer::onClickItem2(engine::Ref*, engine::ControlEvent) {
    if (m_model->m_isStopped) return;
    m_model->onClickItem2();
    // The button is switched off without asking the model. The next syncFieldButtons settles it,
    // and enables it again if the item is still usable and no tornado is running.
    if (m_tornadoButton) m_tornadoButton->setEnabled(false);
}

void BattleLayer::onRescue(engine::Ref*, engine::ControlEvent) {
    if (m_model->m_isStopped) return;
    // The tutorial hears of the press before the model acts on it. A press in a stopped battle
    // returns above and sends nothing.
    TutorialLayer::sendEvent("onRescue");
    m_model->onRescue();
}

// ---- each frame ----

void BattleLayer::syncField() {
    // Pulls the state that lasts over many frames from the model: buttons, zone, boxes, plates and
    // labels. One-time effects come through handleFieldEvent instead, which also creates the zone
    // node that is moved here.
    const battle::BattleModel& model = *m_model;
    syncFieldButtons();
    // The bonus zone follows the model's zone.
    if (m_zoneNode) {
        if (model.m_zone.exists) {
            m_zoneNode->setPosition(model.m_zone.x, model.m_zone.y);
            m_zoneNode->setVisible(model.m_zone.visible);
            // The countdown follows the zone sideways only; its height stays as BonusZoneStart set
            // it. It is moved only while it plays.
            if (m_zoneCountdown && m_zoneCountdown->isPlaying()) m_zoneCountdown->setPositionX(model.m_zone.x);
        } else {
            // The node leaves its parent first, while the reference held here still keeps it
            // alive, and only then is that reference released. The countdown just loses this
            // layer's reference and is not detached here.
            m_zoneNode->removeFromParent();
            m_zoneNode->release();
            m_zoneNode = nullptr;
            if (m_zoneCountdown) m_zoneCountdown->release();
            m_zoneCountdown = nullptr;
        }
    }
    // Bonus boxes: one sprite each on the character layer, while the model keeps it.
    std::map<int, bool> kept;
    // Mark and sweep by box id: this pass creates and moves the sprites of the boxes the model
    // has, and the loop after it drops the sprites whose id was not marked in kept.
    for (const battle::BonusBox& box : model.bonusBoxes()) {
        kept[box.id] = true;
        auto it = m_boxSprites.find(box.id);
        if (it == m_boxSprites.end()) {
            engine::Sprite* sprite = engine::Sprite::create("dlc/battle/bonus_box.png");
            // Nothing is stored when the picture fails to load, so the creation is tried again in
            // the next frame.
            if (!sprite) continue;
            float w = sprite->getContentSize().width;
            // Scales the picture to a fixed width whatever its own size: if getScreenRate gives
            // 64, a picture 128 wide gets scale 0.5. The test keeps an empty picture from dividing
            // by zero.
            if (w > 0) sprite->setScale(misc::getScreenRate(kBoxDesignSize) / w);
            // The map holds this reference; it is released either in the sweep below or in
            // releaseField.
            sprite->retain();
            m_charaLayer->addChild(sprite, kBoxZ, box.id);
            it = m_boxSprites.emplace(box.id, sprite).first;
        }
        it->second->setPosition(box.x, box.y);
    }
    // The iterator is advanced by hand, because erase invalidates the one it is given and returns
    // the next.
    for (auto it = m_boxSprites.begin(); it != m_boxSprites.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        it->second->removeFromParent();
        it->second->release();
        it = m_boxSprites.erase(it);
    }
    syncRescuePlates();
    updateDropAction();
    if (m_raidPointsLabel && m_shownRaidPoints != model.m_raidPoints) {
        // The gain effect plays only when the points rise. A fall still updates the label, but
        // silently.
        if (model.m_raidPoints > m_shownRaidPoints) {
            if (SSPlayer* anim = ParticleLayer::sharedUI()->createSsba("pointget_pointget", designAt(720, 590), 0.0f,
                                                                      false, true))
                (void)anim;
        }
        m_shownRaidPoints = model.m_raidPoints;
        char text[32];
        std::snprintf(text, sizeof text, "%dpt", m_shownRaidPoints);
        m_raidPointsLabel->setString(text);
    }
}

// Name plates over the rescuers: name and level, and the stay countdown in
// robot form; red for friends, white for the others.
void BattleLayer::syncRescuePlates() {
    // Uses the same mark and sweep as the bonus boxes, keyed by the unit's unique id. A plate
    // lives as long as its rescuer is among the field units and has stay time left.
    std::map<int, bool> seen;
    for (const battle::UnitRef& ref : m_model->m_fieldUnits) {
        const BattleUnit* unit = ref.get();
        if (!unit->isRescue()) continue;
        int uid = unit->getEnemyUniqueId();
        auto it = m_rescuePlates.find(uid);
        // A rescuer whose time is up is left unmarked, so the loop at the end removes its plate
        // even though the unit is still on the field.
        if (unit->m_rescueTime <= 0.0f) continue;
        seen[uid] = true;
        if (it == m_rescuePlates.end()) {
            // Health matters only for making a plate. A rescuer that dies with a plate keeps it
            // while it stays in the field list with time left.
            if (unit->m_hp <= 0) continue;
            RescuePlate plate;
            plate.node = engine::Node::create();
            char text[128];
            std::snprintf(text, sizeof text, "%s(Lv%d)", unit->m_name.c_str(), unit->m_level);
            ZVLabel* name = ZVLabel::create(text, misc::getScreenRate(24));
            plate.countdown = ZVLabel::create("", misc::getScreenRate(24));
            // No plate is stored unless all three nodes exist, so the code below can use the
            // countdown without a null test.
            if (!plate.node || !name || !plate.countdown) continue;
            engine::Color3B colour = unit->m_isFriendRescue ? engine::Color3B(255, 0, 0) : engine::Color3B(255, 255, 255);
            name->setColor(colour);
            plate.countdown->setColor(colour);
            plate.node->addChild(name);
            // The countdown stands one name height above the name, whatever height the label's
            // font gives.
            plate.countdown->setPosition(0, name->getContentSize().height);
            plate.node->addChild(plate.countdown, 0, 1);
            // Only the plate's root node is retained. The two labels live as its children, so the
            // countdown pointer is good only as long as the root is.
            plate.node->retain();
            // The plate is put one step in front of its unit, using the unit's z at this moment;
            // later frames update the position but not the z order.
            m_charaLayer->addChild(plate.node, unit->m_z + 1);
            it = m_rescuePlates.emplace(uid, plate).first;
        }
        it->second.node->setPosition(unit->m_x, unit->m_y + misc::getScreenRate(150));
        // The text is written in form 0 only and left untouched in any other form. The cast cuts
        // the fraction off, so 12.9 shows as 12 and the last second shows as 0.
        if (unit->m_form == 0) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(unit->m_rescueTime));
            it->second.countdown->setString(text);
        }
    }
    for (auto it = m_rescuePlates.begin(); it != m_rescuePlates.end();) {
        if (seen.count(it->first)) {
            ++it;
            continue;
        }
        it->second.node->removeFromParent();
        it->second.node->release();
        it = m_rescuePlates.erase(it);
    }
}

// The income label of the caster's slot: red, blinking int(amount) / 2 times.
void BattleLayer::checkDropAction(const BattleUnit* unit) {
    int slot = unit->m_slot;
    // The slot indexes an array of five labels, so a unit outside the deck slots must be turned
    // away before the access below.
    if (slot < 0 || slot >= 5 || unit->isRescue()) return;
    // A reference to the array entry, not a copy of the pointer, so the assignments below change
    // the member itself. The label is not retained and lives as a child of this layer, so the
    // entry has to be nulled whenever the label is removed.
    engine::LabelTTF*& label = m_vqIncomeLabels[static_cast<std::size_t>(slot)];
    if (label) {
        label->stopAllActions();
        label->removeFromParent();
        label = nullptr;
    }
    label = ZVLabel::create("", 18);
    if (!label) return;
    label->setColor(engine::Color3B(255, 0, 0));
    // The slots are 140 design units apart: slot 0 is at x 75 and slot 4 at 4 * 140 + 75 = 635.
    label->setPosition(designAt(140.0f * static_cast<float>(slot) + 75.0f, 160));
    addChild(label, 10000);
    auto it = unit->m_dropBonus.find(battle::kDropBonusVqIncome);
    // One blink takes 0.5 + 1.0 + 0.5 = 2 seconds, so half the amount makes the blinking last
    // about as many seconds as the amount: 7 gives 3 blinks, or 6 seconds. With 0 or 1 no blinking
    // is started.
    int times = it == unit->m_dropBonus.end() ? 0 : static_cast<int>(it->second.amount) / 2;
    if (times > 0)
        label->runAction(engine::Repeat::create(
            engine::Sequence::create(engine::FadeIn::create(0.5f), engine::DelayTime::create(1.0f),
                                     engine::FadeOut::create(0.5f)),
            static_cast<unsigned>(times)));
    // The label is still empty here. This call writes its text, refreshes the sum on the other
    // labels, and removes the new label again if the skill has no time left.
    updateDropAction();
}

// Every running income label shows the sum of the running income skills.
void BattleLayer::updateDropAction() {
    // The sum needs a full pass over the deck before any label is written, since each label shows
    // the total: with amounts 30 and 20 running, both read +50.
    int sum = 0;
    bool running[5] = {};
    for (int s = 0; s < 5; ++s) {
        const BattleUnit* unit = m_model->deckUnit(s);
        if (!unit) continue;
        auto it = unit->m_dropBonus.find(battle::kDropBonusVqIncome);
        // The entry may still be in the map after its time has run out, so the time is tested as
        // well as the presence.
        if (it == unit->m_dropBonus.end() || it->second.time <= 0.0f) continue;
        running[s] = true;
        sum += static_cast<int>(it->second.amount);
    }
    char text[48];
    std::snprintf(text, sizeof text, "VY獲得 +%d", sum);
    for (int s = 0; s < 5; ++s) {
        engine::LabelTTF*& label = m_vqIncomeLabels[static_cast<std::size_t>(s)];
        if (!label) continue;
        // Covers an expired skill as well as a slot that no longer holds a unit, because running
        // stays false for both.
        if (!running[s]) {
            label->stopAllActions();
            label->removeFromParent();
            label = nullptr;
            continue;
        }
        if (label->getString() != text) label->setString(text);
    }
}

// The caller gets a borrowed pointer, or null for a unit without a plate. syncRescuePlates may
// release the plate in a later frame, so it should be looked up again and not stored.
engine::Node* BattleLayer::rescuePlate(int uniqueId) const {
    auto it = m_rescuePlates.find(uniqueId);
    return it == m_rescuePlates.end() ? nullptr : it->second.node;
}

// ---- the model's events ----

void BattleLayer::handleFieldEvent(const BattleEvent& event) {
    // Turns each model event into its sounds and effects. Most effects are started and then
    // forgotten; those kept in members, such as the zone, its countdown and loop, and the
    // paralysis effects, are ended by a later event, by syncField or by releaseField.
    const float W = misc::getScreenWD(), H = misc::getScreenHT();
    switch (event.type) {
        case BattleEventType::FeverStart:
            // A value of 0 announces the bonus zone, any other value the bonus boxes.
            ParticleLayer::sharedUI()->createSsba(event.value == 0 ? "bonus_zone_telop" : "bonus_box_telop",
                                                  designAt(500, 320), 0.0f, false, true);
            misc::playSe(kFeverSe);
            break;
        case BattleEventType::BonusZoneStart: {
            // A loop still running is stopped first, because the next line overwrites the only
            // handle that could stop it.
            if (m_zoneLoopSe) misc::stopSe(m_zoneLoopSe);
            m_zoneLoopSe = misc::playSe(kZoneLoopSe, true);
            if (m_zoneNode) {
                m_zoneNode->removeFromParent();
                m_zoneNode->release();
            }
            m_zoneNode = engine::Sprite::create("dlc/named_ssba/bonus_zone.png");
            // An empty sprite stands in when the picture is missing, so that the node can still be
            // followed and registered for the tutorial. Its size may be zero, which is why the
            // scaling and the tint test the size.
            if (!m_zoneNode) m_zoneNode = engine::Sprite::create();
            if (m_zoneNode) {
                const auto& zone = m_model->m_zone;
                engine::Size size = m_zoneNode->getContentSize();
                if (size.width > 0 && size.height > 0)
                    {
                    // The picture is stretched to the model's zone: a zone 300 wide and a picture
                    // 100 wide give a scale of 3. The tint is a child made in the unscaled picture
                    // size, so it takes on the same stretch and covers the same area.
                    m_zoneNode->setScaleX(zone.w / size.width);
                    m_zoneNode->setScaleY(zone.h / size.height);
                }
                m_zoneNode->setOpacity(110);
                // A light tint over the whole area, so the player sees where to drive.
                if (size.width > 0 && size.height > 0)
                    if (engine::LayerColor* tint =
                            engine::LayerColor::create(engine::Color4B(255, 224, 64, 56), size.width, size.height))
                        m_zoneNode->addChild(tint, -1);
                // Hidden until syncField copies the model's own visible flag, so the zone does not
                // show before the model wants it.
                m_zoneNode->setVisible(false);
                m_zoneNode->setPosition(zone.x, zone.y);
                m_zoneNode->retain();
                addChild(m_zoneNode, kZoneZ);
                TutorialLayer::registerNode("bonus_zone", m_zoneNode);
            }
            if (m_zoneCountdown) m_zoneCountdown->release();
            m_zoneCountdown = ParticleLayer::sharedUI()->createSsba(
                "zone_second10", engine::Vec2(event.x, H * 0.6f), 0.0f, false, true);
            // Retained because syncField goes on asking this player whether it is playing in later
            // frames.
            if (m_zoneCountdown) m_zoneCountdown->retain();
            break;
        }
        case BattleEventType::FeverEnd:
            // Only the sound ends here. The zone node goes when syncField finds that the model's
            // zone no longer exists.
            if (m_zoneLoopSe) misc::stopSe(m_zoneLoopSe);
            m_zoneLoopSe = 0;
            break;
        case BattleEventType::BonusBoxTaken: {
            misc::playSe(kBoxSe);
            // Copied out of the event because the delayed call below runs 0.2 seconds later, when
            // the event passed to this function may be gone.
            engine::Vec2 at(event.x, event.y);
            if (SSPlayer* got = ParticleLayer::shared()->createSsba("boxget_anime", at, 0.0f, false, true))
                got->setScale(0.2f);
            runDelayed(0.2f, [at] {
                if (SSPlayer* orbit = ParticleLayer::shared()->createSsba("orbit_anime", at, 0.0f, false, true)) {
                    orbit->setScale(0.2f);
                    orbit->runAction(engine::Sequence::create(engine::DelayTime::create(0.4f),
                                                              engine::RemoveSelf::create()));
                }
            });
            break;
        }
        case BattleEventType::FeverReward: {
            engine::Vec2 p(event.x, event.y);
            char vy[32], gold[32];
            std::snprintf(vy, sizeof vy, "%dVY", event.value);
            std::snprintf(gold, sizeof gold, "%dG", event.value2);
            const float dx = misc::getScreenRate(45);
            // The offsets 30 and 10 are those of the two labels below, so each plus sign stands
            // left of its line: VY above, G beneath.
            for (float dy : {30.0f, 10.0f}) {
                if (engine::Sprite* plus = engine::Sprite::create("dlc/battle/bonus_plus.png")) {
                    plus->setScale(0.25f);
                    plus->setPosition(p.x - dx, p.y + dy);
                    addChild(plus, kRewardZ);
                    fadeAndRemove(plus, 0.0f, 1.5f);
                }
            }
            if (ZVLabel* label = ZVLabel::create(vy, 20)) {
                label->setPosition(p.x, p.y + 30);
                addChild(label, kRewardZ);
                fadeAndRemove(label, 0.0f, 1.5f);
            }
            if (ZVLabel* label = ZVLabel::create(gold, 20)) {
                label->setPosition(p.x, p.y + 10);
                addChild(label, kRewardZ);
                fadeAndRemove(label, 0.0f, 1.5f);
            }
            break;
        }
        case BattleEventType::JammingStart:
            misc::playSe(kFeverSe);
            ParticleLayer::sharedUI()->createSsba("jamming_telop", designAt(500, 320), 0.0f, false, true);
            break;
        case BattleEventType::JammingEffect: {
            static const char* kinds[3] = {"jamming02_anime", "jamming03_anime", "jamming04_anime"};
            // The value is clamped before it indexes the three names, so anything below 0 plays
            // the first and anything above 2 the last.
            ParticleLayer::sharedUI()->createSsba(kinds[std::clamp(event.value, 0, 2)], designAt(500, 320), 0.0f,
                                                  false, true);
            break;
        }
        case BattleEventType::JammingSound: misc::playSe(kJammingSe); break;
        case BattleEventType::JammingApplied:
            // The panels show the forms the jamming forced.
            for (int s = 0; s < 5; ++s) {
                const BattleUnit* unit = m_model->deckUnit(s);
                if (!unit || !isOnField(unit) || !m_panels[s].picture || !m_panels[s].vehicleIcon) continue;
                // Form 1 is the vehicle. Both pictures stay on the panel, and the one for the
                // current form gets z 102 and so covers the other at 101.
                bool vehicle = unit->m_form == 1;
                m_panels[s].node->reorderChild(m_panels[s].picture, vehicle ? 101 : 102);
                m_panels[s].node->reorderChild(m_panels[s].vehicleIcon, vehicle ? 102 : 101);
            }
            break;
        case BattleEventType::JammingParalysis: {
            const BattleUnit* unit = m_model->findUnit(event.unitId);
            if (!unit) break;
            ParticleLayer* layer = ParticleLayer::shared();
            // The particle layer is shared, so its cache flag is changed for this one creation and
            // put back to its former value right after, whether or not the effect was made.
            bool ignore = layer->isIgnoreCache();
            layer->setIgnoreCache(true);
            SSPlayer* effect = layer->createSsba("paralyz_effect", engine::Vec2(unit->m_x, unit->m_y), 0.0f, false,
                                                 false);
            layer->setIgnoreCache(ignore);
            if (effect) {
                effect->playAtLoop();
                // The effect loops with no end of its own, so it is kept under the unit's id until
                // JammingEnd or releaseField stops and releases it.
                effect->retain();
                m_jammingEffects[event.unitId] = effect;
            }
            break;
        }
        case BattleEventType::JammingEnd:
            for (auto& entry : m_jammingEffects) {
                entry.second->stop();
                entry.second->removeFromParent();
                entry.second->release();
            }
            m_jammingEffects.clear();
            break;
        case BattleEventType::CubeUsed:
            ParticleLayer::sharedUI()->createSsba("battle_item1", designAt(755, 165), 0.0f, false, true);
            misc::playSe(kCubeSe);
            break;
        case BattleEventType::TornadoStart: {
            misc::playSe(kTornadoSe);
            const float baseX = m_model->m_playerBase->m_x;
            if (SSPlayer* wind = ParticleLayer::shared()->createSsba("battle_item2", engine::Vec2(event.x, event.y),
                                                                     0.0f, false, true)) {
                wind->setScale(4.0f);
                wind->playAtLoop();
                wind->runAction(engine::Sequence::create(
                    engine::EaseIn::create(
                        engine::MoveBy::create(2.5f, engine::Vec2(misc::getScreenRate(1136), 0)), 4.0f),
                    engine::RemoveSelf::create()));
            }
            // The two pictures start 1135 apart and slide by 1134 before jumping back. At the end
            // of a slide the second is at -685 + 1134 = 449, about where the first began at 450,
            // so the repeated run looks like one unbroken stream.
            for (float x : {450.0f, -685.0f}) {
                engine::Sprite* support = engine::Sprite::create("dlc/battle/tornado_support.png");
                if (!support) continue;
                support->setPosition(baseX + misc::getScreenRate(x), designAt(0, 320).y);
                support->setScaleX(misc::getScreenRate(2.36f));
                support->setScaleY(misc::getScreenRate(2.0f));
                support->setOpacity(0);
                support->setBlendFunc(engine::BlendFunc::additive());
                m_charaLayer->addChild(support, 1400);
                engine::Vec2 move(misc::getScreenRate(1134), 0);
                support->runAction(engine::Repeat::create(
                    engine::Sequence::create(engine::MoveBy::create(0.8f, move), engine::MoveBy::create(0.0f, -move)),
                    4));
                // Runs alongside the movement above. The fades and the pause take 3.0 seconds and
                // the four slides 4 * 0.8 = 3.2, so the picture is removed, already invisible,
                // just before the last slide ends.
                support->runAction(engine::Sequence::create(engine::FadeIn::create(1.0f), engine::DelayTime::create(1.0f),
                                                            engine::FadeOut::create(1.0f), engine::RemoveSelf::create()));
            }
            break;
        }
        case BattleEventType::DropIcons: showDropIcons(event); break;
        case BattleEventType::RescueCalled: {
            // The rescuer came: its candidate is marked called in.
            if (const BattleUnit* unit = m_model->findUnit(event.unitId)) {
                if (engine::Array* users = QuestRescueUserManager::sharedInstance()->getQuestRescueUsers()) {
                    for (engine::Ref* object : users->data()) {
                        auto* user = dynamic_cast<QuestRescueUser*>(object);
                        // The candidate is matched by player id against the unit's friend id, and
                        // the search stops at the first match. The banner below is shown even if
                        // no candidate matches.
                        if (user && user->getPlayerId() == unit->m_friendId) {
                            user->setIsSally(true);
                            break;
                        }
                    }
                }
            }
            if (engine::Sprite* label = engine::Sprite::create("dlc/battle/rescue_lbl.png")) {
                float w = label->getContentSize().width;
                // The banner starts its own width beyond the right edge, out of view, and slides
                // to the centre in 0.3 seconds.
                label->setPosition(W + w, H / 2);
                addChild(label, kRescueLabelZ);
                label->runAction(engine::Sequence::create(engine::MoveTo::create(0.3f, engine::Vec2(W / 2, H / 2)),
                                                          engine::DelayTime::create(1.0f), engine::FadeOut::create(0.5f),
                                                          engine::RemoveSelf::create()));
            }
            break;
        }
        case BattleEventType::VqIncomeSkill:
            if (const BattleUnit* unit = m_model->findUnit(event.unitId)) checkDropAction(unit);
            break;
        case BattleEventType::RaidBossSet: misc::playSe(kRaidBossSe); break;
        case BattleEventType::RaidEntrance:
            addBlackLayer();
            playWarningBoss();
            if (const BattleUnit* boss = m_model->findUnit(event.unitId)) {
                // The race is copied now because the second warning comes 2 seconds later, when
                // the pointer to the boss may no longer be good. The black layer stays until
                // RaidEntranceEnd.
                int race = boss->m_race;
                runDelayed(2.0f, [this, race] { playWarningBoss2(race); });
            }
            break;
        case BattleEventType::RaidEntranceEnd: removeBlackLayer(); break;
        case BattleEventType::RaidWaveStart:
            // No real total equals -1 at the start of a wave, so syncField is made to write the
            // label again even when the model's points are 0.
            m_shownRaidPoints = -1;
            if (m_raidPointsLabel) m_raidPointsLabel->setString("0pt");
            break;
        default: break;
    }
}

// Icons fly from the killed enemy to their counters.
void BattleLayer::showDropIcons(const BattleEvent& event) {
    auto kind = static_cast<battle::DropKind>(event.value);
    DropIconKind look = iconKind(kind);
    int n = dropIconCount(kind, event.value2);
    char file[64];
    std::snprintf(file, sizeof file, "dlc/battle/%s.png", look.picture);
    const float baseX = m_model->m_playerBase->m_x;
    // The icons are children of the character layer, so the counter's screen x is shifted by the
    // player base's x. The counter effects below go to the UI layer and use the unshifted
    // position. The target is fixed here and does not follow the base afterwards.
    engine::Vec2 target(misc::getScreenXY(look.targetX, look.targetY).x + baseX - misc::getScreenWD(0.03f),
                        misc::getScreenXY(look.targetX, look.targetY).y);
    for (int i = 0; i < n; ++i) {
        engine::Sprite* icon = engine::Sprite::create(file);
        if (!icon) break;
        icon->setPosition(event.x, event.y + 50);
        // Icons hop to alternate sides: even ones to the right, odd ones to the left.
        float side = i % 2 == 0 ? 1.0f : -1.0f;
        // In these four lines the number added is the least value and the remainder adds the
        // variation: a random 123 gives a spread of 50 + 123 % 50 = 73. The jump count starts from
        // 1 so that the icon makes at least one hop.
        int spread = 50 + static_cast<int>(m_iconRandom.next() % 50);
        int drop = 1 + static_cast<int>(m_iconRandom.next() % 30);
        int height = 50 + static_cast<int>(m_iconRandom.next() % 50);
        int jumps = 1 + static_cast<int>(m_iconRandom.next() % 4);
        // The steps take 0.5 + 0.2 + 0.5 = 1.2 seconds, the same 1.2 that is passed to the counter
        // effects below. Change them together to keep the arrival and the effects in step.
        icon->runAction(engine::Sequence::create(
            engine::JumpTo::create(0.5f, engine::Vec2(event.x + side * static_cast<float>(spread), event.y + drop),
                                   static_cast<float>(height), static_cast<unsigned>(jumps)),
            engine::DelayTime::create(0.2f), engine::MoveTo::create(0.5f, target), engine::RemoveSelf::create()));
        m_charaLayer->addChild(icon, kIconZ);
        TutorialLayer::sendEvent("actionDropIcons");
    }
    if (kind == battle::DropKind::Vy) {
        ParticleLayer::sharedUI()->createSsba("battle_item1", engine::Vec2(misc::getScreenWD(0.78f), misc::getScreenHT(0.257f)),
                                              1.2f, false, true);
    } else {
        engine::Vec2 at = designAt(look.targetX, look.targetY);
        ParticleLayer::sharedUI()->createParticle(9, at, 1.2f);
        ParticleLayer::sharedUI()->createSsba("itemcount_02", at, 1.2f, false, true);
    }
    // Sent once more after the loop, so a drop with n created icons sends the event n + 1 times,
    // and one without icons still sends it once.
    TutorialLayer::sendEvent("actionDropIcons");
}

// ---- the tutorial's hooks ----

void BattleLayer::registerTutorialHooks() {
    // Pairs the name a tutorial script calls with the method to run. The keys must match the
    // scripts' spelling exactly, while the methods can be renamed freely.
    struct Hook {
        const char* key;
        void (BattleLayer::*method)();
    };
    static const Hook hooks[] = {
        {"pause", &BattleLayer::pauseFromTutorial},
        {"resume", &BattleLayer::resumeFromTutorial},
        {"showStartSfx", &BattleLayer::showStartSfxFromTutorial},
        {"initWave1", &BattleLayer::initWave1FromTutorial},
        {"initWave2", &BattleLayer::initWave2FromTutorial},
        {"createEnemy7", &BattleLayer::createEnemy7FromTutorial},
        {"createEnemy8", &BattleLayer::createEnemy8FromTutorial},
        {"createEnemy11", &BattleLayer::createEnemy11FromTutorial},
        {"createEnemy12", &BattleLayer::createEnemy12FromTutorial},
        {"resetCooltime", &BattleLayer::resetCooltimeFromTutorial},
        {"moveEbase", &BattleLayer::moveEbaseFromTutorial},
        {"showStartupSkill", &BattleLayer::showStartupSkillFromTutorial},
        {"castUniteSkill", &BattleLayer::castUniteSkillFromTutorial},
        {"setEnemyHpLow", &BattleLayer::setEnemyHpLowFromTutorial},
        {"startBonusZone", &BattleLayer::startBonusZoneFromTutorial},
        {"jamming", &BattleLayer::jammingFromTutorial},
        {"showArrow", &BattleLayer::showArrowFromTutorial},
        {"hideArrow", &BattleLayer::hideArrowFromTutorial},
    };
    for (const Hook& hook : hooks) TutorialLayer::registerMethod(hook.key, this, engine::callfunc_selector(hook.method));
}

// The hooks run only on a built battle (the tutorial may call before init).
bool BattleLayer::fieldReady() const { return m_model && m_model->m_playerBase && m_charaLayer; }

void BattleLayer::pauseFromTutorial() {
    if (fieldReady()) m_model->pauseFromTutorial();
}
void BattleLayer::resumeFromTutorial() {
    if (!fieldReady()) return;
    // A stopped battle goes on, with its music and the engine's director.
    bool wasStopped = m_model->m_isStopped;
    // The stopped flag is read before this call because the call may clear it. Music and director
    // are resumed only on a real change from stopped to running, so a resume in a running battle
    // leaves both alone.
    m_model->resumeFromTutorial();
    if (wasStopped && !m_model->m_isStopped) {
        misc::pauseBgm(false);
        engine::Director::getInstance()->resume();
    }
}
void BattleLayer::showStartSfxFromTutorial() {
    if (!fieldReady()) return;
    // The three steps are timed from this call, not chained to each other. The tutorial is told at
    // 5.0 seconds whether or not the effects have ended, so longer effects need later times here.
    runDelayed(0.1f, [this] { showMissionStart(); });
    runDelayed(2.8f, [this] { showBattleNumber(); });
    runDelayed(5.0f, [this] { onFinishedStartSfx(); });
}
void BattleLayer::onFinishedStartSfx() { TutorialLayer::sendEvent("onFinishedStartSfx"); }
void BattleLayer::initWave1FromTutorial() {
    if (!fieldReady()) return;
    m_model->initWave1FromTutorial();
    // The wave is read after the model has set up wave 1, so the display gets the new number.
    m_display.setWaveText(m_model->m_wave, 2);
}
void BattleLayer::initWave2FromTutorial() {
    if (fieldReady()) m_model->initWave2FromTutorial();
}
void BattleLayer::createEnemy7FromTutorial() {
    if (fieldReady()) m_model->createEnemy7FromTutorial();
}
void BattleLayer::createEnemy8FromTutorial() {
    if (fieldReady()) m_model->createEnemy8FromTutorial();
}
void BattleLayer::createEnemy11FromTutorial() {
    if (fieldReady()) m_model->createEnemy11FromTutorial();
}
void BattleLayer::createEnemy12FromTutorial() {
    if (fieldReady()) m_model->createEnemy12FromTutorial();
}
void BattleLayer::resetCooltimeFromTutorial() {
    if (fieldReady()) m_model->resetCooltimeFromTutorial();
}
void BattleLayer::moveEbaseFromTutorial() {
    if (!fieldReady()) return;
    // The base must move first, since the position read below is where the health bar is placed.
    m_model->moveEbaseFromTutorial();
    float x = m_model->m_enemyBase->m_x;
    float y = misc::getScreenHT(0.78125f);
    if (m_enemyBaseHpBg) {
        m_enemyBaseHpBg->setPosition(x, y);
        m_enemyBaseHpBg->setVisible(true);
        // The bar and the label are placed at the background's left edge, not its centre: with x
        // at 1000 and a width of 200 they go to 900. Without a background they are left as they
        // are, because the edge comes from its width.
        float half = m_enemyBaseHpBg->getContentSize().width / 2;
        if (m_enemyBaseHpBar) {
            m_enemyBaseHpBar->setPosition(x - half, y);
            m_enemyBaseHpBar->setVisible(true);
        }
        if (m_enemyBaseHpLabel) {
            m_enemyBaseHpLabel->setPosition(x - half, y);
            m_enemyBaseHpLabel->setVisible(true);
        }
    }
}
void BattleLayer::showStartupSkillFromTutorial() {
    if (fieldReady()) m_model->showStartupSkillFromTutorial();
}
void BattleLayer::castUniteSkillFromTutorial() {
    if (fieldReady()) m_model->castUniteSkillFromTutorial();
}
void BattleLayer::setEnemyHpLowFromTutorial() {
    if (fieldReady()) m_model->setEnemyHpLowFromTutorial();
}
void BattleLayer::startBonusZoneFromTutorial() {
    if (fieldReady()) m_model->startBonusZoneFromTutorial();
}
void BattleLayer::jammingFromTutorial() {
    if (fieldReady()) m_model->jammingFromTutorial();
}
void BattleLayer::showArrowFromTutorial() {
    if (!fieldReady()) return;
    // The arrows surround the design point 220, 120, each 100 units away from it.
    struct Arrow {
        const char* file;
        float x, y;
    } arrows[4] = {{"bic/tutorial/serif/arrow_up.png", 220, 220},
                   {"bic/tutorial/serif/arrow_down.png", 220, 20},
                   {"bic/tutorial/serif/arrow_right.png", 320, 120},
                   {"bic/tutorial/serif/arrow_left.png", 120, 120}};
    for (int i = 0; i < 4; ++i) {
        // Each arrow is created on the first show and kept for later ones, which only make it
        // visible again. One whose picture failed to load stays null and is tried again at the
        // next call.
        if (!m_arrows[i]) {
            m_arrows[i] = engine::Sprite::create(arrows[i].file);
            if (!m_arrows[i]) continue;
            m_arrows[i]->setScale(0.5f);
            m_arrows[i]->setPosition(designAt(arrows[i].x, arrows[i].y));
            addChild(m_arrows[i], 100);
        }
        m_arrows[i]->setVisible(true);
    }
}
void BattleLayer::hideArrowFromTutorial() {
    // The arrows are hidden but stay children of this layer, ready for the next show. Entries are
    // null if nothing was shown yet.
    for (engine::Sprite* arrow : m_arrows)
        if (arrow) arrow->setVisible(false);
}
