/*
 * Reads picojson values and decimal texts without throwing. A lookup by key gives a pointer or
 * null, the typed readers accept that null, and the shorthands chain the two, so a missing member
 * and one of the wrong type end in the same fallback. Numbers pass through the clamp functions
 * before they are cast. The text parsers at the end serve stores that hold numbers as decimal
 * text.
 */
#include "Data/JsonRead.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace JsonRead {

const picojson::value* member(const picojson::value& object, const char* key) {
    if (!object.is<picojson::object>()) return nullptr;
    const picojson::object& members = object.get<picojson::object>();
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
}

const picojson::value* member(const picojson::value* object, const char* key) {
    return object ? member(*object, key) : nullptr;
}

const picojson::object* asObject(const picojson::value* value) {
    return (value && value->is<picojson::object>()) ? &value->get<picojson::object>() : nullptr;
}

const picojson::array* asArray(const picojson::value* value) {
    return (value && value->is<picojson::array>()) ? &value->get<picojson::array>() : nullptr;
}

bool isObject(const picojson::value* value) { return value && value->is<picojson::object>(); }
bool isArray(const picojson::value* value) { return value && value->is<picojson::array>(); }
bool isNumber(const picojson::value* value) { return value && value->is<double>(); }
bool isText(const picojson::value* value) { return value && value->is<std::string>(); }

// The range is tested before the cast because casting an out-of-range double to int is undefined
// in C++. For example 3.9 gives 3, -3.9 gives -3 and 3e9 gives INT_MAX.
int clampToInt(double number, int fallback) {
    if (!std::isfinite(number)) return fallback;
    if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(number);
}

int64_t clampToInt64(double number, int64_t fallback) {
    if (!std::isfinite(number)) return fallback;
    // 2^63 is exactly representable; anything at or above it saturates.
    if (number >= 9223372036854775808.0) return INT64_MAX;
    if (number <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(number);
}

bool readInt(const picojson::value* value, int& out) {
    if (!value || !value->is<double>()) return false;
    double d = value->get<double>();
    // Tested here as well as in clampToInt, whose fallback of 0 would look like a number that was
    // read. On failure the caller's variable is left untouched.
    if (!std::isfinite(d)) return false;
    out = clampToInt(d);
    return true;
}

bool readInt64(const picojson::value* value, int64_t& out) {
    if (!value || !value->is<double>()) return false;
    double d = value->get<double>();
    if (!std::isfinite(d)) return false;
    out = clampToInt64(d);
    return true;
}

bool readText(const picojson::value* value, std::string& out) {
    if (!value || !value->is<std::string>()) return false;
    out = value->get<std::string>();
    return true;
}

int toInt(const picojson::value* value, int fallback) {
    int out = fallback;
    return readInt(value, out) ? out : fallback;
}

int64_t toInt64(const picojson::value* value, int64_t fallback) {
    int64_t out = fallback;
    return readInt64(value, out) ? out : fallback;
}

std::string toText(const picojson::value* value, const std::string& fallback) {
    std::string out;
    return readText(value, out) ? out : fallback;
}

int intOf(const picojson::value& object, const char* key, int fallback) {
    return toInt(member(object, key), fallback);
}

int64_t int64Of(const picojson::value& object, const char* key, int64_t fallback) {
    return toInt64(member(object, key), fallback);
}

std::string textOf(const picojson::value& object, const char* key, const std::string& fallback) {
    return toText(member(object, key), fallback);
}

std::string numberTextOf(const picojson::value& object, const char* key) {
    // A number sent as JSON text is not parsed: a member "7" in quotes gives "0", while the number
    // 7.8 gives "7".
    return std::to_string(intOf(object, key, 0));
}

int64_t textToInt64(const std::string& text) {
    if (text.empty()) return 0;
    // Plain decimal digits that cannot overflow (what the stores hold) are
    // read directly; everything else goes through strtoll.
    std::size_t size = text.size();
    // At most 18 digits reach the loop, so the value stays below 10^18 and cannot overflow
    // int64_t, whose maximum is about 9.22 * 10^18.
    if (size <= 18) {
        const char* p = text.data();
        bool negative = *p == '-';
        std::size_t i = (negative || *p == '+') ? 1 : 0;
        if (i < size) {
            int64_t value = 0;
            for (; i < size; ++i) {
                // Characters below '0' turn into huge unsigned values, so the single test against
                // 9 rejects characters on both sides of the digits.
                unsigned digit = static_cast<unsigned char>(p[i]) - '0';
                if (digit > 9) break;
                value = value * 10 + digit;
            }
            // Only a text read to its end is answered here: "-42" builds 4, then 42, and returns
            // -42. "12ab" stops at index 2 and goes on to strtoll, which gives 12; a lone "-"
            // skips the loop and ends as 0.
            if (i == size) return negative ? -value : value;
        }
    }
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll leaves end at the start when it found no number at all.
    if (end == text.c_str()) return 0;
    return static_cast<int64_t>(value);  // strtoll saturates on overflow
}

int textToInt(const std::string& text) {
    int64_t value = textToInt64(text);
    // The 64-bit value is clamped, not cut: "3000000000" gives 2147483647.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace JsonRead
