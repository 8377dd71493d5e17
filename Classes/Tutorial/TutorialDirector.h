// The tutorial's scripts and progress: the main tutorial's step, the tips
// seen, the command list the overlay runs, the step saved under
// "tutorialScene" and the two progress requests to the game server.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

class TutorialCommand;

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

class TutorialDirector : public engine::Ref {
public:
    static constexpr int kFinishedScene = 10;
    // Bits of the eleven tips 0 to 10.
    static constexpr int kAllTipsMask = 2047;
    static constexpr int kStepCount = 10;
    static constexpr int kTipCount = 11;

    static TutorialDirector* sharedInstance();

    // Script file of a step (0..9) or a tip (0..10); empty for any other.
    static std::string scriptFileOfStep(int step);
    static std::string scriptFileOfTip(int tip);

    // Reads every script that exists. A script not there yet (the content
    // comes later) is read when it is first needed.
    virtual bool init();
    // Makes a step's or a tip's script the command list, from its first line
    // with every command ready to run again. False (nothing changes) when
    // the script does not exist.
    virtual bool refreshTcv(TutorialScenes step);
    virtual bool refreshTcv(PassiveTips tip);
    // The commands of a script file; empty when it cannot be read.
    virtual std::vector<TutorialCommand*> parse(const std::string& fileName);
    // One script line as its command (not autoreleased; the caller keeps it).
    virtual TutorialCommand* scriptToCommand(int lineNumber, const std::string& line);
    static std::string getArgument(const std::string& word, const std::string& line);

    // The command at the position, or null past the end.
    virtual TutorialCommand* getCommand();
    virtual void forwardCommand();
    bool isCommandListFinished() const { return m_position >= m_commands.size(); }
    std::size_t getPosition() const { return m_position; }
    std::size_t getCommandCount() const { return m_commands.size(); }

    // The main-tutorial step the player is in. Asking prepares nothing: a
    // script restarts only when an overlay is made for it.
    virtual int getCurrentScene() const { return m_currentScene; }
    // Prepares the script due for a screen asking for `tip`: the current
    // step's while the main tutorial is unfinished, else the tip's. False
    // when that script does not exist.
    bool prepareScript(PassiveTips tip);
    // True when the script due for `tip` exists.
    bool hasScript(PassiveTips tip);
    // The next step, saved under "tutorialScene".
    virtual void forwardScene();
    virtual bool isDonePassiveTips(PassiveTips tip) const;
    // Marks the tip (tip 11: the current tip) as seen.
    virtual void donePassiveTips(PassiveTips tip);
    virtual bool getIsTutorialScenes() const { return m_isTutorialScenes; }
    virtual bool isTutorialDone(PassiveTips tip) const;
    PassiveTips getCurrentTip() const { return m_currentTip; }

    // Step, then tips mask, to the server ("tutorial/update" twice).
    virtual void sendProgressToServer();
    virtual void sendProgressToServer1();
    virtual void sendProgressToServer2();
    virtual void setProgressFromPlayer();
    virtual void debugLog() const;
    virtual void setCurrentSceneForDebug(int step) { skipTutorial(step); }
    // Sets the step without saving or reporting it.
    virtual void skipTutorial(int step);

    // Step and mask of the tips seen at once (login answers, tests).
    void setProgress(int mainScene, int tipsMask);
    int getTipsMask() const;
    // Forgets every script read (tests that ship scripts of their own).
    void forgetScripts();

private:
    TutorialDirector() = default;
    ~TutorialDirector() override;
    const std::vector<TutorialCommand*>* script(const std::string& fileName);
    void use(const std::vector<TutorialCommand*>& commands, bool sceneMode);

    std::vector<TutorialCommand*> m_commands;
    std::size_t m_position = 0;
    std::map<std::string, std::vector<TutorialCommand*>> m_scripts;
    std::set<int> m_doneTips;
    int m_currentScene = 0;
    PassiveTips m_currentTip = kPassiveTipsNone;
    int m_tipsMask = 0;
    bool m_isTutorialScenes = true;
};
