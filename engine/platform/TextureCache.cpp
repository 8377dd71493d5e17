/*
 * Maps full paths and other keys to textures, holding one reference to each. addImage resolves a
 * name, returns the cached texture or loads the file, and notes the load in a small ring that
 * recentLoads reads back. m_textures finds a texture by key while m_order keeps the same keys in
 * load order, so adding or removing a key has to update both. Removal takes the entries out before
 * it releases the textures.
 */
#include "engine/platform/TextureCache.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/Texture2D.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

TextureCache::~TextureCache() { removeAllTextures(); }

std::string TextureCache::findKey(const std::string& keyOrName) const {
    // The key as given is tried first, so textures added under a name that is no file are found
    // without a path lookup.
    if (m_textures.count(keyOrName)) return keyOrName;
    std::string full = FileUtils::getInstance()->fullPathForFilename(keyOrName);
    if (!full.empty() && m_textures.count(full)) return full;
    return std::string();
}

Texture2D* TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string full = FileUtils::getInstance()->fullPathForFilename(name);
    if (full.empty()) {
        logTag("TextureCache", "picture not found: %s", name.c_str());
        return nullptr;
    }
    auto it = m_textures.find(full);
    if (it != m_textures.end()) return it->second;
    // Built without the autorelease pool: the cache's reference is the only
    // one, so removeUnusedTextures can drop it at once.
    auto* image = new Image();
    if (!image->initWithImageFile(full)) {
        image->release();
        return nullptr;
    }
    auto* texture = new Texture2D();
    bool ok = texture->initWithImage(image, full);
    // Drops the reference from new; a texture that still needs the image for decoding holds its
    // own.
    image->release();
    if (!ok) {
        texture->release();
        return nullptr;
    }
    m_textures.emplace(full, texture);
    m_order.push_back(full);
    // The first eight names fill the ring; after that the slot is m_loadCount % 8, so the ninth
    // load (m_loadCount is 8) overwrites slot 0, the oldest.
    if (m_recent.size() < kRecentLoads)
        m_recent.push_back(full);
    else
        m_recent[m_loadCount % kRecentLoads] = full;
    ++m_loadCount;
    return texture;
}

std::vector<std::string> TextureCache::recentLoads(std::size_t count) const {
    std::vector<std::string> out;
    // Names come out oldest first. After 10 loads, recentLoads(3) reads slots 7 % 8, 8 % 8 and 9 %
    // 8, that is 7, 0 and 1. With nothing loaded, count becomes 0 and the modulo by the empty
    // ring's size is not reached.
    count = std::min({count, m_recent.size(), m_loadCount});
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(m_recent[(m_loadCount - count + i) % m_recent.size()]);
    return out;
}

void TextureCache::addTexture(Texture2D* texture) {
    if (!texture) return;
    const std::string& key = texture->getKey();
    auto it = m_textures.find(key);
    if (it != m_textures.end()) {
        if (it->second == texture) return;
        // The key keeps its place in m_order; only the texture behind it changes.
        texture->retain();
        it->second->release();
        it->second = texture;
        return;
    }
    texture->retain();
    m_textures.emplace(key, texture);
    m_order.push_back(key);
}

Texture2D* TextureCache::textureForKey(const std::string& keyOrName) const {
    std::string key = findKey(keyOrName);
    if (key.empty()) return nullptr;
    return m_textures.at(key);
}

void TextureCache::removeTextureForKey(const std::string& keyOrName) {
    std::string key = findKey(keyOrName);
    if (key.empty()) return;
    Texture2D* texture = m_textures[key];
    m_textures.erase(key);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
    texture->release();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = m_textures.begin(); it != m_textures.end(); ++it) {
        if (it->second == texture) {
            std::string key = it->first;
            removeTextureForKey(key);
            return;
        }
    }
}

void TextureCache::removeUnusedTextures() {
    std::vector<std::string> kept;
    std::vector<Texture2D*> unused;
    for (const std::string& key : m_order) {
        Texture2D* texture = m_textures[key];
        if (texture->getReferenceCount() == 1) {
            unused.push_back(texture);
            m_textures.erase(key);
        } else {
            kept.push_back(key);
        }
    }
    m_order.swap(kept);
    for (Texture2D* texture : unused) texture->release();
}

void TextureCache::removeAllTextures() {
    std::vector<Texture2D*> all;
    for (const std::string& key : m_order) all.push_back(m_textures[key]);
    // The load count and the ring of recent names are left alone, so they carry on across a clear.
    m_textures.clear();
    m_order.clear();
    for (Texture2D* texture : all) texture->release();
}

std::vector<std::string> TextureCache::keys() const { return m_order; }

Texture2D* TextureCache::textureAt(std::size_t index) const {
    if (index >= m_order.size()) return nullptr;
    auto it = m_textures.find(m_order[index]);
    return it == m_textures.end() ? nullptr : it->second;
}

}  // namespace engine
