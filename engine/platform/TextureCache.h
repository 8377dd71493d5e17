// Process-wide cache of textures by full path. The cache holds one
// reference to each texture; callers that keep a texture retain it.
// Main thread only.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture2D;

class TextureCache {
public:
    static TextureCache* getInstance();

    // Resolves the name through FileUtils and answers the cached texture of
    // that full path, loading it on first use. Null when the file is missing
    // or cannot be decoded. The texture is owned by the cache (not
    // autoreleased).
    Texture2D* addImage(const std::string& name);
    // Puts a texture made elsewhere (raw pixels, render targets) under its
    // key; replaces a texture cached under the same key.
    void addTexture(Texture2D* texture);

    // Cached texture for a key or a name resolving to it; null otherwise.
    Texture2D* textureForKey(const std::string& keyOrName) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& keyOrName);
    // Drops every texture whose only reference is the cache.
    void removeUnusedTextures();
    void removeAllTextures();

    std::size_t count() const { return m_textures.size(); }
    // Cached keys in load order (assertions).
    std::vector<std::string> keys() const;

private:
    TextureCache() = default;
    ~TextureCache();
    std::string findKey(const std::string& keyOrName) const;

    std::unordered_map<std::string, Texture2D*> m_textures;
    std::vector<std::string> m_order;
};

}  // namespace engine
