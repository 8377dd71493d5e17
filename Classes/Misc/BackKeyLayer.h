// The back-key stack of the running scene: whatever opens on top of a screen
// pushes its handler and takes it off again when it closes; the back key runs
// the newest handler one scheduler tick after the key.
//
// Every push answers a token and names an owner (the object that pushed it:
// the target itself, or an explicit owner for empty entries). Closing
// something removes exactly the entries it pushed (removeDelegate(token) or
// removeDelegatesOf(owner)), never another layer's. Entries whose owner or
// target is gone are dropped before anything is run, so the key never calls
// into a removed object.
//
// One stack per scene: a child of its scene (tag kTag); a new scene starts
// with an empty stack.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class BackKeyLayer : public engine::Layer {
public:
    struct Delegate {
        engine::WeakRef<engine::Ref> target;
        engine::SEL_CallFunc selector = nullptr;
        std::string file;
        int line = 0;
        unsigned long token = 0;
        // Identity of the owner (its weak cell): survives the owner, so
        // entries of a destroyed owner can still be told apart.
        std::shared_ptr<engine::WeakCell> owner;
        bool ownerSet = false;
    };

    static constexpr int kTag = 0x4b42;

    // The stack of the running scene, made and added to it on first use;
    // null without a running scene.
    static BackKeyLayer* sharedInstance();
    // The stack of the scene that holds `node` (its root), made on first use
    // when `create` is true.
    static BackKeyLayer* instanceFor(engine::Node* node, bool create = true);
    // The running scene's stack if it exists (never makes one).
    static BackKeyLayer* existingInstance();

    ENGINE_CREATE_FUNC(BackKeyLayer)
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void keyBackClicked() override;

    // Owner = target.
    unsigned long pushDelegate(engine::Ref* target, engine::SEL_CallFunc selector, const char* file, int line);
    // An entry that does nothing; owned by the stack itself.
    unsigned long pushDelegate(const char* file, int line);
    unsigned long pushDelegateFor(engine::Ref* owner, engine::Ref* target, engine::SEL_CallFunc selector,
                                  const char* file, int line);
    // An entry that does nothing, owned by `owner`.
    unsigned long pushEmptyDelegateFor(engine::Ref* owner, const char* file, int line);

    // Removes the newest entry; nothing when empty.
    void popDelegate();
    // Removes the entry with that token; false when there is none.
    bool removeDelegate(unsigned long token);
    // Removes every entry owned by `owner`; answers how many.
    int removeDelegatesOf(engine::Ref* owner);
    void clearAllDelegates();
    // A copy of the newest live entry (an empty entry when there is none).
    Delegate getLatestDelegate();
    // Runs the newest live entry's handler; the entry stays.
    void executeDelegate();
    std::size_t getDelegateCount();

    void onExecutedEmptyDelegate() {}

private:
    void keyBackClickedLater(float dt);
    void dropDeadEntries();
    unsigned long push(engine::Ref* owner, engine::Ref* target, engine::SEL_CallFunc selector, const char* file,
                       int line);

    static BackKeyLayer* m_sharedInstance;
    std::deque<Delegate> m_delegates;
    unsigned long m_nextToken = 1;
};

// Pushes with the caller's file and line.
#define BACKKEY_PUSH(target, selector) \
    BackKeyLayer::sharedInstance()->pushDelegate((target), (selector), __FILE__, __LINE__)
