/*
 * Walks through a list of drawn units, one after another, as the player taps. init lays all unit
 * sprites side by side on one strip; tap shifts the strip by one screen width and sets m_moving,
 * which blocks further taps until onMoveEnded clears it and adds the details of the unit that
 * arrived. m_index names the current unit and is -1 before the first. A unit that is not new takes
 * two taps to leave, the first for the rank-up effect. After the last entry, finish opens the
 * result scene or tells the tutorial.
 */
#include "Gacha/GachaGetScene.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/RecordValues.h"
#include "Gacha/GachaResultScene.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "Unit/UnitIncVigSfxLayer.h"
#include "engine/base/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/ControlButton.h"

using RecordValues::at;
using RecordValues::boolOf;
using RecordValues::countOf;
using RecordValues::intOf;

GachaGetScene* GachaGetScene::create(engine::Array* entries) {
    auto* scene = new GachaGetScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // This may still be null when no answer is kept; the layer then works with an empty list.
    if (!entries) entries = ApiManager::sharedInstance()->getPostGachashopGetInfo();
    scene->m_layer = GachaGetLayer::create(entries);
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

GachaGetLayer* GachaGetLayer::create(engine::Array* entries) {
    // Clears the entries of the previous screen before this layer exists. GachaMenuLayer, for one,
    // registers its own pointer for several tutorial methods.
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::unregisterAllMethods();
    auto* layer = new GachaGetLayer();
    if (!layer->init(entries)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

GachaGetLayer::~GachaGetLayer() {
    if (m_entries) m_entries->release();
}

int GachaGetLayer::getEntryCount() const { return static_cast<int>(countOf(m_entries)); }

bool GachaGetLayer::init(engine::Array* entries) {
    if (!engine::Layer::init()) return false;
    m_entries = entries ? entries : engine::Array::create();
    // The list may belong to ApiManager, so the layer holds its own reference until the
    // destructor.
    m_entries->retain();
    if (engine::Sprite* background = engine::Sprite::create("dlc/gacha/get/background.png")) {
        background->setPosition(misc::getScreenXY(480, 320));
        background->setScale(1.15f);
        addChild(background, 0);
    }
    m_strip = engine::Node::create();
    // The strip starts 960 design units right of the centre, and unit i sits 960 times i further
    // along it. After k + 1 shifts of 960 to the left, unit k is in the centre: for unit 2 the
    // strip has gone from +960 to -1920, and the unit's own offset is 1920.
    m_strip->setPosition(misc::getScreenXY(480, 320) + engine::Vec2(misc::getScreenRate(960), 0));
    addChild(m_strip, 1);
    for (int i = 0; i < getEntryCount(); ++i) {
        engine::Sprite* unit = misc::createUnitSprite(intOf(at(m_entries, static_cast<std::size_t>(i)), "card_id"));
        unit->setPosition(engine::Vec2(misc::getScreenRate(960) * static_cast<float>(i), 0));
        // tap finds the next sprite by this tag, so it must equal the entry's index.
        unit->setTag(i);
        m_strip->addChild(unit);
    }
    m_stars = engine::Node::create();
    m_stars->setPosition(misc::getScreenXY(480, 80));
    addChild(m_stars, 2);
    // With a tutorial layer present there is no skip button and m_skipButton stays null; the
    // tutorial hears of the end through the event in finish.
    if (!TutorialLayer::isFound()) {
        m_skipButton = misc::createControlButton("dlc/story/storyskipbtn.png");
        if (m_skipButton) {
            m_skipButton->setPosition(misc::getScreenXY(830, 80));
            m_skipButton->setTouchPriority(-129);
            m_skipButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&GachaGetLayer::onPushedSkip),
                                                              engine::ControlEvent::TOUCH_UP_INSIDE);
            addChild(m_skipButton, 5);
        }
    }
    m_indexLabel = ZVLabel::create("indexLabel", misc::getScreenRate(32));
    if (m_indexLabel) {
        m_indexLabel->setPosition(misc::getScreenXY(830, 140));
        m_indexLabel->setVisible(false);
        addChild(m_indexLabel, 5);
    }
    setTouchEnabled(true);
    UnitIncVigSfxLayer::cacheSsba();
    // With m_index still -1 this finds no entry, so it just clears m_moving and draws nothing.
    onMoveEnded();
    // A draw without units (no answer kept, for example after a restart) goes on when the screen shows.
    if (getEntryCount() > 0) tap();
    return true;
}

void GachaGetLayer::ccTouchEnded(engine::Touch*, engine::Event*) { tap(); }

void GachaGetLayer::clearShown() {
    if (m_nameLabel) m_nameLabel->removeFromParentAndCleanup(true);
    if (m_rarityBadge) m_rarityBadge->removeFromParentAndCleanup(true);
    if (m_newMark) m_newMark->removeFromParentAndCleanup(true);
    // Cleared so that a later call does not remove the same nodes again. The index label is left
    // alone and keeps the old count until the next unit has arrived.
    m_nameLabel = nullptr;
    m_rarityBadge = nullptr;
    m_newMark = nullptr;
    m_stars->removeAllChildrenWithCleanup(true);
}

void GachaGetLayer::tap() {
    if (m_moving || m_finished) return;
    int count = getEntryCount();
    if (m_index >= 0 && m_index < count) {
        engine::Dictionary* shown = at(m_entries, static_cast<std::size_t>(m_index));
        // Stored because showRankUp runs from the scheduler a moment later and gets no card passed
        // to it.
        m_cardId = intOf(shown, "card_id");
        // For a unit already held, the first tap after its arrival plays the effect and returns;
        // m_rankUpShown lets the second tap through to the next unit.
        if (!boolOf(shown, "is_new") && !m_rankUpShown) {
            misc::playSe(kRankUpSe);
            m_rankUpShown = true;
            scheduleOnce(engine::schedule_selector(&GachaGetLayer::showRankUp), 0.01f);
            return;
        }
    }
    // Reset so that the next held unit plays its own effect.
    m_rankUpShown = false;
    if (m_index + 1 < count) {
        ++m_index;
        m_moving = true;
        clearShown();
        engine::log("index=%d", m_index);
        if (engine::Node* next = m_strip->getChildByTag(m_index)) {
            next->setColor(engine::Color3B(0, 0, 0));
            next->runAction(engine::TintTo::create(2.0f, 255, 255, 255));
        }
        // The 0.5 s shift and 1.5 s pause add up to the 2 s of the tint above, so the details
        // appear just as the unit has reached full colour. onMoveEnded also unlocks tapping, so it
        // has to stay in this sequence.
        m_strip->runAction(engine::Sequence::create(
            engine::EaseInOut::create(engine::MoveBy::create(0.5f, engine::Vec2(-misc::getScreenRate(960), 0)), 2.0f),
            engine::DelayTime::create(1.5f),
            engine::CallFunc::create(this, engine::callfunc_selector(&GachaGetLayer::onMoveEnded)),
            engine::CallFunc::create([] { misc::playSe(kArrivedSe); })));
        return;
    }
    finish();
}

void GachaGetLayer::finish() {
    // After the last unit, or at once when the draw gave no units.
    if (!TutorialLayer::isFound()) {
        m_finished = true;
        onPushedSkip(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    } else {
        // m_finished stays false here, and the choice of the next scene is left to the tutorial.
        TutorialLayer::sendEvent("on_saw_all_units");
    }
}

void GachaGetLayer::showRankUp(float) {
    if (UnitIncVigSfxLayer* effect = UnitIncVigSfxLayer::show(m_cardId)) effect->setIsPiercing(true);
}

void GachaGetLayer::onMoveEnded() {
    // Comes before the entry check, so that tapping is unlocked even when there is no unit to
    // describe.
    m_moving = false;
    engine::Dictionary* entry = m_index >= 0 ? at(m_entries, static_cast<std::size_t>(m_index)) : nullptr;
    if (!entry) return;
    int rarity = intOf(entry, "rarity", 1);
    for (int i = 0; i < rarity; ++i) {
        if (engine::Sprite* star = engine::Sprite::create("bic/misc/icon/rarity_star.png")) {
            // Centres the row, with 60 units between stars: rarity 3 gives -60, 0 and 60, and
            // rarity 4 gives -90, -30, 30 and 90.
            star->setPosition(engine::Vec2(misc::getScreenRate(-30.0f * (rarity - 1) + 60.0f * i), 0));
            m_stars->addChild(star);
        }
    }
    if (m_indexLabel) {
        char text[32];
        // Counts from one for the player: index 0 of 11 entries reads "1/11".
        std::snprintf(text, sizeof text, "%d/%d", m_index + 1, getEntryCount());
        m_indexLabel->setString(text);
        m_indexLabel->setVisible(true);
    }
    std::string name = DbUtilities::sharedInstance()->convertThingToName("Card", intOf(entry, "card_id"));
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, "fonts/bitmap/skill_name.fnt")) {
        label->setPosition(misc::getScreenXY(480, 160));
        addChild(label, 3);
        m_nameLabel = label;
    }
    char badge[48];
    std::snprintf(badge, sizeof badge, "dlc/gacha/get/%d.png", rarity);
    m_rarityBadge = engine::Sprite::create(badge);
    if (m_rarityBadge) {
        m_rarityBadge->setPosition(misc::getScreenXY(480, 260));
        addChild(m_rarityBadge, 3);
    }
    m_newMark = engine::Sprite::create("dlc/gacha/get/new.png");
    if (m_newMark) {
        m_newMark->setAnchorPoint(engine::Vec2(0, 1));
        m_newMark->setPosition(misc::getScreenXY(40, 600));
        m_newMark->setVisible(boolOf(entry, "is_new"));
        addChild(m_newMark, 3);
    }
}

void GachaGetLayer::onPushedSkip(engine::Ref*, engine::ControlEvent) {
    // Set before the switch so that taps arriving meanwhile no longer move the strip.
    m_finished = true;
    SceneRoad::replaceScene(GachaResultScene::create(nullptr));
}

void GachaGetLayer::onEnter() {
    engine::Layer::onEnter();
    TutorialLayer::show(kPassiveTipsNone);
    // An empty draw has no tap from init to carry it on, so it finishes here. The flag keeps a
    // second entry from opening the results again.
    if (getEntryCount() == 0 && !m_finished) finish();
}

void GachaGetLayer::onExit() {
    engine::Layer::onExit();
    // The particle layers are shared between screens, so what was started on behalf of this layer
    // is handed back when it leaves.
    ParticleLayer::shared()->releaseBy(this);
    ParticleLayer::sharedUI()->releaseBy(this);
}
