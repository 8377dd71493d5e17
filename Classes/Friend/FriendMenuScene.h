// The friend menu: five tabs (friends, requests sent, requests to approve,
// greetings, visitor log) over a window holding the tab's body, and the
// buttons to visit a player the server picks or to search one by code. The
// lists are fetched anew whenever the menu is built; it reopens on the tab
// last shown.
#pragma once

#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
}
class FriendMenuLayer;

class FriendMenuScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    static FriendMenuScene* create();
    FriendMenuLayer* getLayer() const;
};

class FriendMenuLayer : public engine::Layer {
public:
    enum Tag {
        kTagFriends = 3,
        kTagRequesting = 4,
        kTagAccept = 5,
        kTagGreetings = 6,
        kTagVisitors = 7,
        kTagSearch = 9,
        kTagSearchHits = 10,
        kTagVisit = 11,
        kTagWindow = 12,
    };
    static constexpr int kBodyTag = 13;
    static constexpr int kCaptionTag = 14;
    static constexpr int kTabCount = 5;
    static constexpr int kTapSe = 9006;
    static constexpr const char* kFriendCountKey = "friendCount";
    static constexpr const char* kLastMessageTimeKey = "lastMesseageTime";

    // The tab the menu opens on when it is built again.
    static int m_cachedLastTouchedIcon;

    static FriendMenuLayer* create();
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // Selects the child with `tag` (a tab or one of the two buttons).
    void onTouchedIcon(int tag);
    // Marks the tabs (the chosen one tinted) and shows the body of `icon`.
    void onTouchedIcon(engine::Node* icon);
    void updateBodyLayer(engine::Node* icon);

    void onRespondGetAddFriendsData();
    void onReGetAddFriendsData();
    void onRespondGetVisitorLog();
    void onRespondGetMessage();
    void onPushedVisit(engine::Ref* sender, engine::ControlEvent event);
    void onPushedSearch(engine::Ref* sender, engine::ControlEvent event);
    void onCompleteTutoria();
    void onSearchComplete();

    // ---- inspection ----
    const std::vector<engine::Sprite*>& getTabs() const { return m_tabs; }
    engine::Node* getWindow() const { return getChildByTag(kTagWindow); }
    engine::Node* getBody() const;
    int getShownTag() const { return m_shownTag; }

private:
    void buildTabs();
    void showCaption(engine::Node* window, const std::string& text);
    std::vector<engine::Sprite*> m_tabs;  // retained
    int m_shownTag = 0;
};
