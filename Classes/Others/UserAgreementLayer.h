// The terms of use in a scrolling view: a close button, or while the
// tutorial runs, agree and disagree, reported to the tutorial as "ok" and "no".
#pragma once

#include <string>
#include <utility>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

namespace engine {
class ControlButton;
}
class ScrollBar;
class ZVLabel;

class UserAgreementLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kTickSe = 9002;
    static constexpr int kSplitOffset = 190;

    static UserAgreementLayer* create();
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // The terms: "summary" of row 1 of "commondescriptions".
    static std::string termsText();
    // The two labels' texts: split at half the bytes plus 190, moved on to the next character start.
    static std::pair<std::string, std::string> splitText(const std::string& text);

    void onAgree(engine::Ref* sender, engine::ControlEvent event);
    void onDisAgree(engine::Ref* sender, engine::ControlEvent event);
    void onClose(engine::Ref* sender, engine::ControlEvent event);
    // The back key closes the popup outside the tutorial (the tutorial waits for agree or disagree).
    void onBackKey();
    engine::ControlButton* getCloseButton() const { return m_close; }
    void scrollViewDidScroll(engine::ScrollView* view) override;
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    int getScrollCounter() const { return m_scrollCounter; }
    engine::ScrollView* getScrollView() const { return m_scrollView; }
    ZVLabel* getFirstLabel() const { return m_first; }
    ZVLabel* getSecondLabel() const { return m_second; }

private:
    int m_touchPriority = kTouchPriority;
    int m_scrollCounter = 0;
    engine::ScrollView* m_scrollView = nullptr;  // child
    ScrollBar* m_scrollBar = nullptr;
    ZVLabel* m_first = nullptr;
    ZVLabel* m_second = nullptr;
    engine::ControlButton* m_close = nullptr;  // child
    unsigned long m_backKeyToken = 0;
};
