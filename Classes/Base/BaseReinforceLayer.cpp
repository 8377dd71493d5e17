/*
 * Runs the dialog that raises a facility's level and the construction scene that follows it. Tabs
 * and the plus and minus buttons change the mode or target level and then refresh through
 * updateDisplay, where BaseRules settles the target, the cost, the shortfall and which buttons
 * show. Confirming sends the facility and target to the server, and success replaces the whole
 * scene. The construction layer then plays a fixed timeline over the old base picture and opens
 * BaseScene at its end.
 */
#include "Base/BaseReinforceLayer.h"

#include <cstdio>

#include "Base/BaseBgLayer.h"
#include "Base/BaseScene.h"
#include "Base/BaseTexts.h"
#include "Data/CurrencyManager.h"
#include "Data/DbUtilities.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "SSPlayer/SSPlayer.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
const engine::Color3B kCyan(0, 255, 255);

std::string number(int n) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// A point given as fractions of the window: in a 600 by 400 window, (0.65, 0.1) is (390, 40).
engine::Vec2 frac(const engine::Node* window, float x, float y) {
    const engine::Size& s = window->getContentSize();
    return engine::Vec2(s.width * x, s.height * y);
}

ZVLabel* windowLabel(engine::Node* window, float size, float x, float y, const engine::Vec2& anchor,
                     const engine::Color3B& colour = engine::Color3B(255, 255, 255)) {
    // Created empty; updateDisplay fills in the text later.
    ZVLabel* label = ZVLabel::create("", misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(frac(window, x, y));
    label->setColor(colour);
    window->addChild(label, 2);
    return label;
}

// Labels and buttons may be null when they could not be created. This helper and setText ignore
// null, so one missing piece does not stop the refresh.
void show(engine::Node* n, bool visible) {
    if (n) n->setVisible(visible);
}
void setText(ZVLabel* label, const std::string& text) {
    if (label) label->setString(text);
}

}  // namespace

BaseReinforceLayer* BaseReinforceLayer::create() {
    auto* layer = new BaseReinforceLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Lets the tutorial close the dialog through the name "close", by the same method the back key
// uses.
BaseReinforceLayer::BaseReinforceLayer() {
    TutorialLayer::registerMethod("close", this, engine::callfunc_selector(&BaseReinforceLayer::onClickClose));
}

int BaseReinforceLayer::maximumLevel() {
    engine::Array* rows = DbUtilities::sharedInstance()->getFactoryLevels();  // handed over retained
    // The row count serves as the highest level, which holds as long as the table has one row per
    // level: 40 rows mean level 40. Without a table the result is 0.
    int count = rows ? static_cast<int>(rows->count()) : 0;
    if (rows) rows->release();
    return count;
}

bool BaseReinforceLayer::init() {
    if (!engine::Layer::init()) return false;
    m_current = BaseBgLayer::ownFactoryLevel(1);
    m_gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    engine::Sprite* window = openWindow("dlc/base/base_reinforce_window.png");
    if (!window) return false;
    windowButton(window, "bic/misc/button/x_btn.png", 0.982f, 0.974f,
                 engine::cccontrol_selector(&BaseReinforceLayer::onCloseButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    m_equipmentTab =
        windowButton(window, "dlc/base/equipment_thumbnail.png", 0.35f, 0.57f,
                     engine::cccontrol_selector(&BaseReinforceLayer::onEquipmentTab), engine::ControlEvent::TOUCH_DOWN);
    m_baseTab =
        windowButton(window, "dlc/base/base_thumbnail.png", 0.65f, 0.57f,
                     engine::cccontrol_selector(&BaseReinforceLayer::onBaseTab), engine::ControlEvent::TOUCH_DOWN);
    if (m_equipmentTab) TutorialLayer::registerNode("Base_Reinforce_Equipment", m_equipmentTab);
    if (m_baseTab) TutorialLayer::registerNode("Base_Reinforce_Base", m_baseTab);
    m_currentLabel = windowLabel(window, 40, 0.3f, 0.4f, engine::Vec2(0.5f, 0.5f));
    m_targetLabel = windowLabel(window, 40, 0.63f, 0.4f, engine::Vec2(0.5f, 0.5f), kCyan);
    m_minus = windowButton(window, "dlc/base/minus.png", 0.45f, 0.4f,
                           engine::cccontrol_selector(&BaseReinforceLayer::onMinus), engine::ControlEvent::TOUCH_DOWN);
    show(m_minus, false);
    m_plus = windowButton(window, "dlc/base/plus.png", 0.7f, 0.4f,
                          engine::cccontrol_selector(&BaseReinforceLayer::onPlus), engine::ControlEvent::TOUCH_DOWN);
    m_shortfallLabel = windowLabel(window, 16, 0.65f, 0.305f, engine::Vec2(0, 0.5f));
    m_costLabel = windowLabel(window, 16, 0.65f, 0.262f, engine::Vec2(0, 0.5f), kCyan);
    m_goldLabel = windowLabel(window, 16, 0.65f, 0.225f, engine::Vec2(0, 0.5f));
    windowButton(window, "bic/misc/button/cancel_btn.png", 0.35f, 0.1f,
                 engine::cccontrol_selector(&BaseReinforceLayer::onCloseButton), engine::ControlEvent::TOUCH_UP_INSIDE);
    m_reinforce = windowButton(window, "dlc/unitList/button/reinforce_btn.png", 0.65f, 0.1f,
                               engine::cccontrol_selector(&BaseReinforceLayer::onReinforceButton),
                               engine::ControlEvent::TOUCH_UP_INSIDE);
    // Has to follow the creation of the labels and buttons, because changeMode goes on to
    // updateDisplay, which fills them through the members set above.
    changeMode(kModeBase);
    pushBackKey(engine::callfunc_selector(&BaseReinforceLayer::onClickClose));
    return true;
}

void BaseReinforceLayer::changeMode(int mode) {
    // Tapping the tab that is already open changes nothing, so a target picked with plus or minus
    // survives.
    if (mode == m_mode) return;
    m_mode = mode;
    m_current = BaseBgLayer::ownFactoryLevel(factoryIdOf(mode));
    m_maximum = maximumLevel();
    // The proposal starts one level up: from 7 it is 8. At the highest level this lies past the
    // end, and updateDisplay replaces it with the target that BaseRules returns.
    m_target = m_current + 1;
    updateDisplay();
}

void BaseReinforceLayer::updateDisplay() {
    if (m_equipmentTab) m_equipmentTab->setOpacity(m_mode == kModeEquipment ? 255 : 128);
    if (m_baseTab) m_baseTab->setOpacity(m_mode == kModeBase ? 255 : 128);
    // Read again at each refresh, so the shortfall is worked out from the present gold and not
    // from the amount at opening.
    m_gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    // The rules get the cost as a function of two levels, so they can ask the database for the sum
    // of whichever range they need.
    BaseRules::Reinforcement r = BaseRules::reinforcement(m_current, m_target, m_maximum, m_gold, [](int from, int to) {
        return DbUtilities::sharedInstance()->sumFactoryLevelsExp(from, to);
    });
    m_target = r.target;
    // At the highest level there is nothing to buy: the cost label carries the notice, both level
    // labels show the maximum, and the three buttons are hidden. Cost and shortfall are zeroed so
    // that no values from the other facility remain after a tab change.
    if (r.atMaximum) {
        setText(m_costLabel, JP::TXT_BASE_REINFORCE_MAX);
        setText(m_shortfallLabel, "");
        setText(m_goldLabel, "");
        show(m_minus, false);
        show(m_plus, false);
        show(m_reinforce, false);
        setText(m_currentLabel, number(m_maximum));
        setText(m_targetLabel, number(m_maximum));
        m_cost = m_shortfall = 0;
        return;
    }
    m_cost = r.cost;
    m_shortfall = r.shortfall;
    show(m_minus, r.minus);
    show(m_plus, r.plus);
    show(m_reinforce, r.reinforce);
    setText(m_currentLabel, number(m_current));
    setText(m_shortfallLabel, number(m_shortfall));
    setText(m_costLabel, number(m_cost));
    setText(m_goldLabel, number(m_gold));
    setText(m_targetLabel, number(m_target));
}

void BaseReinforceLayer::onClickPlus() {
    misc::playSe(kTapSe);
    // The step is not checked against the limits here; updateDisplay stores the target the rules
    // return and hides the button when they disallow it. The same goes for onClickMinus.
    ++m_target;
    updateDisplay();
}

void BaseReinforceLayer::onClickMinus() {
    misc::playSe(kTapSe);
    --m_target;
    updateDisplay();
}

void BaseReinforceLayer::onClickBase() {
    misc::playSe(kTapSe);
    changeMode(kModeBase);
    // Sent after the mode change, so a tutorial step that reacts to it finds the dialog already
    // refreshed. It is also sent when this tab was open before.
    TutorialLayer::sendEvent("on_pushed_Base_Reinforce_Base");
}

void BaseReinforceLayer::onClickEquipmentFacility() {
    misc::playSe(kTapSe);
    changeMode(kModeEquipment);
    TutorialLayer::sendEvent("on_pushed_Base_Reinforce_Equipment");
}

void BaseReinforceLayer::onClickReinforce() {
    // Ignores taps after the dialog has closed, at the highest level and while another request is
    // running.
    if (isClosed() || m_current >= m_maximum || NetworkManager::sharedInstance()->isRequest()) return;
    misc::playSe(kAgreeSe);
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putFactoryEstablish(
        factoryIdOf(m_mode), m_target, this, engine::callfunc_selector(&BaseReinforceLayer::onRespondReinforce));
}

void BaseReinforceLayer::onRespondReinforce() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPutFactoryEstablishErrorMessage();
    if (!error.empty()) {
        DialogLayer::showDialog(error, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
        // After an error the dialog stays open with the same target, ready for another try.
        return;
    }
    // The dialog goes away together with its scene and not through closeDialog, so the cancel
    // callback does not run here.
    SceneRoad::replaceScene(BaseReinforceSfxScene::create());
}

void BaseReinforceLayer::onClickClose() { closeDialog(); }

// ---------------------------------------------------------------- construction scene

BaseReinforceSfxScene* BaseReinforceSfxScene::create() {
    auto* scene = new BaseReinforceSfxScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    if (BaseReinforceSfxLayer* layer = BaseReinforceSfxLayer::create()) scene->addChild(layer);
    return scene;
}

bool BaseReinforceSfxLayer::init() {
    if (!engine::Layer::init()) return false;
    ParticleLayer* ui = ParticleLayer::sharedUI();
    ui->reset();
    // Order 10 keeps the loading animation in this layer above the black (5) and white (6) covers.
    // It is a different shared layer from the one the background below takes over.
    addChild(ui, 10);
    float w = misc::getDisplayWD(), h = misc::getDisplayHT();
    // Half-transparent, as 128 of 255, and hidden until showLoading.
    if ((m_black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), w, h))) {
        m_black->setVisible(false);
        addChild(m_black, 5);
    }
    if (engine::Sprite* hoist = engine::Sprite::create("dlc/base/reinforce/sfx/hoisuto.png")) {
        hoist->setAnchorPoint(engine::Vec2(0, 0));
        // Starts 480 design units left of its resting place and moves right by the same amount,
        // from -380 to 100, in 1.5 seconds. The two distances must match, or it stops in the wrong
        // place.
        hoist->setPosition(misc::getScreenXY(100, 50) - engine::Vec2(misc::getScreenRate(480), 0));
        hoist->setOpacity(0);
        hoist->runAction(engine::Spawn::create(
            engine::EaseOut::create(engine::MoveBy::create(1.5f, engine::Vec2(misc::getScreenRate(480), 0)), 4.0f),
            engine::FadeIn::create(1.0f)));
        addChild(hoist, 3);
    }
    if (ZVLabel* line = ZVLabel::create(JP::TXT_BASE_REINFORCE_SFX, misc::getScreenRate(48))) {
        line->setAnchorPoint(engine::Vec2(0, 0));
        line->setPosition(misc::getScreenXY(480, 300));
        line->setOpacity(0);
        // The line is invisible for 1.25 seconds and fully shown at 1.75.
        line->runAction(engine::Sequence::create(engine::DelayTime::create(1.25f), engine::FadeIn::create(0.5f)));
        addChild(line, 3);
    }
    ApiManager* api = ApiManager::sharedInstance();
    // Uses the levels from before the upgrade, as ApiManager kept them, so the old base is seen
    // while the work goes on. The core is fixed at level 1, which plays "orbi_level2".
    if (BaseBgLayer* background = BaseBgLayer::createWithLevels(api->getPutFactoryEstablishOldBaseLevel(),
                                                                api->getPutFactoryEstablishOldEquipmakerLevel(), 1))
        addChild(background, 4);
    // The delays add up: loading starts at 3.0 seconds, the white cover at 5.95 and the change of
    // scene at 6.75. The cover needs 0.5 seconds to fade in, so the screen is fully white for
    // about 0.3 seconds before the end; a longer fade needs a longer last delay.
    runAction(
        engine::Sequence::create(engine::DelayTime::create(3.0f), engine::CallFunc::create([this] { showLoading(); }),
                                 engine::DelayTime::create(2.95f), engine::CallFunc::create([this] { whiteOut(); }),
                                 engine::DelayTime::create(0.8f), engine::CallFunc::create([this] { finish(); })));
    return true;
}

void BaseReinforceSfxLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(9006, true);
}

void BaseReinforceSfxLayer::onExit() {
    unscheduleAllSelectors();
    engine::Layer::onExit();
}

void BaseReinforceSfxLayer::showLoading() {
    if (m_black) m_black->setVisible(true);
    if (SSPlayer* loading = ParticleLayer::sharedUI()->createSsba("base_reinforce_sfx_loading",
                                                                  misc::getScreenXY(760, 60), 0.0f, false, false))
        loading->playAtLoop();
    m_seCount = 0;
    playSe(0);
    // One sound plays at once. The schedule repeats once after its first call, so it fires at 0.75
    // and 1.5 seconds, which makes three sounds in total.
    schedule(engine::schedule_selector(&BaseReinforceSfxLayer::playSe), 0.75f, 1, 0.75f);
}

void BaseReinforceSfxLayer::playSe(float) {
    // Caps the sounds at three, whatever the schedule is set to.
    if (m_seCount >= 3) return;
    ++m_seCount;
    misc::playSe(2);
}

void BaseReinforceSfxLayer::whiteOut() {
    if ((m_white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), misc::getDisplayWD(),
                                              misc::getDisplayHT()))) {
        // Created opaque, so it must be made transparent before it is added; the fade then brings
        // it back to full white.
        m_white->setOpacity(0);
        addChild(m_white, 6);
        m_white->runAction(engine::FadeIn::create(0.5f));
    }
}

void BaseReinforceSfxLayer::finish() {
    unscheduleAllSelectors();
    // Gives up the shared UI effect layer before the scene changes, since other screens use the
    // same instance.
    ParticleLayer::sharedUI()->releaseBy(this);
    SceneRoad::replaceScene(BaseScene::create(true));
}
