// The frame of every main screen: a header with the screen's title, the
// player's status and an optional back button, and a footer with the six
// navigation buttons (home, base, missions, units, lottery, others). The
// layer also gives the screen its default back-key behaviour.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
}
class ZVLabel;

enum kHeaderType {
    kHeaderTypeTitleOnly = 0,
    kHeaderTypeExpAp = 1,
    kHeaderTypeCoinGold = 2,
    kHeaderTypeMedal = 3,
    kHeaderTypePresentBox = 4,
};

enum kButtonType {
    kButtonTypeNone = 0,
    kButtonTypeBack = 1,
    kButtonTypeShop = 2,
};

enum CurrentSceneName {
    kCurrentSceneNone = 0,
    kCurrentSceneMypage = 1,
    kCurrentSceneBase = 2,
    kCurrentSceneArea = 3,
    kCurrentSceneUnitList = 4,
    kCurrentSceneGacha = 5,
    kCurrentSceneOthers = 6,
};

class HeaderFooterLayer : public engine::Layer {
public:
    static constexpr int kButtonTouchPriority = -128;
    static constexpr int kNavigationSe = 9006;
    static constexpr const char* kProfileTag = "player/profile";

    static HeaderFooterLayer* create(bool footerVisible, kHeaderType headerType, const std::string& title,
                                     kButtonType buttonType, CurrentSceneName currentScene);
    // The layer most recently made; null once it is gone.
    static HeaderFooterLayer* sharedInstance() { return m_sharedInstance; }
    // Whether the footer shows its animated base button (the player's own
    // power core is fully charged); the base installs the rule at start-up.
    static void setBaseChargedRule(std::function<bool()> rule);
    ~HeaderFooterLayer() override;

    bool init(bool footerVisible, kHeaderType headerType, const std::string& title, kButtonType buttonType,
              CurrentSceneName currentScene);
    void onEnter() override;

    // Rebuilds footer and header from the stored values and the player state.
    void refresh();
    // Updates the action-point bar and label (status with experience and
    // action points only).
    void refreshAP();

    void setBackButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void setReceiveAllButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector);

    // Navigation and button handlers.
    void onGotoMypage();
    void onGotoBase();
    void onGotoStory();
    void onGotoUnitList();
    void onGotoGacha();
    void onGotoOthers();
    void onPushedBack();
    void onPushedReceiveAll();
    void onNetworkRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // Experience towards the next level in percent (0..100); 100 at level 0,
    // at level 100 and above, and when the level table has no usable rows.
    static int experiencePercent(int level, int experience);
    // Action points over the limit, within 0..1 (0 for a limit of 0).
    static float actionPointRate(int current, int limit);

    // ---- inspection ----
    engine::Layer* getFooterLayer() const { return m_footerLayer; }
    engine::Layer* getHeaderLayer() const { return m_headerLayer; }
    engine::Sprite* getActionPointBar() const { return m_apBar; }
    ZVLabel* getActionPointLabel() const { return m_apLabel; }
    engine::Node* getBaseAnimation() const { return m_baseAnimation; }
    const std::string& getTitle() const { return m_title; }

private:
    HeaderFooterLayer() = default;
    using engine::Layer::init;
    void buildFooter();
    void buildHeader();
    engine::Node* buildStatusPlate();
    engine::Node* addFooterButton(const char* picture, float x, engine::SEL_CCControlHandler handler);
    // Checks shared by the five plain footer buttons.
    bool mayNavigate(CurrentSceneName button) const;

    void onPushedMypage(engine::Ref*, engine::ControlEvent) { onGotoMypage(); }
    void onPushedBase(engine::Ref*, engine::ControlEvent) { onGotoBase(); }
    void onPushedStory(engine::Ref*, engine::ControlEvent) { onGotoStory(); }
    void onPushedUnitList(engine::Ref*, engine::ControlEvent) { onGotoUnitList(); }
    void onPushedGacha(engine::Ref*, engine::ControlEvent) { onGotoGacha(); }
    void onPushedOthers(engine::Ref*, engine::ControlEvent) { onGotoOthers(); }
    void onPushedBackButton(engine::Ref*, engine::ControlEvent) { onPushedBack(); }
    void onPushedReceiveAllButton(engine::Ref*, engine::ControlEvent) { onPushedReceiveAll(); }

    static HeaderFooterLayer* m_sharedInstance;

    bool m_footerVisible = true;
    kHeaderType m_headerType = kHeaderTypeTitleOnly;
    std::string m_title;
    kButtonType m_buttonType = kButtonTypeNone;
    CurrentSceneName m_currentScene = kCurrentSceneNone;
    engine::Layer* m_footerLayer = nullptr;
    engine::Layer* m_headerLayer = nullptr;
    engine::Node* m_baseAnimation = nullptr;
    engine::WeakRef<engine::Ref> m_backTarget;
    engine::SEL_CallFunc m_backSelector = nullptr;
    engine::WeakRef<engine::Ref> m_receiveAllTarget;
    engine::SEL_CallFunc m_receiveAllSelector = nullptr;
    engine::Sprite* m_apBar = nullptr;
    ZVLabel* m_apLabel = nullptr;
    engine::WeakRef<engine::Ref> m_backKeyStack;  // the back-key stack the entry went to
};
