/*
 * Keeps back-key handlers in a list whose last entry is the active one. The list lives in a layer
 * found by tag under the root of a node tree, and every kind of push ends in the private push(). A
 * key press only schedules keyBackClickedLater, which calls executeDelegate on a later tick; that
 * drops dead entries first and then calls the last one left. m_sharedInstance merely caches the
 * layer found for the running scene.
 */
#include "Misc/BackKeyLayer.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

BackKeyLayer* BackKeyLayer::m_sharedInstance = nullptr;

namespace {

// Climbs to the topmost parent whatever its type, so a node should already hang in its scene when
// its stack is asked for. A null node gives null.
engine::Node* rootOf(engine::Node* node) {
    while (node && node->getParent()) node = node->getParent();
    return node;
}

}  // namespace

BackKeyLayer* BackKeyLayer::instanceFor(engine::Node* node, bool create) {
    engine::Node* root = rootOf(node);
    if (!root) return nullptr;
    // The cast makes sure that a child of another type carrying the same tag is not taken for the
    // stack.
    if (auto* found = dynamic_cast<BackKeyLayer*>(root->getChildByTag(kTag))) return found;
    if (!create) return nullptr;
    BackKeyLayer* layer = BackKeyLayer::create();
    if (!layer) return nullptr;
    root->addChild(layer, 0, kTag);
    return layer;
}

BackKeyLayer* BackKeyLayer::sharedInstance() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    // The cached layer counts only while its parent is the running scene; after a scene change the
    // lookup by tag runs again and replaces it.
    if (m_sharedInstance && m_sharedInstance->getParent() == scene) return m_sharedInstance;
    m_sharedInstance = instanceFor(scene, true);
    return m_sharedInstance;
}

BackKeyLayer* BackKeyLayer::existingInstance() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    return scene ? instanceFor(scene, false) : nullptr;
}

bool BackKeyLayer::init() {
    if (!engine::Layer::init()) return false;
    return true;
}

void BackKeyLayer::onEnter() {
    engine::Layer::onEnter();
    setKeypadEnabled(true);
}

void BackKeyLayer::onExit() {
    setKeypadEnabled(false);
    // A key pressed just before the layer leaves must not run a handler afterwards, so the pending
    // tick is cancelled.
    unschedule(engine::schedule_selector(&BackKeyLayer::keyBackClickedLater));
    if (m_sharedInstance == this) m_sharedInstance = nullptr;
    engine::Layer::onExit();
}

void BackKeyLayer::keyBackClicked() {
    // Runs outside the key event, on the next tick.
    scheduleOnce(engine::schedule_selector(&BackKeyLayer::keyBackClickedLater), 0.0f);
}

void BackKeyLayer::keyBackClickedLater(float dt) { executeDelegate(); }

unsigned long BackKeyLayer::push(engine::Ref* owner, engine::Ref* target, engine::SEL_CallFunc selector,
                                 const char* file, int line) {
    Delegate entry;
    entry.target.reset(target);
    entry.selector = selector;
    entry.file = file ? file : "";
    entry.line = line;
    // Tokens start at 1 and rise with each push, and removing an entry does not free its number
    // for reuse, so an old token cannot match a newer entry.
    entry.token = m_nextToken++;
    if (owner) {
        entry.owner = owner->weakCell();
        entry.ownerSet = true;
    }
    m_delegates.push_back(entry);
    return entry.token;
}

unsigned long BackKeyLayer::pushDelegate(engine::Ref* target, engine::SEL_CallFunc selector, const char* file,
                                         int line) {
    // Without a target or selector an empty entry still goes on top, so the back key does nothing
    // instead of reaching the handler below.
    if (!target || !selector)
        return push(this, this, engine::callfunc_selector(&BackKeyLayer::onExecutedEmptyDelegate), file, line);
    return push(target, target, selector, file, line);
}

unsigned long BackKeyLayer::pushDelegate(const char* file, int line) {
    return push(this, this, engine::callfunc_selector(&BackKeyLayer::onExecutedEmptyDelegate), file, line);
}

unsigned long BackKeyLayer::pushDelegateFor(engine::Ref* owner, engine::Ref* target, engine::SEL_CallFunc selector,
                                            const char* file, int line) {
    if (!target || !selector) return pushEmptyDelegateFor(owner, file, line);
    // With no owner given, the target owns the entry, so removeDelegatesOf(target) finds it.
    return push(owner ? owner : target, target, selector, file, line);
}

unsigned long BackKeyLayer::pushEmptyDelegateFor(engine::Ref* owner, const char* file, int line) {
    return push(owner ? owner : this, this, engine::callfunc_selector(&BackKeyLayer::onExecutedEmptyDelegate), file,
                line);
}

void BackKeyLayer::popDelegate() {
    if (!m_delegates.empty()) m_delegates.pop_back();
}

bool BackKeyLayer::removeDelegate(unsigned long token) {
    auto it = std::find_if(m_delegates.begin(), m_delegates.end(),
                           [token](const Delegate& d) { return d.token == token; });
    if (it == m_delegates.end()) return false;
    m_delegates.erase(it);
    return true;
}

int BackKeyLayer::removeDelegatesOf(engine::Ref* owner) {
    if (!owner) return 0;
    // Owners are matched by their weak cell, the same one push() stored, not by address.
    const std::shared_ptr<engine::WeakCell>& cell = owner->weakCell();
    std::size_t before = m_delegates.size();
    m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                     [&cell](const Delegate& d) { return d.ownerSet && d.owner == cell; }),
                      m_delegates.end());
    return static_cast<int>(before - m_delegates.size());
}

void BackKeyLayer::clearAllDelegates() { m_delegates.clear(); }

void BackKeyLayer::dropDeadEntries() {
    m_delegates.erase(std::remove_if(m_delegates.begin(), m_delegates.end(),
                                     [](const Delegate& d) {
                                         // An entry dies with its owner even if its target lives
                                         // on. An example is an empty entry pushed for a closed
                                         // layer: its target is the stack itself, so only the
                                         // owner check can drop it.
                                         bool ownerGone = d.ownerSet && (!d.owner || !d.owner->object);
                                         // wasSet() tells a target that has gone from one that was
                                         // never set.
                                         bool targetGone = d.target.wasSet() && !d.target.get();
                                         return ownerGone || targetGone;
                                     }),
                      m_delegates.end());
}

BackKeyLayer::Delegate BackKeyLayer::getLatestDelegate() {
    dropDeadEntries();
    return m_delegates.empty() ? Delegate() : m_delegates.back();
}

std::size_t BackKeyLayer::getDelegateCount() {
    dropDeadEntries();
    return m_delegates.size();
}

void BackKeyLayer::executeDelegate() {
    dropDeadEntries();
    if (m_delegates.empty()) return;
    // Works on a copy, because the handler may push or remove entries, its own included, while it
    // runs.
    Delegate entry = m_delegates.back();
    engine::Ref* target = entry.target.get();
    if (!target || !entry.selector) return;
    // The handler may close its own screen or remove this layer; holding both objects keeps them
    // alive until the call has returned.
    retain();
    target->retain();
    (target->*entry.selector)();
    target->release();
    release();
}
