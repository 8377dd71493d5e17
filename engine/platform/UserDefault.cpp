/*
 * Keeps settings as a map from key to text, read from a JSON file on first use and written back
 * only by flush. Setters turn a value into text and pass it to setText; getters fetch the text
 * through lookupText and convert it, giving the caller's default when the key is absent or the
 * text does not convert. Both helpers take the mutex and call ensureLoaded, which also settles the
 * path. m_dirty marks changes not yet flushed; flush writes whether or not it is set.
 */
#include "engine/platform/UserDefault.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <picojson.h>

#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

const char* kFileName = "UserDefault.json";
const char* kVersionKey = "version";
const char* kValuesKey = "values";

// digits counts significant digits: 9 bring a float back exactly and 17 a double, so 0.1f is
// stored as 0.100000001. NaN and the infinities get fixed spellings that parseReal matches before
// it calls strtod.
std::string formatReal(double value, int digits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    // Keep the text locale-independent: a ',' decimal mark becomes '.'.
    for (char* p = buffer; *p; ++p) {
        if (*p == ',') *p = '.';
    }
    return buffer;
}

// Locale-independent strtod for the C-style text we write.
bool parseReal(const std::string& text, double& out) {
    if (text.empty()) return false;
    if (text == "nan") { out = std::numeric_limits<double>::quiet_NaN(); return true; }
    if (text == "inf") { out = std::numeric_limits<double>::infinity(); return true; }
    if (text == "-inf") { out = -std::numeric_limits<double>::infinity(); return true; }
    // strtod expects the locale's decimal mark, so under a comma locale "1.5" becomes "1,5" here
    // before it is read.
    std::string local = text;
    const struct lconv* lc = std::localeconv();
    if (lc && lc->decimal_point && lc->decimal_point[0] && lc->decimal_point[0] != '.') {
        for (char& c : local) {
            if (c == '.') c = lc->decimal_point[0];
        }
    }
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(local.c_str(), &end);
    if (end == local.c_str()) return false;
    // A text beyond the double range is damage, not a value ("inf" is
    // what we write for an infinity).
    if (errno == ERANGE && std::isinf(v)) return false;
    // Underflow may also set ERANGE but is accepted, with the tiny or zero result strtod gives.
    out = v;
    return true;
}

// Reads leading digits and stops at the first other character, so "3.7" gives 3. Text without
// leading digits, such as ".5", falls back to parseReal and is cut towards zero, giving 0; "nan"
// and "inf" are refused.
bool parseInteger(const std::string& text, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str()) {
        double d;
        if (!parseReal(text, d) || !std::isfinite(d)) return false;
        // Clamped before the conversion, which is undefined outside the range.
        if (d >= 2147483647.0) d = 2147483647.0;
        if (d <= -2147483648.0) d = -2147483648.0;
        v = static_cast<long long>(d);
    }
    // A number too long for long long comes back saturated from strtoll, so it too ends at the int
    // limit; "3000000000" gives 2147483647.
    if (v > std::numeric_limits<int>::max()) v = std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) v = std::numeric_limits<int>::min();
    out = static_cast<int>(v);
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    static UserDefault instance;
    return &instance;
}

std::string UserDefault::serialize(const std::map<std::string, std::string>& values) {
    picojson::object inner;
    for (const auto& kv : values) inner[kv.first] = picojson::value(kv.second);
    picojson::object top;
    // parse does not look at the version, only at the values object.
    top[kVersionKey] = picojson::value(1.0);
    top[kValuesKey] = picojson::value(inner);
    return picojson::value(top).serialize(true);
}

bool UserDefault::parse(const std::string& text, std::map<std::string, std::string>& values) {
    values.clear();
    try {
        // The shared reader refuses trailing bytes (a truncated or doubled
        // file is damaged), deep nesting and numbers beyond the double range.
        picojson::value root;
        if (!json::parse(text, root) || !root.is<picojson::object>()) return false;
        const picojson::object& top = root.get<picojson::object>();
        auto it = top.find(kValuesKey);
        if (it == top.end() || !it->second.is<picojson::object>()) return false;
        std::map<std::string, std::string> result;
        for (const auto& kv : it->second.get<picojson::object>()) {
            // One value that is not a string rejects the whole store; result is swapped in only at
            // the end, so no partial set gets out.
            if (!kv.second.is<std::string>()) return false;
            result[kv.first] = kv.second.get<std::string>();
        }
        values.swap(result);
        return true;
    } catch (...) {  // out of memory: the file counts as damaged
        values.clear();
        return false;
    }
}

void UserDefault::ensureLoaded() {
    if (m_loaded) return;
    // Set before reading, so a missing or damaged file is not tried again on each access; only
    // setFilePath clears it.
    m_loaded = true;
    m_dirty = false;
    m_values.clear();
    if (m_path.empty()) m_path = kFileName;
    // The resolved path is kept, so flush writes to the same file that was read.
    if (!FileUtils::isAbsolutePath(m_path)) m_path = FileUtils::getInstance()->getWritablePath() + m_path;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(m_path)) return;  // first start: empty store
    std::string text = files->getStringFromFile(m_path);
    if (!parse(text, m_values)) {  // includes an empty (cut-off) file
        m_values.clear();
        logTag("UserDefault", "warning: settings file %s is damaged; using defaults", m_path.c_str());
    }
}

bool UserDefault::lookupText(const std::string& key, std::string& out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ensureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return false;
    // Copied out under the lock, so getters can convert the text after the lock is gone.
    out = it->second;
    return true;
}

void UserDefault::setText(const std::string& key, std::string value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ensureLoaded();
    m_values[key] = std::move(value);
    // Set even when the new text equals the old one.
    m_dirty = true;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) {
    std::string text;
    return lookupText(key, text) ? text : defaultValue;
}

int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) {
    std::string text;
    int value;
    if (lookupText(key, text) && parseInteger(text, value)) return value;
    return defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) {
    std::string text;
    double value;
    if (lookupText(key, text) && parseReal(text, value)) {
        // A finite value beyond the float range has no float (the conversion
        // would be undefined): the default.
        if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
            return defaultValue;
        // NaN and the infinities pass the check above and convert to their float forms; a stored
        // 1e300 has already given the default.
        return static_cast<float>(value);
    }
    return defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) {
    std::string text;
    double value;
    if (lookupText(key, text) && parseReal(text, value)) return value;
    return defaultValue;
}

bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) {
    std::string text;
    if (!lookupText(key, text)) return defaultValue;
    // "1" and "0" let a value stored by setIntegerForKey be read as a bool; other numbers, such as
    // "2", give the default.
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return defaultValue;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) { setText(key, value); }
void UserDefault::setIntegerForKey(const std::string& key, int value) { setText(key, std::to_string(value)); }
void UserDefault::setFloatForKey(const std::string& key, float value) { setText(key, formatReal(value, 9)); }
void UserDefault::setDoubleForKey(const std::string& key, double value) { setText(key, formatReal(value, 17)); }
void UserDefault::setBoolForKey(const std::string& key, bool value) { setText(key, value ? "true" : "false"); }

bool UserDefault::hasKey(const std::string& key) {
    std::string text;
    return lookupText(key, text);
}

void UserDefault::deleteValueForKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ensureLoaded();
    if (m_values.erase(key) > 0) m_dirty = true;
}

bool UserDefault::flush() {
    // Held through the write, so no setter can slip in between taking the text and clearing
    // m_dirty, which would hide its change.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ensureLoaded();
    std::string text = serialize(m_values);
    if (!FileUtils::getInstance()->writeStringToFile(text, m_path)) {
        logTag("UserDefault", "warning: settings could not be written to %s", m_path.c_str());
        // m_dirty is left as it was, so isDirty still reports the unsaved changes.
        return false;
    }
    m_dirty = false;
    ++m_flushCount;
    return true;
}

unsigned UserDefault::getFlushCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_flushCount;
}

bool UserDefault::isDirty() const {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_dirty;
}

void UserDefault::setFilePath(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_path = path;
    m_loaded = false;
    m_dirty = false;
    m_values.clear();
    // An empty path means the default file, loaded on first use.
    if (!m_path.empty()) ensureLoaded();
}

std::string UserDefault::getFilePath() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Loading first turns an empty or relative path into the full one.
    ensureLoaded();
    return m_path;
}

std::map<std::string, std::string> UserDefault::dump() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ensureLoaded();
    return m_values;
}

}  // namespace engine
