// Tolerant readers of server answers. A member that is missing, null or of
// another JSON type gives the caller's default; numbers are truncated toward
// zero and clamped to the target range (NaN and infinities give the default),
// so no reader throws and no conversion is undefined.
#pragma once

#include <cstdint>
#include <string>

#include <picojson.h>

namespace JsonRead {

// The member of an object, or null when the value is not an object or has no
// such member.
const picojson::value* member(const picojson::value& object, const char* key);
const picojson::value* member(const picojson::value* object, const char* key);

// The value as an object or array, or null for any other kind.
const picojson::object* asObject(const picojson::value* value);
const picojson::array* asArray(const picojson::value* value);
bool isObject(const picojson::value* value);
bool isArray(const picojson::value* value);
bool isNumber(const picojson::value* value);
bool isText(const picojson::value* value);

// Double to integer, truncated toward zero and clamped; NaN/inf -> fallback.
int clampToInt(double number, int fallback = 0);
int64_t clampToInt64(double number, int64_t fallback = 0);

// True and the converted number when the value is a finite JSON number.
bool readInt(const picojson::value* value, int& out);
bool readInt64(const picojson::value* value, int64_t& out);
// True and the text when the value is a JSON text.
bool readText(const picojson::value* value, std::string& out);

int toInt(const picojson::value* value, int fallback = 0);
int64_t toInt64(const picojson::value* value, int64_t fallback = 0);
std::string toText(const picojson::value* value, const std::string& fallback = std::string());

// Shorthands for a member of an object.
int intOf(const picojson::value& object, const char* key, int fallback = 0);
int64_t int64Of(const picojson::value& object, const char* key, int64_t fallback = 0);
std::string textOf(const picojson::value& object, const char* key, const std::string& fallback = std::string());
// The decimal text of a number member (truncated), "0" when it is no number.
std::string numberTextOf(const picojson::value& object, const char* key);

// Decimal text to integer, clamped to the int range; 0 for text that does not
// start with a number.
int textToInt(const std::string& text);
int64_t textToInt64(const std::string& text);

}  // namespace JsonRead
