/*
 * Keeps a picture's key, size and RGBA pixels, taken either from an Image or from a raw buffer. An
 * image that is already decoded has its pixels copied at once; otherwise the image is retained,
 * and getPixels copies them on the first request and then releases it. updatePixels swaps in new
 * pixels of the same size and raises the version that tells back ends to upload again.
 */
#include "engine/platform/Texture2D.h"

#include <cstring>

#include "engine/platform/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

std::string textureKeyOf(const Texture2D* texture) { return texture ? texture->getKey() : std::string(); }

Texture2D* Texture2D::createWithImage(Image* image, const std::string& key) {
    auto* t = new Texture2D();
    if (t->initWithImage(image, key)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

Texture2D* Texture2D::createWithData(const unsigned char* rgba, int width, int height, const std::string& key,
                                     bool premultiplied) {
    auto* t = new Texture2D();
    if (t->initWithData(rgba, width, height, key, premultiplied)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

Texture2D::~Texture2D() {
    if (m_image) m_image->release();
}

bool Texture2D::initWithImage(Image* image, const std::string& key) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) return false;
    m_key = key;
    m_width = image->getWidth();
    m_height = image->getHeight();
    m_premultiplied = image->hasPremultipliedAlpha();
    if (image->isDecoded()) {
        m_pixels = image->getData();
    } else {
        // The new image is retained before the old one is released, so a repeated init with the
        // same image cannot free it in between.
        image->retain();
        if (m_image) m_image->release();
        m_image = image;
    }
    return true;
}

bool Texture2D::initWithData(const unsigned char* rgba, int width, int height, const std::string& key,
                             bool premultiplied) {
    if (!rgba || width <= 0 || height <= 0) return false;
    m_key = key;
    m_width = width;
    m_height = height;
    m_premultiplied = premultiplied;
    // Widened to size_t before multiplying, since a product such as 32768 x 32768 x 4 = 4294967296
    // does not fit a 32-bit int.
    m_pixels.assign(rgba, rgba + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    return true;
}

const std::vector<unsigned char>& Texture2D::getPixels() const {
    if (m_image) {
        m_pixels = m_image->getData();
        m_image->release();
        m_image = nullptr;
    }
    return m_pixels;
}

bool Texture2D::updatePixels(const unsigned char* rgba) {
    if (!rgba) return false;
    // An image still waiting to be decoded is dropped, or the next getPixels would copy it over
    // the new pixels.
    if (m_image) {
        m_image->release();
        m_image = nullptr;
    }
    std::size_t bytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4;
    m_pixels.assign(rgba, rgba + bytes);
    ++m_version;
    return true;
}

std::string Texture2D::describe() const {
    return "Texture2D " + m_key + " " + std::to_string(m_width) + "x" + std::to_string(m_height);
}

}  // namespace engine
