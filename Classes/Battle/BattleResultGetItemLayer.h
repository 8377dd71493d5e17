// The pop-up list of the result screen: a title and a scrolling list of
// things ("name x quantity" with the thing's thumbnail) in a small window,
// closed by its OK button, which runs what the result screen set.
#pragma once

#include <string>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ScrollBar;

// The list: a vertical table 390 by 200, filled from the bottom up, one
// 380 by 70 cell a thing, with a scroll bar.
class BattleResultGetItemScrollView : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTouchPriority = -129;
    // `maxWidth` (0: none) narrows the table to what its window holds.
    static BattleResultGetItemScrollView* create(engine::Array* list, float maxWidth = 0.0f);
    virtual bool init(engine::Array* list, float maxWidth);
    void scrollViewDidScroll(engine::ScrollView* view) override;

    engine::ScrollView* getView() const { return m_view; }
    int getCellCount() const { return m_cellCount; }
    // The font size of a cell text by its byte length.
    static float fontSizeOf(const std::string& text);

private:
    using engine::Layer::init;
    engine::ScrollView* m_view = nullptr;
    ScrollBar* m_bar = nullptr;
    int m_cellCount = 0;
};

class BattleResultGetItemLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kCloseSe = 9006;

    // Creates the pop-up and adds it to the running scene (null when there
    // is none or the window cannot be made).
    static BattleResultGetItemLayer* show(engine::Array* list, const std::string& title);
    static BattleResultGetItemLayer* create(engine::Array* list, const std::string& title);
    virtual bool init(engine::Array* list, const std::string& title);

    // What runs on closing (held weakly).
    void setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void onPushedOk(engine::Ref* sender = nullptr, engine::ControlEvent event = engine::ControlEvent::TOUCH_UP_INSIDE);

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // ---- inspection ----
    const std::string& getTitle() const { return m_title; }
    engine::ControlButton* getOkButton() const { return m_okButton; }
    BattleResultGetItemScrollView* getList() const { return m_list; }

private:
    using engine::Layer::init;
    std::string m_title;
    engine::ControlButton* m_okButton = nullptr;
    BattleResultGetItemScrollView* m_list = nullptr;
    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFunc m_selector = nullptr;
    bool m_closed = false;
};
