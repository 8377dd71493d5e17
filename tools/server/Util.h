// Small helpers of the local game server: tolerant JSON access, digests,
// URL decoding and text checks.
#pragma once

#include <picojson.h>

#include <cstdint>
#include <string>
#include <vector>

namespace robolane_server {

using Json = picojson::value;
using JObject = picojson::object;
using JArray = picojson::array;

// Parses JSON without throwing; false when the text is not JSON.
bool parseJson(const std::string& text, Json& out);

// Tolerant readers: a missing member or one of another type yields the fallback.
const Json& member(const Json& v, const std::string& key);
bool hasNumber(const Json& v, const std::string& key);
bool hasString(const Json& v, const std::string& key);
int64_t getInt(const Json& v, const std::string& key, int64_t fallback = 0);
std::string getStr(const Json& v, const std::string& key, const std::string& fallback = "");
// A whole number given as a JSON number or as a decimal text; false when neither (1.5 included).
bool readIntLoose(const Json& v, int64_t& out);

// Mutable access to an object member, creating it with the given kind when absent or of another type.
JObject& objAt(JObject& o, const std::string& key);
JArray& arrAt(JObject& o, const std::string& key);

inline Json num(int64_t n) { return Json(static_cast<double>(n)); }
inline Json str(const std::string& s) { return Json(s); }

std::string sha256Hex(const std::string& bytes);
std::string sha1Hex(const std::string& bytes);
// HMAC-SHA256 of the bytes under the key, hex.
std::string hmacSha256Hex(const std::string& key, const std::string& bytes);
// PBKDF2-HMAC-SHA256, hex of 32 bytes.
std::string passwordDigest(const std::string& password, const std::string& salt);
bool constantTimeEquals(const std::string& a, const std::string& b);

std::string urlDecode(const std::string& s, bool plusIsSpace);
std::string urlEncode(const std::string& s);

// Number of UTF-8 characters; -1 when the text is not valid UTF-8.
int utf8Length(const std::string& s);
bool hasControlChars(const std::string& s);
bool isHex40(const std::string& s);

bool readFile(const std::string& path, std::string& out);

// `count` bytes of the system's secure generator (getrandom); the process ends when it cannot give them.
std::string systemRandomBytes(size_t count);

}  // namespace robolane_server
