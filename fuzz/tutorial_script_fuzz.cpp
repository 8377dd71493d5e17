// Fuzz target of the tutorial script reader: any bytes read as a script give
// commands of known kinds ending in a finish, and every speech line's markup,
// with a name cut from the same bytes, gives whole UTF-8 characters and red
// ranges inside the text, without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Tutorial/TutorialScriptReader.h"

namespace {

void checkSerif(const std::string& line, const std::string& name) {
    tutorial::SerifText serif = tutorial::readSerifText(line, name);
    const int count = static_cast<int>(tutorial::splitCharacters(serif.text).size());
    int last = 0;
    for (const auto& r : serif.redRanges) {
        if (r.first < last || r.first >= r.second || r.second > count) std::abort();
        last = r.second;
    }
    std::string joined;
    for (const std::string& c : tutorial::splitCharacters(serif.text)) joined += c;
    if (joined != serif.text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = bytes.substr(size > 12 ? size - 12 : 0);
    std::vector<tutorial::TutorialLine> lines = tutorial::readTutorialScript(bytes);
    if (lines.empty() || lines.back().kind != tutorial::TutorialLineKind::Finish) std::abort();
    for (const tutorial::TutorialLine& line : lines) {
        if (line.text.find('\r') != std::string::npos || line.text.find('\n') != std::string::npos) std::abort();
        if (line.seconds < 0.0f || line.seconds > tutorial::kMaxWaitSeconds) std::abort();
        if (line.kind == tutorial::TutorialLineKind::Serif) checkSerif(line.argument, name);
        else if (line.argument.empty()) std::abort();
    }
    checkSerif(bytes, name);
    return 0;
}
