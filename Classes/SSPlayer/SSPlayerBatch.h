// Optional driver that lets several players share nodes: players added as
// children are kept in a hidden container and updated by the batch, and their
// part sprites are laid into a pool of shared node pairs (a plain node for
// parts that cannot be batched, a sprite batch node per texture run for the
// others), so consecutive players with the same picture draw together.
#pragma once

#include <vector>

#include "engine/scene/Node.h"

namespace engine {
class SpriteBatchNode;
class Texture2D;
}  // namespace engine

class SSPlayer;

class SSPlayerBatch : public engine::Node {
public:
    ENGINE_CREATE_FUNC(SSPlayerBatch)
    ~SSPlayerBatch() override;
    bool init() override;

    // Adding a player makes the batch drive it (it stops its own update).
    void addChild(engine::Node* child) override;
    void addChild(engine::Node* child, int zOrder) override;
    void addChild(engine::Node* child, int zOrder, int tag) override;
    // Removing a player hands its update back to it.
    void removeChild(engine::Node* child, bool cleanup = true) override;

    void update(float dt) override;

    // The node the next parts go into (see the class comment).
    engine::Node* getNode(bool batchable, engine::Texture2D* texture);

    void setDefaultSpriteBatchCapacity(unsigned capacity) { m_capacity = capacity; }
    unsigned getDefaultSpriteBatchCapacity() const { return m_capacity; }
    engine::Node* getContainer() const { return m_container; }
    engine::Node* getPool() const { return m_pool; }

    static constexpr int kPlainNodeTag = 1;
    static constexpr int kBatchNodeTag = 2;

private:
    engine::Node* m_container = nullptr;  // child (hidden)
    engine::Node* m_pool = nullptr;       // child; its children are the pairs
    int m_currentIndex = -1;
    engine::Node* m_currentPlain = nullptr;
    engine::SpriteBatchNode* m_currentBatch = nullptr;
    bool m_currentBatchable = false;
    engine::Texture2D* m_currentTexture = nullptr;
    unsigned m_capacity = 29;
};
