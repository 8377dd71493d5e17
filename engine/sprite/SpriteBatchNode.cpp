/*
 * Keeps one retained texture for a group of sprites and checks children against it as they are
 * attached. Both factories end in initWithTexture, the file one after asking the texture cache for
 * the image, so a null image becomes a failed init and a null result. The check on children only
 * logs; the child is attached whatever it finds.
 */
#include "engine/sprite/SpriteBatchNode.h"

#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/sprite/Sprite.h"

namespace engine {

SpriteBatchNode* SpriteBatchNode::create(const std::string& filename, unsigned capacity) {
    auto* node = new SpriteBatchNode();
    if (node->initWithFile(filename, capacity)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned capacity) {
    auto* node = new SpriteBatchNode();
    if (node->initWithTexture(texture, capacity)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    if (m_texture) m_texture->release();
}

// A null texture is refused before Node::init runs. A capacity of 0 stands for kDefaultCapacity.
bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned capacity) {
    if (!texture || !Node::init()) return false;
    setTexture(texture);
    m_capacity = capacity == 0 ? kDefaultCapacity : capacity;
    return true;
}

bool SpriteBatchNode::initWithFile(const std::string& filename, unsigned capacity) {
    return initWithTexture(TextureCache::getInstance()->addImage(filename), capacity);
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (texture == m_texture) return;
    // The new texture is retained before the old one is released, so it survives even if the old
    // one held its last reference.
    if (texture) texture->retain();
    if (m_texture) m_texture->release();
    m_texture = texture;
    touch();
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    if (!child) return;
    // The comparison happens once, here: a later setTexture on this node does not look at its
    // children again.
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        logTag("SpriteBatchNode", "warning: child %s is not a sprite", child->className().c_str());
    } else if (sprite->getTexture() != m_texture) {
        logTag("SpriteBatchNode", "warning: sprite texture %s differs from the batch texture %s",
               textureKeyOf(sprite->getTexture()).c_str(), textureKeyOf(m_texture).c_str());
    }
    Node::addChild(child, zOrder, tag);
}

std::string SpriteBatchNode::describeSelf() const { return "texture=" + textureKeyOf(m_texture); }

}  // namespace engine
