// The developer menu of a development build: a window over the title with
// one text button per developer entry of the title layer. It takes every
// touch below it; the close button and the back key close it.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

class BackKeyLayer;
class TitleLayer;

class DeveloperMenuLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonTouchPriority = -130;
    static constexpr int kEntryTagBase = 100;

    // One entry: its button text and the title layer's operation.
    struct Entry {
        std::string text;
        void (TitleLayer::*operation)();
    };
    static const std::vector<Entry>& entries();

    // Adds the menu over `title`'s scene; null when it cannot be made.
    static DeveloperMenuLayer* show(TitleLayer* title);
    bool initWithTitle(TitleLayer* title);

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    // Runs the entry at `index` (closing the menu first); false out of range
    // or when the title is gone.
    bool runEntry(std::size_t index);
    void close();
    std::string describeSelf() const override { return "developer menu"; }

private:
    void onPushedEntry(engine::Ref* sender, engine::ControlEvent);
    void onPushedClose(engine::Ref*, engine::ControlEvent) { close(); }

    engine::WeakRef<TitleLayer> m_title;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
    bool m_closed = false;
};
