// A node owned only by its parent that closes itself from a callback (it
// takes itself off its parent) and then still writes its own state: a freed
// target shows up as a use-after-free under AddressSanitizer.
#pragma once

#include "engine/scene/Node.h"
#include "engine/ui/Control.h"

namespace testsupport {

class ClosingNode : public engine::Node {
public:
    static ClosingNode* create(int* closings) {
        auto* node = new ClosingNode();
        node->init();
        node->m_closings = closings;
        node->autorelease();
        return node;
    }
    void close() {
        removeFromParent();
        m_closed = true;
        ++(*m_closings);
    }
    void onControlEvent(engine::Ref*, engine::ControlEvent) { close(); }
    bool isClosed() const { return m_closed; }

private:
    bool m_closed = false;
    int* m_closings = nullptr;
};

}  // namespace testsupport
