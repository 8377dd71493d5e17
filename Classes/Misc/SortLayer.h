// The sort popups and the sale confirmation base shared by the unit and
// equipment lists.
//
// SortedInterface: how a sort popup tells its opener which order was chosen.
// SortLayer: a modal window with a vertically scrolling column of order
// buttons and a close button; subclasses supply the titles (and may replace
// the click). A tap selects a button only when it is inside the column's
// visible part, so buttons scrolled out of sight cannot be hit.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ControlButton;
class Sprite;
}
class ScrollBar;

class SortedInterface {
public:
    virtual ~SortedInterface() = default;
    // `index`: the position of the chosen button (0 for the first title).
    virtual bool sortingItems(int index) = 0;
    virtual void onReturn() {}
};

class SortLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonTagBase = 100;
    static constexpr int kSe = 9006;
    static constexpr float kTapSlop = 1.0f;

    SortLayer();
    SortLayer(int count, const char* const* titles);
    ~SortLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    virtual void CreateButtonTitle() = 0;
    virtual void AddButtonIntoScrollLayer(engine::Node* layer, float gap);
    virtual void onClick(engine::Ref* sender, engine::ControlEvent event);
    virtual void onClose(engine::Ref* sender, engine::ControlEvent event);
    // A picture button of the popup's size (500 by 60 design units) at `point` of `layer`, anchored at its
    // lower left, at the popup's touch priority, calling `selector` on this popup when given. The sort
    // popups draw their own buttons; this is for popups that want plain ones.
    virtual engine::ControlButton* createButton(const engine::Vec2& point, const char* imageFile,
                                                engine::SEL_CCControlHandler selector, int tag, engine::Node* layer);

    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView*) override {}

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch*, engine::Event*) override {}

    // Held weakly: an opener that is gone is not called.
    void setSortTarget(SortedInterface* target);
    SortedInterface* getSortTarget() const;
    int getButtonCount() const { return m_buttonCount; }
    const std::vector<std::string>& getTitles() const { return m_titles; }
    const std::vector<engine::Sprite*>& getButtons() const { return m_buttons; }
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    // The button a touch at `world` would select (null outside the visible column).
    engine::Sprite* buttonAt(const engine::Vec2& world) const;

protected:
    int m_buttonCount = 13;
    std::vector<std::string> m_titles;
    std::vector<engine::Sprite*> m_buttons;  // children of the column
    bool m_tap = false;
    engine::Vec2 m_touchStart;
    SortedInterface* m_sortTarget = nullptr;
    engine::WeakRef<engine::Ref> m_sortTargetObject;  // the target as an engine object
    engine::ScrollView* m_scrollView = nullptr;  // child of the window
    ScrollBar* m_scrollBar = nullptr;             // child of the view
};
