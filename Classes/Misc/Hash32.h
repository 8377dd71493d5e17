// 32-bit text hash used as the key of the effect layers' animation caches.
//
// h = length; for each byte c: h = (h >> 8) ^ T[(c ^ h) & 0xFF], with T the
// table of the standard reflected CRC-32 (polynomial 0xEDB88320) and no final
// inversion. The empty text and a missing text give 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Qel {

class Hash32 {
public:
    Hash32() = default;
    Hash32(const char* text);                      // NOLINT(google-explicit-constructor)
    Hash32(const char* text, std::size_t length);
    Hash32(const std::string& text);               // NOLINT(google-explicit-constructor)
    Hash32(unsigned int value);                    // NOLINT(google-explicit-constructor) hash of "%u"
    Hash32(int value);                             // NOLINT(google-explicit-constructor) hash of "%d"

    uint32_t value() const { return m_value; }
    operator uint32_t() const { return m_value; }  // NOLINT(google-explicit-constructor)

    static uint32_t compute(const char* text, std::size_t length);

    bool operator==(const Hash32& o) const { return m_value == o.m_value; }
    bool operator!=(const Hash32& o) const { return m_value != o.m_value; }
    bool operator<(const Hash32& o) const { return m_value < o.m_value; }
    bool operator>(const Hash32& o) const { return m_value > o.m_value; }
    bool operator==(const char* text) const { return *this == Hash32(text); }
    bool operator!=(const char* text) const { return *this != Hash32(text); }
    bool operator==(unsigned int v) const { return *this == Hash32(v); }
    bool operator!=(unsigned int v) const { return *this != Hash32(v); }
    bool operator==(int v) const { return *this == Hash32(v); }
    bool operator!=(int v) const { return *this != Hash32(v); }

private:
    uint32_t m_value = 0;
};

}  // namespace Qel
