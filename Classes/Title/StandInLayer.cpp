#include "Title/StandInLayer.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <typeinfo>

#include "Base/BaseScene.h"
#include "Gacha/GachaMenuScene.h"
#include "Home/MypageScene.h"
#include "Home/SelectAreaScene.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Others/OthersScene.h"
#include "Title/SceneRoad.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialScene.h"
#include "Unit/UnitListScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kCloseSe = 9001;
constexpr const char* kBackdropPicture = "bic/dialog/popupbg.png";
constexpr const char* kWindowPicture = "bic/misc/window/window.png";
constexpr const char* kCloseButtonPicture = "bic/misc/button/x_btn.png";
constexpr const char* kBackButtonPicture = "dlc/header_footer/back.png";
constexpr const char* kScreenBackground = "dlc/misc/bg/background.png";

// The screen each stand-in screen goes back to, by name, so that going back
// to a stand-in screen gives it its own way back again (not the screen just
// left).
std::map<std::string, std::string>& previousOf() {
    static std::map<std::string, std::string> map;
    return map;
}
// The screen being made by a back step ("" otherwise).
std::string& returningTo() {
    static std::string name;
    return name;
}

}  // namespace

StandInLayer* StandInLayer::create(const std::string& name) {
    auto* layer = new StandInLayer();
    if (!layer->initWithName(name)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool StandInLayer::initWithName(const std::string& name) {
    if (!engine::Layer::init()) return false;
    m_name = name;
    // Made while the screen before it still runs (the swap comes later).
    if (returningTo() == name) {
        // A name not yet in the map gives an empty string, which sceneNamed answers with the
        // title.
        m_previous = previousOf()[name];
        returningTo().clear();
    } else {
        m_previous = screenName(engine::Director::getInstance()->getRunningScene());
        // A screen made while one of the same name runs would lead back to itself; an empty name
        // sends it to the title instead.
        if (m_previous == name) m_previous.clear();
    }
    // The common background over the whole display, the name on it.
    if (engine::Sprite* background = engine::Sprite::create(kScreenBackground)) {
        engine::Size size = background->getContentSize();
        background->setPosition(misc::getScreenCenter());
        // The larger ratio makes the picture cover the display: 480x480 on 960x640 gives 2 and
        // 1.33, so scale 2, with the overhang cut off above and below. The checks keep a zero size
        // out of the division.
        if (size.width > 0 && size.height > 0 && misc::getDisplayWD() > 0)
            background->setScale(std::max(misc::getDisplayWD() / size.width, misc::getDisplayHT() / size.height));
        addChild(background, -1);
    }
    if (engine::Sprite* plate = engine::Sprite::create(kWindowPicture)) {
        plate->setPosition(misc::getScreenCenter());
        plate->setScale(0.6f);
        addChild(plate, 0);
    }
    if (ZVLabel* label = ZVLabel::create(name, misc::getScreenRate(32.0f))) {
        label->setPosition(misc::getScreenCenter());
        addChild(label, 1);
    }
    addBackButton(kBackButtonPicture, misc::getScreenXY(60, 600), this);
    return true;
}

bool StandInLayer::initAsWindow(const std::string& name) {
    if (!engine::Layer::init()) return false;
    m_name = name;
    // Set before addBackButton, which reads it to put the close button ahead of the modal layer.
    m_window = true;
    // Modal: every touch below the window is taken (its buttons come first).
    setTouchEnabled(true);
    setSwallowsTouches(true);
    setTouchPriority(kWindowTouchPriority);
    if (engine::Sprite* backdrop = engine::Sprite::create(kBackdropPicture)) {
        backdrop->setPosition(misc::getScreenCenter());
        addChild(backdrop, -1);
    }
    engine::Node* window = engine::Sprite::create(kWindowPicture);
    // Without the picture an empty node takes its place. It needs a size and a centred anchor of
    // its own, because the label and the close button are placed by the window's size: at 576x384
    // they land at (288, 192) and (547.2, 355.2).
    if (!window) {
        window = engine::Node::create();
        window->setContentSize(engine::Size(misc::getScreenRate(576), misc::getScreenRate(384)));
        window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    window->setPosition(misc::getScreenCenter());
    addChild(window, 0);
    engine::Size size = window->getContentSize();
    if (ZVLabel* label = ZVLabel::create(name, misc::getScreenRate(28.0f))) {
        label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
        window->addChild(label);
    }
    addBackButton(kCloseButtonPicture, engine::Vec2(size.width * 0.95f, size.height * 0.925f), window);
    return true;
}

void StandInLayer::addBackButton(const char* picture, const engine::Vec2& position, engine::Node* parent) {
    engine::ControlButton* button = misc::createControlButton(picture);
    // With no picture, a plain 64x64 touch area still gives a way out.
    if (!button) button = misc::createControlButton(engine::Size(misc::getScreenRate(64), misc::getScreenRate(64)));
    if (!button) return;
    if (m_window) button->setTouchPriority(kWindowButtonTouchPriority);
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(&StandInLayer::onBackButton),
                                               engine::ControlEvent::TOUCH_UP_INSIDE);
    button->setPosition(position);
    parent->addChild(button, 1);
}

void StandInLayer::onEnter() {
    engine::Layer::onEnter();
    // Filed on entering, not on making, so a screen that is built but never shown leaves the map
    // alone. Windows have no previous screen and are left out.
    if (!m_window && !m_name.empty()) previousOf()[m_name] = m_previous;
    if (BackKeyLayer* stack = BackKeyLayer::instanceFor(this)) {
        m_backKeyStack.reset(stack);
        stack->pushDelegateFor(this, this, engine::callfunc_selector(&StandInLayer::onBack), __FILE__, __LINE__);
    }
}

void StandInLayer::onExit() {
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    engine::Layer::onExit();
}

void StandInLayer::onBack() {
    if (m_window) close();
    else goBack();
}

void StandInLayer::close() {
    // Shared with goBack: once the layer is on its way out, a second tap or back key does nothing.
    if (m_leaving) return;
    m_leaving = true;
    misc::playSe(kCloseSe);
    // Removal may drop the last reference, so the layer is held until this method ends.
    engine::RetainScope keep(this);
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    removeFromParentAndCleanup(true);
}

void StandInLayer::goBack() {
    if (m_leaving) return;
    m_leaving = true;
    misc::playSe(kCloseSe);
    returningTo() = m_previous;
    engine::Scene* scene = sceneNamed(m_previous);
    returningTo().clear();
    SceneRoad::replaceScene(scene);
}

std::string StandInLayer::describeSelf() const { return (m_window ? "stand-in window " : "stand-in ") + m_name; }

std::string StandInLayer::screenName(engine::Scene* scene) {
    if (!scene) return std::string();
    for (engine::Node* child : scene->getChildren()) {
        auto* standIn = dynamic_cast<StandInLayer*>(child);
        if (standIn && !standIn->isWindow()) return standIn->getName();
    }
    int status = 0;
    // Turns a name such as "11MypageScene" into "MypageScene", the form sceneNamed compares with.
    // The buffer comes from malloc, hence std::free, which accepts null; if demangling fails the
    // raw name is used.
    char* name = abi::__cxa_demangle(typeid(*scene).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(*scene).name();
    std::free(name);
    return out;
}

// Scenes are built afresh with fixed arguments, so a list position or mode from the earlier visit
// is not restored. An empty name also ends at the title.
engine::Scene* StandInLayer::sceneNamed(const std::string& name) {
    if (name == "MypageScene") return MypageScene::create();
    if (name == "TutorialScene") return TutorialScene::create();
    if (name == "SelectAreaScene") return SelectAreaScene::create(SelectAreaScene::getPlayerQuestAreaNo());
    if (name == "UnitListScene") return UnitListScene::create(kUnitListModeDetail);
    if (name == "GachaMenuScene") return GachaMenuScene::create(false);
    if (name == "BaseScene") return BaseScene::create(false);
    if (name == "OthersScene") return OthersScene::create();
    // The title is where every restart leads back to.
    return TitleScene::create();
}

void addStandInLayer(engine::Node* scene, const std::string& name) {
    if (!scene) return;
    if (StandInLayer* layer = StandInLayer::create(name)) scene->addChild(layer);
}
