// Fuzz target of the story script reader: any bytes read as a script, and
// every speech text in it typed with a name cut from the same bytes, must
// give steps of known types and pieces that are whole UTF-8 characters or
// control codes, without reading past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Story/StoryScriptReader.h"

namespace {

void checkPieces(const std::vector<story::StoryTextPiece>& pieces) {
    for (const story::StoryTextPiece& p : pieces) {
        if (p.kind == story::StoryTextPiece::Code) {
            if (p.code.kind == story::StoryCodeKind::FontSize &&
                (p.code.value < 1 || p.code.value > story::kStoryMaxFontSize))
                std::abort();
            continue;
        }
        const size_t n = p.text.size();
        if (n < 1 || n > 4) std::abort();
        const unsigned char lead = static_cast<unsigned char>(p.text[0]);
        const size_t expected = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // U+FFFD stands for a damaged byte (half width) or is written as such.
        const bool replacement = p.text == "\xEF\xBF\xBD";
        if (n != expected || (!replacement && p.wide != (n >= 3))) std::abort();
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(p.text[k]) & 0xC0) != 0x80) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string name = bytes.substr(size > 12 ? size - 12 : 0);
    for (const story::StoryLine& line : story::readStoryScript(bytes)) {
        if (line.type < story::kStoryLineEnd || line.type > story::kStoryLineMoveBg) std::abort();
        if (line.type != story::kStoryLineTalk && !line.text.empty()) std::abort();
        checkPieces(story::readStoryText(line.text, name));
    }
    checkPieces(story::readStoryText(bytes, name));
    return 0;
}
