// Keyboard typing into edit boxes on the desktop: while a box is being
// edited, SDL text input is on and
//   - committed text goes to EditBox::editing()->typeText,
//   - Backspace (also held down) removes the last character,
//   - Return (main or keypad) presses the box's return key.
// Opening a box starts SDL text input, closing it stops it (the edit box's
// keyboard hook). One connector at a time; it must not outlive the app. The
// destructor takes the handlers and the hook back.
#pragma once

namespace engine {

class DesktopApp;

class EditBoxTextInput {
public:
    explicit EditBoxTextInput(DesktopApp& app);
    ~EditBoxTextInput();
    EditBoxTextInput(const EditBoxTextInput&) = delete;
    EditBoxTextInput& operator=(const EditBoxTextInput&) = delete;

    // What a key press does for the box being edited; true when it was used.
    // (The app's key handler; tests call it directly.)
    static bool handleKey(int sdlKey);

private:
    DesktopApp& m_app;
};

}  // namespace engine
