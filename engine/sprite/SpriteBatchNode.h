// Container for sprites that share one texture. Children are drawn in child
// order, each with its own quad, colour, blend function and program; the
// renderer may merge consecutive draws of the same texture.
#pragma once

#include <string>

#include "engine/scene/Node.h"

namespace engine {

class Texture2D;

class SpriteBatchNode : public Node {
public:
    static constexpr unsigned kDefaultCapacity = 29;

    // Autoreleased; null when the file is missing or undecodable.
    static SpriteBatchNode* create(const std::string& filename, unsigned capacity = kDefaultCapacity);
    static SpriteBatchNode* createWithTexture(Texture2D* texture, unsigned capacity = kDefaultCapacity);

    SpriteBatchNode() = default;
    ~SpriteBatchNode() override;
    virtual bool initWithTexture(Texture2D* texture, unsigned capacity);
    virtual bool initWithFile(const std::string& filename, unsigned capacity);

    Texture2D* getTexture() const { return m_texture; }
    void setTexture(Texture2D* texture);
    unsigned getCapacity() const { return m_capacity; }

    // Children should be sprites of this texture; others are accepted with
    // a logged warning.
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;

    std::string describeSelf() const override;

private:
    Texture2D* m_texture = nullptr;  // retained
    unsigned m_capacity = kDefaultCapacity;
};

}  // namespace engine
