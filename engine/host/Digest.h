// Message digests as lowercase hexadecimal text (OpenSSL EVP; SHA-1 of text
// computed here).
#pragma once

#include <string>

namespace engine {
namespace host {

// SHA-1 of the bytes of `text`.
std::string sha1Hex(const std::string& text);
// The same through the crypto library (checks).
std::string sha1HexOfLibrary(const std::string& text);
// SHA-256 of the bytes of `text`.
std::string sha256Hex(const std::string& text);
// SHA-256 of the whole file at `path`; empty text when it cannot be read.
std::string sha256HexOfFile(const std::string& path);
// Lowercase hexadecimal of raw bytes.
std::string toHex(const unsigned char* bytes, std::size_t size);
// `count` random bytes from the system generator as hexadecimal; empty on failure.
std::string randomHex(std::size_t count);

}  // namespace host
}  // namespace engine
