// Runs the actions of every target; actions of one target update in the
// order they were started. The manager retains the actions and their
// targets while they run. Actions may be added or removed (also the one
// being stepped, or all of a target's) from inside an action step; actions
// added during a tick start stepping on the next tick.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsFromTarget(Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, Node* target) const;
    unsigned numberOfRunningActionsInTarget(Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(Node* target) const;

    void update(float dt);

private:
    struct Element {
        Node* target = nullptr;  // retained
        std::vector<Action*> actions;  // retained; null = removed during a tick
        bool paused = false;
        bool removed = false;
    };
    Element* find(Node* target) const;
    void removeSlot(Element& element, std::size_t index);
    void compact();

    std::vector<std::unique_ptr<Element>> m_elements;  // in order of first action
    std::unordered_map<Node*, Element*> m_index;        // live (not removed) elements
    int m_updating = 0;
    std::vector<Ref*> m_toRelease;
};

}  // namespace engine
