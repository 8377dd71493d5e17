/*
 * Builds a window with the selected quest's battle picture, two rescuer counts, two tabs and a
 * next button, and swaps a list of friend cells as the tabs are tapped. Both tabs go through
 * changeMode, which records the mode and has updateLayer build the list anew under one tag, so a
 * single list stands at a time. The next button picks the following scene from the quest selection
 * held by QuestStatusManager and replaces the running scene. The window must exist before
 * updateLayer runs, since the list is placed by the window's size and position.
 */
#include "Story/RescueListLayer.h"

#include <cstdio>

#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Friend/FriendRoad.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionRoad.h"
#include "Story/StoryRoad.h"
#include "Story/StoryScene.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr const char* kWindowPicture = "bic/misc/window/menu_window.png";
constexpr const char* kFriendTab = "dlc/rescueList/friend.png";
constexpr const char* kNotFriendTab = "dlc/rescueList/notfriend.png";
constexpr const char* kNextPicture = "dlc/battleResult/nextmission_btn.png";
constexpr const char* kCellPicture = "dlc/friend/friend_cell.png";

// A null list counts as zero, so the labels can be filled without a check at each call.
int countOf(engine::Array* list) { return list ? static_cast<int>(list->count()) : 0; }

// The rescuers of one kind as a list of friend cells.
engine::Node* createFriendCaseList(int kind, const engine::Size&) {
    return FriendRoad::createFriendCaseList(kind);
}

}  // namespace

// Returns an autoreleased layer, or null when init fails; a failed layer is deleted by hand
// because it has not yet joined the autorelease pool.
RescueListLayer* RescueListLayer::create(int storyFollows) {
    auto* layer = new RescueListLayer();
    if (layer->init(storyFollows)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Fails only for the base layer or a missing window picture. The battle picture, the labels and
// the buttons are left out when they cannot be created, and the rest still works.
bool RescueListLayer::init(int storyFollows) {
    if (!engine::Layer::init()) return false;
    m_storyFollows = storyFollows;
    m_window = engine::Sprite::create(kWindowPicture);
    if (!m_window) return false;
    m_window->setPosition(misc::getScreenXY(480.0f, 340.0f));
    addChild(m_window, 1);
    engine::Size size = m_window->getContentSize();

    // The battle's picture inside the window frame.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    QuestData* quest = QuestManager::sharedInstance()->getQuest(
        selection->getSelectQuestCategoryId(), selection->getSelectCategoryId(), selection->getSelectQuestLevel());
    // Category 2 has its own pictures: background 7 gives e_007.png there and 007.png in the other
    // categories. Without a quest the number is 0.
    char picture[64];
    std::snprintf(picture, sizeof picture,
                  selection->getSelectQuestCategoryId() == 2 ? "dlc/battleResult/bg/e_%03d.png"
                                                             : "dlc/battleResult/bg/%03d.png",
                  quest ? quest->getBgName() : 0);
    if (engine::Sprite* battle = engine::Sprite::create(picture)) {
        engine::Size b = battle->getContentSize();
        // Guards the divisions below. The two axes are scaled apart, so the picture fills 98% by
        // 88% of the window whatever its proportions.
        if (b.width > 0 && b.height > 0) {
            battle->setScaleX(size.width * 0.98f / b.width);
            battle->setScaleY(size.height * 0.88f / b.height);
        }
        battle->setPosition(size.width * 0.5f, size.height * 0.5f + misc::getScreenRate(15.0f));
        battle->setOpacity(110);
        m_window->addChild(battle, 0);
    }

    // Text is anchored at its top left corner, so `at` is where the first line begins. The label
    // may come back null.
    auto label = [&](const std::string& text, const engine::Vec2& at) {
        ZVLabel* l = ZVLabel::create(text, misc::getScreenRate(24.0f));
        if (!l) return l;
        l->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        l->setColor(engine::Color3B(255, 255, 255));
        l->setPosition(at);
        m_window->addChild(l, 2);
        return l;
    };
    label(kTitle, misc::getScreenXyIgnoredBorder(80.0f, 450.0f));
    QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
    char text[96];
    std::snprintf(text, sizeof text, kNotFriendCount, countOf(rescuers->getQuestRescuedNotFriend()));
    m_notFriendCount = label(text, misc::getScreenXyIgnoredBorder(320.0f, 395.0f));
    std::snprintf(text, sizeof text, kFriendCount, countOf(rescuers->getQuestRescuedFriend()));
    m_friendCount = label(text, misc::getScreenXyIgnoredBorder(320.0f, 365.0f));

    // Buttons are children of the window, so their points are fractions of the window's size and
    // not screen positions. A null result is handed on, which is why update tests m_nextButton.
    auto button = [&](const char* image, const engine::Vec2& at, engine::SEL_CCControlHandler action) {
        engine::ControlButton* b = misc::createControlButton(image);
        if (!b) return b;
        b->setPosition(at);
        b->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        m_window->addChild(b, 3);
        return b;
    };
    button(kFriendTab, engine::Vec2(size.width * 0.25f, size.height * 0.8f),
           engine::cccontrol_selector(&RescueListLayer::onClickFriend));
    button(kNotFriendTab, engine::Vec2(size.width * 0.1f, size.height * 0.8f),
           engine::cccontrol_selector(&RescueListLayer::onClickNotFriend));
    m_nextButton = button(kNextPicture, engine::Vec2(size.width * 0.83f, size.height * 0.1f),
                          engine::cccontrol_selector(&RescueListLayer::onClickNextMission));

    // m_mode starts as the friend list, so that one is built first and the next call switches to
    // the non-friends. Asking for the mode already set would do nothing in changeMode. Opening the
    // layer thus plays the tap sound once and normally leaves m_listBuilds at 2.
    updateLayer();
    onClickNotFriend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    scheduleUpdate();
    return true;
}

void RescueListLayer::update(float) {
    // The next-mission button takes no touch while a tutorial overlay is shown.
    if (m_nextButton) m_nextButton->setTouchEnabled(!TutorialLayer::isFound());
}

void RescueListLayer::onClickFriend(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    changeMode(kRescueListModeFriend);
}

void RescueListLayer::onClickNotFriend(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    changeMode(kRescueListModeNotFriend);
}

// A tap on the tab already shown keeps its list and only makes the sound, which the handlers play
// before coming here.
void RescueListLayer::changeMode(RescueListMode mode) {
    if (mode == m_mode) return;
    removeChildByTag(kListTag);
    m_mode = mode;
    updateLayer();
}

// Removes the old list before building, so a repeated call replaces the list instead of stacking a
// second one on it.
void RescueListLayer::updateLayer() {
    removeChildByTag(kListTag);
    engine::Size size = m_window->getContentSize();
    engine::LayerColor* holder = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), size.width, size.height);
    if (!holder) return;
    holder->setTouchPriority(kListTouchPriority);
    // Half the window's size is taken off its middle to find its lower left corner: a 900 by 500
    // window at (480, 340) puts the holder at (30, 90).
    holder->setPosition(m_window->getPosition() - engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    engine::Size listSize(size.width - misc::getScreenRate(32.0f), size.height * 0.55f);
    if (engine::Node* list = createFriendCaseList(
            m_mode == kRescueListModeFriend ? kListKindRescuedFriend : kListKindRescuedNotFriend, listSize)) {
        list->setPosition(misc::getScreenXyIgnoredBorder(16.0f, 60.0f));
        holder->addChild(list);
    }
    // The holder is added even when no list was made, so getList can return a holder without
    // children.
    addChild(holder, 2, kListTag);
    ++m_listBuilds;
}

void RescueListLayer::onClickNextMission(engine::Ref*, engine::ControlEvent) {
    if (m_leaving) return;
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    int category = selection->getSelectQuestCategoryId();
    int categoryId = selection->getSelectCategoryId();
    int areaNo = selection->getSelectAreaNo();
    int stageNo = selection->getSelectStageNo();
    std::string story = StoryRoad::stageStoryName(category, categoryId, areaNo, stageNo);
    engine::Scene* next = nullptr;
    // Only categories 1 and 2 look at m_storyFollows. Their story gets end type 3, which
    // StoryRoad::sceneForEnd turns into nextStageScene once the story is over. An unknown category
    // leaves the layer as it was.
    switch (category) {
        case 1:
            next = m_storyFollows ? static_cast<engine::Scene*>(StoryScene::create(story, 3))
                                  : MissionRoad::missionSelectionScene(category, areaNo, stageNo);
            break;
        case 2:
            next = m_storyFollows ? static_cast<engine::Scene*>(StoryScene::create(story, 3))
                                  : MissionRoad::specialEventsMissionScene(2, categoryId, areaNo, stageNo);
            break;
        case 3:
        case 4:
            next = MissionRoad::readyToMissionScene(category, categoryId, areaNo, stageNo,
                                               selection->getSelectQuestNo());
            break;
        case 5:
            next = MissionRoad::specialEventsMissionScene(5, categoryId, areaNo, stageNo);
            break;
        case 6:
            next = SceneRoad::sceneFor(SceneRoad::kDestinationSelectArea);
            break;
        default:
            return;
    }
    // Up to here nothing has changed, so the button still works when no scene could be made. Once
    // m_leaving is set, a second tap cannot replace the scene again.
    if (!next) return;
    m_leaving = true;
    setTouchEnabled(false);
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(next);
}
