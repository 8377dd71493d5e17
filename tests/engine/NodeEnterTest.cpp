#include <gtest/gtest.h>

#include "SceneTestSupport.h"
#include "engine/scene/Layer.h"

using namespace engine;

namespace {

// Adds a sibling to its parent from its own enter hook, as screens do when
// they create a per-scene helper layer while entering.
class SiblingAdder : public Node {
public:
    static SiblingAdder* create() {
        auto* n = new SiblingAdder();
        n->init();
        n->autorelease();
        return n;
    }
    void onEnter() override {
        Node::onEnter();
        if (!m_added) {
            m_added = Node::create();
            getParent()->addChild(m_added, 5);
        }
    }
    Node* m_added = nullptr;
};

}  // namespace

TEST(NodeEnterTest, ChildAddedDuringParentsEnterAlsoEnters) {
    HeadlessApp app;
    Scene* scene = Scene::create();
    auto* adder = SiblingAdder::create();
    scene->addChild(adder);
    Director::getInstance()->runWithScene(scene);
    app.stepFrame();
    ASSERT_NE(adder->m_added, nullptr);
    EXPECT_TRUE(adder->isRunning());
    EXPECT_TRUE(adder->m_added->isRunning());
    EXPECT_EQ(scene->getChildrenCount(), 2u);
}
