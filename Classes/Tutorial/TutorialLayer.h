// The tutorial hook of every screen. The scripted tutorial itself is not part
// of this build: while the player's main tutorial is unfinished, show() opens
// the tutorial's screen (a scene that shows its name); per-screen tips have no
// scripts and count as done. Node and method registries are kept so screens
// can register what a script would use.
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

enum PassiveTips {
    kPassiveTipsBattle = 10,
    kPassiveTipsNone = 11,
};

class TutorialLayer : public engine::Layer {
public:
    ~TutorialLayer() override;

    static bool isFound();
    static TutorialLayer* sharedInstance();
    // Null when the tips counts as done; otherwise, while the main tutorial
    // runs, the scene becomes the tutorial's screen and the new tutorial layer
    // (added to it) is answered.
    static TutorialLayer* show(PassiveTips tips);
    static bool isTouchBlocked(engine::Touch* touch);
    // Events reach an existing tutorial layer; they are kept in its log.
    static void sendEvent(const std::string& name);

    // Registries; entries whose object is gone answer nothing.
    static void registerNode(const std::string& key, engine::Node* node);
    static engine::Node* getRegisteredNode(const std::string& key);
    static void registerMethod(const std::string& key, engine::Ref* target, engine::SEL_CallFunc method);
    static bool callRegisteredMethod(const std::string& key);
    static void unregisterAllNodes();
    static void unregisterAllMethods();

    static void setProgressFromPlayer();
    static void setIsTutorialEnabled(bool enabled);
    static bool getIsTutorialEnabled();

    const std::vector<std::string>& getEvents() const { return m_events; }
    std::string describeSelf() const override;

private:
    ENGINE_CREATE_FUNC(TutorialLayer)
    std::vector<std::string> m_events;
};

class TutorialDirector {
public:
    static constexpr int kFinishedScene = 10;

    static TutorialDirector* sharedInstance();
    // The main-tutorial scene the player is in.
    int getCurrentScene() const { return m_currentScene; }
    // True only when the main tutorial is finished and the tips was seen.
    bool isTutorialDone(PassiveTips tips) const;
    // Main scene and mask of the tips seen (bit n - 1 for tips n).
    void setProgress(int mainScene, int tipsMask);
    int getTipsMask() const { return m_tipsMask; }

private:
    TutorialDirector() = default;
    int m_currentScene = 0;
    int m_tipsMask = 0;
};
