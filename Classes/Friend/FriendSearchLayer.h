// Looking up another player by friend code (the popup of state 0, with the
// player's own code and an input field), or visiting a player the server
// picks (state 1, no face): both lead to the found player's base.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class EditBox;
class Sprite;
}  // namespace engine

class FriendSearchLayer : public engine::Layer {
public:
    enum CreateState { kCreateStateSearch = 0, kCreateStateAutoVisit = 1 };
    static constexpr int kCodeMaxLength = 24;
    static constexpr float kWindowY = 260.0f;
    static constexpr const char* kWindowPicture = "bic/dialog/window/friendsearch.png";

    // The state given to the last create.
    static CreateState m_state;

    static FriendSearchLayer* create(CreateState state);
    bool init() override;
    // Visits a player the server picks, 0.1 s later; answers the layer.
    FriendSearchLayer* autoVisit();

    void onSearchClick(engine::Ref* sender, engine::ControlEvent event);
    void onClickClose(engine::Ref* sender, engine::ControlEvent event);
    void onClickAutoVisit(float dt);
    void searchComplete();

    engine::EditBox* getEditBox() const { return m_editBox; }
    engine::Sprite* getWindow() const { return m_window; }

private:
    engine::Sprite* m_window = nullptr;    // child
    engine::EditBox* m_editBox = nullptr;  // child of the window
};
