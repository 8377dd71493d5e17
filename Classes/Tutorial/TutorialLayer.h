// The tutorial hook of every screen. Screens talk to the tutorial only
// through the class-level operations below: they ask for their tip on entry
// (show), name the nodes and parameterless operations a script may use under
// fixed keys (registerNode, registerMethod), and report what happened
// (sendEvent).
//
// The scripted tutorial is not part of this build yet: no tip has a script,
// so a tip never shows an overlay; while the player's main tutorial is
// unfinished, show() opens the tutorial's screen (a scene that shows its
// name) and answers the overlay laid on it.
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

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

namespace engine {
class Node;
class Touch;
}  // namespace engine

// The tip a screen asks for.
enum PassiveTips {
    kPassiveTipsBase = 0,
    kPassiveTipsAnotherBase = 1,
    kPassiveTipsFriend = 2,
    kPassiveTipsGachaAndMedalShop = 3,
    kPassiveTipsUnit = 4,
    kPassiveTipsWeaponList = 5,
    kPassiveTipsForcechipList = 6,
    kPassiveTipsSelectArea = 7,
    kPassiveTipsMissionSelection = 8,
    kPassiveTipsReadyToMission = 9,
    kPassiveTipsBattle = 10,
    // No tip: always done; the overlay shows only while the main tutorial runs.
    kPassiveTipsNone = 11,
};

// The step of the main tutorial.
enum TutorialScenes {
    kTutorialScenesTitle = 0,
    kTutorialScenesStoryPrologue = 1,
    kTutorialScenesBattle = 2,
    kTutorialScenesStoryEpilogue = 3,
    kTutorialScenesUnitSelection = 4,
    kTutorialScenesGachaMenu = 5,
    kTutorialScenesGachaGet = 6,
    kTutorialScenesNameInput = 7,
    kTutorialScenesReDlc = 8,
    kTutorialScenesMypage = 9,
    kTutorialScenesFinished = 10,
};

class TutorialLayer : public engine::Layer {
public:
    // A registered operation: a weakly held target and its member.
    struct RegisteredMethod {
        engine::WeakRef<engine::Ref> target;
        engine::SEL_CallFunc method = nullptr;
        // True when the target is alive and the operation set.
        bool isValid() const { return target.get() != nullptr && method != nullptr; }
    };

    ~TutorialLayer() override;
    void onExit() override;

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
    // Opens the screen of the current main-tutorial step; false when the
    // switch is off or the main tutorial is finished.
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
    std::string describeSelf() const override;

private:
    ENGINE_CREATE_FUNC(TutorialLayer)
    void deliverEvent(const std::string& name);
    std::vector<std::string> m_events;
};

class TutorialDirector {
public:
    static constexpr int kFinishedScene = 10;
    // Bits of the eleven tips 0 to 10.
    static constexpr int kAllTipsMask = 2047;

    static TutorialDirector* sharedInstance();
    // The main-tutorial scene the player is in.
    int getCurrentScene() const { return m_currentScene; }
    // True only when the main tutorial is finished and the tip was seen (bit
    // n for tip n); the tip of no tip always counts as seen.
    bool isTutorialDone(PassiveTips tips) const;
    bool isDonePassiveTips(PassiveTips tips) const;
    // Main scene and mask of the tips seen.
    void setProgress(int mainScene, int tipsMask);
    void setCurrentSceneForDebug(int scene) { m_currentScene = scene; }
    int getTipsMask() const { return m_tipsMask; }

private:
    TutorialDirector() = default;
    int m_currentScene = 0;
    int m_tipsMask = 0;
};
