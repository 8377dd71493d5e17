/*
 * Runs SSPlayer children from one per-frame update and hands out pooled nodes for their parts.
 * Players go into a container of their own, other children straight under the batch. Each update
 * first empties and hides the pairs used before, then updates the players in container order.
 * getNode walks the pool from the front and adds a pair when it runs out, so pairs are reused from
 * frame to frame.
 */
#include "SSPlayer/SSPlayerBatch.h"

#include "SSPlayer/SSPlayer.h"
#include "engine/sprite/SpriteBatchNode.h"

using engine::Node;
using engine::SpriteBatchNode;

SSPlayerBatch::~SSPlayerBatch() = default;

bool SSPlayerBatch::init() {
    if (!Node::init()) return false;
    m_container = Node::create();
    m_container->setVisible(false);
    Node::addChild(m_container, 0);
    m_pool = Node::create();
    Node::addChild(m_pool, 1);
    scheduleUpdate();
    return true;
}

void SSPlayerBatch::addChild(Node* child) { addChild(child, child ? child->getZOrder() : 0, child ? child->getTag() : engine::kInvalidTag); }

void SSPlayerBatch::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->getTag() : engine::kInvalidTag); }

void SSPlayerBatch::addChild(Node* child, int zOrder, int tag) {
    auto* player = dynamic_cast<SSPlayer*>(child);
    if (player && m_container) {
        m_container->addChild(player, zOrder, tag);
        player->setBatch(this);
        return;
    }
    Node::addChild(child, zOrder, tag);
}

void SSPlayerBatch::removeChild(Node* child, bool cleanup) {
    auto* player = dynamic_cast<SSPlayer*>(child);
    if (player && m_container && player->getParent() == m_container) {
        // The container may hold the last reference, so this one keeps the player alive until
        // setBatch has run.
        player->retain();
        m_container->removeChild(player, cleanup);
        player->setBatch(nullptr);
        player->release();
        return;
    }
    Node::removeChild(child, cleanup);
}

void SSPlayerBatch::update(float dt) {
    // With the index at -1, the first getNode call opens pair 0 whatever run the previous frame
    // ended on.
    m_currentIndex = -1;
    m_currentPlain = nullptr;
    m_currentBatch = nullptr;
    m_currentTexture = nullptr;
    for (Node* pair : m_pool->getChildren()) {
        // getNode shows each pair it hands out, so a hidden one has nothing to clear.
        if (!pair->isVisible()) continue;
        pair->setVisible(false);
        for (Node* node : pair->getChildren()) node->removeAllChildrenWithCleanup(false);
    }
    // The copy and the references keep this loop valid if updateFrame changes the container; the
    // parent check skips players removed meanwhile.
    std::vector<Node*> players = m_container->getChildren();
    for (Node* p : players) p->retain();
    for (Node* p : players) {
        auto* player = dynamic_cast<SSPlayer*>(p);
        if (player && player->getParent() == m_container) player->updateFrame(dt);
    }
    for (Node* p : players) p->release();
}

Node* SSPlayerBatch::getNode(bool batchable, engine::Texture2D* texture) {
    // Only the current run is compared, which preserves draw order: batchable A, A, B, then plain,
    // then A use pairs 0, 0, 1, 2, 3. Plain parts ignore the texture.
    if (m_currentIndex >= 0 && m_currentBatchable == batchable && (!batchable || m_currentTexture == texture)) {
        return batchable ? static_cast<Node*>(m_currentBatch) : m_currentPlain;
    }
    ++m_currentIndex;
    const std::vector<Node*>& pairs = m_pool->getChildren();
    Node* pair = nullptr;
    if (static_cast<std::size_t>(m_currentIndex) < pairs.size()) {
        pair = pairs[static_cast<std::size_t>(m_currentIndex)];
        m_currentPlain = pair->getChildByTag(kPlainNodeTag);
        m_currentBatch = static_cast<SpriteBatchNode*>(pair->getChildByTag(kBatchNodeTag));
        // A reused batch node still has the texture of its earlier run.
        m_currentBatch->setTexture(texture);
    } else {
        pair = Node::create();
        m_currentPlain = Node::create();
        m_currentBatch = SpriteBatchNode::createWithTexture(texture, m_capacity);
        pair->addChild(m_currentPlain, 0, kPlainNodeTag);
        pair->addChild(m_currentBatch, 1, kBatchNodeTag);
        m_pool->addChild(pair, 0);
    }
    pair->setVisible(true);
    m_currentBatchable = batchable;
    m_currentTexture = texture;
    return batchable ? static_cast<Node*>(m_currentBatch) : m_currentPlain;
}
