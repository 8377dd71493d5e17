// A layer that shows the name of the screen it stands for. Screens whose
// real content is built elsewhere start as a scene holding one of these, so
// that the road from screen to screen can be followed and tested.
//
// Two uses:
//   - a whole screen (addStandInLayer): a back button and the back key lead
//     to the screen that was running when this one was made;
//   - a window over a screen (initAsWindow): a dimmed backdrop that takes
//     every touch below it, a framed window with the name, a close button
//     and a back-key entry that closes it.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class Scene;
}
class BackKeyLayer;

class StandInLayer : public engine::Layer {
public:
    // Touch priorities of a stand-in window: its buttons as dialog buttons,
    // itself as a dialog.
    static constexpr int kWindowTouchPriority = -129;
    static constexpr int kWindowButtonTouchPriority = -130;

    static StandInLayer* create(const std::string& name);
    // A whole screen named `name`.
    bool initWithName(const std::string& name);
    // A window named `name` over the screen it is added to.
    bool initAsWindow(const std::string& name);
    const std::string& getName() const { return m_name; }
    bool isWindow() const { return m_window; }
    // The screen the back button and the back key lead to ("" for a window).
    const std::string& getPreviousName() const { return m_previous; }
    std::string describeSelf() const override;

    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return m_window; }

    // The back button and the back key: a window closes, a screen goes back.
    void onBack();
    void close();
    void goBack();

    // The name of a running scene: the screen a stand-in shows, or its class.
    static std::string screenName(engine::Scene* scene);
    // A new scene for a screen name (the title for a name it does not know).
    static engine::Scene* sceneNamed(const std::string& name);

private:
    void addBackButton(const char* picture, const engine::Vec2& position, engine::Node* parent);
    void onBackButton(engine::Ref*, engine::ControlEvent) { onBack(); }

    std::string m_name;
    std::string m_previous;
    bool m_window = false;
    bool m_leaving = false;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
};

// Adds a stand-in layer named `name` to `scene` (nothing when it cannot be made).
void addStandInLayer(engine::Node* scene, const std::string& name);
