/*
 * Schedules callbacks through the engine's own actions. Each call gets its own short-lived carrier
 * node under a shared holder, which hangs below the director's notification node and so does not
 * depend on the current scene.
 */
#include "Platform/JniCallbackArg.h"

#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"

namespace zv {

JniCallbackArg* JniCallbackArg::create(const std::string& text) {
    auto* arg = new JniCallbackArg(text);
    arg->autorelease();
    return arg;
}

engine::Node* JniCallbackArg::holderNode() {
    static engine::Node* holder = [] {
        engine::Node* node = engine::Node::create();
        // create() returns an autoreleased node; without this reference the static pointer would
        // outlive it.
        node->retain();  // lives for the whole process
        return node;
    }();
    return holder;
}

void JniCallbackArg::runCallback(engine::Ref* target, engine::SEL_CallFuncO selector, engine::Ref* arg) {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* notification = director->getNotificationNode();
    if (!notification) {
        notification = engine::Node::create();
        director->setNotificationNode(notification);  // retains and enters it
    } else if (!notification->isRunning()) {
        // Actions on a node that is not running do not advance, so an installed but idle
        // notification node is entered by hand.
        notification->onEnter();
        notification->onEnterTransitionDidFinish();
    }
    engine::Node* holder = holderNode();
    if (holder->getParent() != notification) {
        // Passing false keeps the pending actions of carriers already below the holder, so
        // callbacks still waiting survive a change of notification node.
        if (holder->getParent()) holder->removeFromParentAndCleanup(false);
        notification->addChild(holder);
    }
    // One carrier per call gives overlapping callbacks separate delays, and RemoveSelf takes away
    // only the one that has finished.
    engine::Node* carrier = engine::Node::create();
    holder->addChild(carrier);
    carrier->runAction(engine::Sequence::create(engine::DelayTime::create(kCallbackDelay),
                                                engine::CallFuncO::create(target, selector, arg),
                                                engine::RemoveSelf::create(), nullptr));
}

}  // namespace zv
