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
    // The texture at a place in load order (0 up to count()), to walk the
    // cache a few a frame; null past the end.
    Texture2D* textureAt(std::size_t index) const;
    // Pictures decoded so far by addImage, and the names of the last few
    // (what a slow frame loaded).
    std::size_t loadCount() const { return m_loadCount; }
    std::vector<std::string> recentLoads(std::size_t count) const;
    // Cached keys in load order (assertions).
    std::vector<std::string> keys() const;

private:
    TextureCache() = default;
    ~TextureCache();
    std::string findKey(const std::string& keyOrName) const;

    std::unordered_map<std::string, Texture2D*> m_textures;
    std::vector<std::string> m_order;
    std::size_t m_loadCount = 0;
    std::vector<std::string> m_recent;  // ring of the last kRecentLoads names
    static constexpr std::size_t kRecentLoads = 8;
};

}  // namespace engine
