// The player's own base: the picture of the base with its equipment maker and
// power core, buttons that zoom into the facility reinforcement or the item
// development, the power core to collect, a visit to another player's base,
// and the friend gauge with its present. The header's back button leads home.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}
class BaseBgLayer;
class SSPlayer;

class BaseLayer : public engine::Layer {
public:
    static constexpr int kBackgroundTag = 100;
    static constexpr int kBgm = 9006;
    static constexpr int kTapSe = 9006;
    static constexpr int kFlashSe = 9028;
    static constexpr int kCollectSe = 9029;
    static constexpr float kZoomScale = 3.0f;
    static constexpr float kZoomOutScale = 0.333f;

    static BaseLayer* create();
    BaseLayer();
    ~BaseLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // A zoom is running: every button of the screen waits.
    bool isBusy() const;

    void onClickBaseReinforce();
    void onEndZoomBaseReinforce();
    void onZoomOutBaseReinforce();
    void onClickItemDevelop();
    void onEndZoomItemDevelop();
    void onZoomOutItemDevelop();
    void onPushedVisit();
    void searchComplete();
    void onPushFriendGauge();
    void createFriendGauge();
    void createFriendGaugeFull();
    static bool isFullFriendGauge();
    void onNetworkRequestFriendGauge();
    void networkComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void onPushedRename();
    void onPushedRenameYes(engine::Ref* text);
    void onRespondRename();
    void onPushedUpdateProfileComment();
    void onPushedUpdateProfileCommentYes(engine::Ref* text);
    void onRespondUpdateProfileComment();
    void onPushedHeaderBack();
    // Kept for menus the base does not show: the data-transfer popup, the way back to the title, a button
    // that does nothing, the rename refusal, and the two edit boxes' "no".
    void onModelChange();
    void onGotoTitle();
    void noOperation() {}
    void onRejectedRename();
    void onPushedRenameNo() {}
    void onPushedUpdateProfileCommentNo() {}
    // The power core.
    void onPushedOrbicore();
    void onRespondOrbicore();
    void onScreenCovered();
    void onOrbicoreSfxFinished();

    // ---- inspection ----
    BaseBgLayer* getBackground() const;
    engine::ControlButton* getFriendGaugeButton() const { return m_gaugeButton; }
    engine::Node* getFriendGaugeBar() const { return m_gaugeBar; }
    SSPlayer* getFriendGaugeFullAnimation() const { return m_gaugeFull; }
    SSPlayer* getFriendGaugeTapAnimation() const { return m_gaugeTap; }
    // The place and scale the background had before its first zoom.
    const engine::Vec2& getRestPosition() const { return m_restPosition; }
    float getRestScale() const { return m_restScale; }

private:
    void zoomIn(float aboutX, engine::SEL_CallFunc done);
    void zoomOut(float fromX, float toX);
    void restBackground();
    void removeFriendGauge();
    void buildFriendGauge();
    void flashThenRequest();
    engine::ControlButton* addButton(const char* picture, float x, float y, engine::SEL_CCControlHandler action,
                                     const char* tutorialKey);
    void onReinforceButton(engine::Ref*, engine::ControlEvent) { onClickBaseReinforce(); }
    void onDevelopButton(engine::Ref*, engine::ControlEvent) { onClickItemDevelop(); }
    void onVisitButton(engine::Ref*, engine::ControlEvent) { onPushedVisit(); }
    void onCoreButton(engine::Ref*, engine::ControlEvent) { onPushedOrbicore(); }
    void onGaugeButton(engine::Ref*, engine::ControlEvent) { onPushFriendGauge(); }
    void onRenameButton(engine::Ref*, engine::ControlEvent) { onPushedRename(); }
    void onCommentButton(engine::Ref*, engine::ControlEvent) { onPushedUpdateProfileComment(); }

    bool m_built = false;
    engine::Vec2 m_restPosition;
    float m_restScale = 1.0f;
    engine::ControlButton* m_gaugeButton = nullptr;
    engine::Node* m_gaugeBar = nullptr;
    SSPlayer* m_gaugeFull = nullptr;
    SSPlayer* m_gaugeTap = nullptr;
    engine::ControlButton* m_renameButton = nullptr;   // built, never shown (retained)
    engine::ControlButton* m_commentButton = nullptr;  // built, never shown (retained)
    bool m_collecting = false;
};

class BaseScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static BaseScene* create(bool dawn);

    // The friend gauge the base shows; the header's base button stores it
    // before opening the base, and the present sets it back to 0.
    static int m_friendGauge;
    bool isDawn() const { return m_dawn; }
    BaseLayer* getLayer() const;

private:
    bool m_dawn = false;
};
