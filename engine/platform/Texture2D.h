// A picture ready for drawing. The pixels (RGBA8, premultiplied) stay in
// memory; the desktop GL back end uploads them on first use and keeps its
// texture id in the back-end handle. Content size in points equals the
// size in pixels.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class Image;

class Texture2D : public Ref {
public:
    // Autoreleased; null on bad input.
    static Texture2D* createWithImage(Image* image, const std::string& key);
    // Raw 8-bit RGBA pixels, top row first (e.g. glyph atlases).
    static Texture2D* createWithData(const unsigned char* rgba, int width, int height, const std::string& key,
                                     bool premultiplied = true);

    bool initWithImage(Image* image, const std::string& key);
    bool initWithData(const unsigned char* rgba, int width, int height, const std::string& key,
                      bool premultiplied = true);
    ~Texture2D() override;

    // Full path for pictures from files, the given name otherwise.
    const std::string& getKey() const { return m_key; }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    Size getContentSizeInPixels() const { return getContentSize(); }
    bool hasPremultipliedAlpha() const { return m_premultiplied; }

    // RGBA8 pixels (width*height*4 bytes, top row first); decoded on demand
    // when the picture was loaded in header-only mode. Empty if that fails.
    // Callable on const textures, as renderers receive them.
    const std::vector<unsigned char>& getPixels() const;
    // Replaces the pixels (rgba holds width*height*4 bytes); bumps the
    // version so back ends upload again.
    bool updatePixels(const unsigned char* rgba);
    unsigned getVersion() const { return m_version; }

    // Filtering wish for back ends: linear (default) or nearest.
    void setAntiAliasTexParameters() { m_antiAlias = true; }
    void setAliasTexParameters() { m_antiAlias = false; }
    bool isAntiAlias() const { return m_antiAlias; }

    // Opaque handle kept by a back end (e.g. a GL texture name); settable
    // through the const pointer renderers receive.
    unsigned getBackendHandle() const { return m_backendHandle; }
    void setBackendHandle(unsigned handle) const { m_backendHandle = handle; }

    std::string describe() const;

private:
    std::string m_key;
    int m_width = 0;
    int m_height = 0;
    bool m_premultiplied = true;
    bool m_antiAlias = true;
    unsigned m_version = 0;
    mutable unsigned m_backendHandle = 0;
    mutable Image* m_image = nullptr;  // retained until the pixels are copied out
    mutable std::vector<unsigned char> m_pixels;
};

// Texture key helper used by renderers; empty for null.
std::string textureKeyOf(const Texture2D* texture);

}  // namespace engine
