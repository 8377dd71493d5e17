// Node tree: ownership, ordering, hooks, transforms, drawing nodes, describe().
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SceneTestSupport.h"
#include "engine/render/ShaderProgram.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Touch.h"

using namespace engine;
using scenetest::events;
using scenetest::LoggingNode;
using scenetest::SceneFixture;

namespace {
// Lists the tags in the order the parent holds its children, which is what the z-order tests
// compare.
std::vector<int> tagsOf(const Node* parent) {
    std::vector<int> tags;
    for (const Node* c : parent->getChildren()) tags.push_back(c->getTag());
    return tags;
}

// Coordinates are floats that went through scaling and rotation, so they are compared within a
// thousandth, not for equality.
void expectNear(const Vec2& a, const Vec2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.origin.x, x, 1e-3);
    EXPECT_NEAR(r.origin.y, y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}
}  // namespace

TEST(SceneGraph, ParentRetainsChildrenAndRemovalReleases) {
    HeadlessApp app;
    auto* parent = Node::create();
    auto* child = Node::create();
    // Retaining both and then emptying the pool leaves one reference each, held by this test, so
    // the counts below are exact: 2 while the parent holds the child, 1 after removal.
    parent->retain();
    child->retain();
    AutoreleasePool::getInstance()->clear();
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    EXPECT_EQ(child->getParent(), parent);
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    parent->addChild(child);
    parent->addChild(child);  // already has a parent: ignored
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    // Gives up the test's own reference, so the parent is now the child's only owner. The weak
    // reference watches it without keeping it alive.
    child->release();
    WeakRef<Node> weakChild(child);
    parent->release();  // destroying the parent releases the children
    EXPECT_TRUE(weakChild.expired());
}

TEST(SceneGraph, ChildrenSortedByZThenArrivalAndReordered) {
    HeadlessApp app;
    auto* parent = Node::create();
    struct Add {
        int z, tag;
    };
    // Equal z keeps the order of arrival: tags 2 and 5 at z -1, then 1 and 3 at z 0, then 4 at z
    // 5.
    for (Add a : {Add{0, 1}, Add{-1, 2}, Add{0, 3}, Add{5, 4}, Add{-1, 5}}) {
        parent->addChild(Node::create(), a.z, a.tag);
    }
    EXPECT_EQ(tagsOf(parent), std::vector<int>({2, 5, 1, 3, 4}));
    EXPECT_EQ(parent->getChildByTag(3)->getZOrder(), 0);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
    // Passing the z a child already has is not a no-op: tag 1 moves behind tag 3.
    parent->reorderChild(parent->getChildByTag(1), 0);  // re-arrives last among z 0
    EXPECT_EQ(tagsOf(parent), std::vector<int>({2, 5, 3, 1, 4}));
    parent->reorderChild(parent->getChildByTag(4), -2);
    EXPECT_EQ(tagsOf(parent), std::vector<int>({4, 2, 5, 3, 1}));
    parent->removeChildByTag(5);
    EXPECT_EQ(tagsOf(parent), std::vector<int>({4, 2, 3, 1}));
    // Nothing here was retained, so this frees the parent and, through it, the children.
    AutoreleasePool::getInstance()->clear();
}

TEST_F(SceneFixture, EnterAndExitPropagateAndCleanupIsRecursive) {
    auto* outer = LoggingNode::create("outer");
    auto* inner = LoggingNode::create("inner");
    outer->addChild(inner);
    // The action and the timer are attached while the node is off stage, before any scene runs it.
    inner->runAction(MoveBy::create(5.0f, Vec2(5, 0)));
    inner->schedule(schedule_selector(&LoggingNode::tick), 1.0f);
    EXPECT_FALSE(inner->isRunning());
    // The event log is shared by all logging nodes, so it is emptied before each stretch whose
    // exact contents are compared.
    events().clear();
    scene->addChild(outer);
    EXPECT_TRUE(inner->isRunning());
    EXPECT_EQ(events(), std::vector<std::string>({"outer.enter", "inner.enter"}));

    // Without cleanup: actions and timers survive (paused while off stage).
    outer->retain();
    // From here outer lives by the scene's reference and the retain above, and inner only by
    // outer. Without the retain, the removal below would destroy both.
    AutoreleasePool::getInstance()->clear();
    outer->removeFromParentAndCleanup(false);
    EXPECT_FALSE(inner->isRunning());
    EXPECT_EQ(inner->getNumberOfRunningActions(), 1u);
    scene->addChild(outer);
    events().clear();
    outer->removeFromParentAndCleanup(true);
    // The whole subtree exits before any of it is cleaned up, and in both passes the parent comes
    // before the child.
    EXPECT_EQ(events(), std::vector<std::string>({"outer.exit", "inner.exit", "outer.cleanup", "inner.cleanup"}));
    EXPECT_EQ(inner->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(inner->isScheduled(schedule_selector(&LoggingNode::tick)));
    events().clear();
    outer->release();
    // The release drops the last reference. The parent's destructor logs first, because the child
    // is let go only as the parent is torn down.
    EXPECT_EQ(events(), std::vector<std::string>({"outer.dtor", "inner.dtor"}));
}

TEST_F(SceneFixture, ReparentingALiveNodeKeepsIt) {
    auto* a = Node::create();
    auto* b = Node::create();
    auto* picture = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    a->addChild(picture);
    step(1);  // the pool no longer holds anything
    // After the frame only the old parent holds the node, so it needs this extra reference to
    // outlive the removal. It is given back once b holds the node.
    picture->retain();
    picture->removeFromParentAndCleanup(false);
    b->addChild(picture);
    picture->release();
    EXPECT_EQ(picture->getParent(), b);
    EXPECT_TRUE(picture->isRunning());
}

// One row per setup: the node's properties, a point in its own space with the world point it must
// map to, and its bounding box. The mapping is checked in both directions.
struct TransformCase {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    Size size;
    float scaleX, scaleY, rotation;
    bool ignoreAnchor;
    Vec2 local;     // a point in node space...
    Vec2 world;     // ...and where it lands (the node sits in a scene at the origin)
    Rect bounding;  // in the parent's space
};

TEST_F(SceneFixture, TransformsMapPointsAndBoundingBoxes) {
    // For the rotated row, the local point (100, 25) lies (50, 0) from the anchor; a clockwise
    // quarter turn makes that (0, -50), so it lands at (200, 50). The box swaps its sides to 50 x
    // 100 around (200, 100).
    const std::vector<TransformCase> cases = {
        {"anchor centre", {200, 100}, {0.5f, 0.5f}, {100, 50}, 1, 1, 0, false, {0, 0}, {150, 75}, {150, 75, 100, 50}},
        {"scaled about the anchor", {200, 100}, {0.5f, 0.5f}, {100, 50}, 2, 2, 0, false, {0, 0}, {100, 50},
         {100, 50, 200, 100}},
        {"rotated 90 clockwise", {200, 100}, {0.5f, 0.5f}, {100, 50}, 1, 1, 90, false, {100, 25}, {200, 50},
         {175, 50, 50, 100}},
        {"anchor ignored for positioning", {0, 0}, {0.5f, 0.5f}, {100, 50}, 1, 1, 0, true, {0, 0}, {0, 0},
         {0, 0, 100, 50}},
        {"flip by negative scale x", {50, 0}, {0, 0}, {10, 10}, -1, 1, 0, false, {10, 0}, {40, 0}, {40, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* node = Node::create();
        node->setContentSize(c.size);
        node->setAnchorPoint(c.anchor);
        node->setPosition(c.position);
        node->setScaleX(c.scaleX);
        node->setScaleY(c.scaleY);
        node->setRotation(c.rotation);
        node->ignoreAnchorPointForPosition(c.ignoreAnchor);
        scene->addChild(node);
        expectNear(node->convertToWorldSpace(c.local), c.world);
        expectNear(node->convertToNodeSpace(c.world), c.local);
        Rect bb = node->boundingBox();
        expectRect(bb, c.bounding.origin.x, c.bounding.origin.y, c.bounding.size.width, c.bounding.size.height);
        node->removeFromParent();
    }
}

TEST_F(SceneFixture, NestedTransformsAndAdditionalTransformComesAfterOwn) {
    auto* parent = Node::create();
    parent->setPosition(10, 20);
    parent->setScale(2.0f);
    auto* child = Node::create();
    child->setPosition(5, 5);
    child->setContentSize(Size(4, 2));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    parent->addChild(child);
    scene->addChild(parent);
    // The anchor lies (2, 1) inside the child, so its origin sits at (3, 4) in the parent; doubled
    // and moved by (10, 20) that is (16, 28). The AR variants measure from the anchor instead: (5,
    // 5) doubled and moved is (20, 30).
    expectNear(child->convertToWorldSpace(Vec2(0, 0)), Vec2(16, 28));
    expectNear(child->convertToWorldSpaceAR(Vec2(0, 0)), Vec2(20, 30));
    expectNear(child->convertToNodeSpaceAR(Vec2(20, 30)), Vec2(0, 0));
    Touch touch(0, Vec2(16, 28));
    expectNear(child->convertTouchToNodeSpace(&touch), Vec2(0, 0));

    auto* part = Node::create();
    part->setPosition(10, 10);
    part->setScale(2.0f);
    // The order shows in the result: a shift of 7 applied before the node's own scale would be
    // doubled and give x = 26 instead of 19.
    part->setAdditionalTransform(AffineTransform::make(1, 0, 0, 1, 7, 0));
    scene->addChild(part);
    // Own transform first ((1,0) -> (12,10)), then the additional one.
    expectNear(part->convertToWorldSpace(Vec2(1, 0)), Vec2(19, 10));
}

TEST_F(SceneFixture, SceneAndLayersFillTheDesignArea) {
    auto* layer = Layer::create();
    scene->addChild(layer);
    EXPECT_EQ(scene->getContentSize(), Size(1280, 720));
    EXPECT_EQ(layer->getContentSize(), Size(1280, 720));
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    expectRect(layer->boundingBox(), 0, 0, 1280, 720);
    auto* colour = LayerColor::create(Color4B(0, 0, 0, 128), 200, 100);
    EXPECT_TRUE(colour->isIgnoreAnchorPointForPosition());
    colour->ignoreAnchorPointForPosition(false);  // the anchor counts once switched on
    colour->setPosition(100, 100);
    // With the anchor in the middle of 200 x 100, the position (100, 100) puts the lower left
    // corner at (0, 50).
    expectRect(colour->boundingBox(), 0, 50, 200, 100);
}

TEST_F(SceneFixture, ColourLayerAndDrawNodeAreRecorded) {
    auto* dim = LayerColor::create(Color4B(10, 20, 30, 180), 100, 50);
    dim->setPosition(10, 10);
    scene->addChild(dim);
    auto* dots = DrawNode::create();
    dots->drawDot(Vec2(5, 5), 3, Color4F(1, 0, 0, 1));
    dots->setBlendFunc(BlendFunc{blend::DST_COLOR, blend::ONE});
    Vec2 square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    dots->drawPolygon(square, 4, Color4F(0, 1, 1, 0.5f), 1.0f, Color4F(0, 1, 1, 1));
    scene->addChild(dots, 1);
    // Would fill the area if drawn; being invisible, it must add no third draw command.
    auto* hidden = LayerColor::create(Color4B(255, 255, 255, 255));
    hidden->setVisible(false);
    scene->addChild(hidden, 2);
    step(1);

    auto draws = app.renderer().drawCommands();
    ASSERT_EQ(draws.size(), 2u);
    const auto& layerDraw = draws[0];
    EXPECT_EQ(layerDraw.program, ShaderProgram::kPositionColor);
    EXPECT_EQ(layerDraw.blend, BlendFunc::alphaNonPremultiplied());
    ASSERT_EQ(layerDraw.positions.size(), 6u);
    // The layer is two triangles, six vertices. Only their bounds are compared, so the test does
    // not depend on the vertex order.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vec2& p : layerDraw.positions) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(Rect(minX, minY, maxX - minX, maxY - minY), Rect(10, 10, 100, 50));
    EXPECT_EQ(layerDraw.colors[0], Color4B(10, 20, 30, 180));

    const auto& drawDraw = draws[1];
    EXPECT_EQ(drawDraw.blend, (BlendFunc{blend::DST_COLOR, blend::ONE}));
    // Dot fan + 2 fill triangles + 4 border segments of 2 triangles.
    EXPECT_EQ(drawDraw.count, (DrawNode::kCircleSegments + 2 + 8) * 3);
    // The first vertex after the dot's triangles belongs to the polygon's fill. Its alpha of 0.5
    // gives 127.5, rounded up to 128.
    EXPECT_EQ(drawDraw.colors[DrawNode::kCircleSegments * 3], Color4B(0, 255, 255, 128));

    dots->clear();
    step(1);
    // The count covers the latest frame only, and an emptied draw node issues no command, so just
    // the layer's draw is left.
    EXPECT_EQ(app.renderer().drawCommands().size(), 1u);
}

TEST_F(SceneFixture, DescribeDumpsTheTree) {
    auto* layer = LayerColor::create(Color4B(1, 2, 3, 4), 20, 10);
    layer->setTag(100);
    // Adding with a z but no tag keeps the tag 100 set before.
    scene->addChild(layer, 3);
    auto* child = Node::create();
    child->setPosition(1.5f, 2);
    child->setVisible(false);
    layer->addChild(child, 0, 7);
    std::string text = scene->describe();
    EXPECT_EQ(text,
              "Scene tag=-1 z=0 pos=(0,0) size=(1280x720)\n"
              "  LayerColor tag=100 z=3 pos=(0,0) size=(20x10) color=(1,2,3,4)\n"
              "    Node tag=7 z=0 pos=(1.5,2) size=(0x0) hidden\n");
    // A tag path starts below the scene and goes one level down per entry; a tag not found at any
    // step gives null.
    EXPECT_EQ(app.findByTagPath({100, 7}), child);
    EXPECT_EQ(app.findByTagPath({100, 8}), nullptr);
    EXPECT_EQ(app.findByClass("LayerColor"), layer);
    // Class names match exactly: the layer is a node too, yet only the plain Node is counted.
    EXPECT_EQ(app.findAllByClass("Node").size(), 1u);
}

TEST(SceneLifetime, EverythingIsFreedAfterASceneTeardown) {
    HeadlessApp app;
    app.director()->runWithScene(Scene::create());
    app.stepFrame(0.1f);
    // Taken with an empty scene already running and a frame done, so the state compared at the
    // end, again one empty scene, holds the same number of objects.
    const std::size_t baseline = Ref::liveCount();
    {
        auto* busy = Scene::create();
        auto* layer = LayerColor::create(Color4B(0, 0, 0, 128));
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
        busy->addChild(layer);
        for (int i = 0; i < 10; ++i) {
            auto* n = LoggingNode::create("n");
            // The action never ends by itself, and together with the update, the timer and the
            // user object it gives each node several ties that the teardown has to undo.
            n->runAction(RepeatForever::create(MoveBy::create(1.0f, Vec2(1, 0))));
            n->scheduleUpdate();
            n->schedule(schedule_selector(&LoggingNode::tick), 0.5f);
            n->setUserObject(Node::create());
            layer->addChild(n, i % 3, i);
        }
        app.director()->replaceScene(busy);
        app.stepFrame(0.1f);
        // A touch on the touch-enabled layer, so that input handling also takes part before the
        // scene is dropped.
        app.tap(Vec2(1, 1));
        app.runFrames(5, 0.1f);
    }
    app.director()->replaceScene(Scene::create());
    // The frame empties the pool, which could otherwise still hold objects of the old scene when
    // they are counted.
    app.stepFrame(0.1f);
    EXPECT_EQ(Ref::liveCount(), baseline);
    // The nodes' destructors wrote to the shared log; it is emptied so the next test doesn't find
    // those entries.
    events().clear();
}

TEST(SceneLifetime, AutoreleasePoolIsDrainedEveryFrame) {
    HeadlessApp app;
    // Runs one frame first, so that leftovers from start-up are out of the pool before the test
    // adds its own node.
    app.stepFrame();
    auto* loose = Node::create();
    WeakRef<Node> weak(loose);
    EXPECT_TRUE(AutoreleasePool::getInstance()->contains(loose));
    app.stepFrame();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(AutoreleasePool::getInstance()->size(), 0u);
}

// A rotation worked out ahead (Node::rotationOf) gives the node the very
// transform that setting its degrees gives: the same bits, whatever came
// before and whatever else changes afterwards.
TEST(SceneGraph, ARotationWorkedOutAheadGivesTheSameTransform) {
    // Besides ordinary angles this holds negative zero, full turns, very large values, NaN and
    // infinity, where two ways of computing sine and cosine would most easily drift apart.
    const float degrees[] = {0.0f, -0.0f, 30.0f, -45.5f, 90.0f, 180.0f, 360.0f, 1e-3f, -7.25f, 12345.678f,
                             -1e9f, std::nanf(""), INFINITY};
    // Compares raw bits because float equality would call NaN different from itself and take 0 and
    // -0 for the same.
    auto bits = [](const AffineTransform& t) {
        std::vector<uint32_t> out;
        for (float v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) {
            uint32_t u;
            std::memcpy(&u, &v, sizeof u);
            out.push_back(u);
        }
        return out;
    };
    for (float before : {0.0f, 30.0f, -45.5f}) {
        for (float d : degrees) {
            Node* byDegrees = Node::create();
            Node* ahead = Node::create();
            for (Node* n : {byDegrees, ahead}) {
                n->setContentSize(Size(40, 20));
                n->setAnchorPoint(Vec2(0.25f, 0.75f));
                n->setPosition(Vec2(13, -7));
                // Sets an earlier rotation and asks for the transform once, so each node has
                // already worked one out before the rotation under test replaces it.
                n->setRotation(before);
                (void)n->nodeToParentTransform();
            }
            byDegrees->setRotation(d);
            ahead->setRotation(Node::rotationOf(d));
            // NaN never equals itself, so that input is let through separately.
            EXPECT_TRUE(ahead->getRotation() == d || std::isnan(d));
            EXPECT_EQ(bits(byDegrees->nodeToParentTransform()), bits(ahead->nodeToParentTransform()))
                << d << " after " << before;
            // A later change of scale makes the transform be worked out anew, which must give
            // equal bits from either way of storing the rotation.
            for (Node* n : {byDegrees, ahead}) n->setScaleX(1.5f);
            EXPECT_EQ(bits(byDegrees->nodeToParentTransform()), bits(ahead->nodeToParentTransform())) << d;
            // Back to the degrees set the other way: nothing left over.
            byDegrees->setRotation(Node::rotationOf(before));
            // The nodes swap methods here, so a value worked out ahead has to give way to plain
            // degrees, and the reverse.
            ahead->setRotation(before);
            EXPECT_EQ(bits(byDegrees->nodeToParentTransform()), bits(ahead->nodeToParentTransform())) << d;
        }
    }
    AutoreleasePool::getInstance()->clear();
}
