// The gameplay-recording popup: the switch (stored at each change) and the
// recorded videos of the recording service.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
}

// The layer keeps no result for its opener: the choice lives in UserDefault under kRecordKey.
class VideoOptionLayer : public engine::Layer {
public:
    // Marks the one child that updateButtons() finds and replaces, so no other direct child may
    // carry it.
    static constexpr int kSwitchTag = 1;
    static constexpr int kTouchPriority = -128;
    static constexpr const char* kRecordKey = "video_record";

    static VideoOptionLayer* create();
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    void toggle_Movie(engine::Ref* sender, engine::ControlEvent event);
    void updateButtons();
    void onView(engine::Ref* sender, engine::ControlEvent event);
    void onClickClose(engine::Ref* sender, engine::ControlEvent event);
    void onBackKey();

    bool isRecording() const { return m_record; }

private:
    // Copy of the stored setting, loaded in init() before the switch picture is chosen.
    bool m_record = false;
    engine::Sprite* m_frame = nullptr;  // child
    // Zero while no back key handler is registered.
    unsigned long m_backKeyToken = 0;
};
