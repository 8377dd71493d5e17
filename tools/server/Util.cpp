/*
 * Looks up values in loosely typed JSON, computes hex digests, converts and checks text, and
 * fetches random bytes for the server. Read-only lookups by key go through member(), which answers
 * a shared null for whatever is absent, so callers need no separate existence check. The digest
 * functions share toHex(), and URL decoding and the hex check share hexValue(). Apart from
 * constant tables and that null, the functions keep no state between calls and need no particular
 * order.
 */
#include "Util.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/base/JsonParse.h"

namespace robolane_server {

bool parseJson(const std::string& text, Json& out) {
    // The game's own reader: bounded nesting, nothing after the value, no
    // number beyond the double range, never throws.
    Json v;
    // Parsing fills a local value first, so `out` keeps its old content when the text is refused.
    if (!engine::json::parse(text, v)) return false;
    out = std::move(v);
    return true;
}

// The answer refers into `v` or to the shared null, so it must not outlive `v`. Lookups can be
// nested: null is not an object, so a missing outer member makes the inner lookup answer null too.
const Json& member(const Json& v, const std::string& key) {
    static const Json none;
    if (!v.is<JObject>()) return none;
    const JObject& o = v.get<JObject>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

bool hasNumber(const Json& v, const std::string& key) { return member(v, key).is<double>(); }
bool hasString(const Json& v, const std::string& key) { return member(v, key).is<std::string>(); }

static int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.0e18) return INT64_C(9000000000000000000);
    if (d <= -9.0e18) return -INT64_C(9000000000000000000);
    return static_cast<int64_t>(d);
}

int64_t getInt(const Json& v, const std::string& key, int64_t fallback) {
    const Json& m = member(v, key);
    return m.is<double>() ? clampToInt64(m.get<double>()) : fallback;
}

std::string getStr(const Json& v, const std::string& key, const std::string& fallback) {
    const Json& m = member(v, key);
    return m.is<std::string>() ? m.get<std::string>() : fallback;
}

// Unlike getInt(), this refuses an unsuitable number instead of adjusting it, and `out` is written
// only on success.
bool readIntLoose(const Json& v, int64_t& out) {
    if (v.is<double>()) {
        // Up to 9.0e15, which is below 2^53, a double holds whole numbers exactly, so the cast
        // loses nothing.
        double d = v.get<double>();
        // Whole numbers only: 1.5 of a thing is no quantity.
        if (std::isnan(d) || std::fabs(d) > 9.0e15 || d != std::floor(d)) return false;
        out = static_cast<int64_t>(d);
        return true;
    }
    if (v.is<std::string>()) {
        const std::string& s = v.get<std::string>();
        // Eighteen digits reach at most 999999999999999999, which fits int64_t, so stoll below
        // cannot throw for overflow. A lone "-", a plus sign or a space is refused, while "007"
        // gives 7.
        if (s.empty() || s.size() > 18) return false;
        size_t i = (s[0] == '-') ? 1 : 0;
        if (i == s.size()) return false;
        for (size_t k = i; k < s.size(); ++k)
            if (s[k] < '0' || s[k] > '9') return false;
        out = std::stoll(s);
        return true;
    }
    return false;
}

// A value of another kind under the key is discarded. The reference points into `o`, so writing
// through it changes the document itself.
JObject& objAt(JObject& o, const std::string& key) {
    Json& v = o[key];
    if (!v.is<JObject>()) v = Json(JObject());
    return v.get<JObject>();
}

JArray& arrAt(JObject& o, const std::string& key) {
    Json& v = o[key];
    if (!v.is<JArray>()) v = Json(JArray());
    return v.get<JArray>();
}

// Writes the high half of each byte first, so 0x0A becomes "0a" and the text is always twice as
// long as the input.
static std::string toHex(const unsigned char* p, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
    return toHex(md, sizeof md);
}

std::string sha1Hex(const std::string& bytes) {
    unsigned char md[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
    return toHex(md, sizeof md);
}

std::string hmacSha256Hex(const std::string& key, const std::string& bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // An empty result marks failure; a successful one has 64 characters.
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size(), md, &length))
        return std::string();
    return toHex(md, length);
}

std::string passwordDigest(const std::string& password, const std::string& salt) {
    unsigned char out[32];
    // The salt, the 2000 rounds, the hash and the output length all shape the result, so changing
    // one makes digests computed earlier stop matching.
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                      reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 2000,
                      EVP_sha256(), sizeof out, out);
    return toHex(out, sizeof out);
}

bool constantTimeEquals(const std::string& a, const std::string& b) {
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // before it is called.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

static int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string urlDecode(const std::string& s, bool plusIsSpace) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // An escape needs two hex digits after it; otherwise the percent sign is copied as it
        // stands, so "100%" is unchanged. Decoded output is not scanned again: "%2541" becomes
        // "%41".
        if (c == '%' && i + 2 < s.size()) {
            int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
            if (h >= 0 && l >= 0) {
                out.push_back(static_cast<char>(h * 16 + l));
                i += 2;
                continue;
            }
        }
        // Only a literal plus can turn into a space; "%2B" was decoded above and stays a plus.
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::string urlEncode(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Works on unsigned bytes, so that the shift below gives an index from 0 to 15 for non-ASCII
    // text too. A space becomes "%20", and a two-byte character such as C3 A9 becomes "%C3%A9".
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

int utf8Length(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot start
        // one. For C3 A9, C3 >> 5 is 6, so the length is 2; A9 >> 6 is 2, a continuation byte, and
        // the pair counts as one.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
        i += len;
        ++n;
    }
    return n;
}

bool hasControlChars(const std::string& s) {
    // The bytes are unsigned because a signed char from 0x80 up would be negative and pass for a
    // control character.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

// Forty digits is the length sha1Hex() produces. Capitals are accepted here although sha1Hex()
// writes small letters.
bool isHex40(const std::string& s) {
    if (s.size() != 40) return false;
    for (char c : s)
        if (hexValue(c) < 0) return false;
    return true;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    // An empty file still succeeds and gives an empty string, because only opening the file
    // decides the result.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::string systemRandomBytes(size_t count) {
    std::string out(count, '\0');
    size_t got = 0;
    while (got < count) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // continues from what has arrived.
        ssize_t n = getrandom(&out[got], count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // No secure randomness: never fall back to a guessable value.
            std::fprintf(stderr, "robolane-server: the system's random generator failed\n");
            std::abort();
        }
        got += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace robolane_server
