// Typing into edit boxes on the desktop: a click on a box turns SDL text
// input on, typed text, Backspace and Return reach the box being edited,
// ending the edit turns text input off, and nothing is typed anywhere while
// no box is edited or after the connector is gone.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "engine/backend/desktop/EditBoxTextInput.h"
#include "engine/ui/EditBox.h"

using namespace engine;
using desktoptest::OffscreenTest;

namespace {

SDL_Event textEvent(const char* text) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

SDL_Event keyEvent(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

struct ReturnLog : public EditBoxDelegate {
    std::vector<std::string> returned;
    int ended = 0;
    void editBoxReturn(EditBox* box) override { returned.push_back(box->getText()); }
    void editBoxEditingDidEnd(EditBox*) override { ++ended; }
};

class EditBoxTextInputTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        if (!app) return;
        input = std::make_unique<EditBoxTextInput>(*app);
        // A 100x30 box centred in the 160x90 frame (design and window alike).
        Scene* scene = Scene::create();
        box = EditBox::create(Size(100, 30), nullptr);
        ASSERT_NE(box, nullptr);
        box->setPosition(80, 45);
        box->setDelegate(&log);
        scene->addChild(box);
        render(scene);
    }
    void TearDown() override {
        input.reset();
        OffscreenTest::TearDown();
    }
    void click(int x, int y) {
        app->handleEvent(mouseButton(SDL_MOUSEBUTTONDOWN, x, y));
        app->handleEvent(mouseButton(SDL_MOUSEBUTTONUP, x, y));
    }

    std::unique_ptr<EditBoxTextInput> input;
    EditBox* box = nullptr;
    ReturnLog log;
};

}  // namespace

TEST_F(EditBoxTextInputTest, ClickTypeDeleteAndReturn) {
    app->handleEvent(textEvent("x"));  // no box edited: goes nowhere
    EXPECT_FALSE(app->isTextInputActive());
    EXPECT_EQ(box->getText(), "");

    click(80, 45);
    ASSERT_TRUE(box->isEditing());
    EXPECT_TRUE(app->isTextInputActive());

    app->handleEvent(textEvent("ロボ"));
    app->handleEvent(textEvent("lane"));
    EXPECT_EQ(box->getText(), "ロボlane");
    // Backspace, held down (repeats count), removes whole characters.
    app->handleEvent(keyEvent(SDLK_BACKSPACE));
    for (int i = 0; i < 4; ++i) app->handleEvent(keyEvent(SDLK_BACKSPACE, true));
    EXPECT_EQ(box->getText(), "ロ");

    app->handleEvent(keyEvent(SDLK_RETURN));
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(app->isTextInputActive());
    EXPECT_EQ(log.returned, (std::vector<std::string>{"ロ"}));
    // After the edit, keys and text leave the box alone.
    app->handleEvent(textEvent("z"));
    app->handleEvent(keyEvent(SDLK_BACKSPACE));
    EXPECT_EQ(box->getText(), "ロ");
}

TEST_F(EditBoxTextInputTest, KeypadEnterEndsTheEditAndEscapeStaysTheBackKey) {
    box->openKeyboard();
    EXPECT_TRUE(app->isTextInputActive());
    EXPECT_FALSE(EditBoxTextInput::handleKey(SDLK_ESCAPE));
    EXPECT_TRUE(box->isEditing());
    EXPECT_TRUE(EditBoxTextInput::handleKey(SDLK_KP_ENTER));
    EXPECT_FALSE(box->isEditing());
    EXPECT_EQ(log.returned.size(), 1u);
    EXPECT_FALSE(EditBoxTextInput::handleKey(SDLK_RETURN));  // nothing edited
}

TEST_F(EditBoxTextInputTest, ABoxLeavingTheScreenEndsTextInput) {
    box->openKeyboard();
    ASSERT_TRUE(app->isTextInputActive());
    box->removeFromParent();
    EXPECT_EQ(EditBox::editing(), nullptr);
    EXPECT_FALSE(app->isTextInputActive());
}

TEST_F(EditBoxTextInputTest, WithoutTheConnectorBoxesDoNotTurnTextInputOn) {
    input.reset();
    box->openKeyboard();
    EXPECT_TRUE(box->isEditing());
    EXPECT_FALSE(app->isTextInputActive());
    app->startTextInput();
    app->handleEvent(textEvent("a"));
    EXPECT_EQ(box->getText(), "");
    box->closeKeyboard();
}
