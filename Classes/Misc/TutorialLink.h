// The kit's line to the tutorial: the kit's own screens (the footer, dialogs)
// name the nodes a tutorial step points at and report what the player did,
// without knowing the tutorial. The tutorial installs its calls when its
// screens are registered; until then both do nothing.
#pragma once

#include <functional>
#include <string>

namespace engine {
class Node;
}

namespace TutorialLink {

using EventCall = std::function<void(const std::string& name)>;
using NodeCall = std::function<void(const std::string& key, engine::Node* node)>;

void install(EventCall sendEvent, NodeCall registerNode);
// Tells the running tutorial that `name` happened.
void sendEvent(const std::string& name);
// Names `node` for the tutorial's steps.
void registerNode(const std::string& key, engine::Node* node);

}  // namespace TutorialLink
