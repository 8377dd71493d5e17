// Edit boxes (character limits, modes, delegate) and the web view window.
#include <gtest/gtest.h>

#include "Misc/BackKeyLayer.h"
#include "Misc/WebViewLayer.h"
#include "UiKitTestSupport.h"
#include "engine/host/WebView.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/EditBox.h"

namespace {

// Exercises how edit boxes cut and filter text and whom they tell about it, and how the web view
// window places, loads and destroys its native view. Typing writes each delegate call into one
// list, so the order of events can be compared. The fixture puts boxes into the running scene and
// also serves the web view tests, which read the calls recorded by the base fixture's web host.
// Taps and the back key go through the application, so touch priorities and the back-key stack
// take part.
class Typing : public engine::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(engine::EditBox*) override { events.push_back("begin"); }
    void editBoxEditingDidEnd(engine::EditBox*) override { events.push_back("end"); }
    void editBoxTextChanged(engine::EditBox*, const std::string& text) override { events.push_back("text:" + text); }
    void editBoxReturn(engine::EditBox*) override { events.push_back("return"); }
    std::vector<std::string> events;
};

class EditBoxTest : public uikittest::UiKitTest {
protected:
    // The box becomes a child of the scene, which keeps it alive for the test; boxes of earlier
    // cases stay beside it, so each case works on the pointer it got here.
    engine::EditBox* box() {
        engine::EditBox* b = engine::EditBox::create(engine::Size(200, 40), nullptr);
        scene->addChild(b);
        return b;
    }
};

TEST_F(EditBoxTest, MaximumLengthCountsCharactersNotBytes) {
    struct Case {
        int max;
        std::string typed;
        // The limit counts whole characters: five kana of three bytes each are cut to four, an
        // emoji of four bytes counts as one, and 0 means no limit.
        std::string kept;
    } cases[] = {{4, "ロボレーン", "ロボレー"},
                 {5, "ab漢字cd", "ab漢字c"},
                 {2, "🤖🤖🤖", "🤖🤖"},
                 {0, "制限なしの長い名前", "制限なしの長い名前"}};
    for (const Case& c : cases) {
        engine::EditBox* b = box();
        b->setMaxLength(c.max);
        b->typeText(c.typed);
        EXPECT_EQ(b->getText(), c.kept) << c.typed;
        // Setting a text directly is cut in the same way as typing it.
        b->setText(c.typed);
        EXPECT_EQ(b->getText(), c.kept) << c.typed;
    }
    engine::EditBox* b = box();
    b->setMaxLength(3);
    b->typeText("あい");
    // Returns only what was accepted: two of three places are taken, so one of the three
    // characters fits.
    EXPECT_EQ(b->typeText("うえお"), "う");
    // Removes a whole character, here three bytes, not the last byte.
    b->deleteBackward();
    EXPECT_EQ(b->getText(), "あい");
    EXPECT_EQ(engine::EditBox::utf8Length("司令官\xff"), 3);  // broken bytes are not characters
}

TEST_F(EditBoxTest, InputModesFilterWhatIsTyped) {
    struct Case {
        engine::EditBoxInputMode mode;
        std::string typed;
        // Unwanted characters are left out and the rest closes up: decimal keeps digits and the
        // point, so "19a9.0" becomes "199.0"; numeric drops the minus sign and the full-width
        // digit as well. Line breaks survive only in the ANY mode.
        std::string kept;
    } cases[] = {{engine::EditBoxInputMode::DECIMAL, "19a9.0\n", "199.0"},
                 {engine::EditBoxInputMode::NUMERIC, "1-2３", "12"},
                 {engine::EditBoxInputMode::SINGLE_LINE, "一行\n目", "一行目"},
                 {engine::EditBoxInputMode::EMAIL_ADDRESS, "a@b.jp\r", "a@b.jp"},
                 {engine::EditBoxInputMode::ANY, "二\n行", "二\n行"}};
    for (const Case& c : cases) {
        engine::EditBox* b = box();
        b->setInputMode(c.mode);
        b->typeText(c.typed);
        EXPECT_EQ(b->getText(), c.kept) << c.typed;
    }
}

TEST_F(EditBoxTest, TapOpensTheKeyboardAndTheDelegateHearsTheTyping) {
    std::vector<std::string> keyboard;
    engine::EditBox::setKeyboardHook(
        [&keyboard](engine::EditBox*, bool open) { keyboard.push_back(open ? "open" : "close"); });
    Typing typing;
    engine::EditBox* b = box();
    b->setPosition(engine::Vec2(400, 300));
    b->setDelegate(&typing);
    b->setPlaceHolder("名前");
    EXPECT_TRUE(b->getPlaceholderLabel()->isVisible());
    tapNode(b);
    EXPECT_TRUE(b->isEditing());
    EXPECT_EQ(engine::EditBox::editing(), b);
    b->typeText("ゼロ");
    // The placeholder gives way as soon as there is text.
    EXPECT_FALSE(b->getPlaceholderLabel()->isVisible());
    EXPECT_EQ(b->getTextLabel()->getString(), "ゼロ");
    b->pressReturn();
    EXPECT_FALSE(b->isEditing());
    // Return closes the keyboard first, so "end" comes before "return".
    EXPECT_EQ(typing.events, std::vector<std::string>({"begin", "text:ゼロ", "end", "return"}));
    EXPECT_EQ(keyboard, std::vector<std::string>({"open", "close"}));
}

TEST_F(EditBoxTest, PasswordShowsBulletsAndAGoneDelegateIsNotCalled) {
    engine::EditBox* b = box();
    b->setInputFlag(engine::EditBoxInputFlag::PASSWORD);
    {
        Typing typing;
        // The delegate is destroyed at the end of this block while the box still has it set; the
        // typing below must not call it.
        b->setDelegate(&typing);
    }
    b->typeText("秘密ab");
    EXPECT_EQ(b->getText(), "秘密ab");
    // One bullet for each character, not for each byte: the text has four characters but eight
    // bytes.
    EXPECT_EQ(b->getTextLabel()->getString(), "●●●●");
    b->removeFromParentAndCleanup(true);
    EXPECT_EQ(engine::EditBox::editing(), nullptr);
}

// ---- web view ----

TEST_F(EditBoxTest, WebViewRectangleByDeviceClass) {
    const engine::Vec2 p(480, 320);
    const engine::Size s(672, 332.8f);
    EXPECT_EQ(WebViewLayer::webViewRect(p, s, 3, engine::Size(1280, 720), 1, 1, engine::Size()),
              engine::Rect(129, 172, 696, 318));
    // The same window on a smaller screen, with the factors worked out and the fractions cut off:
    // 115, 153, 618 and 282.
    engine::Rect narrow = WebViewLayer::webViewRect(p, s, 3, engine::Size(1136, 640), 1, 1, engine::Size());
    EXPECT_EQ(narrow, engine::Rect(static_cast<int>(0.8f * (480 - 336)), static_cast<int>(320 - 166.4f),
                                   static_cast<int>(0.92f * 672), static_cast<int>(0.85f * 332.8f)));
    // Here the size is passed on unscaled, only cut to whole numbers: 332.8 becomes 332.
    EXPECT_EQ(WebViewLayer::webViewRect(p, s, 0, engine::Size(960, 640), 1, 1, engine::Size()),
              engine::Rect(43, 75, 672, 332));
}

TEST_F(EditBoxTest, WebViewWindowRecordsItsCallsAndClosesOnTheBackKey) {
    auto* below = uikittest::TouchCounter::make(-130);
    scene->addChild(below);
    const engine::Vec2 p(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f));
    const engine::Size s(misc::getScreenWD(0.7f), misc::getScreenHT(0.52f));
    WebViewLayer* window = WebViewLayer::create("https://example.test/webview/notifications/", "", p, s, false);
    ASSERT_NE(window, nullptr);
    scene->addChild(window, 3);
    std::vector<std::string> names;
    for (const auto& call : web.calls()) names.push_back(call.name);
    // The view gets its place before the page is loaded.
    EXPECT_EQ(names, std::vector<std::string>({"create", "visible", "rect", "load"}));
    // The expected values come from the helper itself, so this checks that its result reaches the
    // host, not the formula.
    engine::Rect rect = WebViewLayer::webViewRect(p, s, 3, engine::Size(1280, 720), 1, 1, engine::Size());
    EXPECT_EQ(web.callsNamed("rect")[0].numbers,
              std::vector<int>({static_cast<int>(rect.origin.x), static_cast<int>(rect.origin.y),
                                static_cast<int>(rect.size.width), static_cast<int>(rect.size.height)}));
    // Served before the counter at -130, a number dialog buttons use, so those cannot be pressed
    // through the window.
    EXPECT_EQ(window->getTouchPriority(), -138);
    app.tap(engine::Vec2(20, 20));
    EXPECT_EQ(below->began, 0);

    app.backKey();
    app.stepFrame();
    EXPECT_TRUE(web.liveViews().empty());
    EXPECT_EQ(sounds(), std::vector<std::string>({"9001"}));
    // The window's own back-key entry went with it; the tap below now reaches the counter again.
    EXPECT_EQ(BackKeyLayer::sharedInstance()->getDelegateCount(), 0u);
    app.tap(engine::Vec2(20, 20));
    EXPECT_EQ(below->began, 1);
}

TEST_F(EditBoxTest, LeavingTheSceneDestroysTheNativeView) {
    WebViewLayer* window = WebViewLayer::create("https://example.test/", "", engine::Vec2(480, 320),
                                                engine::Size(600, 300), true);
    scene->addChild(window, 3);
    EXPECT_EQ(web.liveViews().size(), 1u);
    replaceScene();
    // The native view is kept by the host, not by the node tree, so the window has to destroy it
    // when its scene goes.
    EXPECT_TRUE(web.liveViews().empty());
}

TEST_F(EditBoxTest, BrowserWebViewOpensOnlyWebAddresses) {
    engine::host::BrowserWebView browser;
    int view = browser.createView();
    browser.loadUrl(view, "https://example.test/news");
    browser.loadUrl(view, "HTTP://example.test/");
    browser.loadUrl(view, "file:///etc/passwd");
    browser.loadUrl(view, "javascript:alert(1)");
    browser.loadUrl(view, "market://details?id=x");
    auto opened = env.host.callsNamed("openUrl");
    // Only the two web addresses get through: the scheme is matched whatever its case, so "HTTP:"
    // passes, while the file, script and store addresses are dropped without being opened.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].args[0], "https://example.test/news");
}

}  // namespace
