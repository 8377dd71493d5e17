// Bitmap fonts in the BMFont text format (.fnt): "info", "common", "page",
// "chars", "char", "kernings" and "kerning" lines of key=value pairs.
//
// Files are checked before use: a font without a sane "common" line, with
// pages that leave the font's folder ("..", absolute names), with characters
// outside their page or on a page that does not exist is refused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

struct BMFontChar {
    std::uint32_t id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int page = 0;
};

class BMFontConfiguration {
public:
    // Parses .fnt text; null (and a reason in *error) when malformed.
    static std::shared_ptr<BMFontConfiguration> parse(const std::string& text, std::string* error = nullptr);
    // Resolves the file through FileUtils, parses it and turns page names
    // into full paths beside the .fnt file. Cached by full path; null when
    // missing or malformed.
    static std::shared_ptr<const BMFontConfiguration> load(const std::string& fntFile);
    static void purgeCache();

    const BMFontChar* character(std::uint32_t id) const {
        auto it = chars.find(id);
        return it == chars.end() ? nullptr : &it->second;
    }
    int kerning(std::uint32_t first, std::uint32_t second) const {
        if (kernings.empty()) return 0;
        auto it = kernings.find({first, second});
        return it == kernings.end() ? 0 : it->second;
    }

    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0;
    int scaleH = 0;
    std::vector<std::string> pages;  // by page id; full paths once loaded
    std::unordered_map<std::uint32_t, BMFontChar> chars;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> kernings;
    std::string fntPath;  // full path of the loaded file
};

}  // namespace engine
