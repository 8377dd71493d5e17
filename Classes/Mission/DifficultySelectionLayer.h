// An early form of mission preparation: four difficulty buttons, a sliding
// row of party pages (placeholder unit boxes and a unit-edit button each)
// and a start button that goes straight to the battle without asking the
// server. Mission preparation replaced it; only the developer menu opens it.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Scene;
}  // namespace engine

class DifficultySelectionLayer : public engine::Layer {
public:
    static constexpr int kPageTagBase = 101;
    static constexpr int kMissionIdLabelTag = 100;
    static constexpr int kPageCaptionTag = 1;
    static constexpr float kPageMoveSeconds = 0.3f;
    static constexpr float kSwipeThreshold = 30.0f;
    static constexpr float kDragLimit = 1156.0f;

    static DifficultySelectionLayer* create();
    // A scene holding one layer; null when it cannot be made.
    static engine::Scene* createScene();
    bool init() override;

    void createDifficultySelectionUI();
    void setMisssionId(int id);

    // ---- paging rules ----
    // The page after a release: one back for a swipe or a movement of more
    // than 30 to the right, one on for more than 30 to the left, within
    // [lowest, highest].
    static int pageAfterRelease(int page, int lowest, int highest, float movedX, bool swipedRight, bool swipedLeft);
    // The row's x for a page: w - w * page - gap * (page - 1).
    static float rowXForPage(int page, float pageWidth, float gap);

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override { ccTouchEnded(touch, event); }

    void onMisssionStart();
    void onUnitEdit();
    void onBack();
    void onPushedLeft();
    void onPushedRight();

    // ---- inspection ----
    int getPage() const { return m_page; }
    int getHighestPage() const { return m_highestPage; }
    bool isBusy() const { return m_busy; }
    bool isPageMoving() const { return m_pageMoving; }
    engine::Layer* getPageRow() const { return m_pageRow; }
    engine::ControlButton* getLeftArrow() const { return m_leftArrow; }
    engine::ControlButton* getRightArrow() const { return m_rightArrow; }

private:
    void addTextButton(const char* text, float fontSize, const engine::Vec2& designPoint,
                       engine::SEL_CCControlHandler handler, bool anchorAtCorner);
    void moveToPage(int page);
    void onPageMoved();
    void refreshPages();
    void showAllPages();
    engine::Rect pageRowRect() const;

    void onPushedStartButton(engine::Ref*, engine::ControlEvent) { onMisssionStart(); }
    void onPushedUnitEditButton(engine::Ref*, engine::ControlEvent) { onUnitEdit(); }
    void onPushedBackButton(engine::Ref*, engine::ControlEvent) { onBack(); }
    void onPushedLeftButton(engine::Ref*, engine::ControlEvent) { onPushedLeft(); }
    void onPushedRightButton(engine::Ref*, engine::ControlEvent) { onPushedRight(); }
    void onPushedDifficulty(engine::Ref*, engine::ControlEvent) {}

    engine::Layer* m_pageRow = nullptr;  // child
    float m_pageWidth = 0.0f;
    float m_pageGap = 0.0f;
    engine::Vec2 m_rowOrigin;
    int m_page = 1;
    int m_previousPage = 1;
    int m_lowestPage = 1;
    int m_highestPage = 1;
    engine::ControlButton* m_leftArrow = nullptr;   // child
    engine::ControlButton* m_rightArrow = nullptr;  // child
    bool m_busy = false;
    bool m_dragging = false;
    bool m_swipedLeft = false;
    bool m_swipedRight = false;
    bool m_pageMoving = false;
    float m_touchStartX = 0.0f;
    float m_lastTouchX = 0.0f;
    float m_rowStartX = 0.0f;
    int m_missionId = 0;
};
