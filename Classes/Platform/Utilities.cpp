/*
 * Reaches the device through engine::host::Host and does the text, time and JSON work that needs
 * no host. The paths build on one another: the download root comes from UserDefault, is asked of
 * the host and stored when missing, and the common and device folders are appended to it. The
 * device folder also depends on the type given to setDeviceType, which must run first and is the
 * one value held in memory here. JSON is written from engine containers by mutually recursive
 * functions; the byte, response and file readers lead to engine::json::parse. The UTF-8 helpers
 * share one lead-byte size rule.
 */
#include "Platform/Utilities.h"

#include <picojson.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>

#include "Platform/Constants.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/JsonParse.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/host/Host.h"
#include "engine/network/HttpResponse.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#if __has_include("engine/text/LabelBMFont.h")
#include "engine/text/LabelBMFont.h"
// Set only when the bitmap font header can be found, so the code also builds without it; the label
// overload of existBMFont then accepts nothing but empty text.
#define UTILITIES_HAVE_BMFONT 1
#endif

using engine::host::Host;

namespace {

// Whole part of a real, kept inside the int range.
int wholePart(double value) {
    // NaN and out-of-range values are dealt with before the cast, because converting them to int
    // is undefined behaviour. Both int limits are exact as doubles, so the comparisons do not
    // round. The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

void appendEscaped(std::string& out, const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out.push_back(digits[b >> 4]);
                    out.push_back(digits[b & 0x0f]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

// Declared ahead because writeValue calls both container writers and they call it back for nested
// values.
void writeDictionary(std::string& out, const engine::Dictionary* dictionary);
void writeArray(std::string& out, const engine::Array* array);

// Writes the value (without a name); false for kinds the writer does not know.
bool writeValue(std::string& out, const engine::Ref* object) {
    // A null object counts as an unknown kind, so containers leave it out and do not write null.
    if (!object) return false;
    // The static_cast in each branch has no check of its own; it relies on the type test just
    // before it. A new kind needs both, or it falls through to the final false and vanishes from
    // the output.
    if (engine::isExactly<engine::String>(object)) {
        out.push_back('"');
        appendEscaped(out, static_cast<const engine::String*>(object)->getString());
        out.push_back('"');
        return true;
    }
    if (engine::isExactly<engine::Integer>(object)) {
        out += std::to_string(static_cast<const engine::Integer*>(object)->getValue());
        return true;
    }
    // JSON has no text for NaN or the infinities: they are written as null.
    if (engine::isExactly<engine::Float>(object)) {
        double value = static_cast<const engine::Float*>(object)->getValue();
        if (!std::isfinite(value)) {
            out += "null";
            return true;
        }
        // General notation, default precision (6 significant digits).
        std::ostringstream stream;
        // The classic locale fixes the decimal separator as a point and prevents digit grouping,
        // both of which JSON needs. With six digits, 1234567 is written as 1.23457e+06.
        stream.imbue(std::locale::classic());
        stream << value;
        out += stream.str();
        return true;
    }
    if (engine::isExactly<engine::Double>(object)) {
        double value = static_cast<const engine::Double*>(object)->getValue();
        if (!std::isfinite(value)) {
            out += "null";
            return true;
        }
        char buffer[64];
        // Seventeen significant digits are enough to read back exactly the same double, at the
        // price of longer text: 0.1 is written as 0.10000000000000001.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        out += buffer;
        return true;
    }
    if (engine::isExactly<engine::Bool>(object)) {
        out += static_cast<const engine::Bool*>(object)->getValue() ? "true" : "false";
        return true;
    }
    if (engine::isExactly<engine::Array>(object)) {
        writeArray(out, static_cast<const engine::Array*>(object));
        return true;
    }
    if (engine::isExactly<engine::Dictionary>(object)) {
        writeDictionary(out, static_cast<const engine::Dictionary*>(object));
        return true;
    }
    return false;
}

// Writes `"name":value`; without the name when `withName` is false.
bool writeEntry(std::string& out, const engine::Ref* object, const std::string& name, bool withName) {
    // The entry is built apart and appended only on success, so a value that cannot be written
    // leaves no dangling name in `out`.
    std::string entry;
    if (withName) {
        entry.push_back('"');
        appendEscaped(entry, name);
        entry += "\":";
    }
    if (!writeValue(entry, object)) return false;
    out += entry;
    return true;
}

// Here an empty name means a bare value, unlike in writeDictionary, where an empty key is still a
// member name.
bool writeNamed(std::string& out, const engine::Ref* object, const std::string& name) {
    return writeEntry(out, object, name, !name.empty());
}

// JSON member names must be strings, so integer keys are turned into decimal text: key 12 becomes
// "12".
std::string keyText(const engine::Dictionary::Entry& entry, engine::Dictionary::KeyKind kind) {
    return kind == engine::Dictionary::KeyKind::Integer ? std::to_string(entry.intKey) : entry.textKey;
}

// An entry of a kind the writer does not know is left out together with its
// separator, so the text stays valid JSON.
void writeDictionary(std::string& out, const engine::Dictionary* dictionary) {
    out.push_back('{');
    bool first = true;
    if (dictionary) {
        for (const auto& entry : dictionary->entries()) {
            std::string item;
            // A member always carries its name, even an empty one ("":...).
            if (!writeEntry(item, entry.object, keyText(entry, dictionary->keyKind()), true)) continue;
            // The comma depends on whether an item has been written, not on the position in the
            // container. If the first entry is skipped, the second still starts without a comma. A
            // null dictionary gives {}.
            if (!first) out.push_back(',');
            out += item;
            first = false;
        }
    }
    out.push_back('}');
}

// A skipped element leaves no gap, so later elements move up: 1, null, 3 is written as [1,3].
// Readers that go by index must allow for this. A null array gives [].
void writeArray(std::string& out, const engine::Array* array) {
    out.push_back('[');
    bool first = true;
    if (array) {
        for (const engine::Ref* element : *array) {
            std::string item;
            if (!writeValue(item, element)) continue;
            if (!first) out.push_back(',');
            out += item;
            first = false;
        }
    }
    out.push_back(']');
}

// Starts a new line indented by four spaces for each level; used by formatJson.
void newLine(std::string& out, int level) {
    out.push_back('\n');
    for (int i = 0; i < level; ++i) out += "    ";
}

}  // namespace

// ---- device facts and paths ----

std::string Utilities::getVendorUUID() { return Host::current()->vendorId(); }

std::string Utilities::getBundleVersion() { return Host::current()->bundleVersion(); }

std::string Utilities::getUserAgent() { return Host::current()->userAgent(); }

std::string Utilities::getDeviceOS() { return "Android"; }

std::string Utilities::getAndroidSDCardPath() { return Host::current()->externalStoragePath(); }

std::string Utilities::getDeviceDLCWriteablePath() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // A stored root wins and the host is not asked again, so a storage path that changes later has
    // no effect while the setting is filled.
    std::string root = settings->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH);
    if (root.empty()) {
        std::string path = getAndroidSDCardPath();
        if (path.empty()) {
            engine::log("Utilities::getDeviceDLCWriteablePath: no storage path available");
            return std::string();
        }
        settings->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, path);
        settings->flush();
        // Read back from the settings, so the first call returns the same stored text that later
        // calls will see.
        root = settings->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH);
    }
    return root;
}

std::string Utilities::getDlcCommonResourcePath() {
    // Plain joining with no separator added: the root has to end with a slash. With an empty root
    // the result is the folder constant alone.
    return getDeviceDLCWriteablePath() + Constants::DLC_COMMON_FOLDER;
}

namespace {

// A static inside a function is set up on first use, so the slot already holds -1 even if it is
// read while other globals are still being initialised.
int& deviceTypeSlot() {
    static int type = -1;
    return type;
}

}  // namespace

// Values outside 0 to 3 are stored as -1, so getDeviceType never returns a number that the folder
// switch does not expect: 4 becomes -1.
void Utilities::setDeviceType(int type) { deviceTypeSlot() = (type >= 0 && type <= 3) ? type : -1; }

int Utilities::getDeviceType() { return deviceTypeSlot(); }

std::string Utilities::getDlcDeviceResourcePath() { return getDlcDeviceResourcePath(getDeviceType()); }

std::string Utilities::getDlcDeviceResourcePath(int deviceType) {
    const char* folder = nullptr;
    switch (deviceType) {
        case 0:
        case 1: folder = Constants::DLC_IPHONE_FOLDER; break;
        case 2: folder = Constants::DLC_IPAD_FOLDER; break;
        case 3: folder = Constants::DLC_ANDROID_FOLDER; break;
        // Returns before the root is looked up, so an unknown type neither asks the host for
        // storage nor stores a path.
        default: return std::string();
    }
    return getDeviceDLCWriteablePath() + folder;
}

std::string Utilities::getDlcVersion() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Looks at the setting itself and not through getDeviceDLCWriteablePath, so asking for the
    // version never stores a root. While no root is stored, a stored version is ignored and the
    // default is returned.
    if (settings->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH).empty()) {
        return Constants::DLC_VERSION_DEFAULT_VALUE;
    }
    std::string version = settings->getStringForKey(Constants::DLC_VERSION_KEY);
    return version.empty() ? std::string(Constants::DLC_VERSION_DEFAULT_VALUE) : version;
}

int64_t Utilities::getDeviceFreeDiskSpace() {
    // This path has its own setting, separate from the download root; filling one does not fill
    // the other.
    std::string path = engine::UserDefault::getInstance()->getStringForKey(Constants::DLC_ANDROID_ENVIRONMENT);
    return Host::current()->externalStorageSpace(path);
}

int Utilities::getNetworkStatus() { return 0; }

uint32_t Utilities::getCurrentTimeMs() {
    engine::Clock* clock = engine::Clock::current();
    auto seconds = static_cast<uint32_t>(clock->now());
    auto millis = static_cast<uint32_t>(clock->microseconds() / 1000);
    // Unsigned arithmetic wraps by definition: 1700000000 seconds give 3487918080, the remainder
    // of 1700000000000 modulo 2^32. The wrap comes about every 49.7 days, so the difference of two
    // readings is right only for shorter spans.
    return seconds * 1000u + millis;
}

// ---- digests ----

std::string Utilities::getSHA1WithString(const std::string& text) { return Host::current()->sha1OfText(text); }

std::string Utilities::getSHA256WithFile(const std::string& path) { return Host::current()->sha256OfFile(path); }

// ---- sharing and notices ----

void Utilities::sendTweet(const std::string& text) { Host::current()->sendTweet(text); }

void Utilities::sendLine(const std::string& text) { Host::current()->sendLine(text); }

void Utilities::sendFacebook(const std::string& text) { Host::current()->sendFacebook(text); }

void Utilities::sendMail(const std::string& subject, const std::string& body) {
    Host::current()->sendMail(subject, body);
}

void Utilities::setLocalNotification(const std::string& text, double delay, const std::string& key) {
    // The host takes the key before the delay, the reverse of this method's own order. The delay
    // is cut, not rounded: 90.7 becomes 90 and 0.5 becomes 0.
    Host::current()->setLocalNotification(text, key, wholePart(delay));
}

void Utilities::openLobi() {
    Host::current()->openUrl(Constants::LOBI_GROUP_APP_URL);
    Host::current()->openUrl(Constants::LOBI_GROUP_WEB_URL);
}

void Utilities::openUrl(const std::string&) {}

void Utilities::loginGameCenter() {}

void Utilities::googleAnalyticsSendEvent(const std::string&, const std::string&, const std::string&, int) {}

// ---- time ----

long Utilities::calcDifftime(std::time_t start, std::time_t end) {
    // Positive when `end` is the later one: start 100 and end 160 give 60. std::difftime takes the
    // later time first, hence the swapped arguments.
    return static_cast<long>(std::difftime(end, start));
}

long Utilities::calcDifftimeBetweenNow(std::time_t start) {
    // A past `start` gives a positive age in seconds, the form convertToFuzzyTime expects; a
    // future one gives a negative number.
    return calcDifftime(start, engine::Clock::current()->now());
}

std::string Utilities::convertToFuzzyTime(long seconds) {
    char buffer[64];
    // Also takes zero and negative ages, so a time slightly ahead of the device clock still reads
    // as about one minute ago. The later branches round down: 3599 seconds are 59 minutes, 3600
    // are 1 hour, 86399 are 23 hours and 86400 are 1 day.
    if (seconds <= 59) {
        return "約1分前";
    } else if (seconds <= 3599) {
        std::snprintf(buffer, sizeof buffer, "約%ld分前", seconds / 60);
    } else if (seconds <= 86399) {
        std::snprintf(buffer, sizeof buffer, "約%ld時間前", seconds / 3600);
    } else {
        std::snprintf(buffer, sizeof buffer, "約%ld日前", seconds / 86400);
    }
    return buffer;
}

std::string Utilities::convertToLocalTime(std::time_t time) {
    std::tm local{};
    // localtime_r fills the local struct instead of a shared static one, so calls on other threads
    // cannot overwrite it. A time it cannot convert gives empty text.
    if (!localtime_r(&time, &local)) return std::string();
    char buffer[64];
    // tm_mon counts from 0, hence the 1 added; tm_mday already counts from 1.
    std::snprintf(buffer, sizeof buffer, "%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min);
    return buffer;
}

int Utilities::getDayOfWeek() {
    // The day-of-week quests open by the server's day, which is Japan's
    // (UTC+9, no summer time), whatever zone the device is set to.
    constexpr std::int64_t kJapanOffset = 9 * 3600;
    std::int64_t seconds = static_cast<std::int64_t>(engine::Clock::current()->now()) + kJapanOffset;
    // Division in C++ cuts towards zero, so one day is taken off when the remainder is negative.
    // This rounds down and keeps days before 1970 whole: -1 second belongs to day -1, not day 0.
    std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0);
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

// ---- text ----

std::string Utilities::urlEncode(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Three bytes for each input byte is the worst case, so the loop does not have to reallocate.
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto b = static_cast<unsigned char>(c);
        // These are the unreserved URL characters plus the colon. Everything else is escaped byte
        // by byte with lowercase digits, so a space becomes %20, not a plus sign, and the three
        // bytes of あ become %e3%81%82. A slash, & or = is escaped too: encode single values, not a
        // finished URL.
        bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' ||
                     b == '_' || b == '.' || b == '~' || b == ':';
        if (plain) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[b >> 4]);
            out.push_back(digits[b & 0x0f]);
        }
    }
    return out;
}

std::string Utilities::replaceString(const std::string& text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) return text;
    std::string result = text;
    std::size_t pos = 0;
    while ((pos = result.find(from, pos)) != std::string::npos) {
        result.replace(pos, from.size(), to);
        // Continues behind the inserted text, so a replacement that contains `from` is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa" and stops.
        pos += to.size();
    }
    return result;
}

std::vector<std::string> Utilities::splitStdString(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    // An empty separator would be found at `start` again and again without moving on, so the text
    // is returned as one part.
    if (separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            // The rest after the last separator is added even when empty, so n separators give n +
            // 1 parts: "a,,b" gives "a", "" and "b", and empty text gives one empty part.
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    return parts;
}

// Goes by the value ranges alone and does not validate: a stray continuation byte such as 0x80
// counts as the lead of two bytes. The result is at least 1, which guarantees that the loops built
// on it move forward and end.
int Utilities::getCharSizeOfUtf8Lead(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead <= 0xDF) return 2;
    if (lead <= 0xEF) return 3;
    return 4;
}

// The UTF-8 helpers walk by lead bytes; a sequence cut short at the end of
// the text counts as one character and never reads past the end.
int Utilities::getUtf8StrLength(const std::string& text) {
    int count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i += static_cast<std::size_t>(getCharSizeOfUtf8Lead(static_cast<unsigned char>(text[i])));
        ++count;
    }
    return count;
}

// The index counts characters, not bytes: in "aあb", index 1 gives the three bytes of あ. A negative
// index, or one past the last character, gives empty text.
std::string Utilities::utf8StrAtIndex(const std::string& text, int index) {
    if (index < 0) return std::string();
    std::size_t i = 0;
    int current = 0;
    while (i < text.size()) {
        auto size = static_cast<std::size_t>(getCharSizeOfUtf8Lead(static_cast<unsigned char>(text[i])));
        if (current == index) return text.substr(i, size);  // substr clamps at the end
        i += size;
        ++current;
    }
    return std::string();
}

int Utilities::bytesToUtf8StrIndex(const std::string& text, std::size_t byteIndex, unsigned char ignoredLead) {
    int count = 0;
    std::size_t i = 0;
    // Counts the characters that start before `byteIndex`, so an index inside a character includes
    // that character. In "aあb" the leads are at bytes 0, 1 and 4: both byteIndex 2 and 4 give 2.
    // Characters whose lead is `ignoredLead` are stepped over without being counted.
    while (i < text.size() && i < byteIndex) {
        auto lead = static_cast<unsigned char>(text[i]);
        if (lead != ignoredLead) ++count;
        i += static_cast<std::size_t>(getCharSizeOfUtf8Lead(lead));
    }
    return count;
}

unsigned short Utilities::firstUtf16Unit(const std::string& character) {
    if (character.empty()) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(character.data());
    std::size_t n = character.size();
    int size = getCharSizeOfUtf8Lead(s[0]);
    uint32_t cp = 0;
    if (size == 1) {
        cp = s[0];
    } else {
        // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three
        // and 0x07 for four. For あ (E3 81 82) the lead gives 3, and adding six bits twice gives
        // 193 and then 0x3042.
        cp = s[0] & (0xFF >> (size + 1));
        for (int k = 1; k < size; ++k) {
            // A missing continuation byte is replaced by 0x80, which adds six zero bits, so a cut
            // sequence is not read past its end.
            unsigned char next = static_cast<std::size_t>(k) < n ? s[k] : 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
    }
    // Code points above 0xFFFF need two UTF-16 units, of which this is the high surrogate. For
    // 0x1F600: minus 0x10000 is 0xF600, shifted by 10 is 0x3D, giving 0xD83D.
    if (cp >= 0x10000) return static_cast<unsigned short>(0xD800 + ((cp - 0x10000) >> 10));
    return static_cast<unsigned short>(cp);
}

bool Utilities::existBMFont(const std::string& text, const std::function<bool(unsigned short)>& hasCharacter) {
    // Calling an empty std::function would throw. Without a test only empty text passes, which
    // matches the loop's result of true for text with no characters.
    if (!hasCharacter) return text.empty();
    int length = getUtf8StrLength(text);
    for (int i = 0; i < length; ++i) {
        if (!hasCharacter(firstUtf16Unit(utf8StrAtIndex(text, i)))) return false;
    }
    return true;
}

bool Utilities::existBMFont(const std::string& text, engine::LabelBMFont* label) {
#ifdef UTILITIES_HAVE_BMFONT
    if (!label) return text.empty();
    // The lambda holds a bare pointer, which is enough because the other overload uses it only
    // during this call.
    return existBMFont(text, [label](unsigned short unit) { return label->hasCharacter(unit); });
#else
    return text.empty();
#endif
}

// ---- end ----

void Utilities::exitApp() { engine::Director::getInstance()->end(); }

// ---- JSON writing ----

std::string Utilities::outputDictionary(engine::Dictionary* dictionary) {
    std::string out;
    writeDictionary(out, dictionary);
    return out;
}

std::string Utilities::outputArray(engine::Array* array) {
    std::string out;
    writeArray(out, array);
    return out;
}

// With a name the result is a fragment such as "a":5, not a complete JSON document; with an empty
// name it is the value alone. An object that cannot be written gives empty text, which is the only
// sign of failure here.
std::string Utilities::outputObject(engine::Ref* object, const std::string& name) {
    std::string out;
    writeNamed(out, object, name);
    return out;
}

engine::Array* Utilities::dictionaryAllKeys(engine::Dictionary* dictionary) {
    engine::Array* keys = engine::Array::create();
    // A null dictionary gives an empty array, not null, so callers can loop over the result
    // directly.
    if (!dictionary) return keys;
    for (const auto& entry : dictionary->entries()) {
        // Integer keys become text as in the JSON output. Keys are listed whatever their value,
        // including those whose value writeDictionary would leave out.
        keys->addObject(engine::String::create(keyText(entry, dictionary->keyKind())));
    }
    return keys;
}

std::string Utilities::formatJson(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    int level = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        // Inside a string everything is copied unchanged, so brackets and commas in the text do
        // not break lines.
        if (inString) {
            out.push_back(c);
            // The character after a backslash is passed over without a test, so \" does not end
            // the string, while the quote after an escaped backslash does.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                out.push_back(c);
                break;
            case '}':
            case ']':
                // The level drops before the line break so that the closing bracket lines up with
                // the line of its opening one. The guard stops stray closing brackets from driving
                // the level below zero, as the input is not checked for balance.
                if (level > 0) --level;
                newLine(out, level);
                out.push_back(c);
                break;
            case '{':
            case '[':
                out.push_back(c);
                ++level;
                newLine(out, level);
                break;
            case ',':
                out.push_back(c);
                newLine(out, level);
                break;
            default:
                // Spaces and line breaks already in the input pass through here, so compact text
                // gives the cleanest layout.
                out.push_back(c);
        }
    }
    return out;
}

// ---- JSON reading ----

bool Utilities::readIntoJSON(const char* bytes, std::size_t size, picojson::value& value, bool print) {
    // A null pointer with size 0 is let through, because data() of an empty vector may be null;
    // the parser then gets an empty range.
    if (!bytes && size > 0) return false;
    if (!engine::json::parse(bytes, bytes + size, value)) return false;
    if (print) printJson(value);
    return true;
}

bool Utilities::readIntoJSON(const std::vector<char>& bytes, picojson::value& value, bool print) {
    return readIntoJSON(bytes.data(), bytes.size(), value, print);
}

bool Utilities::readIntoJSON(const std::string& bytes, picojson::value& value, bool print) {
    return readIntoJSON(bytes.data(), bytes.size(), value, print);
}

bool Utilities::readIntoJSON(const std::vector<char>& bytes, picojson::value& value,
                             const engine::json::ListRoute* routes, std::size_t count) {
    // Goes straight to the parser, since the shared pointer-and-size overload takes no routes;
    // this form has no print option.
    return engine::json::parse(bytes.data(), bytes.data() + bytes.size(), value, routes, count);
}

bool Utilities::readIntoJSON(const std::string& bytes, picojson::value& value, const engine::json::ListRoute* routes,
                             std::size_t count) {
    return engine::json::parse(bytes.data(), bytes.data() + bytes.size(), value, routes, count);
}

bool Utilities::httpResponseToJSON(engine::network::HttpResponse* response, picojson::value& value,
                                   const engine::json::ListRoute* routes, std::size_t count) {
    if (!response) return false;
    const std::vector<char>* body = response->getResponseData();
    // An empty body is refused here, before parsing, and leaves `value` untouched.
    if (!body || body->empty()) return false;
    return readIntoJSON(*body, value, routes, count);
}

bool Utilities::httpResponseToJSON(engine::network::HttpResponse* response, picojson::value& value, bool print) {
    if (!response) return false;
    const std::vector<char>* body = response->getResponseData();
    if (!body || body->empty()) return false;
    return readIntoJSON(*body, value, print);
}

bool Utilities::fileToJSON(const std::string& path, picojson::value& value, bool print) {
    struct stat info {};
    // Only regular files are accepted. On Linux a directory can be opened for reading and fails
    // only at the first read, and opening a pipe could block.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string bytes;
    bool ok = true;
    // Appending can throw when memory runs out. Catching it here lets fclose run and turns the
    // failure into false.
    try {
        char buffer[64 * 1024];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
        // fread returns 0 both at the end of the file and on an error; ferror tells them apart, so
        // a partly read file is not parsed.
        ok = !std::ferror(file);
    } catch (...) {
        ok = false;
    }
    std::fclose(file);
    return ok && readIntoJSON(bytes, value, print);
}

void Utilities::printJson(const picojson::value&) {}

// ---- video ----

void Utilities::playVideoUrl(const std::string& url) {
    // Paused, not stopped: the end of the video resumes it, and a stopped
    // track cannot be resumed.
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
    Host::current()->playUrl(url, true);
}

void Utilities::playVideoWithRect(const std::string& file, float x, float y, float width, float height) {
    // The file name is relative to the common download folder. The fractions of the rectangle are
    // dropped, so 10.8 becomes 10. Unlike playVideoUrl, this method does not pause the background
    // music itself.
    Host::current()->playFile(getDlcCommonResourcePath() + file, true, wholePart(x), wholePart(y), wholePart(width),
                              wholePart(height));
}

// ---- gameplay recording ----

void Utilities::onKamcordView() { Host::current()->showView(); }

void Utilities::onKamcordWatchView() { Host::current()->showWatchView(); }

// No recording state is kept here: start, stop, pause and resume go to the host exactly in the
// order the callers make them.
void Utilities::onRecording() { Host::current()->record(); }

void Utilities::onStopRecording() {
    engine::log("StopRecording");
    Host::current()->stopRecording();
}

void Utilities::onPauseRecording() { Host::current()->pause(); }

void Utilities::onResumeRecording() { Host::current()->resume(); }
