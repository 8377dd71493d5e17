/*
 * Checks the debug circle marker and the robot name table through their public functions. The
 * marker is measured from its vertices and colours, without drawing it; the table is read at its
 * edges, outside them and then entry by entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Platform/DebugDraw.h"
#include "Platform/RobotNames.h"
#include "engine/base/Ref.h"
#include "engine/scene/DrawNode.h"

namespace {

TEST(DebugDraw, CircleMarkerIsAWhiteDotAtTheOrigin) {
    engine::DrawNode* node = DebugDraw::createDrawNode_Circle(engine::Vec2(120.0f, 80.0f));
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getPosition().x, 120.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 80.0f);
    ASSERT_FALSE(node->getVertices().empty());
    // Keeps the distance of the farthest vertex from the node's own origin. A radius of 25
    // therefore shows that the position is carried by the node and not added to the vertices.
    float maxDistance = 0.0f;
    for (const engine::Vec2& v : node->getVertices()) {
        maxDistance = std::max(maxDistance, std::sqrt(v.x * v.x + v.y * v.y));
    }
    EXPECT_NEAR(maxDistance, 25.0f, 0.01f);
    for (const engine::Color4B& c : node->getColors()) {
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 255);
        EXPECT_EQ(c.b, 255);
        EXPECT_EQ(c.a, 255);
    }
    // Drops pooled objects so that none carry over into the next test.
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(RobotNames, FixedTableWithABlankFirstEntry) {
    EXPECT_EQ(lng::getRobotName(0), "");
    EXPECT_EQ(lng::getRobotName(72), "");
    EXPECT_EQ(lng::getRobotName(1000), "");
    EXPECT_EQ(lng::getRobotName(-1), "");
    // The set drops duplicates, so a size of 71 proves the names for 1 to 71 differ. As index 72
    // is blank, kRobotNameCount must be 72, with the blank entry 0 counted.
    std::set<std::string> names;
    for (int i = 1; i < lng::kRobotNameCount; ++i) {
        std::string name = lng::getRobotName(i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LT(name.size(), 32u) << i;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 71u);
}

}  // namespace
