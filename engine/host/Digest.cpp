#include "engine/host/Digest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string digestOf(const EVP_MD* md, const std::string& text) {
    MdCtx ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
    if (EVP_DigestUpdate(ctx.get(), text.data(), text.size()) != 1) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &size) != 1) return {};
    return toHex(out, size);
}

}  // namespace

std::string toHex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string sha1Hex(const std::string& text) { return digestOf(EVP_sha1(), text); }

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
    if (count == 0) return {};
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) return {};
    return toHex(bytes.data(), bytes.size());
}

}  // namespace host
}  // namespace engine
