/*
 * Shows a name over the common background with a back button, and leaves through the function the
 * opener gave. The button and the back key both end in onBack, where a flag lets just the first
 * press change the scene. The back key is registered on entering and given up on leaving, through
 * a weak reference to the stack used.
 */
#include "Unit/UnitStandInLayer.h"

#include <algorithm>

#include "Home/MypageScene.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Title/SceneRoad.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr int kCloseSe = 9001;
constexpr const char* kScreenBackground = "dlc/misc/bg/background.png";
constexpr const char* kPlatePicture = "bic/misc/window/window.png";
constexpr const char* kBackButtonPicture = "dlc/header_footer/back.png";
}  // namespace

engine::Scene* UnitStandInLayer::createScene(const std::string& name, WayBack wayBack) {
    engine::Scene* scene = engine::Scene::create();
    if (!scene) return nullptr;
    // When the layer cannot be made, the caller still gets a scene, but an empty one.
    if (UnitStandInLayer* layer = create(name, std::move(wayBack))) scene->addChild(layer);
    return scene;
}

UnitStandInLayer* UnitStandInLayer::create(const std::string& name, WayBack wayBack) {
    auto* layer = new UnitStandInLayer();
    if (!layer->init(name, std::move(wayBack))) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool UnitStandInLayer::init(const std::string& name, WayBack wayBack) {
    if (!engine::Layer::init()) return false;
    m_name = name;
    m_wayBack = std::move(wayBack);
    if (engine::Sprite* background = engine::Sprite::create(kScreenBackground)) {
        engine::Size size = background->getContentSize();
        background->setPosition(misc::getScreenCenter());
        // The larger ratio covers the whole display: a 960 x 640 picture on 1280 x 720 takes
        // max(1.333, 1.125) = 1.333 and overflows in height. The size checks avoid a division by
        // zero.
        if (size.width > 0 && size.height > 0 && misc::getDisplayWD() > 0)
            background->setScale(std::max(misc::getDisplayWD() / size.width, misc::getDisplayHT() / size.height));
        addChild(background, -1);
    }
    if (engine::Sprite* plate = engine::Sprite::create(kPlatePicture)) {
        plate->setPosition(misc::getScreenCenter());
        plate->setScale(0.6f);
        addChild(plate, 0);
    }
    if (ZVLabel* label = ZVLabel::create(name, misc::getScreenRate(32.0f))) {
        label->setPosition(misc::getScreenCenter());
        addChild(label, 1);
    }
    engine::ControlButton* button = misc::createControlButton(kBackButtonPicture);
    // Without the picture, a button made from a size alone keeps a way back on screen.
    if (!button) button = misc::createControlButton(engine::Size(misc::getScreenRate(64), misc::getScreenRate(64)));
    if (button) {
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitStandInLayer::onBackButton),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        button->setPosition(misc::getScreenXY(60, 600));
        addChild(button, 1);
    }
    return true;
}

void UnitStandInLayer::onEnter() {
    engine::Layer::onEnter();
    if (BackKeyLayer* stack = BackKeyLayer::instanceFor(this)) {
        m_backKeyStack.reset(stack);
        stack->pushDelegateFor(this, this, engine::callfunc_selector(&UnitStandInLayer::onBack), __FILE__, __LINE__);
    }
}

void UnitStandInLayer::onExit() {
    // Null when nothing was registered or the stack is already gone.
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    engine::Layer::onExit();
}

void UnitStandInLayer::onBack() {
    // The flag is not reset, so a second press cannot make another scene.
    if (m_leaving) return;
    m_leaving = true;
    misc::playSe(kCloseSe);
    // Calling an empty function would throw, so it is tested first; a missing function and a null
    // scene both lead home.
    engine::Scene* scene = m_wayBack ? m_wayBack() : nullptr;
    SceneRoad::replaceScene(scene ? scene : MypageScene::create());
}
