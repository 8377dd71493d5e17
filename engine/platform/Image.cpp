/*
 * Turns PNG bytes or raw RGBA pixels into one picture object. A load checks the header first and
 * keeps a copy of the compressed bytes; the pixels are then decoded at once or on the first
 * getData(), depending on a process-wide switch read at load time. Either way decode() tries only
 * once per load and then drops the compressed copy.
 */
#include "engine/platform/Image.h"

#include <atomic>
#include <cstring>

#include <png.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

std::atomic<bool> g_decodeAtLoad{true};

// Largest picture accepted (guards against absurd sizes in damaged headers).
constexpr png_uint_32 kMaxSide = 16384;

}  // namespace

void Image::setDecodePixels(bool decodeAtLoad) { g_decodeAtLoad = decodeAtLoad; }
bool Image::getDecodePixels() { return g_decodeAtLoad; }

// Adding 127 before the division rounds to nearest: colour 200 with alpha 128 gives (25600 + 127)
// / 255 = 100. Opaque pixels are skipped because they would not change.
void Image::premultiply(unsigned char* rgba, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = rgba + i * 4;
        unsigned a = p[3];
        if (a == 255) continue;
        p[0] = static_cast<unsigned char>((p[0] * a + 127) / 255);
        p[1] = static_cast<unsigned char>((p[1] * a + 127) / 255);
        p[2] = static_cast<unsigned char>((p[2] * a + 127) / 255);
    }
}

Image* Image::createWithImageFile(const std::string& path) {
    auto* image = new Image();
    if (image->initWithImageFile(path)) {
        image->autorelease();
        return image;
    }
    delete image;
    return nullptr;
}

bool Image::initWithImageFile(const std::string& path) {
    std::vector<unsigned char> bytes = FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) return false;
    if (!initWithImageData(bytes.data(), bytes.size())) {
        logTag("Image", "cannot decode %s", path.c_str());
        return false;
    }
    return true;
}

bool Image::initWithImageData(const unsigned char* data, std::size_t size) {
    m_pixels.clear();
    m_decoded = false;
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    png_uint_32 w = image.width, h = image.height;
    bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&image);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return false;

    m_width = static_cast<int>(w);
    m_height = static_cast<int>(h);
    m_hasAlpha = alpha;
    // The bytes are copied because a deferred decode runs after the caller's buffer may be gone.
    m_encoded.assign(data, data + size);
    if (g_decodeAtLoad) return decode();
    return true;
}

bool Image::decode() {
    if (m_decoded) return !m_pixels.empty();
    // Set before the attempt, so a failed decode is not repeated; later calls see empty pixels and
    // answer false.
    m_decoded = true;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, m_encoded.data(), m_encoded.size())) {
        png_image_free(&image);
        m_encoded.clear();
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: 10x10 in
    // RGBA needs 400 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        m_encoded.clear();
        return false;
    }
    png_image_free(&image);
    premultiply(pixels.data(), static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    // Swapped in only after decoding and premultiplying have succeeded, so m_pixels never holds
    // partial output.
    m_pixels.swap(pixels);
    m_encoded.clear();
    m_encoded.shrink_to_fit();
    return true;
}

bool Image::initWithRawData(const unsigned char* rgba, int width, int height, bool premultiplied) {
    // Checked before any member changes, so refused input leaves the previous picture intact.
    if (!rgba || width <= 0 || height <= 0) return false;
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    m_pixels.assign(rgba, rgba + count * 4);
    if (!premultiplied) premultiply(m_pixels.data(), count);
    m_width = width;
    m_height = height;
    m_hasAlpha = true;
    m_decoded = true;
    m_encoded.clear();
    return true;
}

const std::vector<unsigned char>& Image::getData() {
    if (!m_decoded) {
        // Logged once per load, since decode() has marked the picture as decoded even on failure.
        if (!decode()) logTag("Image", "cannot decode pixels of a %dx%d picture", m_width, m_height);
    }
    return m_pixels;
}

}  // namespace engine
