// A popup of one present: its thing, quantity, where and why it was given
// and when, with back, receive and receive-all buttons; or, for an empty
// box, only the word that nothing was sent. Laid on the running scene above
// everything; it claims every touch until it closes.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}
class ZVLabel;

class PresentLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kTapSe = 9006;
    static constexpr int kBackSe = 9001;
    static constexpr const char* kWindowPicture = "bic/dialog/window/present.png";
    static constexpr const char* kButtonPicture = "bic/misc/button/sub_btn.png";
    // The fields' placeholders, in their order on the window.
    static constexpr const char* kItemName = "「アイテム名」";
    static constexpr const char* kQuantity = "「個数」";
    static constexpr const char* kQuestStage = "「クエスト：ステージ」";
    static constexpr const char* kCondition = "「取得条件」";
    static constexpr const char* kReceivedAt = "「取得日時」";
    static constexpr const char* kEmptyText = "プレゼントボックスには\n何も送られていません。";

    // `empty`: the empty-box variant (its text and the back button only).
    static PresentLayer* create(bool empty = false);
    // Made and laid on the running scene; null without one.
    static PresentLayer* show(bool empty = false);
    bool init(bool empty);
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    // The operations the receive buttons call (targets held weakly).
    void setReceiveCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void setReceiveAllCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void onBack(engine::Ref*, engine::ControlEvent);
    void onReceive(engine::Ref*, engine::ControlEvent);
    void onReceiveAll(engine::Ref*, engine::ControlEvent);
    void close();

    // ---- inspection ----
    bool isEmptyVariant() const { return m_empty; }
    std::vector<std::string> getTexts() const;
    engine::ControlButton* getBackButton() const { return m_back; }
    engine::ControlButton* getReceiveButton() const { return m_receive; }
    engine::ControlButton* getReceiveAllButton() const { return m_receiveAll; }

private:
    struct Callback {
        engine::WeakRef<engine::Ref> target;
        engine::SEL_CallFunc selector = nullptr;
        void run();
    };
    bool m_empty = false;
    bool m_closed = false;
    std::vector<ZVLabel*> m_labels;
    engine::ControlButton* m_back = nullptr;
    engine::ControlButton* m_receive = nullptr;
    engine::ControlButton* m_receiveAll = nullptr;
    Callback m_onReceive;
    Callback m_onReceiveAll;
};
