/*
 * Passes tutorial events and node names on through two stored callbacks; an empty callback makes
 * its call do nothing, and a later install replaces both.
 */
#include "Misc/TutorialLink.h"

namespace TutorialLink {

namespace {

struct Calls {
    EventCall sendEvent;
    NodeCall registerNode;
};

Calls& calls() {
    static Calls c;
    return c;
}

}  // namespace

void install(EventCall sendEvent, NodeCall registerNode) {
    calls().sendEvent = std::move(sendEvent);
    calls().registerNode = std::move(registerNode);
}

void sendEvent(const std::string& name) {
    if (calls().sendEvent) calls().sendEvent(name);
}

void registerNode(const std::string& key, engine::Node* node) {
    if (calls().registerNode) calls().registerNode(key, node);
}

}  // namespace TutorialLink
