/*
 * Reports the running scene by name.
 */
#include "TitleTestSupport.h"

namespace titletest {

std::string TitleEnvironment::runningName() const {
    engine::Scene* scene = running();
    return scene ? scene->className() : "<none>";
}

}  // namespace titletest
