#include "TitleTestSupport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "Title/StandInLayer.h"

namespace titletest {

std::string TitleEnvironment::runningName() const {
    engine::Scene* scene = running();
    if (!scene) return "<none>";
    for (engine::Node* child : scene->getChildren()) {
        if (auto* standIn = dynamic_cast<StandInLayer*>(child)) return standIn->getName();
    }
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*scene).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : typeid(*scene).name();
    std::free(name);
    return out;
}

}  // namespace titletest
