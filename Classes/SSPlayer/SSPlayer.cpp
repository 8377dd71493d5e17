#include "SSPlayer/SSPlayer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <typeinfo>
#include <unordered_map>

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayerBatch.h"
#include "SSPlayer/SSSprite.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/sprite/SpriteBatchNode.h"

using engine::AffineTransform;
using engine::BlendFunc;
using engine::Color4B;
using engine::Node;
using engine::Sprite;
using engine::SpriteBatchNode;
using engine::Texture2D;
using engine::Vec2;

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr unsigned kBatchNodeCapacity = 29;

Color4B colorFromArgb(uint32_t argb) {
    return Color4B(static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
                   static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24));
}

// Stand-in for the player inside a batch's shared node: carries the player's
// transform and the run's texture, and draws nothing itself.
class HolderSprite : public Sprite {
public:
    static HolderSprite* create() {
        auto* holder = new HolderSprite();
        holder->init();
        holder->autorelease();
        return holder;
    }
    void draw(engine::Renderer&, const AffineTransform&) override {}
};

// The cache lines of a part sprite (64-byte aligned), by what touches them:
//  0, 1: the node's placement, kept transform, children and flags;
//  2: its content size, additional transform and parent;
//  3, 4: texture, program, blend function and quad (what drawing reads);
//  5: picture flags and what every layout reads of the part sprite;
//  6: what the colour-blend program's layout and draw read.
constexpr unsigned kLinesOfLayout = 0x3b;     // 0, 1, 3, 4, 5
constexpr unsigned kLinesOfParent = 0x04;     // 2
constexpr unsigned kLinesOfColorBlend = 0x40;  // 6
constexpr unsigned kLinesOfDrawing = 0x1a;    // 1, 3, 4
constexpr unsigned kLinesOfVisit = 0x7b;      // 0, 1, 3, 4, 5, 6: a visit's type and shader tests

// Part sprites lie apart in memory: asking for the lines of the next one
// while this one is laid out or drawn hides most of the wait for it.
template <bool kForWriting>
inline void prefetchLines(const void* object, unsigned lines) {
#if defined(__GNUC__)
    const char* bytes = static_cast<const char*>(object);
    for (unsigned line = 0; line < 8; ++line) {
        if (lines & (1u << line)) __builtin_prefetch(bytes + 64 * line, kForWriting ? 1 : 0);
    }
#else
    (void)object;
    (void)lines;
#endif
}
inline void prefetchSprite(const void* sprite, unsigned lines) { prefetchLines<true>(sprite, lines); }

}  // namespace

// What a part record sets on any sprite: its rotation with the cosine and
// sine, the anchor point, and the local transform these and the record's
// position, scale and size give a node (worked out by a node itself, so the
// bits are those the sprite would work out); and what it sets on the part's
// state.
struct SSPreparedRecord {
    engine::Node::Rotation rotation;  // -record.rotation
    Vec2 anchor;
    AffineTransform local;
    bool visible = true;  // neither the part nor the record hidden
    // What the layout gives the part's state.
    float x = 0.0f, y = 0.0f, scaleX = 1.0f, scaleY = 1.0f, turn = 0.0f;

    void setState(SSPartState& state, engine::Sprite* sprite) const {
        state.x = x;
        state.y = y;
        state.scaleX = scaleX;
        state.scaleY = scaleY;
        state.rotation = turn;
        state.sprite = sprite;
    }
    // The record's rectangle with its moved corners, as a number (1 on):
    // records with the same number show the same.
    uint32_t rectKey = 0;
};

// The prepared part records of an animation (by the record's place in
// Animation::allRecords()), shared by every player of the animation; a
// frame's entries are worked out when it is first laid out.
struct SSPreparedTable {
    std::vector<SSPreparedRecord> byRecord;
    std::vector<unsigned char> frameDone;
    std::map<std::array<int, 13>, uint32_t> rectKeys;
};

namespace {

std::shared_ptr<SSPreparedTable> preparedTableOf(const ssba::AnimationPtr& animation) {
    struct Slot {
        std::weak_ptr<const ssba::Animation> animation;
        std::weak_ptr<SSPreparedTable> table;
    };
    static std::unordered_map<const ssba::Animation*, Slot> tables;
    if (!animation) return nullptr;
    auto found = tables.find(animation.get());
    if (found != tables.end()) {
        std::shared_ptr<SSPreparedTable> table = found->second.table.lock();
        if (table && found->second.animation.lock() == animation) return table;
    }
    // Tables of animations (or players) gone are forgotten first.
    for (auto it = tables.begin(); it != tables.end();) {
        it = (it->second.animation.expired() || it->second.table.expired()) ? tables.erase(it) : std::next(it);
    }
    auto table = std::make_shared<SSPreparedTable>();
    table->byRecord.resize(animation->allRecords().size());
    table->frameDone.assign(static_cast<std::size_t>(std::max(0, animation->frameCount())), 0);
    tables[animation.get()] = Slot{animation, table};
    return table;
}

void detach(Node* node) {
    if (node && node->getParent()) node->removeFromParentAndCleanup(false);
}

}  // namespace

// ---- SSPartState ----

SSPartState* SSPartState::create() {
    auto* state = new SSPartState();
    state->init();
    state->autorelease();
    return state;
}

void SSPartState::init() {
    x = y = 0.0f;
    scaleX = scaleY = 1.0f;
    rotation = 0.0f;
    sprite = nullptr;
    transform = AffineTransform::identity();
}

// ---- SSPlayerDelegate ----

SSPlayerDelegate::~SSPlayerDelegate() = default;
void SSPlayerDelegate::onUserData(SSPlayer*, const SSPlayerUserData&, int, const char*) {}

// ---- SSPlayer: creation ----

SSPlayer* SSPlayer::create() {
    auto* player = new SSPlayer();
    if (player->init()) {
        player->autorelease();
        return player;
    }
    delete player;
    return nullptr;
}

SSPlayer* SSPlayer::create(const ssba::AnimationPtr& data, SSImageList* imageList, bool ownsData) {
    if (!data) return nullptr;
    SSPlayer* player = create();
    if (player) player->setAnimation(data, imageList, ownsData);
    return player;
}

SSPlayer::SSPlayer() = default;

SSPlayer::~SSPlayer() {
    releaseParts();
    clearAnimation();
}

bool SSPlayer::init() {
    if (!Sprite::init()) return false;
    m_frameSkipEnabled = true;
    m_clock = ssba::FrameClock();
    m_storedScaleX = m_storedScaleY = 1.0f;
    m_playerFlipX = m_playerFlipY = false;
    return true;
}

void SSPlayer::setAnimation(const ssba::AnimationPtr& data, SSImageList* imageList, bool ownsData) {
    unscheduleUpdate();
    clearAnimation();
    m_animation = data;
    m_prepared = preparedTableOf(data);
    m_ownsData = ownsData;
    if (imageList) imageList->retain();
    m_imageList = imageList;
    allocParts(data ? data->partCount() : 0, data && data->usesColorBlendShader());
    m_clock.frameNo = 0.0f;
    m_clock.step = 1.0f;
    m_clock.loop = 0;
    m_clock.loopCount = 0;
    if (!m_batch && m_animation) {
        layoutFrame(0);
        scheduleUpdate();
    }
}

void SSPlayer::clearAnimation() {
    forgetLastLayout();
    m_partTexturesKnown = false;
    m_animation.reset();
    m_prepared.reset();
    m_ownsData = false;
    if (m_imageList) {
        m_imageList->release();
        m_imageList = nullptr;
    }
}

void SSPlayer::allocParts(int count, bool /*useShader*/) {
    forgetLastLayout();
    // Every child goes: batch nodes and sprites are laid out again.
    forgetPartSprites();
    removeAllChildrenWithCleanup(true);
    m_batchNodes.clear();
    m_batchNodeSprites.clear();
    if (count >= 0 && static_cast<std::size_t>(count) == m_partStates.size()) {
        for (SSPartState* state : m_partStates) state->init();
        return;
    }
    releaseParts();
    m_partStates.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        SSPartState* state = SSPartState::create();
        state->retain();
        m_partStates.push_back(state);
    }
}

void SSPlayer::releaseParts() {
    forgetLastLayout();
    removeAllChildrenWithCleanup(true);
    m_batchNodes.clear();
    m_batchNodeSprites.clear();
    for (SSPartState* state : m_partStates) state->release();
    m_partStates.clear();
    for (SSSprite* sprite : m_partSprites) {
        detach(sprite);
        sprite->release();
    }
    m_partSprites.clear();
    for (Sprite* holder : m_holderSprites) {
        detach(holder);
        holder->release();
    }
    m_holderSprites.clear();
}

// ---- playback ----

void SSPlayer::playAtOnce() {
    if (m_clock.playing) return;
    m_clock.loopCount = 0;
    m_clock.frameNo = 0.0f;
    layoutFrame(0);
    m_clock.loop = 1;
    m_clock.playing = true;
}

void SSPlayer::playAtLoop() {
    if (m_clock.playing) return;
    m_clock.loopCount = 0;
    m_clock.frameNo = 0.0f;
    layoutFrame(0);
    m_clock.loop = 0;
    m_clock.playing = true;
}

void SSPlayer::stop() {
    if (!m_clock.playing) return;
    m_clock.playing = false;
    engine::Ref* target = m_stopTarget.get();
    if (!target) return;
    engine::RetainScope alive(target);  // the callback may remove its own target
    if (m_stopSelectorN) {
        (target->*m_stopSelectorN)(this);
    } else if (m_stopSelector) {
        (target->*m_stopSelector)();
    }
}

void SSPlayer::setStopedCallFunc(engine::Ref* target, engine::SEL_CallFuncN selector) {
    m_stopTarget.reset(target);
    m_stopSelectorN = selector;
    m_stopSelector = nullptr;
}

void SSPlayer::setStopedCallFunc(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_stopTarget.reset(target);
    m_stopSelector = selector;
    m_stopSelectorN = nullptr;
}

void SSPlayer::setFrameSkipEnabled(bool enabled) {
    m_frameSkipEnabled = enabled;
    m_clock.frameNo = static_cast<float>(m_clock.wholeFrame());
}

void SSPlayer::setDelegate(SSPlayerDelegate* delegate) {
    m_delegate = delegate;
    m_delegateRef.reset(dynamic_cast<engine::Ref*>(delegate));
}

SSPlayerDelegate* SSPlayer::getDelegate() const {
    if (m_delegateRef.wasSet() && m_delegateRef.expired()) return nullptr;
    return m_delegate;
}

// ---- scale and flips ----

void SSPlayer::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
}

void SSPlayer::setScaleX(float scaleX) {
    m_storedScaleX = scaleX;
    Node::setScaleX(m_playerFlipX ? -scaleX : scaleX);
}

void SSPlayer::setScaleY(float scaleY) {
    m_storedScaleY = scaleY;
    Node::setScaleY(m_playerFlipY ? -scaleY : scaleY);
}

void SSPlayer::setFlipX(bool flip) {
    m_playerFlipX = flip;
    applyFlipScale();
}

void SSPlayer::setFlipY(bool flip) {
    m_playerFlipY = flip;
    applyFlipScale();
}

void SSPlayer::applyFlipScale() {
    Node::setScaleX(m_playerFlipX ? -m_storedScaleX : m_storedScaleX);
    Node::setScaleY(m_playerFlipY ? -m_storedScaleY : m_storedScaleY);
}

// ---- parts ----

bool SSPlayer::getPartState(PartState& state, const char* name) const {
    if (!m_animation || !name) return false;
    int index = m_animation->findPart(name);
    if (index < 0 || static_cast<std::size_t>(index) >= m_partStates.size()) return false;
    m_partStates[static_cast<std::size_t>(index)]->copyParameters(state);
    return true;
}

Vec2 SSPlayer::getPartPosition(const char* name) const {
    if (!m_animation || !name) return Vec2();
    int index = m_animation->findPart(name);
    if (index < 0 || static_cast<std::size_t>(index) >= m_partStates.size()) return Vec2();
    const SSPartState* state = m_partStates[static_cast<std::size_t>(index)];
    float x = state->x * m_storedScaleX;
    float y = state->y * m_storedScaleY;
    const Vec2& position = getPosition();
    return Vec2(m_playerFlipX ? position.x - x : position.x + x, position.y + y);
}

void SSPlayer::setChildVisibleAll(bool visible) {
    for (Node* child : getChildren()) {
        child->setVisible(visible);
        for (Node* grandchild : child->getChildren()) grandchild->setVisible(visible);
    }
}

void SSPlayer::hideAllChildren() { setChildVisibleAll(false); }

// ---- per-frame update ----

void SSPlayer::update(float dt) {
    if (m_batch) return;  // the batch drives this player
    updateFrame(dt);
}

void SSPlayer::updateFrame(float dt) {
    if (!m_animation) return;
    // Callbacks may drop the last reference to this player or give it new
    // data; both stay valid until the step is over.
    ssba::AnimationPtr animation = m_animation;
    if (getDelegate() || m_stopTarget.get()) {
        retain();
        autorelease();
    }
    if (m_clock.playing && !m_clock.finished()) {
        if (!m_frameSkipEnabled) {
            dt = static_cast<float>(engine::Director::getInstance()->getAnimationInterval());
        }
        bool stopRequested = false;
        bool completed = ssba::advanceFrameClock(
            m_clock, dt, animation->framesPerSecond(), animation->frameCount(),
            [&](int frame) {
                deliverUserData(frame);
                return m_animation == animation;
            },
            [&] { stopRequested = true; });
        if (!completed || m_animation != animation) return;
        if (stopRequested) {
            stop();
            if (m_animation != animation) return;
        }
    }
    layoutFrame(m_clock.wholeFrame());
}

void SSPlayer::deliverUserData(int frame) {
    SSPlayerDelegate* delegate = getDelegate();
    if (!delegate || !m_animation) return;
    ssba::AnimationPtr animation = m_animation;
    std::vector<ssba::UserDataRecord> records;
    records.swap(m_userRecords);
    animation->readUserData(frame, records);
    for (const ssba::UserDataRecord& record : records) {
        m_userData.flags = record.flags;
        m_userData.integer = record.integer;
        for (int i = 0; i < 4; ++i) m_userData.rect[i] = record.rect[i];
        m_userData.point[0] = record.point[0];
        m_userData.point[1] = record.point[1];
        m_userData.str = (record.flags & ssba::kUserText) ? record.text.c_str() : nullptr;
        m_userData.strSize = static_cast<int>(record.text.size());
        const char* partName = animation->parts()[static_cast<std::size_t>(record.partIndex)].name.c_str();
        {
            // A delegate that is an object stays alive through its own call.
            engine::RetainScope alive(m_delegateRef.get());
            delegate->onUserData(this, m_userData, frame, partName);
        }
        m_userData.str = nullptr;
        delegate = getDelegate();
        if (!delegate || m_animation != animation) break;
    }
    records.swap(m_userRecords);
}

// ---- layout ----

SSSprite* SSPlayer::makePartSprite(Texture2D* texture, bool useShader, bool keep) {
    SSSprite* sprite = SSSprite::create();
    sprite->setTexture(texture);
    sprite->changeShaderProgram(useShader);
    if (keep) {
        sprite->retain();
        m_partSprites.push_back(sprite);
    }
    return sprite;
}

void SSPlayer::forgetPartSprites() {
    for (SSPartState* state : m_partStates) state->sprite = nullptr;
}

void SSPlayer::hideChildrenOtherThanBatchNodes() {
    for (Node* child : getChildren()) {
        if (std::find(m_batchNodes.begin(), m_batchNodes.end(), child) != m_batchNodes.end()) continue;
        child->setVisible(false);
        for (Node* grandchild : child->getChildren()) grandchild->setVisible(false);
    }
}

void SSPlayer::hideChildrenNotLaidOut() {
    const std::vector<Node*>& children = getChildren();
    for (std::size_t k = 0; k < children.size(); ++k) {
        Node* child = children[k];
        // Children are mostly the part sprites in their order.
        std::size_t index = k;
        if (index >= m_partSprites.size() || m_partSprites[index] != child)
            index = static_cast<std::size_t>(std::find(m_partSprites.begin(), m_partSprites.end(), child) -
                                             m_partSprites.begin());
        if (index >= m_spriteUsed.size() || !m_spriteUsed[index]) child->setVisible(false);
        for (Node* grandchild : child->getChildren()) grandchild->setVisible(false);
    }
}

void SSPlayer::hideUnusedBatchNodeSprites() {
    for (std::size_t i = 0; i < m_batchNodes.size(); ++i) {
        SpriteBatchNode* node = m_batchNodes[i];
        const std::size_t used = i < m_usedInBatchNode.size() ? m_usedInBatchNode[i] : 0;
        if (used == 0) node->setVisible(false);
        const std::vector<Node*>& sprites = node->getChildren();
        for (std::size_t k = used; k < sprites.size(); ++k) sprites[k]->setVisible(false);
    }
}

bool SSPlayer::lastLayoutStands(int frame) const {
    if (frame != m_layoutFrame || frame < 0 || m_batch || !m_animation) return false;
    if (m_imageList != m_layoutImages || (m_imageList && m_imageList->revision() != m_layoutImagesRevision))
        return false;
    // The layout sets the player's children and their children, nothing else.
    const std::vector<Node*>& children = getChildren();
    if (children != m_childrenAtLayout) return false;
    for (const Node* child : children) {
        if (child->isChangedSinceLayout()) return false;
        for (const Node* grandchild : child->getChildren())
            if (grandchild->isChangedSinceLayout()) return false;
    }
    return true;
}

// The layout of one frame's records; where they go (the driving batch's
// nodes, the player's own batch nodes or its own sprites) is known for the
// whole frame, so each road gets a loop of its own.
template <SSPlayer::RecordsGo kWhere>
void SSPlayer::layOutRecords(const ssba::FrameRecords& records, const SSPreparedRecord* prepared) {
    const ssba::Animation& animation = *m_animation;
    const bool useShader = animation.usesColorBlendShader();
    const std::vector<ssba::PartInfo>& parts = animation.parts();
    // Room for every record; cut to those laid out at the end.
    if (m_laidOut.size() < records.size()) m_laidOut.resize(records.size());
    std::size_t laidOut = 0;
    // Batch-driven layout state.
    Node* currentNode = nullptr;
    Sprite* currentHolder = nullptr;
    bool previousBatchable = false;
    std::size_t holdersUsed = 0;
    // Batch-node layout state.
    std::size_t nodeIndex = 0;
    std::size_t usedInNode = 0;
    bool haveNode = false;
    const Texture2D* nodeTexture = nullptr;  // of m_batchNodes[nodeIndex]
    refreshPartTextures();
    // The lines of a part sprite this layout touches.
    const unsigned layoutLines = kLinesOfLayout | (kWhere == RecordsGo::kToOwnBatchNodes ? 0u : kLinesOfParent) |
                                 (useShader ? kLinesOfColorBlend : 0u);

    for (std::size_t r = 0; r < records.size(); ++r) {
        const ssba::PartRecord& record = records[r];
        const ssba::PartInfo& part = parts[static_cast<std::size_t>(record.partIndex)];
        SSPartState* state = m_partStates[static_cast<std::size_t>(record.partIndex)];
        Texture2D* texture = m_partTextures[static_cast<std::size_t>(record.partIndex)];
        if (!texture) continue;

        SSSprite* sprite = nullptr;
        bool setBlend = true;
        bool textureChanged = true;  // false only for a reused sprite that keeps its texture
        if constexpr (kWhere == RecordsGo::kToTheBatch) {
            bool batchable = !record.hasCornerOffsets() && part.blendType == 0 && !useShader;
            if (!currentNode || batchable != previousBatchable ||
                (batchable && currentHolder && currentHolder->getTexture() != texture)) {
                currentNode = m_batch->getNode(batchable, texture);
                Sprite* holder = nullptr;
                if (holdersUsed < m_holderSprites.size()) {
                    holder = m_holderSprites[holdersUsed];
                } else {
                    holder = HolderSprite::create();
                    holder->retain();
                    m_holderSprites.push_back(holder);
                }
                ++holdersUsed;
                holder->removeAllChildrenWithCleanup(false);
                holder->setTexture(texture);
                holder->setTextureRect(engine::Rect());
                holder->setPosition(getPosition());
                holder->Node::setScaleX(m_scaleX);
                holder->Node::setScaleY(m_scaleY);
                holder->setRotation(getRotation());
                holder->setVisible(isVisible());
                detach(holder);
                currentNode->addChild(holder);
                currentHolder = holder;
                previousBatchable = batchable;
            }
            if (r + 1 < m_partSprites.size()) prefetchSprite(m_partSprites[r + 1], layoutLines);
            if (r < m_partSprites.size()) {
                sprite = m_partSprites[r];
                textureChanged = sprite->getTexture() != texture;
                if (textureChanged) sprite->setTexture(texture);
            } else {
                sprite = makePartSprite(texture, useShader, true);
            }
            if (sprite->getParent() != currentHolder) {
                detach(sprite);
                currentHolder->addChild(sprite);
            }
        } else if constexpr (kWhere == RecordsGo::kToOwnBatchNodes) {
            setBlend = false;
            if (!haveNode || nodeTexture != texture) {
                if (haveNode) m_usedInBatchNode[nodeIndex] = usedInNode;
                std::size_t start = haveNode ? nodeIndex + 1 : 0;
                std::size_t found = m_batchNodes.size();
                for (std::size_t i = start; i < m_batchNodes.size(); ++i) {
                    if (m_batchNodes[i]->getTexture() == texture) {
                        found = i;
                        break;
                    }
                }
                if (found == m_batchNodes.size()) {
                    SpriteBatchNode* node = SpriteBatchNode::createWithTexture(texture, kBatchNodeCapacity);
                    if (!node) continue;
                    addChild(node);
                    m_batchNodes.push_back(node);
                    m_batchNodeSprites.emplace_back();
                    m_usedInBatchNode.push_back(0);
                    m_colorBlendInBatchNode.push_back(0);
                    found = m_batchNodes.size() - 1;
                }
                nodeIndex = found;
                usedInNode = 0;
                haveNode = true;
                nodeTexture = texture;
                m_batchNodes[nodeIndex]->setVisible(true);
            }
            SpriteBatchNode* node = m_batchNodes[nodeIndex];
            const std::vector<Node*>& inNode = node->getChildren();
            if (usedInNode + 1 < inNode.size()) prefetchSprite(inNode[usedInNode + 1], layoutLines);
            if (usedInNode < inNode.size()) {
                sprite = static_cast<SSSprite*>(inNode[usedInNode]);
                textureChanged = sprite->getTexture() != texture;
                if (textureChanged) sprite->setTexture(texture);
            } else {
                // Owned by its batch node.
                sprite = makePartSprite(texture, useShader, false);
                node->addChild(sprite);
                m_batchNodeSprites[nodeIndex].push_back(sprite);
            }
            ++usedInNode;
        } else {
            if (r + 1 < m_partSprites.size()) prefetchSprite(m_partSprites[r + 1], layoutLines);
            if (r < m_partSprites.size()) {
                sprite = m_partSprites[r];
                m_spriteUsed[r] = 1;
                textureChanged = sprite->getTexture() != texture;
                if (textureChanged) sprite->setTexture(texture);
            } else {
                sprite = makePartSprite(texture, useShader, true);
                m_spriteUsed.push_back(1);
            }
            if (sprite->getParent() != this) {
                detach(sprite);
                addChild(sprite);
            }
        }

        applyRecord(sprite, record, part, prepared[r], setBlend, textureChanged);
        if constexpr (kWhere == RecordsGo::kToOwnBatchNodes) {
            if (sprite->isCustomShaderProgramEnabled()) m_colorBlendInBatchNode[nodeIndex] = 1;
        } else if constexpr (kWhere == RecordsGo::kToOwnSprites) {
            if (sprite->isCustomShaderProgramEnabled()) m_colorBlendInOwnSprites = true;
        }
        // What applyRecord gave the sprite.
        prepared[r].setState(*state, sprite);
        LaidOutRecord& laid = m_laidOut[laidOut++];
        laid.record = r;
        laid.sprite = sprite;
    }
    if constexpr (kWhere == RecordsGo::kToOwnBatchNodes) {
        if (haveNode) m_usedInBatchNode[nodeIndex] = usedInNode;
    }
    m_laidOutCount = laidOut;
}

void SSPlayer::refreshPartTextures() {
    if (m_partTexturesKnown && m_partTexturesList == m_imageList &&
        (!m_imageList || m_imageList->revision() == m_partTexturesRevision))
        return;
    const std::vector<ssba::PartInfo>& parts = m_animation->parts();
    m_partTextures.resize(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i)
        m_partTextures[i] = m_imageList ? m_imageList->getTexture(parts[i].imageIndex) : nullptr;
    m_partTexturesList = m_imageList;
    m_partTexturesRevision = m_imageList ? m_imageList->revision() : 0;
    m_partTexturesKnown = true;
}

void SSPlayer::layoutFrame(int frame) {
    if (lastLayoutStands(frame)) {
        // The sprites show the frame already; the part states, which anyone
        // may write, are set again as the layout sets them.
        forgetPartSprites();
        const ssba::FrameRecords records = m_animation->frameRecords(frame);
        const SSPreparedRecord* prepared = preparedRecordsOfFrame(frame);
        for (std::size_t i = 0; i < m_laidOutCount; ++i) {
            const LaidOutRecord& laid = m_laidOut[i];
            SSPartState* state = m_partStates[static_cast<std::size_t>(records[laid.record].partIndex)];
            prepared[laid.record].setState(*state, laid.sprite);
        }
        return;
    }
    forgetLastLayout();
    m_laidOutCount = 0;
    // Everything the frame does not show ends up hidden. The sprites of the
    // player's own batch nodes are hidden after the layout, only those it
    // left unused; the rest is hidden first.
    // The player's own sprites likewise: the rest is hidden after the layout,
    // so that a sprite shown again is not changed twice on the way.
    const bool ownBatchNodes = !m_batch && m_animation && m_animation->usesBatchNodes();
    const bool ownSprites = !m_batch && m_animation && !m_animation->usesBatchNodes();
    if (ownBatchNodes) {
        hideChildrenOtherThanBatchNodes();
        m_usedInBatchNode.assign(m_batchNodes.size(), 0);
        m_colorBlendInBatchNode.assign(m_batchNodes.size(), 0);
    } else if (ownSprites) {
        m_spriteUsed.assign(m_partSprites.size(), 0);
        m_colorBlendInOwnSprites = false;
    } else {
        hideAllChildren();
    }
    // A part without a record in this frame has no sprite in it: the sprite
    // it had may now show another part (or be gone).
    forgetPartSprites();
    if (!m_animation) return;
    ++m_layoutSerial;
    const ssba::Animation& animation = *m_animation;
    const ssba::FrameRecords records = animation.frameRecords(frame);
    const SSPreparedRecord* prepared = preparedRecordsOfFrame(frame);
    if (m_batch) {
        layOutRecords<RecordsGo::kToTheBatch>(records, prepared);
    } else if (animation.usesBatchNodes()) {
        layOutRecords<RecordsGo::kToOwnBatchNodes>(records, prepared);
    } else {
        layOutRecords<RecordsGo::kToOwnSprites>(records, prepared);
    }
    if (ownBatchNodes) hideUnusedBatchNodeSprites();
    if (ownSprites) hideChildrenNotLaidOut();
    if (animation.appliesParentTransforms()) {
        applyParentTransforms(records, prepared);
        return;  // laid out again every time
    }
    if (m_batch) return;
    m_layoutFrame = frame;
    m_childrenAtLayout = getChildren();
    for (Node* child : m_childrenAtLayout) {
        child->markLaidOut();
        for (Node* grandchild : child->getChildren()) grandchild->markLaidOut();
    }
    m_markedSerial = m_layoutSerial;
    notePlainBatchNodes();
    m_plainChildren = ownSprites && !m_colorBlendInOwnSprites && m_childrenAtLayout.size() == m_partSprites.size() &&
                      std::equal(m_childrenAtLayout.begin(), m_childrenAtLayout.end(), m_partSprites.begin());
    m_layoutImages = m_imageList;
    m_layoutImagesRevision = m_imageList ? m_imageList->revision() : 0;
}

void SSPlayer::notePlainBatchNodes() {
    m_plainBatchNodes.clear();
    for (std::size_t i = 0; i < m_batchNodes.size(); ++i) {
        // Shown, with only the part sprites the player made for it: those
        // the layout used draw without the colour-blend program, the others
        // are hidden.
        const SpriteBatchNode* node = m_batchNodes[i];
        if (i < m_usedInBatchNode.size() && m_usedInBatchNode[i] > 0 && !m_colorBlendInBatchNode[i] &&
            node->getChildren() == m_batchNodeSprites[i])
            m_plainBatchNodes.push_back(node);
    }
}

const SSPreparedRecord* SSPlayer::preparedRecordsOfFrame(int frame) {
    const ssba::FrameRecords records = m_animation->frameRecords(frame);
    const ssba::PartRecord* first = m_animation->allRecords().data();
    if (records.empty()) return nullptr;
    SSPreparedTable& table = *m_prepared;
    SSPreparedRecord* prepared = table.byRecord.data() + (records.data - first);
    unsigned char& done = table.frameDone[static_cast<std::size_t>(frame)];
    if (!done) {
        auto* scratch = new Node();
        scratch->init();
        for (std::size_t r = 0; r < records.size(); ++r) {
            const ssba::PartRecord& record = records[r];
            prepared[r].rotation = engine::Node::rotationOf(-record.rotation);
            // A part of no width or height has its anchor at its corner.
            const float width = static_cast<float>(record.srcWidth);
            const float height = static_cast<float>(record.srcHeight);
            prepared[r].anchor = Vec2(width > 0 ? static_cast<float>(record.originX) / width : 0.0f,
                                      height > 0 ? static_cast<float>(record.originY) / height : 0.0f);
            // What applyRecord sets that the transform reads.
            scratch->setContentSize(engine::Size(width, height));
            scratch->setAnchorPoint(prepared[r].anchor);
            scratch->setRotation(prepared[r].rotation);
            scratch->setScaleX(record.scaleX);
            scratch->setScaleY(record.scaleY);
            scratch->setPosition(Vec2(static_cast<float>(record.posX), static_cast<float>(-record.posY)));
            prepared[r].local = scratch->localTransform();
            const ssba::PartInfo& part = m_animation->parts()[static_cast<std::size_t>(record.partIndex)];
            prepared[r].visible = !part.hidden && (record.flags & ssba::kHiddenInFrame) == 0;
            prepared[r].x = static_cast<float>(record.posX);
            prepared[r].y = static_cast<float>(-record.posY);
            prepared[r].scaleX = record.scaleX;
            prepared[r].scaleY = record.scaleY;
            prepared[r].turn = -record.rotation;
            std::array<int, 13> rect = {record.srcX, record.srcY, record.srcWidth, record.srcHeight, 0};
            if (record.hasCornerOffsets()) {
                rect[4] = 1;
                for (int i = 0; i < 4; ++i) {
                    rect[5 + i] = record.cornerDx[i];
                    rect[9 + i] = record.cornerDy[i];
                }
            }
            prepared[r].rectKey =
                table.rectKeys.emplace(rect, static_cast<uint32_t>(table.rectKeys.size() + 1)).first->second;
        }
        scratch->release();
        done = 1;
    }
    return prepared;
}

__attribute__((always_inline)) inline void SSPlayer::applyRecord(SSSprite* sprite, const ssba::PartRecord& record, const ssba::PartInfo& part,
                           const SSPreparedRecord& prepared, bool setBlend, bool textureChanged) {
    const bool flipX = (record.flags & ssba::kFlipX) != 0;
    const bool flipY = (record.flags & ssba::kFlipY) != 0;
    // A sprite that shows the rectangle as a layout left it, and keeps its
    // flips, needs nothing of showRect.
    const bool rectStands = sprite->showsLaidOutRect(m_markedSerial, prepared.rectKey) &&
                            sprite->isFlipX() == flipX && sprite->isFlipY() == flipY;
    sprite->setFlipX(flipX);
    sprite->setFlipY(flipY);
    if (!rectStands) {
        // The corners move after the rectangle is set, so offsets never add up across frames.
        const engine::Rect rect(static_cast<float>(record.srcX), static_cast<float>(record.srcY),
                                static_cast<float>(record.srcWidth), static_cast<float>(record.srcHeight));
        if (record.hasCornerOffsets()) {
            sprite->showRect(rect, record.cornerDx, record.cornerDy);
        } else {
            sprite->showRect(rect);
        }
    }
    const auto opacity = static_cast<uint8_t>(record.opacity);
    // The quad's colours follow the texture and the opacity: unchanged both, nothing to redo.
    if (textureChanged || sprite->getOpacity() != opacity) sprite->setOpacity(opacity);
    sprite->place(prepared.anchor, prepared.rotation /* -record.rotation */, record.scaleX, record.scaleY,
                  Vec2(static_cast<float>(record.posX), static_cast<float>(-record.posY)));
    sprite->clearAdditionalTransform();
    sprite->keepRecordTransform(prepared.local);
    if (sprite->isCustomShaderProgramEnabled()) {
        Color4B colors[4];
        for (int i = 0; i < 4; ++i) colors[i] = colorFromArgb(record.cornerColors[i]);
        sprite->setCornerColors(colors);
        if (record.hasColorBlendFunc) sprite->setColorBlendFunc(record.colorBlendFunc);
    }
    if (setBlend) {
        BlendFunc blend;
        Texture2D* texture = sprite->getTexture();
        blend.src = (texture && texture->hasPremultipliedAlpha()) ? engine::blend::ONE : engine::blend::SRC_ALPHA;
        if (sprite->isCustomShaderProgramEnabled()) blend.src = engine::blend::SRC_ALPHA;
        blend.dst = part.blendType == 2 ? engine::blend::ONE : engine::blend::ONE_MINUS_SRC_ALPHA;
        sprite->setBlendFunc(blend);
    }
    sprite->setVisible(prepared.visible);
    sprite->noteLayout(m_layoutSerial, prepared.rectKey);
}

void SSPlayer::applyParentTransforms(const ssba::FrameRecords& records, const SSPreparedRecord* prepared) {
    if (m_partStates.empty() || !m_animation) return;
    const std::vector<ssba::PartInfo>& parts = m_animation->parts();
    // The record transform each part sprite was just laid out with.
    m_partRecordTransforms.assign(m_partStates.size(), nullptr);
    for (std::size_t k = 0; k < m_laidOutCount; ++k) {
        const std::size_t record = m_laidOut[k].record;
        const auto part = static_cast<std::size_t>(records[record].partIndex);
        if (part < m_partRecordTransforms.size()) m_partRecordTransforms[part] = &prepared[record].local;
    }
    m_partStates[0]->transform = AffineTransform::identity();
    m_parentTurns.resize(m_partStates.size());
    for (std::size_t i = 1; i < m_partStates.size() && i < parts.size(); ++i) {
        // The reader guarantees 0 <= parent < i.
        const auto parentIndex = static_cast<std::size_t>(parts[i].parentIndex);
        const SSPartState* parent = m_partStates[parentIndex];
        // What rotate(radians) does, with the sine and cosine kept for the
        // next child of the parent and the next layout.
        const float radians = -parent->rotation * kDegreesToRadians;
        ParentTurn& turn = m_parentTurns[parentIndex];
        if (!turn.known || !engine::detail::sameBits(turn.radians, radians)) {
            turn.radians = radians;
            turn.sine = std::sin(radians);
            turn.cosine = std::cos(radians);
            turn.known = true;
        }
        AffineTransform t = parent->transform.translate(parent->x, parent->y)
                                .concat(AffineTransform::make(turn.cosine, turn.sine, -turn.sine, turn.cosine, 0, 0))
                                .scale(parent->scaleX, parent->scaleY);
        SSPartState* state = m_partStates[i];
        state->transform = t;
        if (!state->sprite) continue;
        // The layout's own sprite (it set the state): the whole transform is
        // known from the record's.
        auto* sprite = static_cast<SSSprite*>(state->sprite);
        sprite->setAdditionalTransform(t);
        if (m_partRecordTransforms[i]) sprite->keepRecordTransform(*m_partRecordTransforms[i]);
    }
}

// ---- drawing ----

namespace {

// A part sprite without children: Node::visit comes down to this (SSSprite
// is final and keeps Node::visit).
inline void drawPartSprite(SSSprite* sprite, engine::Renderer& renderer, const AffineTransform& parentWorld) {
    if (!sprite->isVisible()) return;
    const AffineTransform world = parentWorld.concat(sprite->localTransform());
    sprite->draw(renderer, world);
}

inline bool isPlainPartSprite(const Node* node) {
    return typeid(*node) == typeid(SSSprite) && node->getChildren().empty();
}

// Node::visit of a sprite batch node (its own draw draws nothing), its part
// sprites drawn in place. In a plain node (see SSPlayer::notePlainBatchNodes)
// a child nothing has changed since the layout is a part sprite that draws
// without the colour-blend program; without children of its own it is drawn
// straight away.
void visitBatchNode(SpriteBatchNode* node, engine::Renderer& renderer, const AffineTransform& parentWorld,
                    bool plain) {
    if (!node->isVisible()) return;
    const AffineTransform world = parentWorld.concat(node->localTransform());
    const std::vector<Node*>& children = node->getChildren();
    const unsigned lines = plain ? kLinesOfDrawing : kLinesOfVisit;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (i + 1 < children.size()) prefetchLines<false>(children[i + 1], lines);
        Node* child = children[i];
        if (plain && !child->isChangedSinceLayout() && child->getChildren().empty()) {
            auto* sprite = static_cast<SSSprite*>(child);
            if (sprite->isVisible()) sprite->drawPlain(renderer, world.concat(sprite->localTransform()));
        } else if (isPlainPartSprite(child)) {
            drawPartSprite(static_cast<SSSprite*>(child), renderer, world);
        } else {
            child->visit(renderer, world);
        }
    }
}

}  // namespace

void SSPlayer::visitChild(Node* child, engine::Renderer& renderer, const AffineTransform& world) const {
    if (isPlainPartSprite(child)) {
        drawPartSprite(static_cast<SSSprite*>(child), renderer, world);
    } else if (typeid(*child) == typeid(SpriteBatchNode)) {
        const bool plain =
            !child->isChangedSinceLayout() &&
            std::find(m_plainBatchNodes.begin(), m_plainBatchNodes.end(), child) != m_plainBatchNodes.end();
        visitBatchNode(static_cast<SpriteBatchNode*>(child), renderer, world, plain);
    } else {
        child->visit(renderer, world);
    }
}

void SSPlayer::visit(engine::Renderer& renderer, const AffineTransform& parentWorld) {
    if (!isVisible()) return;
    const AffineTransform world = parentWorld.concat(localTransform());
    const std::vector<Node*>& children = getChildren();
    // The children the last layout marked, all its own part sprites drawing
    // without the colour-blend program: one nothing has changed since, with
    // no children of its own, is drawn straight away.
    const bool plain = m_plainChildren && children == m_childrenAtLayout;
    const unsigned lines = plain ? kLinesOfDrawing : kLinesOfVisit;
    auto visitOne = [&](Node* child) {
        if (plain && !child->isChangedSinceLayout() && child->getChildren().empty()) {
            auto* sprite = static_cast<SSSprite*>(child);
            if (sprite->isVisible()) sprite->drawPlain(renderer, world.concat(sprite->localTransform()));
        } else {
            visitChild(child, renderer, world);
        }
    };
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) {
        if (i + 1 < children.size()) prefetchLines<false>(children[i + 1], lines);
        visitOne(children[i]);
    }
    if (i < children.size()) prefetchLines<false>(children[i], lines);
    draw(renderer, world);
    for (; i < children.size(); ++i) {
        if (i + 1 < children.size()) prefetchLines<false>(children[i + 1], lines);
        visitOne(children[i]);
    }
}

void SSPlayer::setBatch(SSPlayerBatch* batch) {
    if (batch == m_batch) return;
    forgetLastLayout();
    // The part sprites change hands: everything is laid out afresh.
    forgetPartSprites();
    for (SSSprite* sprite : m_partSprites) detach(sprite);
    for (Sprite* holder : m_holderSprites) detach(holder);
    removeAllChildrenWithCleanup(true);
    m_batchNodes.clear();
    m_batchNodeSprites.clear();
    for (SSSprite* sprite : m_partSprites) sprite->release();
    m_partSprites.clear();
    m_batch = batch;
    if (m_batch) {
        unscheduleUpdate();
    } else {
        if (m_animation) layoutFrame(m_clock.wholeFrame());
        scheduleUpdate();
    }
}

std::string SSPlayer::describeSelf() const {
    char text[96];
    std::snprintf(text, sizeof text, "frame=%d%s loop=%d/%d", getFrameNo(), m_clock.playing ? " playing" : "",
                  m_clock.loopCount, m_clock.loop);
    return text;
}

// ---- SSPlayerHelper ----

ssba::AnimationPtr SSPlayerHelper::loadFile(const std::string& file, const std::string& folder) {
    const std::string path = folder + file;
    std::vector<unsigned char> bytes = engine::FileUtils::getInstance()->getDataFromFile(path);
    if (bytes.empty()) {
        engine::log("SSPlayerHelper::loadFile() %s を読み込めません", path.c_str());
        return nullptr;
    }
    std::string reason;
    ssba::AnimationPtr animation = ssba::Animation::parse(std::move(bytes), &reason);
    if (!animation) engine::log("SSPlayerHelper::loadFile() %s refused: %s", path.c_str(), reason.c_str());
    return animation;
}

void SSPlayerHelper::createFromFile(ssba::AnimationPtr* data, SSPlayer** player, SSImageList** imageList,
                                    const std::string& file, const std::string& folder) {
    ssba::AnimationPtr animation = loadFile(file, folder);
    SSImageList* list = nullptr;
    SSPlayer* made = nullptr;
    if (animation) {
        list = SSImageList::create(animation.get(), folder);
        made = SSPlayer::create(animation, list, true);
        if (!made) {
            animation.reset();
            list = nullptr;
        }
    }
    if (data) *data = animation;
    if (player) *player = made;
    if (imageList) *imageList = list;
}
