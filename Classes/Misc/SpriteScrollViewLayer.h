// A row of page pictures shown one at a time inside a frame: a left and a
// right arrow beside the frame, a row of page markers, paging by a
// horizontal swipe and an optional automatic advance every 4 seconds.
//
// A template: a subclass gives the frame (createBackground), the pages
// (createImages) and a few settings; this base lays them out, clips them to
// the frame, runs the page moves and handles the touches.
//
// Two states: resting and moving. A move starts in scrollImage or
// resetImagePageIndex and ends at the first finished page action; input
// that would start another move while one runs is dropped.
//
// An empty page list gives a layer showing only its frame (no markers, no
// arrows, no paging); the first page asked for by setPage() is kept inside
// the page list.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class LayerColor;
class Sprite;
}  // namespace engine

class SpriteScrollViewLayer : public engine::Layer {
public:
    static constexpr float kAutoScrollInterval = 4.0f;
    static constexpr float kPageMoveTime = 0.5f;
    static constexpr float kRunBackTime = 1.0f;
    static constexpr float kSwipeThreshold = 8.0f;
    static constexpr int kArrowTouchPriority = -129;
    static constexpr int kArrowSe = 9004;
    static constexpr const char* kMarkerPicture = "dlc/campaign/marker.png";
    static constexpr const char* kNoMarkerPicture = "dlc/campaign/nomarker.png";
    static constexpr const char* kLeftArrowPicture = "bic/misc/button/arrow_small_l.png";
    static constexpr const char* kRightArrowPicture = "bic/misc/button/arrow_small_r.png";

    SpriteScrollViewLayer();
    ~SpriteScrollViewLayer() override;

    bool init() override;
    void update(float dt) override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    virtual int getImageIndex() const;
    virtual void createClippingMaskLayer();
    virtual void createArrowButton(engine::Sprite* frame);
    virtual void onPushedLeft();
    virtual void onPushedRight();
    virtual void onScrollFinished();
    virtual void createOverlay();
    virtual engine::Sprite* createBackground();
    virtual engine::Array* createImages();
    virtual int setPage();
    virtual bool getIsAutoMargin();
    virtual float getMarkersVerticalPosition();
    virtual bool getIsAutoScroll();

    // Where page `index` stands while `page` is the current page.
    engine::Vec2 getImagePosition(int index, int page) const;
    void resetImage();
    void updateButtonVisible();
    void updateMarkers();
    void scrollImage(int delta);
    void resetImagePageIndex();
    void onSpriteScrollActionFinished();
    void adjustArrowPosition(float dx, float dy);

    // Read-outs for hosts and checks.
    bool isScrolling() const { return m_isScrolling; }
    float getAutoScrollTime() const { return m_autoScrollTime; }
    int getPageCount() const;
    engine::Array* getImages() const { return m_images; }
    engine::Array* getMarkers() const { return m_markers; }
    engine::Sprite* getBackground() const { return m_background; }
    engine::ControlButton* getLeftArrow() const { return m_leftArrow; }
    engine::ControlButton* getRightArrow() const { return m_rightArrow; }
    engine::Node* getClippingNode() const { return m_clippingNode; }

protected:
    void onLeftArrow(engine::Ref*, engine::ControlEvent) { onPushedLeft(); }
    void onRightArrow(engine::Ref*, engine::ControlEvent) { onPushedRight(); }
    // True when the screen point lies inside the frame picture.
    bool isInsideFrame(const engine::Vec2& point) const;

    engine::LayerColor* m_clippingMaskLayer = nullptr;
    engine::Node* m_clippingNode = nullptr;
    engine::Sprite* m_background = nullptr;
    engine::Array* m_images = nullptr;
    engine::Array* m_markers = nullptr;
    engine::ControlButton* m_leftArrow = nullptr;
    engine::ControlButton* m_rightArrow = nullptr;
    int m_imageIndex = 0;
    bool m_isScrolling = false;
    float m_autoScrollTime = 0.0f;
};
