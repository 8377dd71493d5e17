// The name a test reads a scene by: its class ("" for none).
#pragma once

#include <string>

#include "engine/scene/Scene.h"

namespace testsupport {

inline std::string sceneName(engine::Scene* scene) { return scene ? scene->className() : std::string(); }

}  // namespace testsupport
