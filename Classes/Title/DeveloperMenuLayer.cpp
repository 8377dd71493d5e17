/*
 * Builds a modal grid of buttons over the title and turns a tap into a call of a TitleLayer
 * method. An entry's index in the table fixes both its grid cell and its button tag; onPushedEntry
 * turns the tag back into the index and runEntry calls the method stored there. Title and back-key
 * stack are held by weak reference, so the menu keeps neither alive. An operation runs only after
 * close has taken the menu away, so it finds the title without the menu on top.
 */
#include "Title/DeveloperMenuLayer.h"

#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Title/TitleScene.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr int kCancelSe = 9001;
constexpr int kColumns = 3;
constexpr float kFontSize = 24.0f;
}  // namespace

const std::vector<DeveloperMenuLayer::Entry>& DeveloperMenuLayer::entries() {
    // Built on the first call and shared from then on, so an index means the same entry when a
    // button is made and when it is tapped.
    static const std::vector<Entry> list = {
        {"バトルテスト", &TitleLayer::onBattle},
        {"ユニット編成", &TitleLayer::onUnitEdit},
        {"オート編成", &TitleLayer::onUnitAutoFormation},
        {"SSBAテスト", &TitleLayer::onPushedGotoSsbaTestScene},
        {"コマンドスキルテスト", &TitleLayer::onPushedGotoCommandSkillTestScene},
        {"連携スキルテスト", &TitleLayer::onPushedGotoUniteSkillTestScene},
        {"基地背景テスト", &TitleLayer::onPushedGotoBaseBgTestScene},
        {"モーション確認", &TitleLayer::onPushedGotoMotionCheckScene},
        {"初期ユニット選択", &TitleLayer::onClickGotoFirstUnit},
        {"ストーリー再生", &TitleLayer::onPushedSelectStory},
        {"チュートリアル切替", &TitleLayer::onPushedSwitchTutorial},
        {"マスターデータ一括読込", &TitleLayer::oninitDB},
        {"端末の認証情報を消去", &TitleLayer::oninitGameCenterId},
        {"曜日ミッション一覧", &TitleLayer::onPushedGotoTodayEventsMission},
        {"難易度選択", &TitleLayer::onPushedGotoDifficultySelection},
        {"チェインミッション選択", &TitleLayer::onPushedGotoChainMission},
        {"フレンド試作画面", &TitleLayer::onPushedGotoFriendPrototypes},
    };
    return list;
}

DeveloperMenuLayer* DeveloperMenuLayer::show(TitleLayer* title) {
    if (!title) return nullptr;
    // The menu becomes a sibling of the title, or its child when the title has no parent.
    engine::Node* parent = title->getParent() ? title->getParent() : title;
    auto* layer = new DeveloperMenuLayer();
    if (!layer->initWithTitle(title)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    parent->addChild(layer, 100);
    return layer;
}

bool DeveloperMenuLayer::initWithTitle(TitleLayer* title) {
    if (!engine::Layer::init()) return false;
    m_title.reset(title);
    setTouchEnabled(true);
    setSwallowsTouches(true);
    setTouchPriority(kTouchPriority);
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(900, 560);
    if (engine::LayerColor* window = engine::LayerColor::create(engine::Color4B(32, 32, 48, 235), size.x, size.y)) {
        window->setPosition(misc::getScreenXY(30, 40));
        addChild(window, 0);
    }
    if (ZVLabel* heading = ZVLabel::create("開発メニュー", misc::getScreenRate(28))) {
        heading->setPosition(misc::getScreenXY(480, 565));
        addChild(heading, 1);
    }
    const std::vector<Entry>& list = entries();
    for (std::size_t i = 0; i < list.size(); ++i) {
        engine::ControlButton* button = misc::createControlButton(list[i].text, misc::getScreenRate(kFontSize));
        // A button that cannot be made leaves its cell empty; the others keep their places and
        // tags, since both come from i.
        if (!button) continue;
        // Buttons are asked before the layer (-130 against -129). The layer takes every touch, so
        // with the order reversed no button would get a tap.
        button->setTouchPriority(kButtonTouchPriority);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&DeveloperMenuLayer::onPushedEntry),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        // Rows fill from left to right: entry 16 gets column 1 and row 5, so it sits at (480, 140)
        // with tag 116.
        int column = static_cast<int>(i) % kColumns;
        int row = static_cast<int>(i) / kColumns;
        button->setPosition(misc::getScreenXY(180 + 300 * column, 500 - 72 * row));
        button->setTag(kEntryTagBase + static_cast<int>(i));
        addChild(button, 1);
    }
    if (engine::ControlButton* close = misc::createControlButton("閉じる", misc::getScreenRate(28))) {
        close->setTouchPriority(kButtonTouchPriority);
        close->addTargetWithActionForControlEvents(this, cccontrol_selector(&DeveloperMenuLayer::onPushedClose),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        close->setPosition(misc::getScreenXY(800, 75));
        addChild(close, 1);
    }
    return true;
}

void DeveloperMenuLayer::onEnter() {
    engine::Layer::onEnter();
    if (BackKeyLayer* stack = BackKeyLayer::instanceFor(this)) {
        // Remembered so that onExit and close take the entry off the same stack it was pushed on.
        m_backKeyStack.reset(stack);
        stack->pushDelegateFor(this, this, engine::callfunc_selector(&DeveloperMenuLayer::close), __FILE__, __LINE__);
    }
}

void DeveloperMenuLayer::onExit() {
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    engine::Layer::onExit();
}

void DeveloperMenuLayer::onPushedEntry(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    // A tag below kEntryTagBase wraps to a huge index here, which runEntry turns down as out of
    // range.
    runEntry(static_cast<std::size_t>(button->getTag() - kEntryTagBase));
}

bool DeveloperMenuLayer::runEntry(std::size_t index) {
    const std::vector<Entry>& list = entries();
    if (index >= list.size()) return false;
    // close may drop the last reference to this layer, and the code below it still runs inside the
    // layer.
    engine::RetainScope keep(this);
    TitleLayer* title = m_title.get();
    close();
    if (!title) return false;
    (title->*list[index].operation)();
    return true;
}

// Only the first call acts, so the button, the back key and runEntry may all end up here. The
// back-key entry goes before the layer does, so the stack is not left calling a removed menu.
void DeveloperMenuLayer::close() {
    if (m_closed) return;
    m_closed = true;
    engine::RetainScope keep(this);
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    removeFromParentAndCleanup(true);
}
