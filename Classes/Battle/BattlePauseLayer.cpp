/*
 * Builds the menu shown over a paused battle and carries out what the player picks there. show()
 * puts it on the running scene, and init2() must follow, because that call ties it to the battle
 * and creates the buttons and texts. Button events arrive in onButton(), which picks a handler by
 * the sender's tag. m_isActive is false while the give-up question is open and holds the handlers
 * back, while m_closed lets the menu be removed only once. The battle is held weakly, so the steps
 * that use it are skipped if it is gone. onExit() stores the recording switch on the way out.
 */
#include "Battle/BattlePauseLayer.h"

#include <algorithm>
#include <cstdio>

#include "Battle/BattleEndTexts.h"
#include "Battle/BattleLayer.h"
#include "Battle/MissionReturnManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kSeTap = 9006;
constexpr int kSeAgree = 9005;
constexpr int kSeCancel = 9001;
// The highest z-order among a scene's children (0 when it has none).
int topZOf(const engine::Node* scene) {
    // Counting starts at 0, so a scene whose children all have negative z-orders also gives 0.
    int top = 0;
    for (const engine::Node* child : scene->getChildren()) top = std::max(top, child->getZOrder());
    return top;
}

// The information list's rows of the reward counters.
struct RewardRow {
    // Heights inside the scrolled content. The count stands 47 below its bar and the rows are 94
    // apart (362, 268, 174, 80), which continues the spacing of the time and difficulty blocks at
    // 550 and 456.
    float barY, countY;
    const char* icon;
};
// The index is shared with m_rewards and JP::TXT_PAUSE_REWARDS: skill stones, coins, material,
// parts. Reorder all three together.
constexpr RewardRow kRewardRows[4] = {
    {362, 315, "dlc/battle/icon_s.png"},
    {268, 221, "dlc/battle/icon_m.png"},
    {174, 127, "dlc/battle/icon_d.png"},
    {80, 33, "dlc/battle/icon_r.png"},
};

}  // namespace

BattlePauseLayer* BattlePauseLayer::show(int skillStones, int coins, int material, int parts) {
    // Without a running scene there is nothing to attach to, so callers must expect nullptr here
    // as well as when create() fails.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    BattlePauseLayer* menu = create(skillStones, coins, material, parts);
    // Above everything of the battle, a skill cut-in the pause froze included.
    if (menu) scene->addChild(menu, topZOf(scene) + 1);
    return menu;
}

BattlePauseLayer* BattlePauseLayer::create(int skillStones, int coins, int material, int parts) {
    // The new object's own reference goes to the autorelease pool, so the caller has to add the
    // layer to a parent (as show() does) or retain it before the pool is drained. A failed init()
    // deletes it directly, since the pool does not know it yet.
    auto* layer = new BattlePauseLayer();
    if (layer->init(skillStones, coins, material, parts)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Gives back the reference taken in onPushedGiveup() if the menu dies with the question still
// open. The scroll view is a child that the base class lets go only after this body, so its
// delegate is cleared first to keep it from calling into a half-destroyed menu.
BattlePauseLayer::~BattlePauseLayer() {
    if (m_dialog) m_dialog->release();
    if (m_scrollView) m_scrollView->setDelegate(nullptr);
}

bool BattlePauseLayer::init(int skillStones, int coins, int material, int parts) {
    if (!engine::Layer::init()) return false;
    m_rewards[0] = skillStones;
    m_rewards[1] = coins;
    m_rewards[2] = material;
    m_rewards[3] = parts;
    // The recording state outlives the menu through this key: onExit() writes it and the next menu
    // reads it here.
    m_isRecording = engine::UserDefault::getInstance()->getBoolForKey(kVideoKey, false);
    m_isActive = true;
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);

    if (engine::Sprite* bg = engine::Sprite::create("bic/dialog/popupbg.png")) {
        bg->setPosition(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f));
        addChild(bg, 0);
    }
    m_window = engine::Sprite::create("bic/misc/window/menu_window.png");
    // Stands in for the window's size when its picture cannot be loaded, so that the list below
    // still gets usable dimensions.
    engine::Size windowSize(misc::getScreenRate(960), misc::getScreenRate(500));
    if (m_window) {
        m_window->setAnchorPoint(engine::Vec2(0, 0));
        m_window->setPosition(misc::getScreenXY(0, 80));
        m_window->setTag(kTagWindow);
        addChild(m_window, 1);
        windowSize = m_window->getContentSize();
    }
    // The content is taller than the view that shows it. With a window 500 high it is 650 against
    // a view of 300, and the starting offset of -325 shows heights 325 to 625, where the time and
    // difficulty blocks are.
    m_content = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), windowSize.width, windowSize.height * 1.3f);
    m_scrollView = engine::ScrollView::create(engine::Size(windowSize.width * 0.95f, windowSize.height * 0.6f), m_content);
    if (m_scrollView) {
        // Placed by its lower left corner (a scroll view ignores its anchor point).
        m_scrollView->setPosition(misc::getScreenXY(0, 205));
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        m_scrollView->setContentOffset(engine::Vec2(0, -m_content->getContentSize().height / 2));
        m_scrollView->setTouchPriority(kButtonTouchPriority);
        m_scrollView->setDelegate(this);
        addChild(m_scrollView, 2);
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) m_scrollBar->Refresh();  // in the view, where it placed itself
    }
    setKeypadEnabled(true);
    return true;
}

void BattlePauseLayer::init2(BattleLayer* battleLayer) {
    // Has to come first, because createQuestInfo() reads the elapsed time from this battle. With a
    // null battle the list shows "00:00" and closing only removes the menu.
    m_battleLayer.reset(battleLayer);
    createButtons();
    updateButtons();
    createQuestInfo();
    createLabel();
}

// Every button reports to onButton(), which knows it by its tag alone, so a tag must be unique
// among the menu's children. Returns nullptr when the button cannot be created.
engine::ControlButton* BattlePauseLayer::addButton(const char* picture, float x, float y, int tag) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(misc::getScreenXY(x, y));
    button->setTouchPriority(kButtonTouchPriority);
    button->setTag(tag);
    button->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&BattlePauseLayer::onButton),
                                                engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 10);
    return button;
}

void BattlePauseLayer::createButtons() {
    // Tags 5 and 6 continue after the Tag enum, which ends at 4, and are matched as plain numbers
    // in onButton().
    m_giveupButton = addButton("dlc/battle_pause/withdrawal_btn.png", 740, 135, 5);
    m_closeButton = addButton("bic/misc/button/x_btn.png", 925, 500, 6);
}

void BattlePauseLayer::updateButtons() {
    // A switch shows its state by its picture, so all three are rebuilt after each change. The old
    // ones go first; otherwise two children would share a tag and button() could find the outdated
    // one.
    for (int tag : {kTagBgm, kTagSe, kTagVideo})
        if (engine::Node* old = getChildByTag(tag)) old->removeFromParentAndCleanup(true);
    // The order must follow the tags, since the loop uses kTagBgm + i: 2 music, 3 effects, 4
    // recording.
    const bool on[3] = {misc::getBgmEnabled(), misc::getSeEnabled(), m_isRecording};
    const float x[3] = {180, 360, 540};
    for (int i = 0; i < 3; ++i) {
        engine::ControlButton* button = addButton(on[i] ? "dlc/option/on.png" : "dlc/option/off.png", x[i], 135, kTagBgm + i);
        if (!button) continue;
        // Kept below its caption (at 172) whatever the picture's size.
        const float height = button->getContentSize().height;
        // Twice the distance to the caption less a gap of 4: 2 * 37 - 4 = 70 units. A button 100
        // high against a room of 70 is scaled to 0.7; a lower one keeps its size.
        const float room = misc::getScreenRate(2 * (172 - 135) - 4);
        if (height > room) button->setScale(room / height);
        // A new button would otherwise take touches although setButtonsTouchable(false) has
        // already run for the open question.
        if (!m_isActive) button->setTouchEnabled(false);
    }
}

engine::ControlButton* BattlePauseLayer::button(int tag) const {
    // Gives nullptr for an unused tag and also for a child that is no button, such as the window
    // with tag 1.
    return dynamic_cast<engine::ControlButton*>(getChildByTag(tag));
}

void BattlePauseLayer::createQuestInfo() {
    QuestStatusManager* quests = QuestStatusManager::sharedInstance();
    if (QuestStage* stage = QuestStageManager::getQuestStage(quests->getSelectQuestCategoryId(), quests->getSelectCategoryId(),
                                                             quests->getSelectAreaNo(), quests->getSelectStageNo())) {
        if (ZVLabel* name = ZVLabel::create(stage->getName(), 24)) {
            name->setAnchorPoint(engine::Vec2(0, 0));
            name->setPosition(misc::getScreenXY(70, 500));
            addChild(name, 3);
        }
    }
    if (!m_content) return;
    // Adds a node to the scrolled content, anchored at the middle of its left edge so that bars,
    // icons and texts of one row line up at the same y. Null nodes are passed over, so a missing
    // picture costs only itself.
    auto put = [this](engine::Node* node, float x, float y) {
        if (!node) return;
        node->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        node->setPosition(misc::getScreenXyIgnoredBorder(x, y));
        m_content->addChild(node, 1);
    };
    auto label = [&](const std::string& text, float size, float x, float y) { put(ZVLabel::create(text, size), x, y); };
    put(engine::Sprite::create("dlc/battle_pause/short_bar.png"), 25, 550);
    label(JP::TXT_PAUSE_TIME, 20, 45, 550);
    BattleLayer* battle = m_battleLayer.get();
    label(battle ? battle->getBattleDisplay().getTransitTime() : std::string("00:00"), 28, 45, 503);
    put(engine::Sprite::create("dlc/battle_pause/elements_frame.png"), 670, 500);
    if (engine::Sprite* chart = engine::Sprite::create("dlc/battle_pause/elements.png")) {
        chart->setScale(0.5f);
        put(chart, 545, 500);
    }
    label(JP::TXT_PAUSE_ELEMENTS, 20, 620, 500);
    put(engine::Sprite::create("dlc/battle_pause/short_bar.png"), 25, 456);
    label(JP::TXT_PAUSE_DIFFICULTY, 20, 45, 456);
    label(gradeName(quests->getSelectQuestGradeId()), 28, 45, 409);
    for (int i = 0; i < 4; ++i) {
        // An empty counter leaves its place blank and the others do not move up: with rewards 0,
        // 5, 0, 0 only the second row appears, at 268 and 221.
        if (m_rewards[i] == 0) continue;
        const RewardRow& row = kRewardRows[i];
        put(engine::Sprite::create("dlc/battle_pause/short_bar.png"), 25, row.barY);
        label(JP::TXT_PAUSE_REWARDS[i], 20, 45, row.barY);
        put(engine::Sprite::create(row.icon), 45, row.countY);
        label(std::to_string(m_rewards[i]), 24, 95, row.countY);
    }
}

void BattlePauseLayer::createLabel() {
    const char* captions[3] = {JP::TXT_PAUSE_MUSIC, JP::TXT_PAUSE_SE, JP::TXT_PAUSE_RECORDING};
    // Same order as the switches in updateButtons(). The captions never change, so they are
    // created once and stay when the switches are rebuilt.
    const float x[3] = {155, 325, 510};
    for (int i = 0; i < 3; ++i) {
        ZVLabel* label = ZVLabel::create(captions[i], 20);
        if (!label) continue;
        label->setAnchorPoint(engine::Vec2(0, 0));
        label->setPosition(misc::getScreenXY(x[i], 172));
        addChild(label, 10);
    }
}

const char* BattlePauseLayer::gradeName(int grade) {
    // Grades count from 1 and the table from 0, so grade 4 reads entry 3, while 0 or 5 gives the
    // empty string.
    return grade >= 1 && grade <= 4 ? JP::TXT_PAUSE_GRADES[grade - 1] : "";
}

std::vector<std::string> BattlePauseLayer::infoTexts() const {
    std::vector<std::string> texts;
    if (!m_content) return texts;
    for (engine::Node* child : m_content->getChildren())
        if (auto* label = dynamic_cast<ZVLabel*>(child)) texts.push_back(label->getString());
    return texts;
}

// ---- touches ----

// Every touch is the menu's, except while the confirmation is open: then
// the dialog above takes them.
bool BattlePauseLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return m_isActive; }

// The list goes back into its range when the finger leaves it.
void BattlePauseLayer::ccTouchEnded(engine::Touch*, engine::Event*) {
    if (!m_scrollView || !m_content) return;
    const float height = m_content->getContentSize().height;
    engine::Vec2 offset = m_scrollView->getContentOffset();
    // The allowed range runs from -height / 2 to 0. An offset outside it is set 3 scaled units
    // beyond the nearer limit: with a height of 650 and a scale of 1, -400 becomes -328 and 40
    // becomes 3.
    if (offset.y > 0)
        m_scrollView->setContentOffset(engine::Vec2(0, misc::getScreenRate(3)));
    else if (offset.y < -height / 2)
        m_scrollView->setContentOffset(engine::Vec2(0, -misc::getScreenRate(3) - height / 2));
}

void BattlePauseLayer::scrollViewDidScroll(engine::ScrollView*) {
    if (m_scrollBar) m_scrollBar->Refresh();
}

void BattlePauseLayer::keyBackClicked() {
    if (m_closed) return;
    if (m_dialog) {
        // The confirmation's own back action: its disagree button.
        DialogLayer* dialog = m_dialog;
        // Cleared before the click, because the click can lead to onDisagreeGiveup(), which
        // releases m_dialog when it is set. The local pointer keeps the reference, which is then
        // released exactly once below.
        m_dialog = nullptr;
        if (!dialog->isRemoved()) dialog->onDisagreeButtonClick();
        dialog->release();
        return;
    }
    if (m_isActive) onPushedClose();
}

void BattlePauseLayer::setButtonsTouchable(bool touchable) {
    // Looks at direct children only, which is where addButton() puts every button. The scroll view
    // is no ControlButton and is switched separately.
    for (engine::Node* child : getChildren())
        if (auto* control = dynamic_cast<engine::ControlButton*>(child)) control->setTouchEnabled(touchable);
    if (m_scrollView) m_scrollView->setTouchEnabled(touchable);
}

// ---- buttons ----

void BattlePauseLayer::onButton(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    switch (node->getTag()) {
        case kTagBgm: onPushedBgm(); break;
        case kTagSe: onPushedSe(); break;
        case kTagVideo: onPushedVideo(); break;
        case 5: onPushedGiveup(); break;
        case 6: onPushedClose(); break;
        default: break;
    }
}

void BattlePauseLayer::onPushedClose() {
    if (!m_isActive || m_closed) return;
    misc::playSe(kSeAgree);
    // The battle is resumed while the menu is still attached; close() then takes the menu away.
    if (BattleLayer* battle = m_battleLayer.get()) battle->resume();
    close();
}

void BattlePauseLayer::close() {
    if (m_closed) return;
    m_closed = true;
    // Removal from the parent may drop the last reference, so the menu is held until this method
    // has returned.
    engine::RetainScope keep(this);
    removeFromParentAndCleanup(true);
}

void BattlePauseLayer::onPushedBgm() {
    if (!m_isActive) return;
    misc::playSe(kSeTap);
    engine::log("BattlePauseLayer::onPushedBgm()");
    const bool on = !misc::getBgmEnabled();
    misc::setBgmEnabled(on);
    // Stored and flushed at once, unlike the recording switch, which is written only in onExit().
    engine::UserDefault::getInstance()->setBoolForKey(kBgmKey, on);
    engine::UserDefault::getInstance()->flush();
    updateButtons();
}

void BattlePauseLayer::onPushedSe() {
    if (!m_isActive) return;
    // Requested before the switch flips, while the old setting is still in force.
    misc::playSe(kSeTap);
    engine::log("BattlePauseLayer::onPushedSe()");
    const bool on = !misc::getSeEnabled();
    misc::setSeEnabled(on);
    engine::UserDefault::getInstance()->setBoolForKey(kSeKey, on);
    engine::UserDefault::getInstance()->flush();
    updateButtons();
}

void BattlePauseLayer::onPushedVideo() {
    if (!m_isActive) return;
    misc::playSe(kSeTap);
    engine::log("BattlePauseLayer::onPushedVideo()");
    if (m_isRecording) {
        Utilities::onStopRecording();
        Utilities::onKamcordView();
    } else {
        // Started now, paused at once: it runs when the battle goes on.
        Utilities::onRecording();
        Utilities::onPauseRecording();
    }
    // Flipped before updateButtons(), which takes the picture of the recording switch from this
    // member.
    m_isRecording = !m_isRecording;
    updateButtons();
}

void BattlePauseLayer::onPushedGiveup() {
    if (!m_isActive || m_closed) return;
    // Set before the dialog opens: from here ccTouchBegan() lets touches pass and the other
    // handlers return early, until one of the two answers sets it back.
    m_isActive = false;
    misc::playSe(kSeAgree);
    engine::log("BattlePauseLayer::onPushedGiveup()");
    setButtonsTouchable(false);
    DialogLayer* dialog = DialogLayer::showDialog(
        JP::TXT_PAUSE_GIVEUP, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
        engine::callfunc_selector(&BattlePauseLayer::onAgreeGiveup), this,
        engine::callfunc_selector(&BattlePauseLayer::onDisagreeGiveup),
        engine::String::create("bic/dialog/window/confirmation.png"), false);
    if (m_dialog) m_dialog->release();
    m_dialog = dialog;
    if (m_dialog) {
        // The menu keeps its own reference so that keyBackClicked() can still ask isRemoved()
        // after the dialog has left the scene.
        m_dialog->retain();
        // The question stands above the menu it blocks.
        if (engine::Node* scene = m_dialog->getParent())
            if (m_dialog->getZOrder() <= getZOrder()) scene->reorderChild(m_dialog, topZOf(scene) + 1);
    }
}

void BattlePauseLayer::onDisagreeGiveup() {
    m_isActive = true;
    misc::playSe(kSeCancel);
    setButtonsTouchable(true);
    // Null when the back key brought the answer, since keyBackClicked() has then taken over the
    // reference.
    if (m_dialog) {
        m_dialog->release();
        m_dialog = nullptr;
    }
}

void BattlePauseLayer::onAgreeGiveup() {
    m_isActive = true;
    if (m_dialog) {
        m_dialog->release();
        m_dialog = nullptr;
    }
    // The resume save goes before the battle is told to end, so a mission given up cannot be taken
    // up again from it.
    MissionReturnManager::sharedManager()->removeMissionReturnData();
    misc::playSe(kSeAgree);
    misc::stopBgm();
    // Keeps the menu alive through giveup(), so that close() still works on a valid object even if
    // ending the battle removes the menu.
    engine::RetainScope keep(this);
    if (BattleLayer* battle = m_battleLayer.get()) battle->giveup();
    close();
}

// ---- leaving ----

void BattlePauseLayer::onExit() {
    // Runs however the menu leaves the scene, not just through close(). A recording that
    // onPushedVideo() started and paused is resumed here.
    engine::UserDefault::getInstance()->setBoolForKey(kVideoKey, m_isRecording);
    engine::UserDefault::getInstance()->flush();
    if (m_isRecording) Utilities::onResumeRecording();
    setTouchEnabled(false);
    engine::Layer::onExit();
}
