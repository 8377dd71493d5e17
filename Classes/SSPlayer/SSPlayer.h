// Node that plays one ".ssba" animation: each update advances its frame
// clock and lays its part sprites out for the frame shown.
//
// Part sprites are made once and reused from frame to frame. Three layouts:
//  - driven by an SSPlayerBatch: parts go into the batch's shared nodes;
//  - header bits 0-2 clear: one sprite batch node (capacity 29) per run of
//    parts with the same texture, as children of the player;
//  - otherwise: one SSSprite child per record index.
// Draw order is batch node by batch node, then record order inside a node.
#pragma once

#include <string>
#include <vector>

#include "SSPlayer/SSFrameClock.h"
#include "SSPlayer/SsbaData.h"
#include "engine/base/Ref.h"
#include "engine/sprite/Sprite.h"

namespace engine {
class SpriteBatchNode;
class Texture2D;
}  // namespace engine

class SSImageList;
class SSPlayer;
class SSPlayerBatch;
class SSSprite;

// Last state of one part, for queries (positions of named parts). Every
// layout writes the fields; 64-byte aligned, they lie in one cache line.
class alignas(64) SSPartState : public engine::Ref {
public:
    static SSPartState* create();
    void init();
    float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
    engine::Sprite* sprite = nullptr;  // the part's sprite in the current frame (owned by the player's tree)
    engine::AffineTransform transform;  // accumulated parent transform (header bit 3)

    template <class PartState>
    void copyParameters(PartState& out) const {
        out.x = x;
        out.y = y;
        out.scaleX = scaleX;
        out.scaleY = scaleY;
        out.rotation = rotation;
        out.sprite = sprite;
    }
};

// The user-data record being delivered.
struct SSPlayerUserData {
    int flags = 0;
    int integer = 0;
    int rect[4] = {0, 0, 0, 0};
    int point[2] = {0, 0};
    const char* str = nullptr;  // valid during the call only
    int strSize = 0;
    enum { kInteger = 0x1, kRect = 0x2, kPoint = 0x4, kString = 0x8 };
};

// Receives the user data of the frames a player enters.
class SSPlayerDelegate {
public:
    virtual ~SSPlayerDelegate();
    virtual void onUserData(SSPlayer* player, const SSPlayerUserData& userData, int frameNumber,
                            const char* partName);
};

class SSPlayer : public engine::Sprite {
public:
    struct PartState {
        float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0;
        engine::Sprite* sprite = nullptr;
    };
    using UserData = SSPlayerUserData;

    static SSPlayer* create();
    // A player with setAnimation applied; null without data.
    static SSPlayer* create(const ssba::AnimationPtr& data, SSImageList* imageList, bool ownsData = true);
    SSPlayer();
    ~SSPlayer() override;
    bool init() override;

    // Data blocks are shared (reference counted); `ownsData` is kept for the
    // callers that pass it and only tells whether the player asked for it.
    void setAnimation(const ssba::AnimationPtr& data, SSImageList* imageList, bool ownsData = true);
    void clearAnimation();
    bool hasAnimation() const { return static_cast<bool>(m_animation); }
    const ssba::AnimationPtr& getAnimation() const { return m_animation; }
    SSImageList* getImageList() const { return m_imageList; }
    bool ownsData() const { return m_ownsData; }
    void allocParts(int count, bool useShader);
    void releaseParts();

    // ---- playback ----
    void playAtOnce();
    void playAtLoop();
    void stop();
    // Called once when playback stops; the target is held weakly.
    void setStopedCallFunc(engine::Ref* target, engine::SEL_CallFuncN selector);
    void setStopedCallFunc(engine::Ref* target, engine::SEL_CallFunc selector);
    bool isPlaying() const { return m_clock.playing; }
    void setStep(float step) { m_clock.step = step; }
    float getStep() const { return m_clock.step; }
    void setLoop(int loop) {
        if (loop >= 0) m_clock.loop = loop;
    }
    int getLoop() const { return m_clock.loop; }
    int getLoopCount() const { return m_clock.loopCount; }
    void clearLoopCount() { m_clock.loopCount = 0; }
    int getFrameNo() const { return m_clock.wholeFrame(); }
    float getFrameNumberReal() const { return m_clock.frameNo; }
    void setFrameNo(int frame) {
        if (frame > 1000000) frame = 1000000;
        if (frame < -1000000) frame = -1000000;
        m_clock.frameNo = static_cast<float>(frame);
    }
    void setFrameSkipEnabled(bool enabled);
    bool isFrameSkipEnabled() const { return m_frameSkipEnabled; }
    // Not retained; a delegate that is also an engine object is held weakly.
    void setDelegate(SSPlayerDelegate* delegate);
    SSPlayerDelegate* getDelegate() const;

    // ---- scale and flips (flips mirror the whole animation) ----
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    float getScale() const override { return m_storedScaleX; }
    float getScaleX() const override { return m_storedScaleX; }
    float getScaleY() const override { return m_storedScaleY; }
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return m_playerFlipX; }
    bool isFlipY() const { return m_playerFlipY; }

    // ---- parts ----
    bool getPartState(PartState& state, const char* name) const;
    // The part's position in the parent's space; (0, 0) for an unknown name.
    engine::Vec2 getPartPosition(const char* name) const;
    void setChildVisibleAll(bool visible);
    const std::vector<SSPartState*>& getPartStates() const { return m_partStates; }
    const std::vector<SSSprite*>& getPartSprites() const { return m_partSprites; }

    void update(float dt) override;
    // Draws as Node::visit does; the part sprites it made itself (and their
    // batch nodes) are drawn here directly, without a visit call each.
    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentWorld) override;
    std::string describeSelf() const override;

private:
    friend class SSPlayerBatch;
    void updateFrame(float dt);  // the update proper (self-driven or from the batch)
    void setBatch(SSPlayerBatch* batch);
    void layoutFrame(int frame);
    enum class RecordsGo { kToTheBatch, kToOwnBatchNodes, kToOwnSprites };
    template <RecordsGo kWhere>
    void layOutRecords(const ssba::FrameRecords& records, const struct SSPreparedRecord* prepared);
    // True when laying `frame` out again would change nothing: the frame of
    // the last layout, and since then no node the layout sets has changed.
    bool lastLayoutStands(int frame) const;
    void forgetLastLayout() {
        m_layoutFrame = -1;
        m_plainBatchNodes.clear();
        m_plainChildren = false;
    }
    void applyParentTransforms(const ssba::FrameRecords& records, const struct SSPreparedRecord* prepared);
    void refreshPartTextures();
    // Notes the player's shown batch nodes whose children are just the part
    // sprites it made for them, all laid out from a record or hidden (done
    // when the layout marks its tree laid out).
    void notePlainBatchNodes();
    void visitChild(engine::Node* child, engine::Renderer& renderer, const engine::AffineTransform& world) const;
    void deliverUserData(int frame);
    void hideAllChildren();
    void forgetPartSprites();  // clears every part state's sprite
    void hideChildrenOtherThanBatchNodes();
    void hideUnusedBatchNodeSprites();
    void hideChildrenNotLaidOut();  // of the player's own sprites, those the layout did not use
    SSSprite* makePartSprite(engine::Texture2D* texture, bool useShader, bool keep);
    void applyRecord(SSSprite* sprite, const ssba::PartRecord& record, const ssba::PartInfo& part,
                     const struct SSPreparedRecord& prepared, bool setBlend, bool textureChanged);
    // What the frame's records give every sprite alike (in record order),
    // worked out once per animation and frame.
    const SSPreparedRecord* preparedRecordsOfFrame(int frame);
    void applyFlipScale();

    ssba::AnimationPtr m_animation;
    std::shared_ptr<struct SSPreparedTable> m_prepared;  // of m_animation, shared by its players
    bool m_ownsData = false;
    SSImageList* m_imageList = nullptr;  // retained
    bool m_frameSkipEnabled = true;
    UserData m_userData;
    SSPlayerDelegate* m_delegate = nullptr;
    engine::WeakRef<engine::Ref> m_delegateRef;
    SSPlayerBatch* m_batch = nullptr;
    std::vector<SSSprite*> m_partSprites;    // retained, in creation order (batch-node sprites excluded)
    std::vector<engine::Sprite*> m_holderSprites;  // retained (batch-driven only)
    std::vector<engine::SpriteBatchNode*> m_batchNodes;  // children of the player, in order
    std::vector<std::size_t> m_usedInBatchNode;          // sprites of each batch node used by the frame shown
    std::vector<unsigned char> m_colorBlendInBatchNode;  // 1: a sprite it used draws with the colour-blend program
    std::vector<std::vector<engine::Node*>> m_batchNodeSprites;  // the part sprites made for each batch node
    std::vector<SSPartState*> m_partStates;  // retained
    ssba::FrameClock m_clock;
    float m_storedScaleX = 1.0f;
    float m_storedScaleY = 1.0f;
    bool m_playerFlipX = false;
    bool m_playerFlipY = false;

    engine::WeakRef<engine::Ref> m_stopTarget;
    engine::SEL_CallFuncN m_stopSelectorN = nullptr;
    engine::SEL_CallFunc m_stopSelector = nullptr;

    // The last layout: its frame (-1 when it may not be reused), the player's
    // children then (they and their children were marked laid out), the image
    // list it read and which sprite each record of the frame was given.
    struct LaidOutRecord {
        std::size_t record = 0;
        SSSprite* sprite = nullptr;
    };
    int m_layoutFrame = -1;
    // Full layouts are numbered; the last one that marked the player's tree
    // laid out (the part sprites it did not lay out were hidden by it).
    unsigned long m_layoutSerial = 0;
    unsigned long m_markedSerial = ~0ul;
    std::vector<const engine::SpriteBatchNode*> m_plainBatchNodes;  // of the last layout that marked
    std::vector<engine::Node*> m_childrenAtLayout;
    // True when m_childrenAtLayout are the player's own part sprites
    // (m_partSprites), none of those laid out drawing with the colour-blend program.
    bool m_plainChildren = false;
    std::vector<unsigned char> m_spriteUsed;  // of m_partSprites: laid out by the current layout
    bool m_colorBlendInOwnSprites = false;
    const SSImageList* m_layoutImages = nullptr;
    unsigned long m_layoutImagesRevision = 0;
    std::vector<LaidOutRecord> m_laidOut;  // the first m_laidOutCount
    std::size_t m_laidOutCount = 0;

    // The picture of each part (by part index) as the image list gave it at
    // the revision noted; worked out again when the list or the revision differs.
    std::vector<engine::Texture2D*> m_partTextures;
    const SSImageList* m_partTexturesList = nullptr;
    unsigned long m_partTexturesRevision = 0;
    bool m_partTexturesKnown = false;

    // The sine and cosine of each part's turn as a parent (header bit 3).
    struct ParentTurn {
        bool known = false;
        float radians = 0.0f;
        float sine = 0.0f;
        float cosine = 1.0f;
    };
    std::vector<ParentTurn> m_parentTurns;
    std::vector<const engine::AffineTransform*> m_partRecordTransforms;  // by part, for the parent transforms

    // Scratch storage reused from frame to frame.
    std::vector<ssba::UserDataRecord> m_userRecords;
};

// Loads a file and builds its player in one call.
class SSPlayerHelper {
public:
    // The checked animation at folder + file (through the search paths), or
    // null when it cannot be read or is refused (the reason is logged).
    static ssba::AnimationPtr loadFile(const std::string& file, const std::string& folder);
    // Loads the file, builds its image list from `folder` and creates a
    // player; all three are null when the file cannot be used.
    static void createFromFile(ssba::AnimationPtr* data, SSPlayer** player, SSImageList** imageList,
                               const std::string& file, const std::string& folder);
};
