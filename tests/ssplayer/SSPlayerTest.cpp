/*
 * Drives SSPlayer, its part sprites, image lists, caches and batch driver with small animations
 * built in code, written to a test folder and loaded back. Tests advance a player by update or by
 * app frames and then read part states, quads or what a recording renderer receives. The larger
 * drawing tests compare a player that showed other frames, or was altered from outside, with one
 * showing the wanted frame first. File records count y downwards and nodes upwards, so expected y
 * values and rotations change sign. Players come autoreleased; one held outside the scene while
 * app frames drain the pool must be retained.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerBatch.h"
#include "SSPlayer/SSSprite.h"
#include "SSPlayer/SsbaCache.h"
#include "TestContent.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/SpriteBatchNode.h"
#include "support/ClosingNode.h"

using engine::AffineTransform;
using engine::RecordedCommand;
using engine::Vec2;
namespace w = ssba_writer;

namespace {

// The source rectangle is 10 x 20 and the origin keeps its default, which puts the anchor in the
// middle of the sprite. The left edge of a drawn part therefore lies 5 to the left of its x, which
// is where the "- 5" in the expected positions comes from.
w::Record rec(int part, int x = 0, int y = 0, uint32_t flags = 0) {
    w::Record r;
    r.partIndex = part;
    r.flags = flags;
    r.posX = x;
    r.posY = y;
    r.srcWidth = 10;
    r.srcHeight = 20;
    return r;
}

// An animation of `frames` frames in which every part has one record per frame.
w::Animation simple(int parts, int frames, int fps = 30, uint32_t headerFlags = 0,
                    std::vector<std::string> images = {"a.png"}) {
    w::Animation a;
    a.headerFlags = headerFlags;
    a.fps = fps;
    a.images = images;
    // The fields are name, parent, picture index, hidden and blend type. Part i hangs below part i
    // - 1, and the root has the parent -1.
    for (int i = 0; i < parts; ++i) a.parts.push_back({i == 0 ? "root" : "p" + std::to_string(i), i - 1, 0, false, 0});
    for (int f = 0; f < frames; ++f) {
        w::Frame frame;
        // Part i in frame f gets x = f and y = i, so a part's x tells which frame is shown and its
        // y which part it is.
        for (int i = 0; i < parts; ++i) frame.records.push_back(rec(i, f, i));
        a.frames.push_back(frame);
    }
    return a;
}

// Receives stop callbacks and counts them. With restart set, it starts that player again from
// inside the callback, while the player is still busy stopping.
class Target : public engine::Ref {
public:
    int stops = 0;
    engine::Node* lastNode = nullptr;
    SSPlayer* restart = nullptr;
    void onStopped(engine::Node* node) {
        ++stops;
        lastNode = node;
        if (restart) restart->playAtOnce();
    }
    void onStoppedPlain() { ++stops; }
};

// Keeps a copy of each user-data delivery in the order of arrival. It is both a Ref and a
// delegate, so a test can delete it by releasing it and check that the player notices.
class Listener : public engine::Ref, public SSPlayerDelegate {
public:
    struct Seen {
        int frame;
        std::string part;
        int flags;
        int integer;
        std::string text;
    };
    std::vector<Seen> seen;
    void onUserData(SSPlayer*, const SSPlayerUserData& data, int frame, const char* part) override {
        // The text comes as a pointer with a length, so it is copied by length and not read as a
        // terminated string; a null pointer is recorded as empty text.
        seen.push_back({frame, part, data.flags, data.integer, data.str ? std::string(data.str, data.strSize) : ""});
    }
};

std::vector<std::string> keysOf(const std::vector<RecordedCommand>& draws) {
    std::vector<std::string> keys;
    for (const auto& d : draws) {
        std::string k = d.textureKey;
        // Only the file name after the last slash is kept. Without a slash rfind gives npos, and
        // npos + 1 wraps to 0, so the whole key is kept.
        keys.push_back(k.substr(k.rfind('/') + 1));
    }
    return keys;
}

class SSPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        content.writePng("anim/a.png", 64, 64);
        content.writePng("anim/b.png", 32, 32);
    }
    void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }

    // Writes the animation into anim/ and loads it back through the file helper, so each test also
    // passes through writing and parsing. The result is null when the helper makes no player.
    // Nothing is retained here: the player lives until the pool is drained unless the test adds it
    // to a parent or retains it.
    SSPlayer* load(const w::Animation& a, const std::string& name = "x.ssba") {
        content.writeSsba("anim/" + name, a);
        ssba::AnimationPtr data;
        SSPlayer* player = nullptr;
        SSImageList* list = nullptr;
        SSPlayerHelper::createFromFile(&data, &player, &list, name, "anim/");
        return player;
    }
    // Visits the node directly under an identity transform, so no scene is needed and positions
    // come out in the space of the node's parent.
    std::vector<RecordedCommand> draw(engine::Node* node) {
        engine::RecordingRenderer renderer;
        node->visit(renderer, AffineTransform::identity());
        return renderer.drawCommands();
    }

    sstest::TestContent content;
    engine::HeadlessApp app;
};

}  // namespace

TEST_F(SSPlayerTest, PlayOnceStopsOnTheLastFrameAndCallsBackOnce) {
    SSPlayer* player = load(simple(1, 30));
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->isPlaying());
    Target* target = new Target();
    player->setStopedCallFunc(target, engine::callfuncN_selector(&Target::onStopped));
    player->playAtOnce();
    EXPECT_EQ(player->getLoop(), 1);
    int updates = 0;
    // The bound of 1000 ends the test with a failure, instead of hanging it, should the player
    // never stop.
    while (player->isPlaying() && updates < 1000) {
        player->update(1.0f / 60);
        ++updates;
    }
    // 30 frames at 30 a second last one second, or 60 updates of 1/60 s. One more or less is
    // allowed because the summed times are rounded.
    EXPECT_NEAR(updates, 60, 1);
    EXPECT_EQ(player->getFrameNo(), 29);
    EXPECT_EQ(target->stops, 1);
    EXPECT_EQ(target->lastNode, player);
    // An update after the stop must not report the stop a second time.
    player->update(1.0f / 60);
    EXPECT_EQ(target->stops, 1);
    // The last frame stays shown.
    EXPECT_EQ(player->getPartStates()[0]->x, 29.0f);
    target->release();
}

TEST_F(SSPlayerTest, StopCallbackTargetIsHeldWeakly) {
    SSPlayer* player = load(simple(1, 2));
    Target* target = new Target();
    player->setStopedCallFunc(target, engine::callfunc_selector(&Target::onStoppedPlain));
    target->release();  // gone before the player stops
    player->playAtOnce();
    // Ten updates run well past the two frames. Had the player kept a plain pointer to its target,
    // the stop would call into a deleted object here.
    for (int i = 0; i < 10; ++i) player->update(1.0f / 30);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(SSPlayerTest, StopCallbackMayRestartThePlayer) {
    SSPlayer* player = load(simple(1, 3));
    Target* target = new Target();
    target->restart = player;
    player->setStopedCallFunc(target, engine::callfuncN_selector(&Target::onStopped));
    player->playAtOnce();
    // Each update moves one frame on, so the third one reaches the end of the three frames and the
    // restart happens inside that very update. Whatever the player does after the callback must
    // not overwrite the new state.
    for (int i = 0; i < 3; ++i) player->update(1.0f / 30);
    EXPECT_EQ(target->stops, 1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->getFrameNo(), 0);  // restarted from the beginning, not left at the end
    target->restart = nullptr;
    target->release();
}

TEST_F(SSPlayerTest, LoopsStepsAndPlayCalls) {
    SSPlayer* player = load(simple(1, 30));
    player->setLoop(3);
    player->setLoop(-2);  // ignored
    EXPECT_EQ(player->getLoop(), 3);
    player->playAtLoop();
    // playAtLoop sets the loop count to 0, which stands for playing without end, so the 3 set
    // before is lost.
    EXPECT_EQ(player->getLoop(), 0);
    // 0.51 s at 30 frames a second is 15.3 frames, so frame 15 is shown. A restart by the second
    // playAtLoop would show as frame 0.
    player->update(0.51f);
    player->playAtLoop();  // already playing: nothing changes
    EXPECT_EQ(player->getFrameNo(), 15);
    player->stop();
    player->setStep(2.0f);
    player->playAtOnce();
    int updates = 0;
    while (player->isPlaying() && updates < 1000) {
        player->update(1.0f / 60);
        ++updates;
    }
    // A step of 2 passes the 30 frames in half a second, or 30 updates of 1/60 s.
    EXPECT_NEAR(updates, 30, 1);

    player->setStep(1.0f);
    player->playAtLoop();
    // The count is set after playAtLoop, because that call puts it back to 0. Three runs of 30
    // frames take about 90 updates; the limit of 400 only guards against a player that never
    // stops.
    player->setLoop(3);
    for (int i = 0; i < 400 && player->isPlaying(); ++i) player->update(1.0f / 30);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->getLoopCount(), 3);
    player->clearLoopCount();
    EXPECT_EQ(player->getLoopCount(), 0);

    player->setStep(-1.0f);
    player->playAtLoop();
    player->update(1.0f / 30);
    EXPECT_EQ(player->getFrameNo(), 29);  // backwards from the last frame after the first wrap
}

TEST_F(SSPlayerTest, FrameSkipOffUsesTheDirectorInterval) {
    SSPlayer* player = load(simple(1, 60, 60));
    player->setFrameSkipEnabled(false);
    player->playAtLoop();
    player->update(10.0f);  // a long real time still advances by one frame interval
    EXPECT_EQ(player->getFrameNo(), 1);
    player->setFrameSkipEnabled(true);
    player->update(5.0f / 60);
    // At 60 frames a second, 5/60 s is five frames: from 1 to 6. With frame skip on again, the
    // real time passed counts.
    EXPECT_EQ(player->getFrameNo(), 6);
}

TEST_F(SSPlayerTest, UserDataArrivesInOrderAcrossALongStep) {
    w::Animation a = simple(2, 6);
    // Frame f carries one record from part f % 2 with the number f * 10. Frame 3 carries a second
    // one, so the order within a frame is checked as well as the order of the frames.
    for (int f = 0; f < 6; ++f) {
        w::UserData u;
        u.flags = 0x1 | 0x8;
        u.partIndex = f % 2;
        u.integer = f * 10;
        u.text = "ev" + std::to_string(f);
        a.frames[f].userData.push_back(u);
        if (f == 3) {
            u.integer = 31;
            u.text = "second";
            a.frames[f].userData.push_back(u);
        }
    }
    SSPlayer* player = load(a);
    Listener* listener = new Listener();
    player->setDelegate(listener);
    player->playAtLoop();
    player->update(4.0f / 30);  // frames 1..4 in one step
    // Four frames give five deliveries because frame 3 has two records. The record of frame 0 is
    // not among them: a step delivers the frames it enters, not the one it starts from.
    ASSERT_EQ(listener->seen.size(), 5u);
    int expectedFrames[] = {1, 2, 3, 3, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(listener->seen[i].frame, expectedFrames[i]);
    EXPECT_EQ(listener->seen[0].part, "p1");
    EXPECT_EQ(listener->seen[1].part, "root");
    EXPECT_EQ(listener->seen[2].integer, 30);
    EXPECT_EQ(listener->seen[3].integer, 31);
    EXPECT_EQ(listener->seen[3].text, "second");
    listener->seen.clear();
    // Three frames on from frame 4 are 5, 0 and 1, so a wrap inside a step must deliver the end of
    // the old run before the start of the new one.
    player->update(3.0f / 30);  // 5, then wraps to 0 and 1
    ASSERT_EQ(listener->seen.size(), 3u);
    EXPECT_EQ(listener->seen[0].frame, 5);
    EXPECT_EQ(listener->seen[1].frame, 0);
    EXPECT_EQ(listener->seen[1].text, "ev0");
    // A delegate that is gone is not called.
    listener->release();
    player->update(1.0f / 30);
    EXPECT_EQ(player->getDelegate(), nullptr);
}

TEST_F(SSPlayerTest, StoredScaleAndFlips) {
    SSPlayer* player = load(simple(2, 1));
    player->setScaleX(0.5f);
    player->setFlipX(true);
    // The player stores scale and mirroring apart and gives the node a scale with both in it: 0.5
    // mirrored becomes -0.5. The qualified call reads the node's value, while the player's own
    // getScaleX hides the sign. Code that reads the scale through a Node function and writes it
    // back through the player would mix the two.
    EXPECT_FLOAT_EQ(player->Node::getScaleX(), -0.5f);
    EXPECT_FLOAT_EQ(player->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(player->getScale(), 0.5f);
    EXPECT_TRUE(player->isFlipX());
    player->setScaleY(2.0f);
    player->setFlipY(true);
    EXPECT_FLOAT_EQ(player->Node::getScaleY(), -2.0f);
    player->setFlipX(false);
    EXPECT_FLOAT_EQ(player->Node::getScaleX(), 0.5f);
    player->setScale(3.0f);
    // setScale sets the size on both axes but leaves the mirroring alone. X was unflipped above,
    // so it gets 3; Y is still flipped, so it gets -3.
    EXPECT_FLOAT_EQ(player->Node::getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(player->Node::getScaleY(), -3.0f);
}

TEST_F(SSPlayerTest, PartStatesAndPositions) {
    w::Animation a = simple(2, 1);
    a.frames[0].records[1] = rec(1, 40, 30, 0x40 | 0x80);
    a.frames[0].records[1].rotation = 15.0f;
    a.frames[0].records[1].scaleX = 2.0f;
    SSPlayer* player = load(a);
    player->setPosition(100, 200);
    player->setScale(0.5f);
    SSPlayer::PartState state;
    ASSERT_TRUE(player->getPartState(state, "p1"));
    EXPECT_FLOAT_EQ(state.x, 40.0f);
    // The record's y of 30 points down and its rotation of 15 turns the other way from the node's,
    // so both are stored negated.
    EXPECT_FLOAT_EQ(state.y, -30.0f);
    EXPECT_FLOAT_EQ(state.rotation, -15.0f);
    EXPECT_FLOAT_EQ(state.scaleX, 2.0f);
    EXPECT_NE(state.sprite, nullptr);
    EXPECT_FALSE(player->getPartState(state, "nothing"));
    // The part's offset (40, -30) is scaled by 0.5 and added to the player's position: 100 + 20 =
    // 120 and 200 - 15 = 185. Mirrored, the x offset changes sign and gives 100 - 20 = 80.
    EXPECT_EQ(player->getPartPosition("p1"), Vec2(120, 185));
    player->setFlipX(true);
    EXPECT_EQ(player->getPartPosition("p1"), Vec2(80, 185));
    // An unknown name gives (0, 0) and not the player's position, so the result alone cannot tell
    // a missing part from one at the origin; getPartState can, by returning false.
    EXPECT_EQ(player->getPartPosition("nothing"), Vec2(0, 0));
    SSPlayer* empty = SSPlayer::create();
    EXPECT_FALSE(empty->getPartState(state, "p1"));
    EXPECT_EQ(empty->getPartPosition("p1"), Vec2(0, 0));
}

TEST_F(SSPlayerTest, GeometryOfAPart) {
    // Header bit 0 set: one sprite per record directly under the player.
    w::Animation a = simple(1, 1, 30, 0x1);
    w::Record r = rec(0, 50, 20, 0x10 | 0x20 | 0x40 | 0x80);
    r.srcX = 4;
    r.srcY = 8;
    r.srcWidth = 10;
    r.srcHeight = 20;
    r.originX = 0;
    r.originY = 0;
    r.rotation = 90.0f;  // clockwise in the file's downward frame
    r.scaleX = 2.0f;
    a.frames[0].records[0] = r;
    SSPlayer* player = load(a);
    auto draws = draw(player);
    ASSERT_EQ(draws.size(), 1u);
    const auto& p = draws[0].positions;  // bl, br, tl, tr
    ASSERT_EQ(p.size(), 4u);
    // Anchor at the bottom-left corner (origin 0, 0), placed at (50, -20);
    // width 10 x 2 turned a quarter counter-clockwise in y-up space.
    EXPECT_NEAR(p[0].x, 50, 1e-3);
    EXPECT_NEAR(p[0].y, -20, 1e-3);
    EXPECT_NEAR(p[1].x, 50, 1e-3);
    EXPECT_NEAR(p[1].y, 0, 1e-3);
    EXPECT_NEAR(p[2].x, 30, 1e-3);
    EXPECT_NEAR(p[2].y, -20, 1e-3);
    EXPECT_EQ(player->getPartSprites()[0]->getTextureRect(), engine::Rect(4, 8, 10, 20));
}

TEST_F(SSPlayerTest, AnchorFollowsTheOriginAndZeroSizesAreSafe) {
    w::Animation a = simple(2, 1, 30, 0x1);
    a.frames[0].records[0].srcWidth = 10;
    a.frames[0].records[0].srcHeight = 20;
    // The anchor is a fraction of the source size, so a size of 0 would mean dividing by zero.
    // Such a part gets the anchor (0, 0) instead.
    a.frames[0].records[1].srcWidth = 0;
    a.frames[0].records[1].srcHeight = 0;
    SSPlayer* player = load(a);
    const auto& sprites = player->getPartSprites();
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[0]->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprites[1]->getAnchorPoint(), Vec2(0.0f, 0.0f));
}

TEST_F(SSPlayerTest, CornerOffsetsDoNotAccumulate) {
    w::Animation a = simple(1, 2, 30, 0x1);
    for (auto& frame : a.frames) {
        frame.records[0].flags = 0x400 | 0x2000;
        // Corner 0 is the top-left one and corner 3 the bottom-right one. Offsets in y point down
        // in the file, so 4 lowers the top edge from 20 to 16 and -2 raises the bottom one from 0
        // to 2.
        frame.records[0].cornerDx[0] = 3;
        frame.records[0].cornerDy[0] = 4;
        frame.records[0].cornerDx[3] = -1;
        frame.records[0].cornerDy[3] = -2;
    }
    SSPlayer* player = load(a);
    player->playAtLoop();
    std::vector<engine::V3F_C4B_T2F_Quad> seen;
    // Both frames carry the same offsets and are shown twice over. If a layout added them to the
    // corners already moved, the top-left x would go 3, 6, 9, 12 instead of staying at 3.
    for (int i = 0; i < 4; ++i) {
        player->update(1.0f / 30);
        seen.push_back(player->getPartSprites()[0]->getQuad());
    }
    for (const auto& q : seen) {
        EXPECT_FLOAT_EQ(q.tl.vertices.x, 0 + 3.0f);
        EXPECT_FLOAT_EQ(q.tl.vertices.y, 20 - 4.0f);
        EXPECT_FLOAT_EQ(q.br.vertices.x, 10 - 1.0f);
        EXPECT_FLOAT_EQ(q.br.vertices.y, 0 + 2.0f);
        EXPECT_FLOAT_EQ(q.bl.vertices.x, 0.0f);
        EXPECT_FLOAT_EQ(q.tr.vertices.y, 20.0f);
    }
}

TEST_F(SSPlayerTest, HiddenPartsAndMissingPictures) {
    w::Animation a = simple(4, 1, 30, 0, {"a.png", "missing.png", "b.png"});
    a.parts[1].hidden = true;
    a.parts[2].image = 1;  // the picture cannot be loaded
    a.parts[3].image = 2;  // index kept after the missing one
    a.frames[0].records[0].flags = 0x4;  // hidden in this frame
    SSPlayer* player = load(a);
    EXPECT_EQ(player->getImageList()->size(), 3u);
    EXPECT_EQ(player->getImageList()->getTexture(1), nullptr);
    // The picture that failed to load keeps its slot as null, so the part indices stored in the
    // file still point at the right pictures. Indices outside the list give null as well.
    EXPECT_NE(player->getImageList()->getTexture(2), nullptr);
    EXPECT_EQ(player->getImageList()->getTexture(7), nullptr);
    EXPECT_EQ(player->getImageList()->getTexture(-1), nullptr);
    auto draws = draw(player);
    // Of the four parts, the root is hidden by its record, p1 by its part entry, and p2 has no
    // picture, which leaves p3 alone.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(keysOf(draws), (std::vector<std::string>{"b.png"}));
    EXPECT_EQ(player->getPartStates()[2]->sprite, nullptr);
    EXPECT_NE(player->getPartStates()[3]->sprite, nullptr);
}

TEST_F(SSPlayerTest, BatchNodesByTextureRunThenRecordOrder) {
    // Header bits 0-2 clear: one batch node per run of one texture.
    w::Animation a;
    a.images = {"a.png", "b.png"};
    a.parts = {{"a1", -1, 0, false, 0}, {"b1", 0, 1, false, 0}, {"a2", 0, 0, false, 0}, {"a3", 0, 0, false, 0},
               {"b2", 0, 1, false, 2}};
    w::Frame f0;
    // The pictures run a, b, a a. A batch node draws one texture, and the drawing order has to
    // follow the records, so the two runs of a cannot share a node: three nodes for four sprites.
    f0.records = {rec(0, 1), rec(1, 2), rec(2, 3), rec(3, 4)};  // a b a a
    w::Frame f1;
    f1.records = {rec(1, 5), rec(0, 6), rec(4, 7), rec(2, 8)};  // b a b a
    a.frames = {f0, f1};
    SSPlayer* player = load(a);
    auto draws = draw(player);
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(keysOf(draws), (std::vector<std::string>{"a.png", "b.png", "a.png", "a.png"}));
    std::vector<float> xs;
    for (const auto& d : draws) xs.push_back(d.positions[0].x);
    EXPECT_EQ(xs, (std::vector<float>{1 - 5, 2 - 5, 3 - 5, 4 - 5}));
    // Three batch nodes: a, b, a.
    std::vector<engine::SpriteBatchNode*> nodes;
    for (engine::Node* child : player->getChildren()) {
        auto* node = dynamic_cast<engine::SpriteBatchNode*>(child);
        ASSERT_NE(node, nullptr);
        nodes.push_back(node);
    }
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->getCapacity(), 29u);
    EXPECT_EQ(nodes[2]->getChildrenCount(), 2u);
    // Batch-node sprites keep the node's blend function (none set per part).
    EXPECT_EQ(draws[1].blend, engine::BlendFunc::alphaPremultiplied());

    player->playAtLoop();
    player->update(1.0f / 30);  // frame 1: b a b a
    draws = draw(player);
    EXPECT_EQ(keysOf(draws), (std::vector<std::string>{"b.png", "a.png", "b.png", "a.png"}));
    xs.clear();
    for (const auto& d : draws) xs.push_back(d.positions[0].x);
    EXPECT_EQ(xs, (std::vector<float>{5 - 5, 6 - 5, 7 - 5, 8 - 5}));
    // Frame 1 needs the runs b, a, b, a. The first node holds a and cannot serve the first run
    // without breaking the order, so it stays empty; the second and third serve the first two
    // runs, and two new nodes at the end serve the rest, 3 + 2 = 5.
    EXPECT_EQ(player->getChildrenCount(), 5u);  // nodes a b a (reused), then b and a added
}

TEST_F(SSPlayerTest, DirectSpritesBlendFunctions) {
    w::Animation a = simple(2, 1, 30, 0x1);
    a.parts[1].blendType = 2;
    SSPlayer* player = load(a);
    auto draws = draw(player);
    ASSERT_EQ(draws.size(), 2u);
    // Pictures are premultiplied at load.
    EXPECT_EQ(draws[0].blend, (engine::BlendFunc{engine::blend::ONE, engine::blend::ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(draws[1].blend, (engine::BlendFunc{engine::blend::ONE, engine::blend::ONE}));
    EXPECT_EQ(draws[0].program, engine::ShaderProgram::kPositionTextureColor);
    // With header bit 0 set the part sprites are the player's direct children, one per record,
    // with no batch node between.
    EXPECT_EQ(player->getChildrenCount(), 2u);
}

TEST_F(SSPlayerTest, ColourBlendProgramGetsCornerColoursAndUniforms) {
    // Whether the colour-blend program works is remembered outside the sprites, so the test starts
    // by forgetting what earlier sprites found out.
    SSSprite::resetColorBlendProgram();
    w::Animation a = simple(2, 1, 30, 0x2);
    w::Record& r = a.frames[0].records[0];
    r.flags = 0x200 | 0x4000 | 0x10000;
    r.opacity = 51;
    r.colorBlendFunc = 2;
    // Colours are packed with alpha on top: 0x80FF0000 is full red with alpha 128, and 0x4000FF00
    // is full green with alpha 64. Corner 1 of the record is the top-right one, which comes last
    // in the quad's order.
    r.colorAll = 0x80FF0000u;
    r.cornerColors[1] = 0x4000FF00u;
    SSPlayer* player = load(a);
    auto draws = draw(player);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].program, SSSprite::kProgramName);
    // Deliberate: with the program the source factor is SRC_ALPHA even though
    // pictures are premultiplied (semi-transparent edges come out darker).
    EXPECT_EQ(draws[0].blend, (engine::BlendFunc{engine::blend::SRC_ALPHA, engine::blend::ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(draws[0].uniforms.ints.at("u_selector"), 2);
    // The opacity travels to the shader as a fraction: 51 / 255 = 0.2.
    EXPECT_NEAR(draws[0].uniforms.floats.at("u_alpha"), 0.2f, 1e-6);
    // Colours in bl, br, tl, tr order: common colour except the top-right.
    ASSERT_EQ(draws[0].colors.size(), 4u);
    EXPECT_EQ(draws[0].colors[0], (engine::Color4B{255, 0, 0, 128}));
    EXPECT_EQ(draws[0].colors[3], (engine::Color4B{0, 255, 0, 64}));
    // No colour flags: white with alpha 0, blend function as before (0).
    EXPECT_EQ(draws[1].colors[0], (engine::Color4B{255, 255, 255, 0}));
    EXPECT_EQ(draws[1].uniforms.ints.at("u_selector"), 0);
    EXPECT_FLOAT_EQ(draws[1].uniforms.floats.at("u_alpha"), 1.0f);
}

TEST_F(SSPlayerTest, BrokenColourBlendProgramFallsBackForGood) {
    SSSprite::resetColorBlendProgram();
    engine::ShaderProgram* broken = engine::ShaderProgram::create(SSSprite::kProgramName, "void main(){}", "void main(){}");
    // Registering this program under the name the sprites look up makes them find it in place of
    // building their own, so the failure path runs without a faulty shader compiler.
    engine::ShaderProgram::addProgram(broken, SSSprite::kProgramName);  // no uniforms: unusable
    SSSprite* sprite = SSSprite::create();
    sprite->changeShaderProgram(true);
    EXPECT_FALSE(sprite->isCustomShaderProgramEnabled());
    EXPECT_EQ(sprite->getShaderProgram()->getName(), engine::ShaderProgram::kPositionTextureColor);
    // Remembered: not tried again even once a good program could be made.
    engine::ShaderProgram::removeProgram(SSSprite::kProgramName);
    sprite->changeShaderProgram(true);
    EXPECT_FALSE(sprite->isCustomShaderProgramEnabled());
    // Only this reset clears the remembered failure; after it the sprite tries again and succeeds.
    SSSprite::resetColorBlendProgram();
    sprite->changeShaderProgram(true);
    EXPECT_TRUE(sprite->isCustomShaderProgramEnabled());
    sprite->changeShaderProgram(false);
    EXPECT_EQ(sprite->getShaderProgram()->getName(), engine::ShaderProgram::kPositionTextureColor);
    sprite->setOpacity(102);
    // 102 / 255 = 0.4.
    EXPECT_FLOAT_EQ(sprite->getAlpha(), 0.4f);
}

TEST_F(SSPlayerTest, ParentTransformsFollowTheHierarchy) {
    w::Animation a = simple(3, 1, 30, 0x1 | 0x8);
    a.parts[2].parent = 1;
    w::Record& root = a.frames[0].records[0];
    root = rec(0, 100, 0, 0x40);
    root.rotation = -90.0f;  // sprite rotation +90 (clockwise)
    w::Record& arm = a.frames[0].records[1];
    arm = rec(1, 10, 0, 0x80 | 0x100);
    arm.scaleX = 2.0f;
    arm.scaleY = 2.0f;
    a.frames[0].records[2] = rec(2, 5, 0);
    SSPlayer* player = load(a);
    const auto& states = player->getPartStates();
    EXPECT_TRUE(states[0]->transform.isIdentity());
    // The arm (part 1): translated by the root's position, turned by the root's rotation.
    Vec2 p1 = states[1]->transform.apply(Vec2(10, 0));
    EXPECT_NEAR(p1.x, 100, 1e-3);
    EXPECT_NEAR(p1.y, -10, 1e-3);
    // The hand (part 2) goes through the arm (scale 2) and the root.
    Vec2 p2 = states[2]->transform.apply(Vec2(5, 0));
    // The hand's x of 5 is doubled by the arm's scale and added to the arm's own 10, so in the
    // root's space it lies at 20. Sending that point through the arm's transform must give the
    // same place as the hand's transform does.
    Vec2 expected = states[1]->transform.apply(Vec2(10 + 5 * 2, 0));
    EXPECT_NEAR(p2.x, expected.x, 1e-3);
    EXPECT_NEAR(p2.y, expected.y, 1e-3);
    ASSERT_TRUE(states[2]->sprite->hasAdditionalTransform());
    // A part without a parent needs no extra transform, so its sprite must not be given one, not
    // even an identity.
    EXPECT_FALSE(states[0]->sprite->hasAdditionalTransform());
}

namespace {

// Parent transforms over a chain root -> arm -> hand. Frame 0 shows the root
// and the hand, frame 1 the root and the arm (the hand has no record), so the
// sprite that showed the hand shows the arm in frame 1.
w::Animation handThenArm() {
    w::Animation a = simple(3, 2, 30, 0x8);
    a.parts[2].parent = 1;
    a.frames[0].records = {rec(0, 100, 0), rec(2, 7, 0)};
    a.frames[1].records = {rec(0, 100, 0), rec(1, -8, 0)};
    return a;
}

std::vector<Vec2> positionsOf(const std::vector<RecordedCommand>& draws) {
    std::vector<Vec2> out;
    for (const RecordedCommand& d : draws) out.insert(out.end(), d.positions.begin(), d.positions.end());
    return out;
}

void expectSamePositions(const std::vector<Vec2>& got, const std::vector<Vec2>& expected, const char* what) {
    // An ASSERT leaves only this helper and not the calling test. It has to come first, since the
    // loop indexes both lists by the size of one.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-3) << what << " corner " << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-3) << what << " corner " << i;
    }
}

}  // namespace

TEST_F(SSPlayerTest, APartMissingFromAFrameHasNoSprite) {
    // What frame 1 looks like when it is the first frame shown.
    w::Animation fresh = handThenArm();
    // Dropping frame 0 makes the second frame the only one, so the reference player never has a
    // sprite for the hand.
    fresh.frames.erase(fresh.frames.begin());
    SSPlayer* reference = load(fresh, "fresh.ssba");
    const std::vector<Vec2> expected = positionsOf(draw(reference));
    ASSERT_EQ(expected.size(), 8u);
    // Index 4 is the bottom-left corner of the second sprite: the root at 100, the arm at -8 from
    // it, and 5 for half the sprite's width make 87.
    EXPECT_NEAR(expected[4].x, 100 - 8 - 5, 1e-3);  // the arm, under the root

    // Shown after frame 0, on its own and driven by a batch that takes over
    // the player after frame 0 was laid out in its own batch nodes.
    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    SSPlayerBatch* batch = SSPlayerBatch::create();
    scene->addChild(batch);
    for (bool batched : {false, true}) {
        const char* what = batched ? "batch-driven" : "on its own";
        SSPlayer* player = load(handThenArm(), batched ? "batched.ssba" : "alone.ssba");
        ASSERT_TRUE(player);
        const auto& states = player->getPartStates();
        EXPECT_NE(states[2]->sprite, nullptr) << what;
        std::vector<Vec2> got;
        if (batched) {
            // Frame 0 laid out in the player's own batch nodes, which alone
            // hold its sprites once a frame has passed.
            scene->addChild(player);
            app.stepFrame(1.0f / 60);
            EXPECT_EQ(player->getFrameNo(), 0);
            // The frame above drained the pool, so the scene holds the only reference; without
            // this retain, removeFromParent would delete the player before the batch can take it.
            player->retain();
            player->removeFromParent();
            player->setFrameNo(1);
            batch->addChild(player);
            player->release();
            // Clears what earlier frames recorded, so the commands read below come from the one
            // frame that follows.
            app.renderer().clear();
            app.stepFrame(1.0f / 60);
            got = positionsOf(app.renderer().drawCommands());
        } else {
            player->setFrameNo(1);
            // Passing no time makes the update lay out the frame just set without moving on from
            // it.
            player->update(0);
            got = positionsOf(draw(player));
        }
        EXPECT_EQ(player->getFrameNo(), 1) << what;
        EXPECT_EQ(states[2]->sprite, nullptr) << what;  // no record for the hand
        ASSERT_NE(states[1]->sprite, nullptr) << what;
        SSPlayer::PartState hand;
        // The call still succeeds for a part that has no record in the frame; only its sprite is
        // null. Callers must therefore check the sprite even after a true result.
        ASSERT_TRUE(player->getPartState(hand, "p2"));
        EXPECT_EQ(hand.sprite, nullptr) << what;
        expectSamePositions(got, expected, what);
    }
}

TEST_F(SSPlayerTest, CacheEntriesOutliveClearCache) {
    // An entry handed out keeps its motion set and image list after the
    // cache is cleared.
    content.writeSsba("dlc/ss/00077/00077_0_000.ssba", simple(1, 1, 30, 0, {"a.png"}));
    content.writePng("dlc/ss/00077/a.png", 8, 8);
    SsbaCache* cache = SsbaCache::getInstance();
    cache->clearCache();
    // One entry is copied and the other bound by reference, since callers may hold it either way.
    // Neither may depend on the cache's own references once it is cleared and the pool is drained.
    SsbaCache::Entry entry = cache->get(77, "00077", "dlc/ss/00077/", false);
    const SsbaCache::Entry& bound = cache->get(77, "00077", "dlc/ss/00077/", false);
    cache->clearCache();
    engine::AutoreleasePool::getInstance()->clear();
    for (const SsbaCache::Entry* e : {static_cast<const SsbaCache::Entry*>(&entry), &bound}) {
        ASSERT_TRUE(e->motions);
        // Only motion 0 has a file, yet the set has its 22 slots.
        EXPECT_EQ(e->motions->size(), 22u);
        ASSERT_NE(e->imageList, nullptr);
        EXPECT_EQ(e->imageList->size(), 1u);
        EXPECT_NE(e->imageList->getTexture(0), nullptr);
    }
    SsbaCache::Entry copy;
    copy = entry;
    EXPECT_EQ(copy.imageList, entry.imageList);
}

namespace {

// Everything a drawn quad shows: texture, corners in world space, texture
// coordinates, colours, blend function and program.
class QuadRecorder : public engine::Renderer {
public:
    struct Quad {
        const engine::Texture2D* texture;
        // Eight numbers for each of the four corners: x, y, u, v, red, green, blue, alpha, with
        // the corners in the order bl, br, tl, tr. Corner i starts at 8 * i, so value 17 of a
        // failed check is the y of the top-left corner.
        float values[4 * 8];
        engine::BlendFunc blend;
        const engine::ShaderProgram* program;
    };
    std::vector<Quad> quads;
    void drawQuads(const engine::Texture2D* texture, const engine::V3F_C4B_T2F_Quad* list, int count,
                   const AffineTransform& world, const engine::BlendFunc& blend, const engine::ShaderProgram* program,
                   const engine::Uniforms&) override {
        // Quads are stored one by one with the world transform already applied. It then makes no
        // difference how they were grouped into draw calls or how the position was split between
        // corners and transform; only what ends up on the screen is compared.
        for (int q = 0; q < count; ++q) {
            Quad out{texture, {}, blend, program};
            const engine::V3F_C4B_T2F* corners[4] = {&list[q].bl, &list[q].br, &list[q].tl, &list[q].tr};
            for (int i = 0; i < 4; ++i) {
                Vec2 p = world.apply(Vec2(corners[i]->vertices.x, corners[i]->vertices.y));
                const engine::Color4B& c = corners[i]->colors;
                float* v = out.values + 8 * i;
                v[0] = p.x, v[1] = p.y, v[2] = corners[i]->texCoords.u, v[3] = corners[i]->texCoords.v;
                v[4] = c.r, v[5] = c.g, v[6] = c.b, v[7] = c.a;
            }
            quads.push_back(out);
        }
    }
    void drawTriangles(const Vec2*, const engine::Color4B*, int, const AffineTransform&, const engine::BlendFunc&,
                       const engine::ShaderProgram*) override {}
    void pushScissor(const engine::Rect&) override {}
    void popScissor() override {}
};

std::vector<QuadRecorder::Quad> quadsOf(engine::Node* node) {
    // The recorder sees the node under an identity parent, so the node's own position and scale
    // are part of the result while those of anything above it are not.
    QuadRecorder recorder;
    node->visit(recorder, AffineTransform::identity());
    return recorder.quads;
}

}  // namespace

TEST_F(SSPlayerTest, AFrameLooksTheSameWhateverWasShownBefore) {
    // Frames that change pictures, rectangles, opacities, flips, corner
    // offsets and record counts; each is shown after the others and must
    // draw as it does when it is the first frame shown.
    w::Animation base;
    base.images = {"a.png", "b.png"};
    base.parts = {{"p0", -1, 0, false, 0}, {"p1", 0, 1, false, 0}, {"p2", 1, 0, false, 2}, {"p3", 0, 0, false, 0}};
    auto r = [](int part, int x, int opacity, uint32_t flags = 0) {
        w::Record record = rec(part, x, part, flags | 0x200);
        record.opacity = opacity;
        record.srcX = 4;
        // Each record carries corner offsets, but only the one for p2 in the first frame sets the
        // flags 0x400 and 0x2000 that put them to use. Offsets applied without the flags, or left
        // on a reused sprite, would show.
        record.cornerDx[0] = 3;
        record.cornerDy[3] = -2;
        return record;
    };
    w::Frame f0, f1, f2, f3;
    f0.records = {r(0, 1, 100), r(1, 2, 255), r(2, 3, 255, 0x400 | 0x2000), r(3, 4, 50)};
    f1.records = {r(1, 5, 100), r(0, 6, 255)};
    f2.records = {r(2, 7, 255), r(3, 8, 50, 0x1), r(0, 9, 100, 0x2), r(1, 10, 7)};
    f2.records[2].srcWidth = 12;
    // The last frame has no records at all. It must draw nothing, and the frame shown after it has
    // to bring back sprites that had gone out of use.
    base.frames = {f0, f1, f2, f3};
    const std::vector<int> order = {0, 1, 2, 3, 0, 2, 1, 0};
    // The layouts differ by header: none of these bits gives batch nodes, bit 0 direct sprites,
    // bit 1 the colour-blend program, and bit 3 parent transforms. Each reuses its sprites in its
    // own way, so each goes through the whole order.
    for (uint32_t flags : {0x0u, 0x1u, 0x2u, 0x8u}) {
        w::Animation played = base;
        played.headerFlags = flags;
        const std::string name = "played" + std::to_string(flags) + ".ssba";
        SSPlayer* player = load(played, name);
        ASSERT_TRUE(player);
        player->retain();
        for (std::size_t step = 0; step < order.size(); ++step) {
            const int frame = order[step];
            w::Animation alone = played;
            // The reference holds the wanted frame as its only one, so it shows that frame right
            // after loading and has nothing from before to clear away.
            alone.frames = {played.frames[static_cast<std::size_t>(frame)]};
            SSPlayer* fresh = load(alone, "alone" + std::to_string(flags) + "_" + std::to_string(frame) + ".ssba");
            ASSERT_TRUE(fresh);
            player->setFrameNo(frame);
            player->update(0);
            const auto got = quadsOf(player);
            const auto expected = quadsOf(fresh);
            const std::string what = "flags " + std::to_string(flags) + " step " + std::to_string(step);
            ASSERT_EQ(got.size(), expected.size()) << what;
            for (std::size_t q = 0; q < got.size(); ++q) {
                EXPECT_EQ(got[q].texture, expected[q].texture) << what << " quad " << q;
                EXPECT_EQ(got[q].blend, expected[q].blend) << what << " quad " << q;
                EXPECT_EQ(got[q].program, expected[q].program) << what << " quad " << q;
                for (int v = 0; v < 32; ++v) {
                    EXPECT_NEAR(got[q].values[v], expected[q].values[v], 1e-4) << what << " quad " << q << " value " << v;
                }
            }
        }
        player->release();
    }
}

namespace {

// The tree drawn the generic way: every node's own Node::visit.
std::vector<QuadRecorder::Quad> quadsOfGenericVisit(engine::Node* node, const AffineTransform& world) {
    QuadRecorder recorder;
    // The qualified call goes round the player's own visit, which gives the reference for
    // comparing. Calling visit in the plain way here would compare the player's drawing with
    // itself.
    node->engine::Node::visit(recorder, world);
    return recorder.quads;
}

}  // namespace

TEST_F(SSPlayerTest, APlayerDrawsItsTreeAsTheGenericVisitDoes) {
    // The player draws its part sprites itself; whatever else is in its tree
    // (nodes of others, children given to part sprites, hidden nodes, nodes
    // behind it) must come out exactly as each node's own visit draws it.
    w::Animation base;
    base.images = {"a.png", "b.png"};
    base.parts = {{"p0", -1, 0, false, 0}, {"p1", 0, 1, false, 0}, {"p2", 1, 0, false, 2}, {"p3", 0, 0, false, 0},
                  {"p4", 3, 1, false, 0}};
    w::Frame frame;
    for (int i = 0; i < 5; ++i) {
        w::Record record = rec(i, 3 * i + 1, 2 * i - 3, 0x40 | 0x80 | 0x200 | (i == 2 ? 0x400u : 0u));
        record.rotation = 17.0f * static_cast<float>(i) - 20.0f;
        record.scaleX = 1.0f + 0.25f * static_cast<float>(i);
        record.opacity = 120 + 30 * i;
        record.originX = 3;
        record.originY = 7;
        record.cornerDx[0] = 2;
        frame.records.push_back(record);
    }
    base.frames = {frame, frame};
    // Frame 1 differs from frame 0 in the root's x, so setFrameNo(1) below makes the player lay
    // itself out a second time before it is drawn.
    base.frames[1].records[0].posX = 40;
    // The transform scales, shears and shifts by unlike amounts, so a factor left out or applied
    // in the wrong order cannot cancel out.
    const AffineTransform parentWorld = AffineTransform::make(0.75f, 0.1f, -0.2f, 1.25f, 13.5f, -7.25f);
    engine::Texture2D* picture = engine::TextureCache::getInstance()->addImage("anim/b.png");
    ASSERT_NE(picture, nullptr);
    for (uint32_t flags : {0x0u, 0x1u, 0x2u, 0x8u}) {
        w::Animation played = base;
        played.headerFlags = flags;
        SSPlayer* player = load(played, "tree" + std::to_string(flags) + ".ssba");
        ASSERT_TRUE(player);
        player->setPosition(31.0f, 47.0f);
        player->setScale(0.5f);
        player->setRotation(12.0f);
        player->setFrameNo(1);
        player->update(0);
        const std::string what = "flags " + std::to_string(flags);
        // Draws the same tree in the same state twice, first by the generic visit and then by the
        // player's own, so a difference can only come from the drawing. The ASSERT inside leaves
        // just the lambda; the later steps still run.
        auto expectSameDrawing = [&](const std::string& step) {
            const auto expected = quadsOfGenericVisit(player, parentWorld);
            QuadRecorder recorder;
            player->visit(recorder, parentWorld);
            ASSERT_EQ(recorder.quads.size(), expected.size()) << what << ", " << step;
            for (std::size_t q = 0; q < expected.size(); ++q) {
                const auto& got = recorder.quads[q];
                EXPECT_EQ(got.texture, expected[q].texture) << what << ", " << step << " quad " << q;
                EXPECT_EQ(got.blend, expected[q].blend) << what << ", " << step << " quad " << q;
                EXPECT_EQ(got.program, expected[q].program) << what << ", " << step << " quad " << q;
                // The values must match bit for bit. The player's own drawing has to multiply its
                // transforms in the same order as the generic visit does, since another grouping
                // could round differently.
                EXPECT_EQ(0, std::memcmp(got.values, expected[q].values, sizeof got.values))
                    << what << ", " << step << " quad " << q;
            }
        };
        expectSameDrawing("as laid out");
        ASSERT_FALSE(player->getChildren().empty());
        engine::Node* first = player->getChildren().front();
        // The first child is either a batch node with part sprites in it or, without batch nodes,
        // a part sprite itself. Either way part ends up as a part sprite, so the child added to it
        // lies below one.
        engine::Node* part = first->getChildren().empty() ? first : first->getChildren().front();
        // A picture under a part sprite, one in front of the player's own
        // drawing and one behind it, one inside the first child.
        engine::Sprite* underPart = engine::Sprite::createWithTexture(picture);
        underPart->setPosition(5.0f, 6.0f);
        part->addChild(underPart);
        engine::Sprite* behind = engine::Sprite::createWithTexture(picture);
        behind->setRotation(30.0f);
        // A negative z-order puts this node before the player's own picture, and the 3 further
        // down puts the other one after the parts. Equal handling of both sides is what the next
        // comparisons check.
        player->addChild(behind, -1);
        engine::Sprite* inFront = engine::Sprite::createWithTexture(picture);
        inFront->setScale(2.0f);
        player->addChild(inFront, 3);
        engine::Sprite* inFirst = engine::Sprite::createWithTexture(picture);
        first->addChild(inFirst);
        expectSameDrawing("with others' nodes");
        // The player's own picture comes between the nodes behind and the rest.
        player->setTexture(picture);
        player->setTextureRect(engine::Rect(0, 0, 8, 8));
        expectSameDrawing("with the player's own picture");
        // Hidden nodes draw nothing, nor does anything under them.
        engine::Sprite* hidden = player->getPartStates()[3]->sprite;
        // The part must have a sprite of its own and no children. Otherwise hiding it would also
        // hide one of the nodes added above, and the step would check something else.
        ASSERT_NE(hidden, nullptr) << what;
        ASSERT_TRUE(hidden->getChildren().empty()) << what;
        hidden->setVisible(false);
        expectSameDrawing("a part hidden");
        first->setVisible(false);
        expectSameDrawing("the first child hidden");
        player->setVisible(false);
        // Checked for emptiness on its own, because the comparison after it would also pass if
        // both ways drew the same unwanted quads.
        EXPECT_TRUE(quadsOfGenericVisit(player, parentWorld).empty()) << what;
        expectSameDrawing("the player hidden");
    }
}

TEST_F(SSPlayerTest, TurnedParentsGiveTheSameQuadsWhateverWasShownBefore) {
    // Parent transforms (header bit 3) of turned, scaled parents: each frame,
    // shown after others, draws exactly as when it is the first frame shown.
    w::Animation base;
    base.headerFlags = 0x8;
    base.images = {"a.png"};
    base.parts = {{"p0", -1, 0, false, 0}, {"p1", 0, 0, false, 0}, {"p2", 0, 0, false, 0}, {"p3", 1, 0, false, 0},
                  {"p4", 3, 0, false, 0}};
    for (int f = 0; f < 3; ++f) {
        w::Frame frame;
        for (int i = 0; i < 5; ++i) {
            w::Record record = rec(i, 5 * i + f, 3 * i, 0x40 | 0x80 | 0x100);
            // In frame 1 all the parts share the small turn of 0.3 degrees, while in frames 0 and
            // 2 the angle depends on the part: part 2 in frame 2 gets 74 + 22 + 0.3 = 96.3. Going
            // to and from frame 1 shows whether a sine or cosine kept from an earlier angle is
            // still in use.
            record.rotation = static_cast<float>(f == 1 ? 0 : 37 * i + 11 * f) + 0.3f;
            record.scaleX = 1.0f + 0.1f * static_cast<float>(i + f);
            record.scaleY = 0.75f;
            frame.records.push_back(record);
        }
        base.frames.push_back(frame);
    }
    SSPlayer* player = load(base, "turned.ssba");
    ASSERT_TRUE(player);
    player->retain();
    // The order holds jumps both ways and frame 1 twice running, so both a changed frame and an
    // unchanged one are laid out again.
    for (int frame : {0, 1, 0, 2, 1, 1, 0, 2}) {
        w::Animation alone = base;
        alone.frames = {base.frames[static_cast<std::size_t>(frame)]};
        SSPlayer* fresh = load(alone, "turned_alone" + std::to_string(frame) + ".ssba");
        ASSERT_TRUE(fresh);
        player->setFrameNo(frame);
        player->update(0);
        const auto got = quadsOf(player);
        const auto expected = quadsOf(fresh);
        ASSERT_EQ(got.size(), expected.size()) << "frame " << frame;
        for (std::size_t q = 0; q < got.size(); ++q) {
            // Bytes are compared because parent transforms are products of several matrices:
            // updating an old product in place, instead of building it anew, would leave small
            // rounding errors that a tolerance hides.
            EXPECT_EQ(0, std::memcmp(got[q].values, expected[q].values, sizeof got[q].values))
                << "frame " << frame << " quad " << q;
        }
    }
    player->release();
}

TEST_F(SSPlayerTest, BatchDriverSharesNodesBetweenPlayers) {
    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    SSPlayerBatch* batch = SSPlayerBatch::create();
    scene->addChild(batch);
    SSPlayer* one = load(simple(2, 4), "one.ssba");
    SSPlayer* two = load(simple(2, 4), "two.ssba");
    one->setPosition(100, 0);
    two->setPosition(300, 0);
    batch->addChild(one);
    batch->addChild(two);
    // The batch hands its players on to a container, so getParent does not give the batch itself.
    EXPECT_EQ(one->getParent(), batch->getContainer());
    one->playAtLoop();
    two->playAtLoop();
    app.renderer().clear();
    app.stepFrame(1.0f / 30);
    EXPECT_EQ(one->getFrameNo(), 1);
    EXPECT_EQ(two->getFrameNo(), 1);
    // Both players' parts sit in one pair's sprite batch node, in player order.
    ASSERT_EQ(batch->getPool()->getChildrenCount(), 1u);
    auto draws = app.renderer().drawCommands();
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_NEAR(draws[0].positions[0].x, 100 + 1 - 5, 1e-3);
    EXPECT_NEAR(draws[2].positions[0].x, 300 + 1 - 5, 1e-3);
    // Removed from the batch, the player drives itself again.
    two->retain();
    batch->removeChild(two, false);
    scene->addChild(two);
    two->release();
    app.stepFrame(1.0f / 30);
    // One more frame for each player: were the second still driven by the batch as well as by its
    // own update, it would be at 3, and driven by neither it would be at 1.
    EXPECT_EQ(two->getFrameNo(), 2);
    EXPECT_EQ(one->getFrameNo(), 2);
}

TEST_F(SSPlayerTest, UnreadableAndRefusedFilesGiveNoPlayer) {
    engine::Log::Capture log;
    ssba::AnimationPtr data;
    SSPlayer* player = nullptr;
    SSImageList* list = nullptr;
    // A failed load has to leave all three results null, so a caller can check any one of them.
    SSPlayerHelper::createFromFile(&data, &player, &list, "none.ssba", "anim/");
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(player, nullptr);
    EXPECT_EQ(list, nullptr);
    // The picture name leads out of the animation's folder. The whole file is refused for it, not
    // just the picture, and no player is made.
    w::Animation bad = simple(1, 1, 30, 0, {"../../etc/passwd"});
    content.writeSsba("anim/bad.ssba", bad);
    SSPlayerHelper::createFromFile(&data, &player, &list, "bad.ssba", "anim/");
    EXPECT_EQ(player, nullptr);
    EXPECT_TRUE(log.contains("refused"));
    EXPECT_EQ(SSPlayer::create(nullptr, nullptr), nullptr);
}

TEST_F(SSPlayerTest, SetAnimationReusesStatesAndShowsFrameZero) {
    SSPlayer* player = load(simple(2, 3, 30, 0x1));
    player->playAtLoop();
    player->update(2.0f / 30);
    EXPECT_EQ(player->getFrameNo(), 2);
    // Reads the same file once more, which gives a second animation with the same number of parts;
    // the equal number is what allows the states to be kept.
    ssba::AnimationPtr other = SSPlayerHelper::loadFile("x.ssba", "anim/");
    SSImageList* list = SSImageList::create(other.get(), "anim/");
    // Callers may hold pointers to part states, so replacing the animation by one with as many
    // parts must not move them.
    SSPartState* firstState = player->getPartStates()[0];
    player->setAnimation(other, list, true);
    EXPECT_EQ(player->getPartStates()[0], firstState);  // same count: states kept and reset
    EXPECT_EQ(player->getFrameNo(), 0);
    EXPECT_FLOAT_EQ(player->getStep(), 1.0f);
    // In these animations x equals the frame number, so 0 shows that the state was filled from
    // frame 0 again and not left at frame 2.
    EXPECT_EQ(player->getPartStates()[1]->x, 0.0f);
    player->setChildVisibleAll(false);
    // The loop looks at the direct children, which are the part sprites here because header bit 0
    // is set.
    for (auto* child : player->getChildren()) EXPECT_FALSE(child->isVisible());
    player->clearAnimation();
    EXPECT_FALSE(player->hasAnimation());
    player->update(1.0f / 30);  // nothing to do
}

namespace {

// Replaces the player's animation from inside a user-data call.
class Replacer : public SSPlayerDelegate {
public:
    ssba::AnimationPtr next;
    SSImageList* images = nullptr;
    int calls = 0;
    void onUserData(SSPlayer* player, const SSPlayerUserData&, int, const char*) override {
        ++calls;
        // Only the first call replaces the animation. The count shows whether the player went on
        // delivering records of the old one afterwards.
        if (calls == 1) player->setAnimation(next, images, true);
    }
};

// Takes the player off its parent (the last reference) when it stops.
class Remover : public engine::Ref {
public:
    int stops = 0;
    void onStopped(engine::Node* node) {
        ++stops;
        node->removeFromParent();
    }
};

}  // namespace

TEST_F(SSPlayerTest, CallbacksMayReplaceOrDropThePlayer) {
    w::Animation a = simple(1, 10);
    for (auto& frame : a.frames) frame.userData.push_back(w::UserData{0x1, 0, 1, {}, {}, ""});
    SSPlayer* player = load(a);
    Replacer replacer;
    // load has just written x.ssba, so this reads the same ten frames as a separate animation
    // object. The later comparison with getAnimation can tell the two apart.
    replacer.next = SSPlayerHelper::loadFile("x.ssba", "anim/");
    replacer.images = SSImageList::create(replacer.next.get(), "anim/");
    player->setDelegate(&replacer);
    player->playAtLoop();
    // The step covers five frames with one record each. After the first delivery the frame list
    // being walked is no longer the player's, so going on would read the old animation, and the
    // frame number must stay at the new one's 0.
    player->update(5.0f / 30);  // the first delivery replaces the animation: the rest of the step is dropped
    EXPECT_EQ(replacer.calls, 1);
    EXPECT_EQ(player->getAnimation(), replacer.next);
    EXPECT_EQ(player->getFrameNo(), 0);
    // The delegate lives on this test's stack while the player is left to the pool, so it is taken
    // off before it can go out of scope.
    player->setDelegate(nullptr);

    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    SSPlayer* doomed = load(simple(1, 3), "doomed.ssba");
    scene->addChild(doomed);
    // The scene keeps the player alive once the pool is drained, so the removal inside the
    // callback takes away its last lasting reference. The player must keep itself alive until its
    // update has returned.
    engine::WeakRef<SSPlayer> weak(doomed);
    Remover* remover = new Remover();
    doomed->setStopedCallFunc(remover, engine::callfuncN_selector(&Remover::onStopped));
    doomed->playAtOnce();
    app.runFrames(10, 1.0f / 30);
    EXPECT_EQ(remover->stops, 1);
    EXPECT_FALSE(weak.get());  // gone once the frame was over, without touching freed memory
    remover->release();
}

TEST_F(SSPlayerTest, StopCallbackMayRemoveItsOwnTarget) {
    engine::Scene* scene = engine::Scene::create();
    app.director()->runWithScene(scene);
    app.stepFrame();
    int closings = 0;
    auto* panel = testsupport::ClosingNode::create(&closings);
    engine::WeakRef<testsupport::ClosingNode> weak(panel);
    scene->addChild(panel);
    SSPlayer* player = load(simple(1, 3), "closing.ssba");
    // The player is in no scene, and the frame below drains the pool, so the test has to hold it.
    player->retain();
    player->setStopedCallFunc(panel, engine::callfunc_selector(&testsupport::ClosingNode::close));
    app.stepFrame();  // drains the pool: the scene holds the panel's only reference
    player->playAtOnce();
    // Closing takes the panel out of the scene, which held its only reference, while its own
    // method is still running. The player must therefore keep the target alive for the length of
    // the call, although between calls it holds it weakly.
    for (int i = 0; i < 10; ++i) player->update(1.0f / 30);
    EXPECT_EQ(closings, 1);
    EXPECT_FALSE(weak.get());
    player->release();
}

namespace {

// A listener owned only by its holder that lets itself go on the first user
// data it receives and then still counts it.
class ClosingListener : public engine::Ref, public SSPlayerDelegate {
public:
    void onUserData(SSPlayer*, const SSPlayerUserData&, int, const char*) override {
        if (owner) {
            // owner is cleared before the release so that a second call could not release again.
            // The count after it reads a member of this object, so the player has to hold the
            // listener until the call returns.
            engine::Ref* self = owner;
            owner = nullptr;
            self->release();
        }
        ++(*calls);
    }
    engine::Ref* owner = nullptr;
    int* calls = nullptr;
};

}  // namespace

TEST_F(SSPlayerTest, UserDataDelegateMayLetItselfGo) {
    w::Animation a = simple(1, 10);
    for (auto& frame : a.frames) {
        frame.userData.push_back(w::UserData{0x1, 0, 1, {}, {}, ""});
        frame.userData.push_back(w::UserData{0x1, 0, 2, {}, {}, ""});
    }
    SSPlayer* player = load(a, "closing-listener.ssba");
    int calls = 0;
    // Made with new and not handed to the pool, so its one reference is the one it drops itself.
    auto* listener = new ClosingListener();
    listener->owner = listener;
    listener->calls = &calls;
    engine::WeakRef<ClosingListener> weak(listener);
    player->setDelegate(listener);
    player->playAtLoop();
    // Three frames with two records each would make six calls. The listener goes during the first,
    // so not even the second record of the same frame may be delivered.
    player->update(3.0f / 30);  // several frames with two records each
    EXPECT_EQ(calls, 1);        // nothing more once it is gone
    EXPECT_FALSE(weak.get());
    EXPECT_EQ(player->getDelegate(), nullptr);
}

TEST(SSImageListTest, HooksAndCacheEviction) {
    sstest::TestContent content;
    content.writePng("img/a.png", 4, 4);
    content.writePng("img/b.png", 4, 4);
    // 2 x 2 pixels of four bytes make 16. The temporary vector lives until the end of the whole
    // statement, so its data is still there while createWithData runs.
    engine::Texture2D* substitute = engine::Texture2D::createWithData(std::vector<unsigned char>(16, 255).data(), 2, 2, "sub");
    engine::Texture2D* other = engine::Texture2D::createWithData(std::vector<unsigned char>(16, 255).data(), 2, 2, "other");
    SSImageList::hookTexture("b.png", substitute);
    SSImageList::hookTexture("b.png", other);  // the first one stays
    EXPECT_EQ(SSImageList::hookCount(), 1u);
    {
        engine::Log::Capture log;
        // The list of names has no count and ends at the null pointer.
        const char* names[] = {"a.png", "b.png", nullptr};
        SSImageList* list = SSImageList::create(names, "img/");
        EXPECT_EQ(list->getTexture(1), substitute);
        EXPECT_TRUE(log.contains("はhookされました"));
        // A texture also held elsewhere stays in the engine's cache.
        engine::Texture2D* a = list->getTexture(0);
        a->retain();
        list->removeAll();
        EXPECT_NE(engine::TextureCache::getInstance()->textureForKey(a->getKey()), nullptr);
        a->release();
        SSImageList* again = SSImageList::create(names, "img/");
        // The key is copied before removeAll, because the texture it belongs to may be gone
        // afterwards.
        std::string key = again->getTexture(0)->getKey();
        again->removeAll();  // last user: evicted
        EXPECT_EQ(engine::TextureCache::getInstance()->textureForKey(key), nullptr);
    }
    // Hooks are static, so leaving them set would swap b.png in the tests that run after this one.
    SSImageList::clearHooking();
    EXPECT_EQ(SSImageList::hookCount(), 0u);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST_F(SSPlayerTest, ChangesMadeFromOutsideAreUndoneWhenTheSameFrameIsShownAgain) {
    // Whatever outside code does to the player's children, the part sprites
    // or the part states between two updates that show one frame, the second
    // update leaves the frame as it looks when shown first.
    w::Animation base;
    base.images = {"a.png", "b.png"};
    base.parts = {{"p0", -1, 0, false, 0}, {"p1", 0, 1, false, 0}, {"p2", 1, 0, false, 2}, {"p3", 0, 0, false, 0}};
    w::Frame frame;
    for (int part = 0; part < 4; ++part) {
        // Rotation and opacity; a moved corner on p2; colours on p1.
        w::Record record = rec(part, 3 * part + 1, part, 0x40u | 0x200u | (part == 2 ? 0x2000u : 0u) |
                                                             (part == 1 ? 0x4000u : 0u));
        record.opacity = part == 1 ? 100 : 255;
        record.srcX = 4;
        record.rotation = 10.0f * static_cast<float>(part);
        record.cornerDx[3] = 2;
        record.colorAll = 0x80ff2000u;
        record.colorBlendFunc = 1;
        frame.records.push_back(record);
    }
    // Two equal frames: a player moved on to frame 1 must draw the same as one that still shows
    // frame 0, so the fresh player below can serve as the reference for either.
    base.frames = {frame, frame};
    engine::Texture2D* other = engine::TextureCache::getInstance()->addImage("anim/b.png");
    using Meddle = void (*)(SSPlayer*, SSSprite*, engine::Texture2D*);
    // Each entry names one outside change and carries it out, given the player, the sprite of p1
    // and a texture. The functions capture nothing, so they convert to plain function pointers. A
    // setter added to the sprite that a layout also sets belongs in this list.
    const std::vector<std::pair<const char*, Meddle>> meddlings = {
        {"moved", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setPosition(s->getPosition() + Vec2(50, 7)); }},
        {"turned and scaled",
         [](SSPlayer*, SSSprite* s, engine::Texture2D*) {
             s->setRotation(33);
             s->setScaleX(2);
             s->setAnchorPoint(Vec2(0.9f, 0.1f));
         }},
        {"all shown", [](SSPlayer* p, SSSprite*, engine::Texture2D*) { p->setChildVisibleAll(true); }},
        {"faded", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setOpacity(3); }},
        {"other picture", [](SSPlayer*, SSSprite* s, engine::Texture2D* t) { s->setTexture(t); }},
        {"flipped", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setFlipX(!s->isFlipX()); }},
        {"other rectangle", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setTextureRect(engine::Rect(1, 2, 3, 4)); }},
        {"additive", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setBlendFunc({engine::blend::ONE, engine::blend::ONE}); }},
        {"transformed",
         [](SSPlayer*, SSSprite* s, engine::Texture2D*) {
             s->setAdditionalTransform(AffineTransform::make(1, 0, 0, 1, 5, 5));
         }},
        {"corner colours",
         [](SSPlayer*, SSSprite* s, engine::Texture2D*) {
             const engine::Color4B colors[4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
             s->setCornerColors(colors);
             s->setColorBlendFunc(3);
         }},
        {"hidden", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->setVisible(false); }},
        {"taken out", [](SSPlayer*, SSSprite* s, engine::Texture2D*) { s->removeFromParentAndCleanup(false); }},
        {"a child added",
         [](SSPlayer* p, SSSprite*, engine::Texture2D* t) {
             engine::Sprite* extra = engine::Sprite::createWithTexture(t);
             p->addChild(extra);
         }},
        {"part states written",
         [](SSPlayer* p, SSSprite*, engine::Texture2D*) {
             for (SSPartState* state : p->getPartStates()) {
                 state->x = 999;
                 state->rotation = 5;
                 state->sprite = nullptr;
             }
         }},
    };
    for (uint32_t flags : {0x0u, 0x1u, 0x2u}) {
        w::Animation played = base;
        played.headerFlags = flags;
        SSPlayer* fresh = load(played, "fresh" + std::to_string(flags) + ".ssba");
        ASSERT_TRUE(fresh);
        const auto expected = quadsOf(fresh);
        for (const auto& meddling : meddlings) {
            const std::string what = std::string(meddling.first) + ", flags " + std::to_string(flags);
            // Sprites in batch nodes keep the blend function they have; a
            // sprite of the player's own put back comes after the others.
            if (flags == 0 && std::string(meddling.first) == "additive") continue;
            if (flags != 0 && std::string(meddling.first) == "taken out") continue;
            SSPlayer* player = load(played, "played" + std::to_string(flags) + ".ssba");
            ASSERT_TRUE(player) << what;
            player->setFrameNo(1);
            player->update(0);
            // This brings the player to the point where it has shown the frame already and could
            // skip work. The update after the change has to notice that skipping is no longer
            // right.
            player->update(0);  // the same frame again, nothing changed
            SSSprite* sprite = nullptr;
            SSPlayer::PartState state;
            ASSERT_TRUE(player->getPartState(state, "p1")) << what;
            sprite = static_cast<SSSprite*>(state.sprite);
            ASSERT_TRUE(sprite) << what;
            // One of the changes takes the sprite off its parent, and another clears the state's
            // pointer to it; the scope keeps the sprite alive through both.
            engine::RetainScope keep(sprite);
            meddling.second(player, sprite, other);
            player->update(0);
            const auto got = quadsOf(player);
            ASSERT_EQ(got.size(), expected.size()) << what;
            for (std::size_t q = 0; q < got.size(); ++q) {
                EXPECT_EQ(got[q].texture, expected[q].texture) << what << " quad " << q;
                EXPECT_EQ(got[q].blend, expected[q].blend) << what << " quad " << q;
                EXPECT_EQ(got[q].program, expected[q].program) << what << " quad " << q;
                for (int v = 0; v < 32; ++v)
                    EXPECT_NEAR(got[q].values[v], expected[q].values[v], 1e-4) << what << " quad " << q << " value " << v;
            }
            // The part states must be restored as well as the drawing, because callers read them:
            // one change writes x = 999, a rotation and a null sprite straight into them.
            for (std::size_t i = 0; i < fresh->getPartStates().size(); ++i) {
                const SSPartState* want = fresh->getPartStates()[i];
                const SSPartState* have = player->getPartStates()[i];
                EXPECT_EQ(have->x, want->x) << what << " part " << i;
                EXPECT_EQ(have->y, want->y) << what << " part " << i;
                EXPECT_EQ(have->rotation, want->rotation) << what << " part " << i;
                EXPECT_EQ(have->scaleX, want->scaleX) << what << " part " << i;
                EXPECT_EQ(have->sprite != nullptr, want->sprite != nullptr) << what << " part " << i;
            }
        }
    }
}

namespace {

// Everything one draw call hands the renderer, kept as it came.
class DrawRecorder : public engine::Renderer {
public:
    struct Draw {
        const engine::Texture2D* texture;
        std::vector<engine::V3F_C4B_T2F_Quad> quads;
        AffineTransform world;
        engine::BlendFunc blend;
        const engine::ShaderProgram* program;
        engine::Uniforms uniforms;
    };
    std::vector<Draw> draws;
    void drawQuads(const engine::Texture2D* texture, const engine::V3F_C4B_T2F_Quad* quads, int count,
                   const AffineTransform& world, const engine::BlendFunc& blend, const engine::ShaderProgram* program,
                   const engine::Uniforms& uniforms) override {
        // The quads are copied, since the pointer belongs to the caller and may be reused for the
        // next draw.
        draws.push_back({texture, {quads, quads + count}, world, blend, program, uniforms});
    }
    void drawTriangles(const Vec2*, const engine::Color4B*, int, const AffineTransform&, const engine::BlendFunc&,
                       const engine::ShaderProgram*) override {}
    void pushScissor(const engine::Rect&) override {}
    void popScissor() override {}
};

// Compares by memory, so it is stricter than == on floats: 0 and -0 differ, and a value off by one
// bit is caught. It suits only types without padding bytes.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The draws compare byte for byte: pictures, quads (corners, colours,
// texture coordinates), transforms, blend functions, programs, uniforms.
void expectSameDraws(const std::vector<DrawRecorder::Draw>& got, const std::vector<DrawRecorder::Draw>& expected,
                     const std::string& what, bool uniforms = true) {
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t d = 0; d < got.size(); ++d) {
        const auto& g = got[d];
        const auto& e = expected[d];
        const std::string where = what + ", draw " + std::to_string(d);
        EXPECT_EQ(g.texture, e.texture) << where;
        EXPECT_EQ(g.program, e.program) << where;
        EXPECT_TRUE(g.blend.src == e.blend.src && g.blend.dst == e.blend.dst) << where;
        EXPECT_TRUE(sameBytes(g.world, e.world)) << where;
        ASSERT_EQ(g.quads.size(), e.quads.size()) << where;
        for (std::size_t q = 0; q < g.quads.size(); ++q) EXPECT_TRUE(sameBytes(g.quads[q], e.quads[q])) << where;
        // Callers switch this off when the two players have different pasts, since a part without
        // colours may keep the selector of an earlier frame.
        if (!uniforms) continue;
        EXPECT_EQ(g.uniforms.ints, e.uniforms.ints) << where;
        ASSERT_EQ(g.uniforms.floats.size(), e.uniforms.floats.size()) << where;
        // Both maps are ordered by name and, by the check above, equally long, so walking them
        // side by side pairs equal names, and the second iterator cannot run past its end.
        for (auto i = g.uniforms.floats.begin(), j = e.uniforms.floats.begin(); i != g.uniforms.floats.end(); ++i, ++j)
            EXPECT_TRUE(i->first == j->first && sameBytes(i->second, j->second)) << where;
    }
}

// A part sprite's local transform worked out afresh from its settings by a
// node of its own (a part sprite may keep one handed to it by the layout).
AffineTransform freshLocalTransform(const engine::Node* sprite) {
    // The node is new and so holds no transform worked out earlier. It gets each setting the local
    // transform is made from; a setting missed here would make correct sprites look wrong. It is
    // not in the pool, so it is released by hand once the matrix has been copied out.
    auto* node = new engine::Node();
    node->init();
    node->setContentSize(sprite->getContentSize());
    node->setAnchorPoint(sprite->getAnchorPoint());
    node->ignoreAnchorPointForPosition(sprite->isIgnoreAnchorPointForPosition());
    node->setRotation(sprite->getRotation());
    node->setScaleX(sprite->getScaleX());
    node->setScaleY(sprite->getScaleY());
    node->setPosition(sprite->getPosition());
    if (sprite->hasAdditionalTransform()) node->setAdditionalTransform(sprite->getAdditionalTransform());
    const AffineTransform local = node->localTransform();
    node->release();
    return local;
}

// What Node::visit draws, with every part sprite's transform worked out afresh.
void visitFromSettings(engine::Node* node, engine::Renderer& renderer, const AffineTransform& parentWorld) {
    if (!node->isVisible()) return;
    // The exact type is compared, so plain sprites, batch nodes and the player keep their own
    // localTransform and only part sprites are worked out afresh.
    const bool part = typeid(*node) == typeid(SSSprite);
    const AffineTransform world = parentWorld.concat(part ? freshLocalTransform(node) : node->localTransform());
    const std::vector<engine::Node*> children = node->getChildren();
    std::size_t i = 0;
    // Children with a negative z-order are drawn first, then the node itself, then the rest. The
    // loop stops at the first child that is not negative, so it relies on the list being sorted by
    // z-order.
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) visitFromSettings(children[i], renderer, world);
    node->draw(renderer, world);
    for (; i < children.size(); ++i) visitFromSettings(children[i], renderer, world);
}

// generic chooses the reference way of drawing; without it the node's own visit is used, which is
// the one being checked.
std::vector<DrawRecorder::Draw> drawsOf(engine::Node* node, const AffineTransform& world, bool generic) {
    DrawRecorder recorder;
    if (generic) {
        visitFromSettings(node, recorder, world);
    } else {
        node->visit(recorder, world);
    }
    return recorder.draws;
}

}  // namespace

TEST_F(SSPlayerTest, EveryFrameShownDrawsWhatAPlayerShowingOnlyThatFrameDraws) {
    // A dozen frames in which parts turn, scale, move, fade, flip, hide,
    // move corners, take colours and change rectangles (some frames repeat
    // others, some lack records), shown in an order with repeats and jumps
    // and then played: every frame hands the renderer exactly what a player
    // that has only that frame hands it through each node's own visit, and
    // what each node's own visit of the player's tree hands it. (A part
    // without colours keeps the colour-blend selector it had, which draws
    // the same with the untinted corners: selectors are compared with the
    // tree's own visit only.)
    w::Animation base;
    base.images = {"a.png", "b.png"};
    base.parts = {{"p0", -1, 0, false, 0}, {"p1", 0, 1, false, 0}, {"p2", 1, 0, false, 2}, {"p3", 0, 0, true, 0},
                  {"p4", 2, 1, false, 0},  {"p5", 0, 0, false, 1}, {"p6", 4, 0, false, 0}, {"p7", 3, 1, false, 2}};
    for (int f = 0; f < 10; ++f) {
        w::Frame frame;
        for (int k = 0; k < 8; ++k) {
            const int i = f % 2 ? 7 - k : k;  // odd frames list their records backwards
            // Frame 0 lacks part 7 (7 % 3 is 1) and frame 2 lacks part 5 (7 % 3 again). Leaving
            // out a parent would also change its children's transforms, so only the last three
            // parts are dropped.
            if (i >= 5 && (i + f) % 3 == 1) continue;  // parts 5-7 are parents of none
            w::Record r = rec(i, 3 * i + f, 2 * i - f % 4, 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200);
            if ((i + f) % 3 == 1) r.flags |= 0x1;
            if ((i * f) % 4 == 2) r.flags |= 0x2;
            if ((i + 2 * f) % 7 == 3) r.flags |= 0x4;
            if (i % 3 == 0 && f % 4 != 1) r.flags |= 0x400 | 0x2000;
            if (i % 4 == 1) r.flags |= 0x4000;
            if (i % 4 == 2) r.flags |= 0x8000 | 0x40000;
            r.srcX = (i * 8 + (f / 3) * 4) % 48;
            r.srcY = 2 * i;
            // Part 7 has a width of 0 in frame 5, which takes the zero-size case through all the
            // layouts.
            r.srcWidth = i == 7 && f % 6 == 5 ? 0 : 8 + i % 3;
            r.srcHeight = 10 + f / 6;
            r.originX = i % 4;
            r.originY = (f % 2) * 3;
            // Frames 0, 4 and 8 are not turned at all, and in the others the half degree keeps the
            // angle from being a whole number, so both turned and unturned parts are reached.
            r.rotation = f % 4 == 0 ? 0.0f : static_cast<float>(17 * i - 9 * f) + 0.5f;
            r.scaleX = 1.0f + 0.1f * static_cast<float>(f % 3);
            r.scaleY = i % 2 ? 0.5f : 1.0f - 0.05f * static_cast<float>(f);
            r.opacity = f % 2 == 0 ? 255 : 60 + 20 * i;
            r.cornerDx[0] = 1 + f % 2;
            r.cornerDy[3] = -2;
            r.colorBlendFunc = (i + f) % 4;
            r.colorAll = 0x40102030u + static_cast<uint32_t>(f) * 0x10000000u;
            r.cornerColors[0] = 0x80FF0000u + static_cast<uint32_t>(i);
            r.cornerColors[3] = 0x2000FF00u * static_cast<uint32_t>(1 + f % 2);
            frame.records.push_back(r);
        }
        base.frames.push_back(frame);
    }
    base.frames.push_back(base.frames[2]);  // 10 and 11: repeats
    base.frames.push_back(base.frames[3]);
    base.frames.push_back(base.frames[2]);  // 12: frame 2 flipped the other way
    for (w::Record& r : base.frames.back().records) r.flags ^= 0x1 | 0x2;
    base.frames.push_back(base.frames[2]);  // 13: frame 2 turned
    for (w::Record& r : base.frames.back().records) r.rotation += 7.0f;
    base.frames.push_back(base.frames[2]);  // 14: the first three records of frame 2
    base.frames.back().records.resize(3);
    const int frames = static_cast<int>(base.frames.size());
    const AffineTransform world = AffineTransform::make(0.75f, 0.1f, -0.2f, 1.25f, 13.5f, -7.25f);
    // 1, 1 and 3, 3 show a frame again at once; 2, 10 shows the same records under another frame
    // number. Frames 12, 13 and 14 come right after or before frame 2, from which they differ only
    // in flips, in rotation or in the number of records, so a layout that carries too much over is
    // caught.
    const std::vector<int> order = {0, 1, 1, 2, 3, 3, 2, 14, 2, 12, 2, 13, 10, 11, 4, 6, 5, 5, 9, 8, 7, 0, 2, 10, 10, 1};
    for (uint32_t flags : {0x0u, 0x1u, 0x2u, 0x8u}) {
        w::Animation played = base;
        played.headerFlags = flags;
        const std::string name = "every" + std::to_string(flags);
        std::vector<SSPlayer*> alone;
        for (int f = 0; f < frames; ++f) {
            w::Animation one = played;
            one.frames = {played.frames[static_cast<std::size_t>(f)]};
            SSPlayer* fresh = load(one, name + "_" + std::to_string(f) + ".ssba");
            ASSERT_TRUE(fresh);
            // The same placement as the player gets below, so that the world transforms can be
            // compared byte for byte.
            fresh->setPosition(31.0f, 47.0f);
            fresh->setScale(0.5f);
            alone.push_back(fresh);
        }
        SSPlayer* player = load(played, name + ".ssba");
        ASSERT_TRUE(player);
        player->setPosition(31.0f, 47.0f);
        player->setScale(0.5f);
        auto expectAsAlone = [&](const std::string& what) {
            const int frame = player->getFrameNo();
            ASSERT_TRUE(frame >= 0 && frame < frames) << what;
            SSPlayer* fresh = alone[static_cast<std::size_t>(frame)];
            // The reference takes over the player's mirroring, which the clock-driven part further
            // down switches on halfway.
            fresh->setFlipX(player->isFlipX());
            expectSameDraws(drawsOf(player, world, false), drawsOf(fresh, world, true),
                            what + " frame " + std::to_string(frame), false);
            // This second comparison is of the same tree with itself, so the uniforms count here,
            // selectors included.
            expectSameDraws(drawsOf(player, world, false), drawsOf(player, world, true), what + " generic");
        };
        for (std::size_t step = 0; step < order.size(); ++step) {
            player->setFrameNo(order[step]);
            player->update(0);
            const std::string what = "flags " + std::to_string(flags) + " step " + std::to_string(step);
            expectAsAlone(what);
            // Changes from outside that the next layout undoes draw as the
            // sprites now are (the part changed at step 6 has no record in
            // the next frame shown, and one in the frame after it).
            SSSprite* part = static_cast<SSSprite*>(player->getPartStates()[(step + 1) % 8]->sprite);
            // A part with no record in this frame has no sprite to change. Each fourth step
            // changes nothing, so some layouts also follow a frame that was left alone.
            if (!part || step % 4 == 3) continue;
            if (step % 4 == 0) {
                part->setRotation(part->getRotation() + 30.0f);
                part->setOpacity(9);
            } else if (step % 4 == 1) {
                part->setAdditionalTransform(AffineTransform::make(1, 0, 0, 1, 5, 5));
                part->ignoreAnchorPointForPosition(true);
            } else {
                part->setTextureRect(engine::Rect(1, 2, 3, 4));
            }
            expectSameDraws(drawsOf(player, world, false), drawsOf(player, world, true), what + " changed");
            part->ignoreAnchorPointForPosition(false);  // not something a layout sets
        }
        // What no layout sets lasts through the layouts of other frames: part
        // sprites that ignore their anchor, or that hold a picture of their own.
        std::vector<engine::Sprite*> lasting;
        for (SSPartState* state : player->getPartStates())
            if (state->sprite) lasting.push_back(state->sprite);
        ASSERT_GE(lasting.size(), 4u);
        std::vector<engine::Sprite*> extras;
        // The parts at odd places ignore their anchor from now on, and those at even places get a
        // picture as a child, so both lasting changes are present in the same frames.
        for (std::size_t i = 0; i < lasting.size(); ++i) {
            if (i % 2) {
                lasting[i]->ignoreAnchorPointForPosition(true);
                continue;
            }
            extras.push_back(engine::Sprite::createWithTexture(engine::TextureCache::getInstance()->addImage("anim/b.png")));
            lasting[i]->addChild(extras.back());
        }
        // Two different frames and then the first again, so the changes have to last through a new
        // layout and through a return to an earlier frame.
        for (int frame : {4, 5, 4}) {
            player->setFrameNo(frame);
            player->update(0);
            expectSameDraws(drawsOf(player, world, false), drawsOf(player, world, true),
                            "flags " + std::to_string(flags) + " lasting changes, frame " + std::to_string(frame));
        }
        // Taken back before the clock-driven part, which compares with the untouched reference
        // players again.
        for (engine::Sprite* sprite : lasting) sprite->ignoreAnchorPointForPosition(false);
        for (engine::Sprite* extra : extras) extra->removeFromParent();
        // Played by its clock, mirrored half of the time.
        player->setStep(1.25f);
        player->playAtLoop();
        for (int tick = 0; tick < 40; ++tick) {
            if (tick == 20) player->setFlipX(true);
            player->update(1.0f / 60.0f);
            expectAsAlone("flags " + std::to_string(flags) + " tick " + std::to_string(tick));
        }
    }
}

TEST_F(SSPlayerTest, ALayoutOfItsOwnSpritesHidesWhatOthersPutUnderThem) {
    // One sprite per record (header bit 0): the part sprites are the
    // player's children, and what lies under them is hidden by every layout.
    SSPlayer* player = load(simple(3, 2, 30, 0x1), "under.ssba");
    ASSERT_TRUE(player);
    player->setFrameNo(0);
    player->update(0);
    engine::Sprite* part = player->getPartStates()[1]->sprite;
    ASSERT_NE(part, nullptr);
    engine::Sprite* picture =
        engine::Sprite::createWithTexture(engine::TextureCache::getInstance()->addImage("anim/b.png"));
    // The picture belongs to the test and not to the animation, so no record says whether it
    // should show; the layout decides that for it.
    part->addChild(picture);
    // A new frame, a return, and then the same frame again, which a player might otherwise take as
    // needing no layout. The picture is made visible before each, so it has to be hidden anew
    // every time.
    for (int frame : {1, 0, 0}) {
        picture->setVisible(true);
        player->setFrameNo(frame);
        player->update(0);
        EXPECT_FALSE(picture->isVisible()) << "frame " << frame;
        // Only what lies under the part is hidden; the part itself has a record in both frames and
        // must stay visible.
        EXPECT_TRUE(part->isVisible()) << "frame " << frame;
    }
}
