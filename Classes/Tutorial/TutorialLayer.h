// The tutorial hook of every screen. Screens talk to the tutorial only
// through the class-level operations below: they ask for their tip on entry
// (show), name the nodes and parameterless operations a script may use under
// fixed keys (registerNode, registerMethod), and report what happened
// (sendEvent).
//
// The overlay (this layer) runs the due script's commands every 0.03 s,
// keeps or passes touches, dims the screen around the node a script points
// at (MaskLayer) and jumps between the screens of the main tutorial; the
// speech window is TutorialSerifLayer. A tip or step without its script
// file shows nothing.
//
// Lifetimes: the registries hold their nodes and targets weakly and check
// them on use; a screen empties its own entries when it leaves the stage
// (unregisterOwnedBy), so a key never answers a node of a screen that has
// ended. The current overlay is forgotten when it leaves the stage, and the
// pending notification holds its observer weakly.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Tutorial/TutorialDirector.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

namespace engine {
class LabelTTF;
class Node;
class Touch;
}  // namespace engine

class MaskLayer;

class TutorialLayer : public engine::Layer {
public:
    // A registered operation: a weakly held target and its member.
    struct RegisteredMethod {
        engine::WeakRef<engine::Ref> target;
        engine::SEL_CallFunc method = nullptr;
        // True when the target is alive and the operation set.
        bool isValid() const { return target.get() != nullptr && method != nullptr; }
    };

    static constexpr int kTouchPriority = -129;
    static constexpr float kRunInterval = 0.03f;
    static constexpr int kDefaultSpeakerCardId = 6;
    static constexpr const char* kFingerPicture = "bic/tutorial/finger.png";
    static constexpr const char* kArrowPicture = "bic/tutorial/serif/arrow_2.png";
    static constexpr const char* kTapEvent = "tap";
    static constexpr const char* kDelayDoneEvent = "TutorialDelayCommand_done";
    static constexpr const char* kReDlcText = "追加データのダウンロードを行うため\nタイトルへ戻ります";
    static constexpr const char* kReDlcWindowPicture = "bic/dialog/window/confirmation.png";

    ~TutorialLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    // ---- the overlay ----
    // True when the overlay keeps this touch: no highlight, or a touch
    // outside the highlighted node's hit rectangle.
    virtual bool _isTouchBlocked(engine::Touch* touch);
    // One run of the current command.
    virtual void execute(float dt = 0.0f);
    // Hands a delivered key to the current command.
    virtual void _sendEvent(const std::string& key);
    virtual int getSpeakerCardId() const { return m_speakerCardId; }
    virtual void setSpeakerCardId(int cardId) { m_speakerCardId = cardId; }
    virtual void onRespondBattleApi() {}
    // Lights `node` (this overlay: no mask, every touch passes).
    void showWormhole(engine::Node* node, bool animate, bool hitArea, float angle);
    void removeWormhole();
    // Swaps the pointer picture (finger, arrow); the new mask has no area.
    void changeWormhole();
    // The end of a script: the next step (or the tip seen), the progress to
    // the server, and with `replace` the next step's screen.
    void finishTutorialInCurrentScene(bool replace);

    MaskLayer* getMask() const { return m_mask; }
    enum class Highlight { None, All, Node };
    Highlight getHighlight() const { return m_highlight; }
    int getPointerToggle() const { return m_pointerToggle; }
    // True when this overlay runs nothing: made on a screen that is being
    // left, or its script has run out.
    bool isIdle() const;
    void setDebugLabel(engine::LabelTTF* label);

    static bool isFound();
    static TutorialLayer* sharedInstance();
    // Null when the tip counts as done or no script file is due for it
    // (the main tutorial's step while it is unfinished, else the tip's).
    // Otherwise, while the main tutorial runs, the scene becomes the
    // tutorial's screen and the new overlay (added to it) is answered; after
    // it the overlay lies on the running scene.
    static TutorialLayer* show(PassiveTips tips);
    // The script file due for a tip: the current step's while the main
    // tutorial is unfinished, else the tip's; empty when none exists.
    static std::string scriptPath(PassiveTips tips);
    static bool isScriptDue(PassiveTips tips);
    // Opens the screen of the current main-tutorial step unless it is
    // running (step 8 away from the title passes to step 9 and offers the
    // way back to the title instead). True when the screen is left.
    static bool replaceSceneToCurrentTutorial();
    // True with the switch off; false while the main tutorial is unfinished;
    // otherwise whether the tip was seen.
    static bool isTutorialDone(PassiveTips tips);
    // True when the switch is on and the main tutorial is at `step`.
    static bool isTutorial(TutorialScenes step);
    // Removes the current overlay; nothing when none is shown.
    static void hide();
    static bool isTouchBlocked(engine::Touch* touch);
    // Events reach the current overlay after the delay (0.03 s by default);
    // with no overlay they are lost. They are kept in the overlay's log.
    static void sendEvent(const std::string& name);
    static void sendEvent(const std::string& name, float delay);
    static void sendEvent();

    // Registries. A later registration of a key replaces the earlier one.
    static void registerNode(const std::string& key, engine::Node* node);
    // The node of the key; null for an unknown key, a node that is gone or a
    // node no longer on the stage.
    static engine::Node* getRegisteredNode(const std::string& key);
    static void registerMethod(const std::string& key, engine::Ref* target, engine::SEL_CallFunc method);
    // The operation of the key; an invalid one for an unknown key or a target
    // that is gone.
    static RegisteredMethod getRegisteredMethod(const std::string& key);
    // Calls the operation of the key; false when there is none to call.
    static bool callRegisteredMethod(const std::string& key);
    static void unregisterAllNodes();
    static void unregisterAllMethods();
    static void clearStaticMember();
    // Removes the entries of a screen: nodes inside `owner` (or `owner`
    // itself) and operations whose target is `owner` or a node inside it.
    static void unregisterOwnedBy(engine::Node* owner);
    static std::size_t registeredNodeCount();
    static std::size_t registeredMethodCount();

    // One pending notification: its observer is held weakly; posting calls
    // it once (when it is still alive) and forgets it.
    static void addNotification(engine::Ref* observer, engine::SEL_CallFuncO selector, const std::string& name,
                                engine::Ref* object);
    static void postNotification();
    // Forgets the pending notification when `observer` registered it.
    static void removeNotification(engine::Ref* observer);
    static const std::string& getNotifyName();

    static void setProgressFromPlayer();
    static void setIsTutorialEnabled(bool enabled);
    static bool getIsTutorialEnabled();
    static void setTutorialScenesForDebug(TutorialScenes step);

    const std::vector<std::string>& getEvents() const { return m_events; }
    // An event that came while the script was still before the line that
    // waits for it (a fast answer, a quick tap): that wait takes it at once.
    bool claimEarlyEvent(const std::string& key);
    std::string describeSelf() const override;

private:
    ENGINE_CREATE_FUNC(TutorialLayer)
    void deliverEvent(const std::string& name);
    static TutorialLayer* addOverlay(bool idle);
    std::vector<std::string> m_events;
    std::vector<std::string> m_earlyEvents;
    MaskLayer* m_mask = nullptr;
    Highlight m_highlight = Highlight::None;
    int m_pointerToggle = 0;
    int m_speakerCardId = kDefaultSpeakerCardId;
    bool m_idle = false;
    engine::WeakRef<engine::LabelTTF> m_debugLabel;
};
