/*
 * Loads textures through the engine's cache into an indexed list, letting a shared hook table
 * override them by name. The list and the hook table each retain what they hold, so clearing one
 * leaves the other's textures alive. Each add or clear raises the revision, which the player
 * compares to tell whether its looked-up textures and last layout still hold.
 */
#include "SSPlayer/SSImageList.h"

#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"

namespace {

std::map<std::string, engine::Texture2D*>& hooks() {
    static std::map<std::string, engine::Texture2D*> table;
    return table;
}

}  // namespace

SSImageList* SSImageList::create() {
    auto* list = new SSImageList();
    list->autorelease();
    return list;
}

SSImageList* SSImageList::create(const ssba::Animation* animation, const std::string& folder) {
    SSImageList* list = create();
    if (animation) {
        for (const std::string& name : animation->imageNames()) list->addTexture(name, folder);
    }
    return list;
}

SSImageList* SSImageList::create(const char* const* names, const std::string& folder) {
    SSImageList* list = create();
    for (const char* const* n = names; n && *n; ++n) list->addTexture(*n, folder);
    return list;
}

SSImageList::~SSImageList() { removeAll(); }

void SSImageList::addTexture(const std::string& name, const std::string& folder) {
    ++m_revision;
    // The hook lookup comes first, so a hooked name skips both the name check and the folder.
    auto hooked = hooks().find(name);
    engine::Texture2D* texture = nullptr;
    if (hooked != hooks().end()) {
        texture = hooked->second;
        engine::logDebug("SSImageList::addTexture() テクスチャ「%s」はhookされました", name.c_str());
    } else if (ssba::isSafeImageName(name)) {
        texture = engine::TextureCache::getInstance()->addImage(folder + name);
        if (!texture) engine::log("SSImageList::addTexture() テクスチャ「%s」を読み込めません", (folder + name).c_str());
    } else {
        engine::log("SSImageList::addTexture() テクスチャ名「%s」は使えません", name.c_str());
    }
    if (texture) texture->retain();
    m_textures.push_back(texture);
}

void SSImageList::removeAll() {
    ++m_revision;
    std::vector<engine::Texture2D*> textures;
    // Swapping empties the list before the first release, so nothing reached from a release sees
    // entries about to go.
    textures.swap(m_textures);
    auto* cache = engine::TextureCache::getInstance();
    for (engine::Texture2D* texture : textures) {
        if (!texture) continue;
        // Only a texture whose last other holder is the cache leaves it;
        // textures still shown elsewhere (or hooked) stay cached.
        bool lastUser = texture->getReferenceCount() == 2 && cache->textureForKey(texture->getKey()) == texture;
        // A count of 2 means this list plus the cache; the key lookup rules out a second holder
        // that is not the cache. A texture listed twice starts at 3, so the first pass only
        // releases it and the second removes it. Releasing first is fine, as the cache's own
        // reference keeps the pointer valid for removeTexture.
        if (lastUser) {
            texture->release();
            cache->removeTexture(texture);
        } else {
            texture->release();
        }
    }
}

void SSImageList::hookTexture(const std::string& name, engine::Texture2D* texture) {
    if (!texture) return;
    auto& table = hooks();
    if (table.count(name)) return;
    // The table's own reference, given back in clearHooking.
    texture->retain();
    table[name] = texture;
}

void SSImageList::clearHooking() {
    auto& table = hooks();
    std::map<std::string, engine::Texture2D*> old;
    old.swap(table);
    for (auto& entry : old) entry.second->release();
}

std::size_t SSImageList::hookCount() { return hooks().size(); }
