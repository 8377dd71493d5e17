// The seller's statutory notice on paid transactions: one text of the master
// data in a scrolling window, and a close button.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

class ScrollBar;
class ZVLabel;

class SpecifiedCommercialTransactionsLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr int kTickSe = 9002;

    static SpecifiedCommercialTransactionsLayer* create();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    void onClose();
    void onPushedClose(engine::Ref* sender, engine::ControlEvent event) { onClose(); }
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    // The notice: "summary" of row 2 of "commondescriptions".
    static std::string noticeText();
    int getScrollCounter() const { return m_scrollCounter; }
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    ZVLabel* getTextLabel() const { return m_label; }

private:
    int m_scrollCounter = 0;
    engine::ScrollView* m_scrollView = nullptr;
    ScrollBar* m_scrollBar = nullptr;
    ZVLabel* m_label = nullptr;
};
