// Pieces the early friend and invitation layers share: a text button, a
// label and an edit box whose text turns a button's touches on and off.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/EditBox.h"

namespace engine {
class ControlButton;
class LabelTTF;
}  // namespace engine

namespace FriendPrototypeKit {

engine::ControlButton* textButton(engine::Node* parent, const std::string& text, const engine::Vec2& at, engine::Ref* target,
                                  engine::SEL_CCControlHandler action);
engine::LabelTTF* label(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                        const engine::Color3B& colour = engine::Color3B(255, 255, 255));
engine::EditBox* editBox(engine::Node* parent, const std::string& picture, const engine::Vec2& at, int maxLength,
                         const std::string& placeholder, engine::EditBoxDelegate* delegate);

}  // namespace FriendPrototypeKit

// An edit box delegate that enables a button while the box holds text.
class SendButtonSwitch : public engine::EditBoxDelegate {
public:
    void setButton(engine::ControlButton* button);
    void editBoxTextChanged(engine::EditBox* box, const std::string& text) override;
    void editBoxReturn(engine::EditBox* box) override {}

private:
    engine::WeakRef<engine::ControlButton> m_button;
};
