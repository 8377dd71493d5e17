/*
 * Turns .fnt text into a checked font description and shares the loaded results by full path. The
 * parser reads one line at a time, splits it into key and value strings, converts the numbers with
 * range checks and stores them by tag; checks that need the whole file wait until the last line.
 * Loading adds path lookup, the cache and the step that places page names in the font's folder. A
 * single bad line of a known tag refuses the whole font, so callers get a complete description or
 * null.
 */
#include "engine/text/BMFont.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

constexpr std::size_t kMaxFileSize = 4u << 20;
// Page ids run from 0 to 63, which also bounds how far one page line can grow the page list.
constexpr int kMaxPages = 64;
constexpr int kMaxPageSize = 16384;

using Pairs = std::map<std::string, std::string>;

// Splits `key=value key="quoted value"` pairs; false on a broken pair.
bool splitPairs(const std::string& line, std::size_t pos, Pairs& out) {
    const std::size_t n = line.size();
    while (pos < n) {
        while (pos < n && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
        if (pos >= n) break;
        std::size_t keyStart = pos;
        while (pos < n && line[pos] != '=' && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') ++pos;
        std::string key = line.substr(keyStart, pos - keyStart);
        // The key ended at a blank or at the end of the line, so there is no value to read. The
        // position stays on the blank, which the next round skips.
        if (pos >= n || line[pos] != '=') {
            if (key.empty()) return false;
            out[key] = std::string();  // a bare word: tolerated, no value
            continue;
        }
        ++pos;  // '='
        std::string value;
        if (pos < n && line[pos] == '"') {
            // Quotes let a value hold blanks and '=' signs. There is no escape character: the next
            // quote ends the value.
            std::size_t close = line.find('"', pos + 1);
            if (close == std::string::npos) return false;
            value = line.substr(pos + 1, close - pos - 1);
            pos = close + 1;
        } else {
            std::size_t valueStart = pos;
            while (pos < n && line[pos] != ' ' && line[pos] != '\t' && line[pos] != '\r') ++pos;
            value = line.substr(valueStart, pos - valueStart);
        }
        // Refuses a pair such as "=5". An empty value, as in "x=", passes here and is refused by
        // toInt if that key is read as a number.
        if (key.empty()) return false;
        out[key] = value;
    }
    return true;
}

// A missing key leaves out untouched, so the caller's default stands, and fails only when
// required. A key that is present must be a valid number even when optional.
bool toInt(const Pairs& p, const char* key, int& out, bool required) {
    auto it = p.find(key);
    if (it == p.end()) return !required;
    const std::string& s = it->second;
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // The whole string has to be consumed, so "12px" fails. The upper limit also keeps later sums
    // such as x + width inside an int: at most 200000000.
    if (errno != 0 || end == s.c_str() || *end != '\0' || v < -1000000 || v > 100000000) return false;
    out = static_cast<int>(v);
    return true;
}

// A page name must stay inside the font's folder.
bool safePageName(const std::string& name) {
    // Refuses absolute names and every backslash; the next test refuses colons, and with them
    // drive prefixes.
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\\') != std::string::npos) return false;
    if (name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    // Compares whole path segments, so "a/../b.png" is refused while "a..b.png" passes. The bound
    // is inclusive because a name ending in '/' has an empty last segment starting at its size.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return name.back() != '/';
}

// Gives parse a one-line exit: stores the reason if the caller wants it and answers null.
std::shared_ptr<BMFontConfiguration> fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return nullptr;
}

struct Cache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const BMFontConfiguration>> byPath;
};
// Built on first use, and the language makes that first use safe across threads.
Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::shared_ptr<BMFontConfiguration> BMFontConfiguration::parse(const std::string& text, std::string* error) {
    if (text.size() > kMaxFileSize) return fail(error, "file too large");
    auto font = std::make_shared<BMFontConfiguration>();
    bool haveCommon = false;
    int pageCount = -1;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t eol = text.find('\n', pos);
        std::string line = text.substr(pos, eol == std::string::npos ? std::string::npos : eol - pos);
        pos = eol == std::string::npos ? text.size() : eol + 1;
        ++lineNo;
        // '\r' counts as a blank, so files with Windows line ends parse the same way.
        std::size_t tagStart = line.find_first_not_of(" \t\r");
        if (tagStart == std::string::npos) continue;
        std::size_t tagEnd = line.find_first_of(" \t\r", tagStart);
        std::string tag = line.substr(tagStart, tagEnd == std::string::npos ? std::string::npos : tagEnd - tagStart);
        Pairs p;
        // A tag with nothing after it keeps an empty pair map and then fails on its first required
        // key.
        if (tagEnd != std::string::npos && !splitPairs(line, tagEnd, p))
            return fail(error, "broken pair on line " + std::to_string(lineNo));
        const std::string where = " on line " + std::to_string(lineNo);
        if (tag == "info") {
            auto f = p.find("face");
            if (f != p.end()) font->face = f->second;
            if (!toInt(p, "size", font->size, false)) return fail(error, "bad size" + where);
        } else if (tag == "common") {
            if (!toInt(p, "lineHeight", font->lineHeight, true) || !toInt(p, "base", font->base, false) ||
                !toInt(p, "scaleW", font->scaleW, true) || !toInt(p, "scaleH", font->scaleH, true) ||
                !toInt(p, "pages", pageCount, false))
                return fail(error, "bad common line" + where);
            // pageCount is only held to the limit here; the page list itself is built from the
            // page lines.
            if (font->lineHeight <= 0 || font->scaleW <= 0 || font->scaleH <= 0 || font->scaleW > kMaxPageSize ||
                font->scaleH > kMaxPageSize || pageCount > kMaxPages)
                return fail(error, "common values out of range" + where);
            haveCommon = true;
        } else if (tag == "page") {
            int id = -1;
            auto f = p.find("file");
            if (!toInt(p, "id", id, true) || id < 0 || id >= kMaxPages || f == p.end())
                return fail(error, "bad page line" + where);
            if (!safePageName(f->second)) return fail(error, "page file leaves the font folder" + where);
            // Ids may arrive in any order. If id 2 comes first, the list grows to three entries
            // with 0 and 1 empty, and a gap still empty at the end refuses the font.
            if (font->pages.size() <= static_cast<std::size_t>(id)) font->pages.resize(id + 1);
            font->pages[id] = f->second;
        } else if (tag == "char") {
            BMFontChar c;
            int id = -1;
            if (!toInt(p, "id", id, true) || !toInt(p, "x", c.x, true) || !toInt(p, "y", c.y, true) ||
                !toInt(p, "width", c.width, true) || !toInt(p, "height", c.height, true) ||
                !toInt(p, "xoffset", c.xoffset, false) || !toInt(p, "yoffset", c.yoffset, false) ||
                !toInt(p, "xadvance", c.xadvance, false) || !toInt(p, "page", c.page, false))
                return fail(error, "bad char line" + where);
            // 0x10FFFF is the last Unicode code point. The page is only held to the general limit
            // here, since its page line may still follow.
            if (id < 0 || id > 0x10FFFF || c.x < 0 || c.y < 0 || c.width < 0 || c.height < 0 || c.page < 0 ||
                c.page >= kMaxPages)
                return fail(error, "char values out of range" + where);
            c.id = static_cast<std::uint32_t>(id);
            // A repeated id replaces the earlier entry.
            font->chars[c.id] = c;
        } else if (tag == "kerning") {
            int first = -1, second = -1, amount = 0;
            if (!toInt(p, "first", first, true) || !toInt(p, "second", second, true) ||
                !toInt(p, "amount", amount, true) || first < 0 || second < 0)
                return fail(error, "bad kerning line" + where);
            font->kernings[{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second)}] = amount;
        }
        // "chars", "kernings" (counts) and unknown lines are not needed.
    }
    if (!haveCommon) return fail(error, "no common line");
    if (font->pages.empty()) return fail(error, "no page");
    for (const std::string& page : font->pages)
        if (page.empty()) return fail(error, "missing page id");
    // Runs after the loop because a char line may come before the common and page lines it depends
    // on. With scaleW 256, x 250 and width 6 just fit, while width 7 gives 257 and is refused.
    for (const auto& entry : font->chars) {
        const BMFontChar& c = entry.second;
        if (static_cast<std::size_t>(c.page) >= font->pages.size())
            return fail(error, "char " + std::to_string(c.id) + " on a missing page");
        if (c.x + c.width > font->scaleW || c.y + c.height > font->scaleH)
            return fail(error, "char " + std::to_string(c.id) + " outside its page");
    }
    return font;
}

std::shared_ptr<const BMFontConfiguration> BMFontConfiguration::load(const std::string& fntFile) {
    if (fntFile.empty()) return nullptr;
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(fntFile);
    if (full.empty()) {
        logTag("bmfont", "font file not found: %s", fntFile.c_str());
        return nullptr;
    }
    Cache& c = cache();
    {
        // The lock covers the lookup only, so reading and parsing do not hold up other threads.
        // Two threads may parse the same file at once; each gets a complete font and the later one
        // stays in the cache.
        std::lock_guard<std::mutex> lock(c.mutex);
        auto it = c.byPath.find(full);
        if (it != c.byPath.end()) return it->second;
    }
    std::string error;
    std::shared_ptr<BMFontConfiguration> font = parse(files->getStringFromFile(full), &error);
    if (!font) {
        // Failures are not cached, so the next call tries the file again.
        logTag("bmfont", "refusing %s: %s", fntFile.c_str(), error.c_str());
        return nullptr;
    }
    // The slash is kept in the folder: "/fonts/a.fnt" gives "/fonts/", and page "a.png" becomes
    // "/fonts/a.png". The names are changed before the font is stored, since from then on it is
    // shared as const.
    std::size_t slash = full.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    for (std::string& page : font->pages) page = folder + page;
    font->fntPath = full;
    std::lock_guard<std::mutex> lock(c.mutex);
    c.byPath[full] = font;
    return font;
}

// Fonts still held elsewhere live on through their shared pointers; only later loads parse again.
void BMFontConfiguration::purgeCache() {
    Cache& c = cache();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.byPath.clear();
}

}  // namespace engine
