// Decoded picture: PNG through libpng into 8-bit RGBA, alpha premultiplied
// at load (colour channels multiplied by alpha/255, rounded).
//
// Header-only mode (setDecodePixels(false), used by headless runs) checks
// the PNG header and reads the exact size, and decodes the pixels on first
// use of getData().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

class Image : public Ref {
public:
    // Autoreleased; null when the file is missing or is no decodable PNG.
    static Image* createWithImageFile(const std::string& path);

    bool initWithImageFile(const std::string& path);
    bool initWithImageData(const unsigned char* data, std::size_t size);
    // Raw 8-bit RGBA pixels, top row first (already premultiplied when
    // premultiplied is true; otherwise they are premultiplied here).
    bool initWithRawData(const unsigned char* rgba, int width, int height, bool premultiplied);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool hasPremultipliedAlpha() const { return true; }
    bool hasAlpha() const { return m_hasAlpha; }
    // RGBA8 pixels, width*height*4 bytes, top row first; empty when a
    // deferred decode fails.
    const std::vector<unsigned char>& getData();
    bool isDecoded() const { return m_decoded; }

    // Process-wide switch: decode pixels at load (default) or on first use.
    static void setDecodePixels(bool decodeAtLoad);
    static bool getDecodePixels();

    // Premultiplies RGBA8 pixels in place.
    static void premultiply(unsigned char* rgba, std::size_t pixelCount);

private:
    bool decode();

    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    bool m_decoded = false;
    std::vector<unsigned char> m_encoded;
    std::vector<unsigned char> m_pixels;
};

}  // namespace engine
