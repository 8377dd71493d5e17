/*
 * Plays the motions of one unit at a time and shows what is on screen in five labels. The buttons
 * change the unit number, the motion index or the flip. A new unit goes through showUnit, which
 * finds out whether reversed motions exist and restarts at motion 0, while a new motion goes
 * straight to playMotion. playMotion replaces the player and refreshes the labels. The effect
 * label is kept apart and is rewritten by update on each frame.
 */
#include "Others/MotionCheckScene.h"

#include <cstdio>
#include <cstdlib>

#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SsbaCache.h"
#include "engine/base/Values.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/text/LabelTTF.h"

namespace {

// The order is part of the index scheme: motionName picks from this table by the remainder of the
// index divided by 11.
const char* const kMotions[11] = {"Idle", "Move", "Attack", "Damage_Small", "Damage_Medium", "Damage_Large",
                                  "Transform", "Skill", "Down", "Critical", "Retreat"};

// The text starts empty and grows to the right from x. A null result is allowed, and the label's
// users test for it before writing.
engine::LabelTTF* textAt(engine::Node* parent, float x, float y) {
    engine::LabelTTF* label = engine::LabelTTF::create("", Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 0.5f));
    label->setPosition(misc::getScreenXY(x, y));
    parent->addChild(label, 2);
    return label;
}

}  // namespace

// The 44 indexes are two runs of 22, the second for reversed motions, and each run holds 11
// vehicle motions followed by 11 robot motions. Index 25 gives base 3, so
// "Vehicle_Damage_Small_Reverse"; index 35 gives base 13 and table entry 2, so
// "Robot_Attack_Reverse".
std::string MotionCheckLayer::motionName(int index) {
    if (index < 0 || index >= 44) return std::string();
    int base = index % 22;
    std::string name = std::string(base < 11 ? "Vehicle_" : "Robot_") + kMotions[base % 11];
    return index >= 22 ? name + "_Reverse" : name;
}

bool MotionCheckLayer::init() {
    if (!DeveloperTestLayer::init()) return false;
    using L = MotionCheckLayer;
    addButton("set ZV ID", 100, 20, engine::cccontrol_selector(&L::onPushedSetId));
    addButton("Prev ID", 100, 80, engine::cccontrol_selector(&L::onPushedPrevId));
    addButton("Next ID", 250, 80, engine::cccontrol_selector(&L::onPushedNextId));
    addButton("Prev", 270, 20, engine::cccontrol_selector(&L::onPushedPrev));
    addButton("Next", 370, 20, engine::cccontrol_selector(&L::onPushedNext));
    addButton("Reverse", 500, 20, engine::cccontrol_selector(&L::onPushedReverse));
    addButton("Effect Point", 700, 20, engine::cccontrol_selector(&L::onPushedEffectPoint));
    addButton("Exit", 900, 20, engine::cccontrol_selector(&L::onPushedExit));
    m_reverseLabel = textAt(this, 40, 600);
    m_idLabel = textAt(this, 40, 570);
    m_nameLabel = textAt(this, 40, 540);
    m_motionLabel = textAt(this, 40, 510);
    m_effectLabel = textAt(this, 40, 480);
    // Comes after the labels are made, since refreshLabels skips those that are still null and the
    // first unit would show without its texts.
    showUnit();
    scheduleUpdate();
    return true;
}

void MotionCheckLayer::showUnit() {
    char folder[32];
    std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", m_id);
    // Reversed motions are there when the first one's file is.
    int form = 0, motion = 0;
    // Index 22 is the first reversed motion. Its file is loaded only to see whether it exists, and
    // the result decides if getMotionCount gives 22 or 44.
    ssba::motionFileOf(22, form, motion);
    char stem[16];
    std::snprintf(stem, sizeof stem, "%05d", m_id);
    m_reversed = loadSsData(m_id, stem, folder, form, motion) != nullptr;
    // Going back to the first motion keeps the index in range when the previous unit had 44
    // motions and this one has 22.
    m_motion = 0;
    playMotion();
}

// The old player goes first, so a motion whose file, images or player cannot be made leaves the
// screen empty instead of showing the previous one. The labels are refreshed in either case and
// still name the motion that was asked for.
void MotionCheckLayer::playMotion() {
    if (m_player) m_player->removeFromParentAndCleanup(true);
    m_player = nullptr;
    char folder[32], stem[16];
    std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", m_id);
    std::snprintf(stem, sizeof stem, "%05d", m_id);
    int form = 0, motion = 0;
    if (ssba::motionFileOf(m_motion, form, motion))
        if (ssba::AnimationPtr data = loadSsData(m_id, stem, folder, form, motion))
            if (SSImageList* images = SSImageList::create(data.get(), folder))
                if ((m_player = SSPlayer::create(data, images))) {
                    m_player->setPosition(misc::getScreenCenter());
                    m_player->setScale(misc::getDeviceType() == 2 ? 1.0f : 0.5f);
                    // Each motion gets a new player, so the flip chosen earlier has to be applied
                    // again.
                    m_player->setFlipX(m_flipped);
                    m_player->setLoop(0);
                    m_player->playAtLoop();
                    addChild(m_player, 1);
                }
    refreshLabels();
}

void MotionCheckLayer::refreshLabels() {
    char text[64];
    if (m_reverseLabel) m_reverseLabel->setString(m_reversed ? "反転モーション有り？ : YES" : "反転モーション有り？ : NO");
    // Pads to at least five digits, as in the folder name: unit 12 shows as "No.00012".
    std::snprintf(text, sizeof text, "No.%05d", m_id);
    if (m_idLabel) m_idLabel->setString(text);
    UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_id);
    if (m_nameLabel) m_nameLabel->setString(unit ? unit->getName() : std::string());
    if (m_motionLabel) m_motionLabel->setString(motionName(m_motion));
}

// Asks the player anew on each frame while checking is on, so the text follows the animation if
// the part is present in only some of its frames.
void MotionCheckLayer::update(float) {
    if (!m_effectLabel) return;
    if (!m_checking) {
        m_effectLabel->setString("Effect Point ボタンを押すと、ポイント有無のチェック");
        return;
    }
    bool found = false;
    if (m_player) {
        SSPlayer::PartState state;
        found = m_player->getPartState(state, "ep_01") || m_player->getPartState(state, "effect_point_000_0");
    }
    m_effectLabel->setString(found ? "EFEECT_POINTが取得できました" : "EFFECT_POINTが取得できません");
}

void MotionCheckLayer::checkEffect() {
    if (!m_player) return;
    // Two part names are tried in turn. A zero vector is taken to mean that the part was not
    // found, and if both give one no particle is shown.
    engine::Vec2 point = m_player->getPartPosition("ep_01");
    if (point == engine::Vec2()) point = m_player->getPartPosition("effect_point_000_0");
    if (point == engine::Vec2()) return;
    if (engine::ParticleSystem* particle =
            engine::ParticleSystem::create("dlc/particle/effect_paralyze/effect_paralyze.plist")) {
        // The part's position is relative to the player, while the particle becomes a child of
        // this layer, so the player's own position is added.
        particle->setPosition(m_player->getPosition() + point);
        if (misc::getScreenWD() < 1136) particle->setScale(0.46f);
        addChild(particle, 3);
    }
}

void MotionCheckLayer::onPushedSetId(engine::Ref*, engine::ControlEvent) {
    askId("ssba ID (1 ~ xxx)", engine::callfuncO_selector(&MotionCheckLayer::onIdEntered));
}

void MotionCheckLayer::onIdEntered(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // atoi gives 0 for text that is not a number, and everything below 1 becomes 1: "abc" and "-5"
    // both select unit 1.
    int id = typed ? std::atoi(typed->getString().c_str()) : 0;
    m_id = id < 1 ? 1 : id;
    showUnit();
}

void MotionCheckLayer::onPushedPrevId(engine::Ref*, engine::ControlEvent) {
    // At unit 1 the number stays, but the unit is still loaded again and its motion restarts at 0.
    if (m_id > 1) --m_id;
    showUnit();
}

void MotionCheckLayer::onPushedNextId(engine::Ref*, engine::ControlEvent) {
    // There is no upper limit. A number without files simply shows no player, with the labels
    // still updated.
    ++m_id;
    showUnit();
}

void MotionCheckLayer::onPushedPrev(engine::Ref*, engine::ControlEvent) {
    // The count is added before subtracting so the remainder never sees a negative number: from 0
    // with 22 motions, (0 + 22 - 1) % 22 gives 21.
    m_motion = (m_motion + getMotionCount() - 1) % getMotionCount();
    playMotion();
}

void MotionCheckLayer::onPushedNext(engine::Ref*, engine::ControlEvent) {
    m_motion = (m_motion + 1) % getMotionCount();
    playMotion();
}

void MotionCheckLayer::onPushedReverse(engine::Ref*, engine::ControlEvent) {
    // Mirrors the picture only. It is independent of the reversed motions, which are files of
    // their own, and it stays on for later motions and units.
    m_flipped = !m_flipped;
    if (m_player) m_player->setFlipX(m_flipped);
}

void MotionCheckLayer::onPushedEffectPoint(engine::Ref*, engine::ControlEvent) {
    m_checking = !m_checking;
    // The particle is placed once, at the moment checking is switched on; update then only keeps
    // the text current.
    if (m_checking) checkEffect();
}

void MotionCheckLayer::onPushedExit(engine::Ref* sender, engine::ControlEvent event) {
    if (m_player) m_player->removeFromParentAndCleanup(true);
    m_player = nullptr;
    onPushedBack(sender, event);
}
