// The pause menu over a stopped battle: the quest's name, the elapsed time,
// the difficulty, the element chart and the rewards collected so far; the
// music, effects and recording switches; close (the battle goes on) and give
// up (after a confirmation the resume save is removed and the battle ends as
// lost).
//
// While it is open no touch reaches the battle: the menu takes every touch
// before the battle's buttons and the battle layer do. Its own buttons come
// before the menu; while the give-up confirmation is open the menu lets the
// touches through to the dialog and its buttons stop taking touches.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ControlButton;
class LayerColor;
class Sprite;
}  // namespace engine
class BattleLayer;
class DialogLayer;
class ScrollBar;

class BattlePauseLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    // Before the battle layer (-129) and its buttons (-128); the menu's own
    // buttons before the menu itself.
    static constexpr int kTouchPriority = -131;
    static constexpr int kButtonTouchPriority = -132;
    enum Tag { kTagWindow = 1, kTagBgm = 2, kTagSe = 3, kTagVideo = 4 };
    // Settings keys of the switches.
    static constexpr const char* kVideoKey = "video_record";
    static constexpr const char* kBgmKey = "bgmEnabled";
    static constexpr const char* kSeKey = "seEnabled";

    static BattlePauseLayer* show(int skillStones, int coins, int material, int parts);
    static BattlePauseLayer* show() { return show(0, 0, 0, 0); }
    static BattlePauseLayer* create(int skillStones, int coins, int material, int parts);
    ~BattlePauseLayer() override;
    bool init(int skillStones, int coins, int material, int parts);
    void init2(BattleLayer* battleLayer);

    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void keyBackClicked() override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    void createButtons();
    void updateButtons();
    void createQuestInfo();
    void createLabel();

    void onPushedClose();
    void onPushedGiveup();
    void onPushedBgm();
    void onPushedSe();
    void onPushedVideo();
    void onAgreeGiveup();
    void onDisagreeGiveup();
    BattleLayer* getBattleLayer() const { return m_battleLayer.get(); }

    // ---- inspection ----
    bool isActive() const { return m_isActive; }
    bool isRecording() const { return m_isRecording; }
    int reward(int i) const { return i >= 0 && i < 4 ? m_rewards[i] : 0; }
    DialogLayer* getDialog() const { return m_dialog; }
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    engine::LayerColor* getContent() const { return m_content; }
    engine::ControlButton* button(int tag) const;
    engine::ControlButton* closeButton() const { return m_closeButton; }
    engine::ControlButton* giveupButton() const { return m_giveupButton; }
    // Captions shown in the information list, in order (tests).
    std::vector<std::string> infoTexts() const;
    // The name of a quest grade 1..4 ("" otherwise).
    static const char* gradeName(int grade);

private:
    void onButton(engine::Ref* sender, engine::ControlEvent);
    engine::ControlButton* addButton(const char* picture, float x, float y, int tag);
    void setButtonsTouchable(bool touchable);
    void close();

    int m_rewards[4] = {0, 0, 0, 0};
    bool m_isRecording = false;
    bool m_isActive = true;
    engine::Sprite* m_window = nullptr;
    ScrollBar* m_scrollBar = nullptr;
    engine::LayerColor* m_content = nullptr;
    engine::ScrollView* m_scrollView = nullptr;
    engine::WeakRef<BattleLayer> m_battleLayer;  // the paused battle
    DialogLayer* m_dialog = nullptr;       // retained while open
    engine::ControlButton* m_closeButton = nullptr;
    engine::ControlButton* m_giveupButton = nullptr;
    bool m_closed = false;
};
