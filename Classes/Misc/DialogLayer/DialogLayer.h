// The modal message window of every screen: a text, a window picture and one
// or two buttons laid over the running scene. The kind decides the buttons,
// their pictures and places, and what each does beyond calling back.
//
// A dialog swallows every touch below it (its buttons are asked first), takes
// over the back key while shown (its close action, or nothing), and removes
// itself when one of its buttons is pressed; the callback runs after the
// removal, so it may open the next dialog at once. Callback targets are held
// weakly: a target that is gone is not called.
//
// Back-key entries are taken off by identity: closing a dialog removes the
// entries that dialog pushed and no other, whatever the order of closing.
//
// What leaves the screen (ending the program, the store page, the title and
// mission screens, tutorial events) goes through replaceable hooks, so tests
// and the start-up can decide.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Scene;
}  // namespace engine
class BackKeyLayer;
class ZVLabel;

enum kDialogLayerType : int {
    kDialogLayerTypeOk = 0,
    kDialogLayerTypeYesNo = 1,
    kDialogLayerTypeEditSend = 2,
    kDialogLayerTypeEditYesNo = 3,
    kDialogLayerTypeLoginBonus = 4,
    kDialogLayerTypeEditYearMonth = 5,
    kDialogLayerTypeEditCode = 6,
    kDialogLayerTypeExit = 7,
    kDialogLayerTypeYesNoLow = 8,
    kDialogLayerTypeUpdate = 9,
    kDialogLayerTypeReloadNews = 10,
    kDialogLayerTypeReDlcTutorial = 11,
    kDialogLayerTypeReDlc = 12,
    kDialogLayerTypeMission = 13,
};

class DialogLayer : public engine::Layer {
public:
    // ---- pictures, priorities, sounds ----
    static constexpr const char* kBackdropPicture = "bic/dialog/popupbg.png";
    static constexpr const char* kDefaultWindowPicture = "bic/dialog/window/complete.png";
    static constexpr const char* kLoginBonusWindowPicture = "bic/dialog/window/login_bonus.png";
    static constexpr const char* kOkButtonPicture = "bic/misc/button/ok_btn.png";
    static constexpr const char* kAgreeButtonPicture = "bic/dialog/agree_btn.png";
    static constexpr const char* kDisagreeButtonPicture = "bic/dialog/disagree_btn.png";
    static constexpr const char* kReloadButtonPicture = "bic/dialog/reload_btn.png";
    static constexpr const char* kNewsButtonPicture = "bic/dialog/btn_info.png";
    static constexpr const char* kCloseButtonPicture = "bic/misc/button/x_btn.png";
    static constexpr const char* kStorePageUrl = "market://details?id=jp.co.velmo.zorvane";
    static constexpr int kButtonTouchPriority = -130;
    static constexpr int kTouchPriority = -129;
    static constexpr int kSellCompleteButtonTouchPriority = -134;
    static constexpr int kSellCompleteTouchPriority = -133;
    static constexpr int kAgreeSe = 9005;
    static constexpr int kDisagreeSe = 9001;

    // ---- hooks for what leaves the screen ----
    struct Hooks {
        // Ends the program (the exit and update kinds). Default: flush the
        // settings store, then end through the director.
        std::function<void()> exitProgram;
        // Opens the store page. Default: the store bridge.
        std::function<void(const std::string&)> openStorePage;
        // Scenes the re-download and mission kinds replace the running one with.
        // Default: the title and the area map (at the area the player has
        // reached) of the scene registry (Misc/SceneRoad.h).
        std::function<engine::Scene*()> titleScene;
        std::function<engine::Scene*()> missionScene;
        // Tutorial events (default: to the running tutorial, Misc/TutorialLink.h).
        std::function<void(const std::string&)> tutorialEvent;
        // The notices page of the news button; empty: the configured
        // server's notices page.
        std::string newsUrl;
    };
    static Hooks& hooks();
    static void resetHooks();

    // ---- showing ----
    static DialogLayer* showDialog(const std::string& text, const engine::Vec2& position, int kind,
                                   engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                   engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                   engine::String* windowPicture = nullptr, bool closeButton = false);
    // Works above an open dialog; the close-button flag is ignored.
    static DialogLayer* showSellCompleteDialog(const std::string& text, const engine::Vec2& position, int kind,
                                               engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                               engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                               engine::String* windowPicture = nullptr, bool closeButton = false);
    // Font size by line count; the close-button flag is ignored.
    static DialogLayer* showDialogAdjustFontSize(const std::string& text, const engine::Vec2& position, int kind,
                                                 engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                                 engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                                 engine::String* windowPicture = nullptr, bool closeButton = false);
    // Message font size (before the screen rate) for a text by its lines.
    static float adjustedFontSize(const std::string& text);

    ENGINE_CREATE_FUNC(DialogLayer)
    DialogLayer();
    ~DialogLayer() override;
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    void keyBackClicked() override {}
    void onExit() override;

    // Closes the dialog (button handlers call it).
    void removeDialog();

    virtual void onAgreeButtonClick();
    virtual void onDisagreeButtonClick();
    virtual void onExitButtonClick();
    virtual void onUpdateButtonClick();
    virtual void onAgreeButtonClickReDLC();
    virtual void onNewsButtonClick();
    virtual void onMissionButtonClick();

    // ---- inspection ----
    int getKind() const { return m_kind; }
    engine::ControlButton* getCloseButton() const { return m_closeButton; }
    engine::ControlButton* getFirstButton() const { return m_firstButton; }
    engine::ControlButton* getSecondButton() const { return m_secondButton; }
    engine::Node* getWindow() const { return m_window; }
    ZVLabel* getMessageLabel() const { return m_messageLabel; }
    bool isRemoved() const { return m_removed; }

protected:
    enum class Variant { Common, SellComplete, AdjustFontSize };
    // The handler a button calls.
    enum class Handler { Agree, Disagree, Exit, Update, ReDlc, News, Mission };

    static DialogLayer* build(Variant variant, const std::string& text, const engine::Vec2& position, int kind,
                              engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector, engine::Ref* disagreeTarget,
                              engine::SEL_CallFunc disagreeSelector, engine::String* windowPicture, bool closeButton);
    // A picture button bound to `handler` on `parent` at `position`.
    engine::ControlButton* addButton(const std::string& picture, Handler handler, engine::Node* parent,
                                     const engine::Vec2& position, int zOrder, bool setZ);
    engine::ControlButton* addTextButton(const std::string& text, Handler handler, engine::Node* parent,
                                         const engine::Vec2& position, int zOrder, bool setZ);
    // Binds `button` (null: nothing) and adds it to `parent` at `position`.
    engine::ControlButton* place(engine::ControlButton* button, Handler handler, engine::Node* parent,
                                 const engine::Vec2& position, int zOrder, bool setZ);
    void bind(engine::ControlButton* button, Handler handler);
    void addCloseButton(engine::Node* parent);
    // Adds to the running scene; false when there is none.
    bool addToRunningScene();
    void pushEmptyBackKeyEntry();
    void pushCloseBackKeyEntry();
    void dropBackKeyEntries();
    void callAgree();
    void callDisagree();
    // The steps of a closing button: its sound, the removal, the agree or
    // disagree callback, then `after`; the dialog stays alive throughout.
    void closeAndCall(int se, bool agree, const std::function<void()>& after = nullptr);
    // False (and nothing happens) when the dialog was already removed.
    bool beginHandler();
    // True unless a dialog opened later is shown on the same parent. Dialog
    // buttons share one touch priority, so a lower dialog's button can take a
    // touch through the dialog above; such presses are ignored.
    bool isTopmost() const;

    void pressedAgree(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onAgreeButtonClick();
    }
    void pressedDisagree(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onDisagreeButtonClick();
    }
    void pressedExit(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onExitButtonClick();
    }
    void pressedUpdate(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onUpdateButtonClick();
    }
    void pressedReDlc(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onAgreeButtonClickReDLC();
    }
    void pressedNews(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onNewsButtonClick();
    }
    void pressedMission(engine::Ref* sender, engine::ControlEvent event) {
        if (isTopmost()) onMissionButtonClick();
    }
    void backKeyClose() { onDisagreeButtonClick(); }

    engine::SEL_CallFunc m_agreeSelector = nullptr;
    engine::SEL_CallFunc m_disagreeSelector = nullptr;
    engine::ControlButton* m_closeButton = nullptr;   // not owned
    engine::ControlButton* m_firstButton = nullptr;   // not owned
    engine::ControlButton* m_secondButton = nullptr;  // not owned
    engine::WeakRef<engine::Ref> m_agreeTarget;
    engine::WeakRef<engine::Ref> m_disagreeTarget;

    engine::Node* m_window = nullptr;  // child
    ZVLabel* m_messageLabel = nullptr;
    int m_kind = 0;
    int m_buttonPriority = kButtonTouchPriority;
    bool m_removed = false;
    unsigned long m_serial = 0;  // order of opening
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
};
