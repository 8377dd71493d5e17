// The rescuers of the last battle, laid over the battle result: two lists
// (rescuers who are friends, and those who are not) in a window over the
// battle's picture, and the button on to the next mission, which goes by
// the quest's category (and plays the stage's story first when one follows).
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ZVLabel;

class RescueListLayer : public engine::Layer {
public:
    enum RescueListMode { kRescueListModeFriend = 0, kRescueListModeNotFriend = 1 };
    // Kinds of the friend-cell lists it shows.
    static constexpr int kListKindRescuedFriend = 5;
    static constexpr int kListKindRescuedNotFriend = 6;
    static constexpr int kListTag = 0;
    static constexpr int kListTouchPriority = -131;
    static constexpr int kTapSe = 9006;
    static constexpr const char* kTitle = "救援者リスト";
    static constexpr const char* kNotFriendCount = "未フレンド救援者:%d名";
    static constexpr const char* kFriendCount = "フレンド救援者:%d名";

    // `storyFollows` 1 when the stage's story plays before the next mission list.
    static RescueListLayer* create(int storyFollows);
    virtual bool init(int storyFollows);

    void onClickFriend(engine::Ref* sender, engine::ControlEvent event);
    void onClickNotFriend(engine::Ref* sender, engine::ControlEvent event);
    void changeMode(RescueListMode mode);
    void updateLayer();
    void onClickNextMission(engine::Ref* sender, engine::ControlEvent event);
    void update(float dt) override;

    // ---- inspection ----
    RescueListMode getMode() const { return m_mode; }
    engine::Sprite* getWindow() const { return m_window; }
    engine::Node* getList() const { return getChildByTag(kListTag); }
    engine::ControlButton* getNextButton() const { return m_nextButton; }
    ZVLabel* getFriendCountLabel() const { return m_friendCount; }
    ZVLabel* getNotFriendCountLabel() const { return m_notFriendCount; }
    int getListBuilds() const { return m_listBuilds; }

private:
    using engine::Layer::init;
    RescueListMode m_mode = kRescueListModeFriend;
    engine::Sprite* m_window = nullptr;           // child
    engine::ControlButton* m_nextButton = nullptr;  // child of the window
    ZVLabel* m_friendCount = nullptr;
    ZVLabel* m_notFriendCount = nullptr;
    int m_storyFollows = 0;
    int m_listBuilds = 0;
    bool m_leaving = false;
};
