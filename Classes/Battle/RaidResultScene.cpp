/*
 * Counts a raid's event points up from the total before the battle to the total after it, while a
 * bar fills once for each prize passed. initPlayerStatus takes the start and end values from the
 * answer; once the victory plate has faded, showWindow builds the window and hands it the
 * callbacks that add the labels and start the count. update moves the number and the bar
 * separately and waits for both before it schedules the OK button. A tap goes through skip, which
 * jumps to the same end at once. onOk then leaves for the rescue list or the area selection.
 */
#include "Battle/RaidResultScene.h"

#include <algorithm>
#include <cstdio>

#include "Battle/BattleResultScene.h"
#include "Data/JsonRead.h"
#include "Data/QuestStatusManager.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Story/StoryRoad.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

RaidBattleResultLayer* RaidBattleResultLayer::createWithJsonValue(const picojson::value& answer) {
    auto* layer = new RaidBattleResultLayer();
    if (layer->initWithJsonValue(answer)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool RaidBattleResultLayer::initWithJsonValue(const picojson::value& answer) {
    if (!engine::Layer::init()) return false;
    misc::stopBgm();
    // The event id has to be set before initPlayerStatus, which picks the prize table by it.
    m_eventId = QuestStatusManager::sharedInstance()->getSelectCategoryId();
    initPlayerStatus(answer);

    setTouchPriority(kTouchPriority);
    // ccTouchBegan claims every touch, and swallowing keeps a tap on the result from reaching the
    // layers behind it.
    setSwallowsTouches(true);
    setTouchEnabled(true);

    engine::Sprite* plate = engine::Sprite::create("dlc/battle/victory.png");
    if (plate) {
        plate->setPosition(misc::getScreenCenter());
        addChild(plate, 10);
        // showWindow is called before RemoveSelf, which takes the plate away together with its
        // running actions.
        plate->runAction(engine::Sequence::create(
            engine::FadeOut::create(0.5f),
            engine::CallFunc::create(this, engine::callfunc_selector(&RaidBattleResultLayer::showWindow)),
            engine::RemoveSelf::create()));
    } else {
        // Without the picture the layer itself waits the same half second, so the window still
        // opens.
        runAction(engine::Sequence::create(
            engine::DelayTime::create(0.5f),
            engine::CallFunc::create(this, engine::callfunc_selector(&RaidBattleResultLayer::showWindow))));
    }
    scheduleUpdate();
    return true;
}

void RaidBattleResultLayer::initPlayerStatus(const picojson::value& answer) {
    m_prizes = BattleResultRules::PrizeSteps::ofEvent(m_eventId);
    m_prizeCount = m_prizes.count();
    const picojson::value* status = JsonRead::member(JsonRead::member(answer, "event"), "status");
    // A point value that is not a number leaves its 0 in place.
    double current = 0.0, gained = 0.0;
    const picojson::value* currentValue = JsonRead::member(status, "current_point");
    const picojson::value* gainedValue = JsonRead::member(status, "point");
    if (JsonRead::isNumber(currentValue)) current = currentValue->get<double>();
    if (JsonRead::isNumber(gainedValue)) gained = gainedValue->get<double>();
    // Points are never below none, and the raid never takes points away.
    m_pointsAfter = std::max(0, JsonRead::clampToInt(current));
    // The answer's total already contains the gain: current_point 1200 with point 300 counts from
    // 900 to 1200. A point of -100 would start at 1300, which min cuts back to 1200.
    m_pointsBefore = std::min(m_pointsAfter, std::max(0, JsonRead::clampToInt(current - gained)));
    m_pointsShown = m_pointsBefore;
    m_prizesReached = m_prizes.reachedBy(m_pointsBefore);
    const picojson::value* playerdata = JsonRead::member(answer, "playerdata");
    if (playerdata) BattleResultKit::applyPlayerData(*playerdata);
    m_prizesAfter = m_prizes.reachedBy(m_pointsAfter);
    // resetBar compares the prizes reached before and after, so both must be known here. It
    // empties the bar; the next line then sets the fill that belongs to the old total.
    resetBar();
    if (m_prizesReached < m_prizeCount) m_pointRatio = m_prizes.ratio(m_pointsBefore);
}

// Begins a new stretch of the bar. While prizes are still to be passed the bar must fill
// completely; on the last stretch it stops at the ratio of the final total. With every prize
// reached there is no further stretch, so the values stay and the callers draw a full bar.
void RaidBattleResultLayer::resetBar() {
    if (m_prizesReached >= m_prizeCount) return;
    m_pointRatio = 0.0f;
    m_pointTarget = m_prizesReached < m_prizesAfter ? 1.0f : m_prizes.ratio(m_pointsAfter);
}

// ---- the window ----

void RaidBattleResultLayer::showWindow() {
    if (m_window) return;
    m_window = BattleResultKit::buildWindow(this, &m_leaderPicture, this,
                                            engine::callfunc_selector(&RaidBattleResultLayer::showLabel),
                                            engine::callfunc_selector(&RaidBattleResultLayer::showPoint));
    // Without a window there is nothing to count in, so the OK button comes at once and the screen
    // can still be left.
    if (!m_window) {
        showOkButton();
        return;
    }
    setPrizeIcon(m_prizes.nextPoint(m_pointsShown));
}

void RaidBattleResultLayer::setPrizeIcon(int point) {
    if (!m_window || point == m_prizeIconPoint) return;
    // Stored before the picture is loaded, so a picture that cannot be loaded is not tried again
    // for the same point.
    m_prizeIconPoint = point;
    if (m_prizeIcon) {
        m_prizeIcon->removeFromParentAndCleanup(true);
        m_prizeIcon = nullptr;
    }
    char path[64];
    std::snprintf(path, sizeof path, "dlc/raid/reward_icon_%d.png", point);
    m_prizeIcon = engine::Sprite::create(path);
    if (m_prizeIcon) {
        m_prizeIcon->setScale(BattleResultKit::windowScale(m_window));
        m_prizeIcon->setPosition(BattleResultKit::windowPoint(m_window, 420.0f, 280.0f));
        m_window->addChild(m_prizeIcon, 4);
    }
}

void RaidBattleResultLayer::showLabel() {
    if (!m_window) return;
    m_clearMark = engine::Sprite::create("dlc/raid/raid_clear.png");
    if (m_clearMark) {
        m_clearMark->setScale(BattleResultKit::windowScale(m_window));
        m_clearMark->setPosition(BattleResultKit::windowPoint(m_window, 400.0f, 380.0f));
        m_window->addChild(m_clearMark, 3);
    }
    if (ZVLabel* title = ZVLabel::create(kPointTitle, misc::getScreenRate(28.0f))) {
        title->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        title->setScale(BattleResultKit::windowScale(m_window));
        title->setPosition(BattleResultKit::windowPoint(m_window, 460.0f, 280.0f));
        m_window->addChild(title, 3);
    }
}

void RaidBattleResultLayer::showPoint() {
    // The count starts once: a second call, or one after the OK button has appeared, finds another
    // state and does nothing.
    if (m_state != kStateNone || !m_window) return;
    m_state = kStateCounting;
    m_frameCount = 0;
    float k = BattleResultKit::windowScale(m_window);
    m_bar = BattleResultKit::createBar(m_window, 690.0f, 280.0f, &m_barBg, &m_barScale);
    setBar(m_prizesReached >= m_prizeCount ? 1.0f : m_pointRatio);
    m_pointLabel = ZVLabel::create("0pt", misc::getScreenRate(32.0f));
    if (m_pointLabel) {
        m_pointLabel->setColor(engine::Color3B(255, 255, 255));
        m_pointLabel->setScale(k);
        m_pointLabel->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
        m_pointLabel->setPosition(BattleResultKit::windowPoint(m_window, 840.0f, 250.0f));
        m_window->addChild(m_pointLabel, 5);
    }
}

void RaidBattleResultLayer::setBar(float ratio) {
    // m_barScale is the scale of the full bar as set by createBar, so a ratio of 0.25 draws a
    // quarter of it.
    if (m_bar) m_bar->setScaleX(m_barScale * std::min(1.0f, std::max(0.0f, ratio)));
}

void RaidBattleResultLayer::showPointLabel(int points) {
    if (!m_pointLabel) return;
    char text[32];
    std::snprintf(text, sizeof text, "%dpt", points);
    m_pointLabel->setString(text);
}

// The icon follows m_pointsShown, so callers must update that number before they call this.
void RaidBattleResultLayer::showPrizeStep() {
    ++m_prizeStepsShown;
    misc::playSe(kPrizeSe);
    setPrizeIcon(m_prizes.nextPoint(m_pointsShown));
}

void RaidBattleResultLayer::scheduleOk() {
    // update comes here every frame once the count is over; the flag lets only the first call
    // start the timer.
    if (m_okShown) return;
    m_okShown = true;
    scheduleOnce(engine::schedule_selector(&RaidBattleResultLayer::showOkButton), 0.1f);
}

// ---- the count-up ----

void RaidBattleResultLayer::update(float dt) {
    if (m_state != kStateCounting) return;
    ++m_frameCount;
    if (m_frameCount % 2 == 0) misc::playSe(kCountSe);
    // The bar gains half its length a second, so each full stretch from empty takes about two
    // seconds, however many points lie in it.
    m_pointRatio += dt * 0.5f;
    // A passed prize is only noted here. The ratio is cut to 1 so that this frame still draws the
    // full bar before the last block empties it.
    if (m_pointRatio > 1.0f) {
        m_pointRatio = 1.0f;
        m_levelUpPending = true;
    }
    if (m_pointsShown < m_pointsAfter) {
        m_pointsShown = BattleResultRules::countUpStep(m_pointsShown, m_pointsAfter);
        // The final number is held back here and written only when the bar has arrived too.
        if (m_pointsShown < m_pointsAfter) showPointLabel(m_pointsShown);
    }
    // On the last stretch the bar is held at its target every frame until the number has caught
    // up.
    if (m_prizesReached >= m_prizesAfter && m_pointRatio >= m_pointTarget) {
        m_pointRatio = m_pointTarget;
        if (m_pointsShown >= m_pointsAfter) {
            showPointLabel(m_pointsAfter);
            scheduleOk();
        }
    }
    setBar(m_pointRatio);
    // With the last prize reached the bar has nothing left to fill, so it stays full and the label
    // goes straight to the final total.
    if (m_prizesReached >= m_prizeCount) {
        setBar(1.0f);
        showPointLabel(m_pointsAfter);
        scheduleOk();
    }
    if (m_levelUpPending) {
        m_levelUpPending = false;
        // Going from 1 prize to 3 fills the bar twice, then runs once more to the final ratio. The
        // prize count must rise before resetBar, which chooses the next target by it.
        if (m_prizesReached < m_prizesAfter) {
            ++m_prizesReached;
            showPrizeStep();
            resetBar();
        }
    }
}

bool RaidBattleResultLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

void RaidBattleResultLayer::ccTouchEnded(engine::Touch*, engine::Event*) { skip(); }

void RaidBattleResultLayer::skip() {
    if (m_state != kStateCounting) return;
    m_pointsShown = m_pointsAfter;
    m_pointRatio = m_prizesAfter >= m_prizeCount ? 1.0f : m_prizes.ratio(m_pointsAfter);
    setBar(m_pointRatio);
    showPointLabel(m_pointsAfter);
    // Several prizes skipped at once give one sound and one icon change, not one for each.
    if (m_prizesReached < m_prizesAfter) {
        m_prizesReached = m_prizesAfter;
        showPrizeStep();
    }
    m_levelUpPending = false;
    // A timer from scheduleOk may still be waiting; it is dropped because the button is made
    // directly below.
    unschedule(engine::schedule_selector(&RaidBattleResultLayer::showOkButton));
    m_okShown = true;
    showOkButton();
}

// ---- leaving ----

void RaidBattleResultLayer::showOkButton(float) {
    // The button can be asked for by the timer, by skip or by a failed window; the state lets just
    // one be made.
    if (m_state == kStateOk) return;
    m_state = kStateOk;
    m_okShown = true;
    BattleResultKit::stopRecording();
    m_okButton = BattleResultKit::createOkButton(this, engine::cccontrol_selector(&RaidBattleResultLayer::onOk));
    if (m_okButton) addChild(m_okButton, 30);
}

void RaidBattleResultLayer::onOk(engine::Ref*, engine::ControlEvent) {
    // A second press must not release the battle or change the scene again.
    if (m_leaving) return;
    m_leaving = true;
    misc::playSe(kOkSe);
    setTouchEnabled(false);
    if (m_okButton) m_okButton->setTouchEnabled(false);
    BattleResultKit::releaseAndMarkCleared();
    if (BattleResultKit::rescuersHelped()) {
        // The rescue list lies above the OK button, 50 against 30, and this method then leaves the
        // scene as it is. If the list cannot be made, the way goes on to the area selection.
        if (engine::Layer* rescue = StoryRoad::createRescueListLayer(0)) {
            addChild(rescue, 50);
            return;
        }
    }
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}

// ---- the scene ----

RaidBattleResultScene* RaidBattleResultScene::createWithJsonValue(const picojson::value& answer, engine::Dictionary*,
                                                                  int elementId) {
    auto* scene = new RaidBattleResultScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    RaidBattleResultLayer* layer = RaidBattleResultLayer::createWithJsonValue(answer);
    // The scene is already autoreleased, so it needs no delete when the layer fails.
    if (!layer) return nullptr;
    layer->setElementID(elementId);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

RaidBattleResultLayer* RaidBattleResultScene::getLayer() const {
    return dynamic_cast<RaidBattleResultLayer*>(getChildByTag(kLayerTag));
}
