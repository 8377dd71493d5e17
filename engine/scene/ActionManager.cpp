/*
 * Keeps one element per target with the list of its running actions, and steps them on update().
 * Adding retains the target once and each action once; compact() gives back the target references
 * and those of actions taken out during a tick. While m_updating is set, lists only grow and slots
 * are only nulled, so the indexes in update() stay valid even when an action adds or removes
 * others. Removals outside a tick compact at once.
 */
#include "engine/scene/ActionManager.h"

#include <algorithm>

#include "engine/scene/Action.h"
#include "engine/scene/Node.h"

namespace engine {

ActionManager::ActionManager() {}

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(Node* target) const {
    auto it = m_index.find(target);
    return it == m_index.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Element* element = find(target);
    if (!element) {
        auto fresh = std::make_unique<Element>();
        fresh->target = target;
        // Counts only for a target's first action; for a known target the flag is ignored and the
        // element keeps its state.
        fresh->paused = paused;
        target->retain();
        element = fresh.get();
        m_index[target] = element;
        m_elements.push_back(std::move(fresh));
    }
    if (std::find(element->actions.begin(), element->actions.end(), action) != element->actions.end()) return;
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeSlot(Element& element, std::size_t index) {
    Action* action = element.actions[index];
    if (!action) return;
    // During a tick the slot is only nulled: with [A, B] and A erased at index 0, B would move to
    // 0 and update(), going on to 1, would miss it.
    element.actions[index] = nullptr;
    if (m_updating) {
        m_toRelease.push_back(action);
    } else {
        element.actions.erase(element.actions.begin() + static_cast<std::ptrdiff_t>(index));
        action->release();
    }
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    for (auto& e : m_elements) {
        if (e->removed) continue;
        for (std::size_t i = 0; i < e->actions.size(); ++i) {
            if (e->actions[i] == action) {
                // Outside a tick removeSlot() gives up the manager's reference, which may be the
                // last, and stop() still has to run.
                action->retain();
                removeSlot(*e, i);
                action->stop();
                action->release();
                if (!m_updating) compact();
                return;
            }
        }
    }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e) return;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) {
            removeAction(a);
            return;
        }
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    std::vector<Action*> actions;
    for (Action* a : e->actions) {
        if (a) actions.push_back(a);
    }
    for (Action* a : actions) a->retain();
    for (std::size_t i = 0; i < e->actions.size(); ++i) {
        if (e->actions[i]) {
            m_toRelease.push_back(e->actions[i]);
            e->actions[i] = nullptr;
        }
    }
    e->removed = true;
    // Unlisted before stop() runs, so an action added to this target from a stop() gets a new
    // element instead of joining the dying one.
    m_index.erase(target);
    for (Action* a : actions) a->stop();
    for (Action* a : actions) a->release();
    if (!m_updating) compact();
}

void ActionManager::removeAllActions() {
    // Collected first, because each removal may compact m_elements and would break a loop over it.
    std::vector<Node*> targets;
    for (auto& e : m_elements) {
        if (!e->removed) targets.push_back(e->target);
    }
    for (Node* t : targets) removeAllActionsFromTarget(t);
    if (!m_updating) compact();
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
    Element* e = find(target);
    if (!e) return nullptr;
    for (Action* a : e->actions) {
        if (a && a->getTag() == tag) return a;
    }
    return nullptr;
}

unsigned ActionManager::numberOfRunningActionsInTarget(Node* target) const {
    Element* e = find(target);
    if (!e) return 0;
    unsigned n = 0;
    for (Action* a : e->actions) n += a ? 1 : 0;
    return n;
}

// A target without actions has no element, so this does nothing and is not remembered for later
// actions.
void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
    Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    if (m_updating) return;
    ++m_updating;
    // Elements and actions added during this tick start on the next one.
    std::size_t elementCount = m_elements.size();
    for (std::size_t ei = 0; ei < elementCount; ++ei) {
        Element* e = m_elements[ei].get();
        // Checked once per element: when an action pauses its own target, the target's remaining
        // actions still step in this tick.
        if (e->removed || e->paused) continue;
        std::size_t actionCount = e->actions.size();
        for (std::size_t ai = 0; ai < actionCount && !e->removed; ++ai) {
            Action* action = e->actions[ai];
            if (!action) continue;
            action->retain();
            action->step(dt);
            // The slot no longer holds the action if its own step removed it; stop() has then
            // already been called and must not run twice.
            if (e->actions[ai] == action && action->isDone()) {
                removeSlot(*e, ai);
                action->stop();
            }
            action->release();
        }
    }
    --m_updating;
    compact();
}

void ActionManager::compact() {
    // Detach everything first, release afterwards: releasing may destroy
    // targets whose destructors call back into the manager.
    std::vector<Ref*> toRelease;
    // Swapped out, so that a nested compact() triggered by a release finds an empty list and
    // releases nothing twice.
    toRelease.swap(m_toRelease);
    std::vector<std::unique_ptr<Element>> dead;
    for (auto& e : m_elements) {
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
        if (e->actions.empty() && !e->removed) {
            e->removed = true;
            m_index.erase(e->target);
        }
    }
    for (auto it = m_elements.begin(); it != m_elements.end();) {
        if ((*it)->removed) {
            dead.push_back(std::move(*it));
            it = m_elements.erase(it);
        } else {
            ++it;
        }
    }
    for (Ref* a : toRelease) a->release();
    for (auto& e : dead) e->target->release();
}

}  // namespace engine
