// The text argument of a call from the Java side, as an owned copy, and the
// hand-over of a callback to the main thread's frame loop.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace engine {
class Node;
}

namespace zv {

class JniCallbackArg : public engine::Ref {
public:
    // Autoreleased.
    static JniCallbackArg* create(const std::string& text);
    explicit JniCallbackArg(std::string text) : m_text(std::move(text)) {}

    const std::string& getText() const { return m_text; }

    // Runs selector on target with arg 0.1 s later from the frame loop: a
    // temporary node under a process-wide holder below the director's
    // notification node runs a delay, the call and its own removal. The
    // target is held weakly (a target gone by then is not called); arg is
    // kept until the call.
    static void runCallback(engine::Ref* target, engine::SEL_CallFuncO selector, engine::Ref* arg);
    // The holder node (created on first use); for tests.
    static engine::Node* holderNode();

    static constexpr float kCallbackDelay = 0.1f;

private:
    std::string m_text;
};

}  // namespace zv
