/*
 * Connects the edit box being edited to the app's SDL text input. The constructor installs a
 * keyboard hook and two handlers that look up EditBox::editing() at each event, so no box pointer
 * is kept.
 */
#include "engine/backend/desktop/EditBoxTextInput.h"

#include <SDL.h>

#include <string>

#include "engine/backend/desktop/DesktopApp.h"
#include "engine/ui/EditBox.h"

namespace engine {

EditBoxTextInput::EditBoxTextInput(DesktopApp& app) : m_app(app) {
    DesktopApp* target = &m_app;
    // When editing moves straight to another box, the closing one finds editing() still set and
    // leaves text input on.
    EditBox::setKeyboardHook([target](EditBox*, bool open) {
        if (open) target->startTextInput();
        else if (!EditBox::editing()) target->stopTextInput();
    });
    m_app.setTextInputHandler([](const std::string& text) {
        if (EditBox* box = EditBox::editing()) box->typeText(text);
    });
    m_app.setKeyHandler([](int key) { return handleKey(key); });
    // A box already open when the connector comes gets its typing too.
    if (EditBox::editing() && !m_app.isTextInputActive()) m_app.startTextInput();
}

EditBoxTextInput::~EditBoxTextInput() {
    EditBox::setKeyboardHook(nullptr);
    m_app.setTextInputHandler(nullptr);
    m_app.setKeyHandler(nullptr);
    if (m_app.isTextInputActive()) m_app.stopTextInput();
}

// False passes the key on to the app's own handling, so Escape still works as the back key during
// editing.
bool EditBoxTextInput::handleKey(int sdlKey) {
    EditBox* box = EditBox::editing();
    if (!box) return false;
    switch (sdlKey) {
        case SDLK_BACKSPACE:
            box->deleteBackward();
            return true;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
            box->pressReturn();
            return true;
        default:
            return false;
    }
}

}  // namespace engine
