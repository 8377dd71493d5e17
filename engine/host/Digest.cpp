/*
 * Turns text, file contents and random bytes into lowercase hexadecimal strings. The library
 * digests run an OpenSSL EVP context through init, update and final, while sha1Hex uses the block
 * function written out here; each path ends in toHex. A failure gives an empty string, which a
 * successful digest never does.
 */
#include "engine/host/Digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace engine {
namespace host {

namespace {

struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;

// unique_ptr does not call its deleter for null, so fclose is never reached after a failed fopen.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string digestOf(const EVP_MD* md, const std::string& text) {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
    if (EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1) return {};
    // Large enough for any EVP digest; the final call sets size to the bytes really written, 20
    // for SHA-1 and 32 for SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1) return {};
    return toHex(out, size);
}

// SHA-1 (FIPS 180-4) without the library: its first digest of a process
// would fetch the algorithm from the provider, costing more than the
// start-up's one session identifier takes to hash.
void sha1Block(uint32_t h[5], const unsigned char* block) {
    // n must stay between 1 and 31, since a shift by 32 is undefined; the calls use 1, 5 and 30.
    auto rotl = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
    uint32_t w[80];
    // Words are read big-endian whatever the machine's byte order: 61 62 63 80 becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
               (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // The sums rely on unsigned arithmetic wrapping at 32 bits.
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        // Runs from e up to a, so each value is passed on before it is overwritten.
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    // Added to the state rather than stored over it, which chains each block to those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

std::string sha1Native(const std::string& text) {
    uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    // For 150 bytes, whole is 128 and the remaining 22 go into the tail.
    std::size_t whole = size - size % 64;
    for (std::size_t at = 0; at < whole; at += 64) sha1Block(h, bytes + at);
    // The tail, the 0x80 marker, zeros and the length in bits (one or two blocks).
    unsigned char tail[128] = {};
    std::size_t rest = size - whole;
    for (std::size_t i = 0; i < rest; ++i) tail[i] = bytes[whole + i];
    tail[rest] = 0x80;
    // A rest of 55 just fills one block (55 + 1 + 8 = 64); 56 needs a second.
    std::size_t blocks = rest + 1 + 8 <= 64 ? 1 : 2;
    uint64_t bits = static_cast<uint64_t>(size) * 8;
    // Written big-endian into the last eight bytes: a 3-byte text has 24 bits, so tail[63] is
    // 0x18.
    for (int i = 0; i < 8; ++i) tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t b = 0; b < blocks; ++b) sha1Block(h, tail + 64 * b);
    unsigned char out[20];
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<unsigned char>(h[i] >> (24 - 8 * j));
    return toHex(out, sizeof out);
}

}  // namespace

std::string toHex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: 0x4f gives "4f".
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string sha1Hex(const std::string& text) { return sha1Native(text); }

std::string sha1HexOfLibrary(const std::string& text) { return digestOf(EVP_sha1(), text); }

std::string sha256Hex(const std::string& text) { return digestOf(EVP_sha256(), text); }

std::string sha256HexOfFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return {};
    std::vector<unsigned char> buffer(64 * 1024);
    for (;;) {
        std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), got) != 1) return {};
        // A short read means end of file or an error, and ferror tells them apart. A file of
        // exactly 64 KiB takes a second read that returns 0.
        if (got < buffer.size()) {
            if (std::ferror(file.get())) return {};
            break;
        }
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1) return {};
    return toHex(out, size);
}

std::string randomHex(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    // Zero bytes give the same empty text as a failure; otherwise the result has two characters
    // per byte.
    if (count == 0) return {};
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return {};
    return toHex(bytes.data(), bytes.size());
}

}  // namespace host
}  // namespace engine
