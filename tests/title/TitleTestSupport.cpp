#include "TitleTestSupport.h"

#include "Title/StandInLayer.h"

namespace titletest {

std::string TitleEnvironment::runningName() const {
    engine::Scene* scene = running();
    return scene ? StandInLayer::screenName(scene) : "<none>";
}

}  // namespace titletest
