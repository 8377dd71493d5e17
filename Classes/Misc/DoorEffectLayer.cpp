/*
 * Covers a scene change with a door animation, played by one process-wide layer that moves from
 * scene to scene. replaceSceneWithDoor ends a run still in progress, swaps the scene, attaches the
 * layer to the new one and queues a single action sequence whose callbacks are the step methods.
 * The steps share the retained node slots: doors and backdrop are made up front, the plate only
 * when its step comes. finish empties the slots and detaches the layer, which leaves it ready for
 * the next scene.
 */
#include "Misc/DoorEffectLayer.h"

#include <vector>

#include "Misc/UiKitSupport.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kActionTag = 0x444f;

// Retains the new node before releasing the old one, so passing the node already in the slot
// cannot free it. Null empties the slot.
void setRetained(engine::Node*& slot, engine::Node* node) {
    if (node) node->retain();
    if (slot) slot->release();
    slot = node;
}

}  // namespace

DoorEffectLayer* DoorEffectLayer::sharedInstance() {
    static DoorEffectLayer* instance = [] {
        DoorEffectLayer* layer = DoorEffectLayer::create();
        if (layer) layer->retain();  // kept for the process
        return layer;
    }();
    return instance;
}

DoorEffectLayer::~DoorEffectLayer() { clearRun(); }

bool DoorEffectLayer::init() { return engine::Layer::init(); }

// Detaches the nodes while the slots still hold their references, then drops those. With empty
// slots it does nothing, so the destructor, a restart and finish can all call it.
void DoorEffectLayer::clearRun() {
    engine::Node* nodes[4] = {m_openingDoor, m_closingDoor, m_plate, m_backdrop};
    for (engine::Node* node : nodes)
        if (node) node->removeFromParentAndCleanup(true);
    setRetained(m_openingDoor, nullptr);
    setRetained(m_closingDoor, nullptr);
    setRetained(m_plate, nullptr);
    setRetained(m_backdrop, nullptr);
}

// When the animation cannot be loaded, an empty screen-sized node takes its place. The steps can
// still place, show and remove it; their casts to SSPlayer fail and skip playback, and the timing
// stays the same.
engine::Node* DoorEffectLayer::makeDoor(const char* file) {
    SSPlayer* player = nullptr;
    SSPlayerHelper::createFromFile(nullptr, &player, nullptr, file, kAnimationFolder);
    if (player) return player;
    engine::Node* empty = engine::Node::create();
    empty->setContentSize(engine::Size(misc::getDisplayWD(), misc::getDisplayHT()));
    empty->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    return empty;
}

void DoorEffectLayer::replaceSceneWithDoor(engine::Scene* scene, NextScene kind) {
    // A null scene leaves the current scene and a run in progress as they are.
    if (!scene) return;
    // A run still in progress (or a parent from an earlier run) ends here.
    retain();
    // The old sequence has to stop first, or its remaining steps would act on the nodes of the new
    // run.
    stopAllActions();
    setTouchEnabled(false);
    if (getParent()) removeFromParentAndCleanup(true);
    clearRun();

    m_targetScene = scene;
    m_kind = kind;
    m_inRun = true;
    engine::Director::getInstance()->replaceScene(scene);
    scene->addChild(this);

    setRetained(m_closingDoor, makeDoor(kClosingDoorFile));
    setRetained(m_openingDoor, makeDoor(kOpeningDoorFile));
    setRetained(m_backdrop, uikit::pictureOrPlaceholder(kBackdropPicture,
                                                        engine::Size(misc::getDisplayWD(), misc::getDisplayHT())));
    m_backdrop->setPosition(misc::getScreenXY(480, 320));
    m_backdrop->setScale(1.15f);
    addChild(m_backdrop, 0);

    // Recording starts only for the two battle kinds, and only when the stored setting is on; a
    // setting never saved counts as off.
    if ((kind == kDoorBattleStart || kind == kDoorBattle) &&
        engine::UserDefault::getInstance()->getBoolForKey(kVideoRecordKey, false))
        Utilities::onRecording();

    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);

    using engine::CallFunc;
    using engine::DelayTime;
    std::vector<engine::FiniteTimeAction*> steps = {
        DelayTime::create(1.0f), CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepClose)),
        DelayTime::create(0.5f), CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepSound)),
        DelayTime::create(0.5f), CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepOpen)),
        DelayTime::create(1.0f)};
    // No delay separates the plate from the removal of the doors, so both happen at the same
    // moment; finish takes the plate away 0.7 s later.
    if (kind == kDoorBattleStart) steps.push_back(CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepPlate)));
    steps.push_back(CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepRemoveDoors)));
    if (kind == kDoorVisit) {
        steps.push_back(CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::finish)));
    } else {
        steps.push_back(DelayTime::create(0.7f));
        steps.push_back(CallFunc::create(this, engine::callfunc_selector(&DoorEffectLayer::stepVoiceAndFinish)));
    }
    engine::Action* run = engine::Sequence::create(steps);
    run->setTag(kActionTag);
    runAction(run);
    release();
}

void DoorEffectLayer::stepClose() {
    if (!m_closingDoor) return;
    m_closingDoor->setScale(misc::getScreenRate(0.47f));
    m_closingDoor->setPosition(misc::getScreenXY(480, 320));
    addChild(m_closingDoor, 1);
    if (auto* player = dynamic_cast<SSPlayer*>(m_closingDoor)) player->playAtOnce();
}

void DoorEffectLayer::stepSound() { misc::playSe(kDoorSe, false, false); }

// The backdrop turns transparent and the closing door is hidden, but both stay attached until
// stepRemoveDoors and clearRun detach them.
void DoorEffectLayer::stepOpen() {
    if (m_backdrop) m_backdrop->setOpacity(0);
    if (m_closingDoor) m_closingDoor->setVisible(false);
    if (!m_openingDoor) return;
    m_openingDoor->setScale(misc::getScreenRate(0.47f));
    m_openingDoor->setPosition(misc::getScreenXY(480, 320));
    addChild(m_openingDoor, 1);
    if (auto* player = dynamic_cast<SSPlayer*>(m_openingDoor)) player->playAtOnce();
}

void DoorEffectLayer::stepPlate() {
    setRetained(m_plate, uikit::pictureOrPlaceholder(kPlatePicture, engine::Size()));
    m_plate->setPosition(misc::getScreenXY(480, 320));
    m_plate->setOpacity(0);
    addChild(m_plate, 2);
    m_plate->runAction(engine::FadeIn::create(1.0f));
    // Started last, the fade-out decides what is seen.
    m_plate->runAction(engine::FadeOut::create(1.0f));
}

void DoorEffectLayer::stepRemoveDoors() {
    if (m_closingDoor) m_closingDoor->removeFromParentAndCleanup(true);
    if (m_openingDoor) m_openingDoor->removeFromParentAndCleanup(true);
    setRetained(m_closingDoor, nullptr);
    setRetained(m_openingDoor, nullptr);
}

void DoorEffectLayer::stepVoiceAndFinish() {
    setTouchEnabled(false);
    misc::playSe(kClosingVoice, false, true);
    finish();
}

// Removing the layer from its scene drops the scene's reference, so the layer holds one of its own
// until the last line.
void DoorEffectLayer::finish() {
    retain();
    setTouchEnabled(false);
    clearRun();
    m_inRun = false;
    m_targetScene = nullptr;
    removeFromParentAndCleanup(true);
    release();
}
