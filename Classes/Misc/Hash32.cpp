/*
 * Turns text into a 32-bit key with one table lookup per byte, and numbers by way of their decimal
 * text, so 12 and "12" give the same key.
 */
#include "Misc/Hash32.h"

#include <cstdio>
#include <cstring>

namespace Qel {

namespace {

struct Table {
    uint32_t entries[256];
    Table() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};

// Built once, on first use.
const Table& table() {
    static const Table t;
    return t;
}

}  // namespace

uint32_t Hash32::compute(const char* text, std::size_t length) {
    if (!text || length == 0) return 0;
    const Table& t = table();
    // For the one-byte text "a" (0x61), h starts at 1, the index is 0x61 ^ 1 = 0x60 and the result
    // is entry 0x60.
    uint32_t h = static_cast<uint32_t>(length);
    for (std::size_t i = 0; i < length; ++i) {
        uint32_t c = static_cast<unsigned char>(text[i]);
        h = (h >> 8) ^ t.entries[(c ^ h) & 0xFF];
    }
    return h;
}

Hash32::Hash32(const char* text) : m_value(text ? compute(text, std::strlen(text)) : 0) {}

Hash32::Hash32(const char* text, std::size_t length) : m_value(compute(text, length)) {}

Hash32::Hash32(const std::string& text) : m_value(compute(text.data(), text.size())) {}

Hash32::Hash32(unsigned int value) {
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%u", value);
    m_value = compute(buffer, static_cast<std::size_t>(n));
}

Hash32::Hash32(int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes
    // hold it.
    char buffer[16];
    int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    m_value = compute(buffer, static_cast<std::size_t>(n));
}

}  // namespace Qel
