/*
 * Builds frames that describe part of a texture and keeps them by name in a process-wide map. A
 * frame made from a file holds just the name until getTexture first needs the pixels, while one
 * made from a texture retains it at once. The cache owns one reference for each name it stores, so
 * every path that drops or replaces an entry releases exactly one.
 */
#include "engine/sprite/SpriteFrame.h"

#include <vector>

#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return create(filename, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame();
    frame->m_filename = filename;
    frame->m_rect = rect;
    frame->m_rotated = rotated;
    frame->m_offset = offset;
    frame->m_originalSize = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    // The empty file name leaves getTexture nothing to load, so a frame made with a null texture
    // answers null until setTexture is called.
    SpriteFrame* frame = create(std::string(), rect, rotated, offset, originalSize);
    frame->setTexture(texture);
    return frame;
}

SpriteFrame::~SpriteFrame() {
    if (m_texture) m_texture->release();
}

Texture2D* SpriteFrame::getTexture() {
    // A failed load leaves m_texture null, so the next call asks the texture cache again.
    if (!m_texture && !m_filename.empty()) setTexture(TextureCache::getInstance()->addImage(m_filename));
    return m_texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (texture == m_texture) return;
    if (texture) texture->retain();
    if (m_texture) m_texture->release();
    m_texture = texture;
}

// ---- cache ----

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return &instance;
}

SpriteFrameCache::~SpriteFrameCache() { removeSpriteFrames(); }

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    // Retaining first matters when the same frame is added again under its name: its count goes
    // from 1 to 2 and back to 1, where the other order would destroy it at 0.
    frame->retain();
    auto it = m_frames.find(name);
    if (it != m_frames.end()) {
        it->second->release();
        it->second = frame;
    } else {
        m_frames.emplace(name, frame);
    }
}

// The pointer comes without an extra reference; a caller that keeps it past its removal from the
// cache must retain it.
SpriteFrame* SpriteFrameCache::spriteFrameByName(const std::string& name) const {
    auto it = m_frames.find(name);
    return it == m_frames.end() ? nullptr : it->second;
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    auto it = m_frames.find(name);
    if (it == m_frames.end()) return;
    SpriteFrame* frame = it->second;
    m_frames.erase(it);
    frame->release();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<SpriteFrame*> unused;
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        // A count of 1 is the cache's own reference. A frame stored under two names has at least 2
        // and therefore stays.
        if (it->second->getReferenceCount() == 1) {
            unused.push_back(it->second);
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
    for (SpriteFrame* frame : unused) frame->release();
}

void SpriteFrameCache::removeSpriteFrames() {
    // The map is emptied before the first release, so it never holds a pointer to a destroyed
    // frame.
    std::vector<SpriteFrame*> all;
    for (auto& kv : m_frames) all.push_back(kv.second);
    m_frames.clear();
    for (SpriteFrame* frame : all) frame->release();
}

}  // namespace engine
