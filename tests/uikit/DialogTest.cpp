// Dialog kinds: pictures, places, priorities, texts, callbacks and exits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Home/SelectAreaScene.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/WebViewLayer.h"
#include "Misc/ZVLabel.h"
#include "Tutorial/TutorialLayer.h"
#include "UiKitTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

using uikittest::Probe;

namespace {

// Exercises how dialog kinds are built and what their buttons set off. The fixture registers
// pictures of known sizes, so places given as fractions of a window can be checked, and sends
// agree and disagree to one probe whose list keeps their order. A test shows a dialog, taps a
// button or calls its handler, and then reads the probe together with the sounds, exits, store
// pages, tutorial events and web calls recorded by the base fixture. Edit-box dialogs follow the
// same path but hand the typed text to their callback.
class DialogTest : public uikittest::UiKitTest {
protected:
    DialogTest() {
        // The two window pictures differ in size, so a window's content size tells which one was
        // used: 400x300 for the common one, 500x320 for the login bonus.
        env.addPicture("bic/dialog/window/complete.png", 400, 300);
        env.addPicture("bic/dialog/window/login_bonus.png", 500, 320);
        env.addPicture("bic/misc/button/ok_btn.png", 80, 40);
        env.addPicture("bic/dialog/agree_btn.png", 90, 40);
        env.addPicture("bic/dialog/disagree_btn.png", 90, 40);
        env.addPicture("bic/misc/button/x_btn.png", 30, 30);
        probe = Probe::make();
        probe->retain();
    }
    ~DialogTest() override { probe->release(); }

    // Passes both callbacks whatever the kind; the kind decides which buttons exist and which
    // callback each one reaches. Gives null when no scene is running.
    DialogLayer* show(int kind, bool close = false) {
        return DialogLayer::showDialog("テスト", center(), kind, probe, engine::callfunc_selector(&Probe::agree), probe,
                                       engine::callfunc_selector(&Probe::disagree), nullptr, close);
    }
    static engine::Vec2 center() { return engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f)); }
    // Cuts the texture key down to the part from "bic/" on, so the result does not depend on the
    // directory in front of it. A missing button, sprite or texture gives an empty string. A key
    // without "bic/" would make substr throw, so use it only for pictures of the pack.
    static std::string pictureOf(engine::ControlButton* button) {
        if (!button || !button->getBackgroundSprite() || !button->getBackgroundSprite()->getTexture()) return "";
        std::string key = button->getBackgroundSprite()->getTexture()->getKey();
        return key.substr(key.find("bic/"));
    }

    Probe* probe = nullptr;
};

TEST_F(DialogTest, OkDialogIsBuiltOnTheRunningSceneWithItsPriorities) {
    DialogLayer* dialog = show(kDialogLayerTypeOk);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getParent(), scene);
    // Lower numbers are served first: the buttons at -130 get a touch before the dialog at -129
    // swallows it.
    EXPECT_EQ(dialog->getTouchPriority(), -129);
    EXPECT_TRUE(dialog->isSwallowsTouches());
    EXPECT_EQ(dialog->getContentSize(), engine::Size(misc::getScreenWD(0.6f), misc::getScreenHT(0.6f)));
    EXPECT_EQ(dialog->getPosition(), center());
    ASSERT_NE(dialog->getFirstButton(), nullptr);
    EXPECT_EQ(pictureOf(dialog->getFirstButton()), "bic/misc/button/ok_btn.png");
    // The OK button hangs on the dialog itself, so its place is a fraction of the dialog's size;
    // the yes/no buttons hang on the window picture and are measured against that.
    EXPECT_EQ(dialog->getFirstButton()->getParent(), dialog);
    EXPECT_EQ(dialog->getFirstButton()->getZOrder(), 1);
    EXPECT_EQ(dialog->getFirstButton()->getTouchPriority(), -130);
    const engine::Size& size = dialog->getContentSize();
    EXPECT_EQ(dialog->getFirstButton()->getPosition(), engine::Vec2(size.width * 0.5f, size.height * 0.2f));
    EXPECT_EQ(dialog->getSecondButton(), nullptr);
    EXPECT_EQ(dialog->getCloseButton(), nullptr);
    ASSERT_NE(dialog->getMessageLabel(), nullptr);
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "テスト");
    EXPECT_FLOAT_EQ(dialog->getMessageLabel()->getFontSize(), misc::getScreenRate(22));
}

TEST_F(DialogTest, YesNoButtonsSitOnTheWindow) {
    struct Case {
        int kind;
        float y;
    } cases[] = {{kDialogLayerTypeYesNo, 0.2f}, {kDialogLayerTypeYesNoLow, 0.1f}};
    for (const Case& c : cases) {
        DialogLayer* dialog = show(c.kind);
        ASSERT_NE(dialog, nullptr);
        engine::Node* window = dialog->getWindow();
        const engine::Size& ws = window->getContentSize();
        EXPECT_EQ(ws, engine::Size(400, 300));
        EXPECT_EQ(dialog->getFirstButton()->getParent(), window);
        EXPECT_EQ(dialog->getSecondButton()->getParent(), window);
        EXPECT_EQ(pictureOf(dialog->getFirstButton()), "bic/dialog/agree_btn.png");
        EXPECT_EQ(pictureOf(dialog->getSecondButton()), "bic/dialog/disagree_btn.png");
        // Agree stands on the right and disagree on the left: on the 400x300 window that is (280,
        // 60) and (120, 60), and a height of 30 for the low kind.
        EXPECT_EQ(dialog->getFirstButton()->getPosition(), engine::Vec2(ws.width * 0.7f, ws.height * c.y));
        EXPECT_EQ(dialog->getSecondButton()->getPosition(), engine::Vec2(ws.width * 0.3f, ws.height * c.y));
        // Clears the scene for the next kind without pressing a button.
        dialog->removeDialog();
    }
}

TEST_F(DialogTest, ButtonsCallBackAfterTheDialogIsGoneWithTheirSounds) {
    DialogLayer* dialog = show(kDialogLayerTypeYesNo);
    ASSERT_NE(dialog, nullptr);
    tapNode(dialog->getFirstButton());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));
    EXPECT_EQ(scene->getChildrenCount(), 1u);  // only the back-key stack is left
    EXPECT_EQ(sounds(), std::vector<std::string>({"9005"}));

    dialog = show(kDialogLayerTypeYesNo);
    tapNode(dialog->getSecondButton());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree", "disagree"}));
    // The list grows over the whole test: 9005 came from agree, 9001 from disagree.
    EXPECT_EQ(sounds(), std::vector<std::string>({"9005", "9001"}));
}

TEST_F(DialogTest, KindsLeaveTheScreenThroughTheirHooks) {
    engine::Scene* title = engine::Scene::create();
    engine::Scene* missions = engine::Scene::create();
    // The hooks hand out scenes made by the test, so the scene a dialog switches to can be
    // recognised by its pointer.
    DialogLayer::hooks().titleScene = [title] { return title; };
    DialogLayer::hooks().missionScene = [missions] { return missions; };

    show(kDialogLayerTypeExit)->onExitButtonClick();
    EXPECT_EQ(exits, 1);
    // Exit does both: it runs the agree callback and then or before that calls the exit hook once.
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));

    show(kDialogLayerTypeUpdate)->onUpdateButtonClick();
    // The count goes on from the exit dialog: updating opens the store page and also leaves the
    // program.
    EXPECT_EQ(exits, 2);
    EXPECT_EQ(storePages, std::vector<std::string>({"market://details?id=jp.co.velmo.zorvane"}));

    show(kDialogLayerTypeReDlc)->onAgreeButtonClickReDLC();
    // The switch is only pending here; no frame has run that would make the new scene the current
    // one.
    EXPECT_EQ(engine::Director::getInstance()->getNextScene(), title);
    show(kDialogLayerTypeMission)->onMissionButtonClick();
    EXPECT_EQ(engine::Director::getInstance()->getNextScene(), missions);
    // Exit, update, return to title and missions: four presses, four callbacks.
    EXPECT_EQ(probe->calls.size(), 4u);
    EXPECT_TRUE(tutorialEvents.empty());

    // No button is pressed here: showing this kind is enough to send the tutorial its event.
    show(kDialogLayerTypeReDlcTutorial);
    EXPECT_EQ(tutorialEvents, std::vector<std::string>({"onAgreeButtonClickReDLC"}));
}

TEST_F(DialogTest, TheProgramsHooksOpenTheAreaMapAndReachTheTutorial) {
    // The hooks the program runs with (only the exits stay injected).
    DialogLayer::resetHooks();
    // The reset also brought back the real exits, so they are replaced again before any dialog is
    // shown; otherwise a press could end the test run or open a store page.
    DialogLayer::hooks().exitProgram = [this] { ++exits; };
    DialogLayer::hooks().openStorePage = [this](const std::string& url) { storePages.push_back(url); };

    DialogLayer* mission = show(kDialogLayerTypeMission);
    tapNode(mission->getFirstButton());
    // The cast gives null for any other kind of scene, so the assert below also checks that the
    // mission button leads to the area map.
    auto* map = dynamic_cast<SelectAreaScene*>(engine::Director::getInstance()->getNextScene());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getAreaNo(), SelectAreaScene::getPlayerQuestAreaNo());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));

    // The return-to-title dialog of the tutorial tells the running tutorial
    // (on the area map, now shown).
    app.stepFrame();
    // The tutorial's switch and progress are shared by the whole program, so they are noted here
    // and put back at the end for the tests that follow.
    bool wasEnabled = TutorialLayer::getIsTutorialEnabled();
    int scene = TutorialDirector::sharedInstance()->getCurrentScene();
    int tips = TutorialDirector::sharedInstance()->getTipsMask();
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->setProgress(0, 0);
    // The overlay runs only with the step's script shipped.
    std::filesystem::create_directories(env.packageRoot + "bic/script/tutorial_scenes");
    std::ofstream(env.packageRoot + "bic/script/tutorial_scenes/title.txt") << "<wait_for never>\n";
    // The script was written while the program was running: cached file lookups and scripts
    // already read must both be dropped before show(), or the new file could go unnoticed.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    TutorialDirector::sharedInstance()->forgetScripts();
    TutorialLayer* tutorial = TutorialLayer::show(kPassiveTipsNone);
    ASSERT_NE(tutorial, nullptr);
    // Keeps the tutorial alive through the frames below, so its event list can still be read.
    engine::RetainScope keep(tutorial);
    show(kDialogLayerTypeReDlcTutorial);
    app.runFor(0.1f);  // events arrive after their delay
    EXPECT_EQ(tutorial->getEvents(), std::vector<std::string>({"onAgreeButtonClickReDLC"}));
    TutorialLayer::hide();
    // The director must not keep this test's script for later tests.
    TutorialDirector::sharedInstance()->forgetScripts();
    TutorialLayer::setIsTutorialEnabled(wasEnabled);
    TutorialDirector::sharedInstance()->setProgress(scene, tips);
}

TEST_F(DialogTest, ExitButtonTappedEndsThroughTheInjectedExitOnly) {
    DialogLayer* dialog = show(kDialogLayerTypeExit);
    tapNode(dialog->getFirstButton());
    EXPECT_EQ(exits, 1);
    // The dialog does not end the director itself; leaving is entirely up to the hook, which only
    // counts here.
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
}

TEST_F(DialogTest, CloseButtonForLoginBonusAlwaysAndOtherwiseOnlyWhenAsked) {
    struct Case {
        int kind;
        bool asked;
        // The login bonus has a close button even when none was asked for; the other kinds listed
        // follow the flag.
        bool expected;
    } cases[] = {{kDialogLayerTypeLoginBonus, false, true},
                 {kDialogLayerTypeReloadNews, false, false},
                 {kDialogLayerTypeReloadNews, true, true},
                 {kDialogLayerTypeOk, true, true}};
    for (const Case& c : cases) {
        DialogLayer* dialog = show(c.kind, c.asked);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getCloseButton() != nullptr, c.expected) << c.kind;
        if (dialog->getCloseButton()) {
            EXPECT_EQ(dialog->getCloseButton()->getParent(), dialog->getWindow());
            EXPECT_EQ(dialog->getCloseButton()->getTouchPriority(), -130);
        }
        dialog->removeDialog();
    }
    DialogLayer* bonus = show(kDialogLayerTypeLoginBonus);
    // The login bonus comes with its own window picture, told apart by its size.
    EXPECT_EQ(bonus->getWindow()->getContentSize(), engine::Size(500, 320));
}

TEST_F(DialogTest, UnknownKindShowsAnOkTextButtonThatCallsDisagree) {
    // A kind meant for edit-box dialogs, for which the plain dialog has no buttons of its own, so
    // it falls back to a single text button.
    DialogLayer* dialog = show(kDialogLayerTypeEditSend);
    ASSERT_NE(dialog->getFirstButton(), nullptr);
    EXPECT_EQ(dialog->getFirstButton()->getTitleForState(engine::ControlState::NORMAL), "OK");
    const engine::Size& size = dialog->getContentSize();
    EXPECT_EQ(dialog->getFirstButton()->getPosition(), engine::Vec2(size.width * 0.5f, size.height * 0.1f));
    tapNode(dialog->getFirstButton());
    // Although it reads "OK", the fallback button runs the second callback, not the first.
    EXPECT_EQ(probe->calls, std::vector<std::string>({"disagree"}));
}

TEST_F(DialogTest, ReloadNewsPutsTheMessageAtTheTopAndOpensTheNotices) {
    // Has to be set before the news button is pressed, since the web window is opened with this
    // address.
    DialogLayer::hooks().newsUrl = "https://example.test/webview/notifications/";
    DialogLayer* dialog = show(kDialogLayerTypeReloadNews);
    ZVLabel* label = dialog->getMessageLabel();
    EXPECT_FLOAT_EQ(label->getFontSize(), misc::getScreenRate(30));
    // Anchored at its top edge, so longer notices grow downwards instead of spreading both ways
    // from the middle.
    EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 1.0f));
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::TOP);
    EXPECT_EQ(dialog->getFirstButton()->getPosition(), engine::Vec2(dialog->getContentSize().width * 0.5f, 0.0f));
    dialog->onNewsButtonClick();
    // The news button opens the notices on top and leaves the dialog open; the web window becomes
    // the dialog's child and therefore goes when the dialog does.
    EXPECT_FALSE(dialog->isRemoved());
    auto windows = engine::findNodesByClassName(dialog, "WebViewLayer");
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]->getZOrder(), 3);
    ASSERT_EQ(web.callsNamed("load").size(), 1u);
    EXPECT_EQ(web.callsNamed("load")[0].url, "https://example.test/webview/notifications/");
    // Closing the dialog (scene goes on) destroys the native view with it.
    dialog->onAgreeButtonClick();
    EXPECT_TRUE(web.liveViews().empty());
}

TEST_F(DialogTest, TouchesBelowAreSwallowedButTheDialogButtonsWork) {
    auto* below = uikittest::TouchCounter::make(-128);
    scene->addChild(below);
    DialogLayer* dialog = show(kDialogLayerTypeOk);
    // A tap in the screen's corner, far from the buttons: the dialog swallows over the whole
    // screen, not just over its window.
    app.tap(engine::Vec2(10, 10));
    EXPECT_EQ(below->began, 0);
    tapNode(dialog->getFirstButton());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));
    app.tap(engine::Vec2(10, 10));
    // The same tap now arrives, which shows that it was the dialog that held it back before.
    EXPECT_EQ(below->began, 1);
}

TEST_F(DialogTest, GoneTargetsAreNotCalled) {
    Probe* gone = new Probe();
    DialogLayer* dialog =
        DialogLayer::showDialog("x", center(), kDialogLayerTypeOk, gone, engine::callfunc_selector(&Probe::agree),
                                nullptr, nullptr);
    // Gives up the test's only reference while the dialog is still open, so the button later finds
    // its target gone.
    gone->release();
    tapNode(dialog->getFirstButton());  // closes, calls nothing
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

TEST_F(DialogTest, FontSizeFollowsTheLineCount) {
    struct Case {
        int lines;
        // The size drops in steps: 22 up to six lines, 18 from seven to nine, 14 from ten on.
        float size;
    } cases[] = {{1, 22}, {6, 22}, {7, 18}, {9, 18}, {10, 14}};
    for (const Case& c : cases) {
        std::string text = "行";
        // The text starts as one line, so `lines` - 1 breaks are added: none for 1, six for 7.
        for (int i = 1; i < c.lines; ++i) text += "\n行";
        EXPECT_FLOAT_EQ(DialogLayer::adjustedFontSize(text), c.size) << c.lines;
    }
    DialogLayer* dialog = DialogLayer::showDialogAdjustFontSize("1\n2\n3\n4\n5\n6\n7", center(), kDialogLayerTypeOk,
                                                                nullptr, nullptr, nullptr, nullptr, nullptr, true);
    // Seven lines fall into the middle step; the 18 is then scaled to the screen like other font
    // sizes.
    EXPECT_FLOAT_EQ(dialog->getMessageLabel()->getFontSize(), misc::getScreenRate(18));
    EXPECT_EQ(dialog->getCloseButton(), nullptr);  // the flag is ignored
}

TEST_F(DialogTest, SellCompleteDialogWorksAboveAnOpenDialog) {
    DialogLayer* lower = show(kDialogLayerTypeOk);
    DialogLayer* upper = DialogLayer::showSellCompleteDialog(
        "売却完了", center(), kDialogLayerTypeOk, probe, engine::callfunc_selector(&Probe::other), nullptr, nullptr);
    // Four below the usual -129 and -130, so this dialog and its button are served before those of
    // an ordinary dialog that is already open.
    EXPECT_EQ(upper->getTouchPriority(), -133);
    EXPECT_EQ(upper->getFirstButton()->getTouchPriority(), -134);
    tapNode(upper->getFirstButton());  // same place as the lower dialog's OK
    EXPECT_EQ(probe->calls, std::vector<std::string>({"other"}));
    EXPECT_FALSE(lower->isRemoved());
}

TEST_F(DialogTest, LowerDialogButtonsDoNotReactThroughTheDialogAbove) {
    DialogLayer* lower = show(kDialogLayerTypeYesNo);
    DialogLayer* upper = show(kDialogLayerTypeOk);
    // Buttons at -130 come before a dialog at -129, so the numbers alone would let this tap
    // through to the lower dialog; it must still be stopped by the one above.
    tapNode(lower->getFirstButton());  // beside the upper dialog's OK, under its window
    EXPECT_TRUE(probe->calls.empty());
    EXPECT_FALSE(lower->isRemoved());
    EXPECT_FALSE(upper->isRemoved());
    tapNode(upper->getFirstButton());
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree"}));
    tapNode(lower->getSecondButton());  // on top now
    EXPECT_EQ(probe->calls, std::vector<std::string>({"agree", "disagree"}));
    EXPECT_TRUE(lower->isRemoved());
}

TEST_F(DialogTest, MissingPicturesGiveEmptyNodesOfTheDialogSize) {
    DialogLayer* dialog = DialogLayer::showDialog("x", center(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr,
                                                  engine::String::create("bic/none.png"));
    ASSERT_NE(dialog, nullptr);
    // An empty node of the dialog's size stands in for the missing picture, so places measured as
    // fractions of the window still make sense.
    EXPECT_EQ(dialog->getWindow()->getContentSize(), dialog->getContentSize());
}

TEST_F(DialogTest, NoRunningSceneShowsNothing) {
    // After the reset there is no running scene to put a dialog on.
    engine::Director::getInstance()->reset();
    EXPECT_EQ(show(kDialogLayerTypeOk), nullptr);
}

// ---- edit-box dialogs ----

TEST_F(DialogTest, YearAndMonthAreJoined) {
    // The first text goes into the year box as its placeholder; both answers pass their text
    // through the same probe method.
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        "西暦", center(), kDialogLayerTypeEditYearMonth, probe, engine::callfuncO_selector(&Probe::text), probe,
        engine::callfuncO_selector(&Probe::text));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getSecondEditBox(), nullptr);
    EXPECT_EQ(dialog->getEditBox()->getInputMode(), engine::EditBoxInputMode::DECIMAL);
    EXPECT_EQ(dialog->getEditBox()->getPlaceHolder(), "西暦");
    EXPECT_EQ(dialog->getEditBox()->getTouchPriority(), -130);
    dialog->getEditBox()->typeText("19901");  // four characters at most
    dialog->getSecondEditBox()->typeText("4");
    tapNode(dialog->getFirstButton());
    // The year is cut to "1990" and the month is appended as typed, without a leading zero: "1990"
    // and "4" give "19904".
    EXPECT_EQ(probe->calls, std::vector<std::string>({"text:19904"}));
    EXPECT_TRUE(sounds().empty());
}

TEST_F(DialogTest, YearAndMonthMustBeFourDigitsAndAMonth) {
    struct Case {
        const char* year;
        const char* month;
        // The month may have one or two digits but must lie in 1 to 12, so "0" and "13" fail.
        // "19.0" has four characters and the decimal mode lets the point through, so length alone
        // is not enough: all four must be digits.
        bool accepted;
    } cases[] = {{"1990", "4", true},  {"1990", "04", true}, {"2001", "12", true}, {"199", "04", false},
                 {"1990", "", false},  {"1990", "0", false}, {"1990", "13", false}, {"", "4", false},
                 {"19.0", "4", false}, {"1990", ".4", false}};
    for (const auto& c : cases) {
        // Starts each case with an empty list, so the single call checked below belongs to this
        // dialog.
        probe->calls.clear();
        EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            "", center(), kDialogLayerTypeEditYearMonth, probe, engine::callfuncO_selector(&Probe::text), probe,
            engine::callfuncO_selector(&Probe::text));
        ASSERT_NE(dialog, nullptr);
        dialog->getEditBox()->typeText(c.year);
        dialog->getSecondEditBox()->typeText(c.month);
        dialog->onAgreeButtonClick();
        // A wrong date is handed on empty, for the receiver to say so; the dialog closes either way.
        ASSERT_EQ(probe->calls.size(), 1u) << c.year << "/" << c.month;
        // The bare "text:" must appear exactly when the date is refused; an accepted one carries
        // its digits.
        EXPECT_EQ(probe->calls[0] == "text:", !c.accepted) << c.year << "/" << c.month << " " << probe->calls[0];
        EXPECT_TRUE(dialog->isRemoved());
    }
}

TEST_F(DialogTest, EditDialogKindsAndMaximumLength) {
    EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
        "", center(), kDialogLayerTypeEditSend, probe, engine::callfuncO_selector(&Probe::text), nullptr, nullptr,
        engine::String::create("名前を入力"), nullptr, false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getEditBox()->getInputMode(), engine::EditBoxInputMode::SINGLE_LINE);
    EXPECT_EQ(dialog->getEditBox()->getMaxLength(), 64);
    EXPECT_EQ(dialog->getEditBox()->getPlaceHolder(), "");
    // This kind shows the separate string as the message, while the empty first argument became
    // the placeholder.
    EXPECT_EQ(dialog->getMessageLabel()->getString(), "名前を入力");
    // Returns the dialog itself, so the call can be chained; the new limit replaces the 64 set for
    // this kind.
    EXPECT_EQ(dialog->setMaxLength(10), dialog);
    dialog->getEditBox()->typeText("ロボレーンの司令官です");  // 11 characters
    dialog->onAgreeButtonClick();
    // Ten of the eleven characters are kept; the last one is dropped.
    EXPECT_EQ(probe->calls, std::vector<std::string>({"text:ロボレーンの司令官で"}));

    EditBoxDialogLayer* code = EditBoxDialogLayer::showEditBoxDialog(
        "", center(), kDialogLayerTypeEditCode, nullptr, nullptr, probe, engine::callfuncO_selector(&Probe::text));
    EXPECT_EQ(code->getEditBox()->getMaxLength(), 16);
    EXPECT_EQ(code->getEditBox()->getInputMode(), engine::EditBoxInputMode::EMAIL_ADDRESS);
    code->getEditBox()->typeText("ABC");
    // Disagree hands over the typed text too, so a receiver cannot tell the answers apart by an
    // empty string.
    code->onDisagreeButtonClick();
    EXPECT_EQ(probe->calls.back(), "text:ABC");
}

}  // namespace
