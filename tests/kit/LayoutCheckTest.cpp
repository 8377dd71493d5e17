// The layout check names texts and pictures drawn over each other, and
// leaves alone what is drawn so on purpose: captions on plates, counts on
// icons, badges on frames, a node and its own children, hidden nodes and
// what a view clips away.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "Misc/LayoutCheck.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ScrollView.h"

namespace {

class LayoutCheckTest : public ::testing::Test {
protected:
    LayoutCheckTest() {
        env.addPicture("icon.png", 48, 48);
        env.addPicture("frame.png", 120, 120);
        root = engine::Layer::create();
    }
    engine::LabelTTF* label(const std::string& text, float x, float y, engine::Node* parent = nullptr) {
        engine::LabelTTF* l = engine::LabelTTF::create(text, "", 20);
        l->setPosition(x, y);
        (parent ? parent : root)->addChild(l);
        return l;
    }
    engine::Sprite* picture(const char* file, float x, float y, engine::Node* parent = nullptr) {
        engine::Sprite* s = engine::Sprite::create(file);
        s->setPosition(x, y);
        (parent ? parent : root)->addChild(s);
        return s;
    }
    std::vector<misc::LayoutClash> clashes() { return misc::findLayoutClashes(root); }

    kittest::KitEnvironment env;
    engine::Layer* root = nullptr;
};

TEST_F(LayoutCheckTest, TwoTextsOverEachOtherClash) {
    label("COST", 100, 100);
    label("950", 110, 102);
    std::vector<misc::LayoutClash> found = clashes();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NE(found[0].describe().find("\"COST\" over \"950\""), std::string::npos) << found[0].describe();
    // Side by side they read.
    root->removeAllChildren();
    label("COST", 100, 100);
    label("950", 200, 100);
    EXPECT_TRUE(clashes().empty());
}

TEST_F(LayoutCheckTest, IconsOverlappingEachOtherOrATextsEdgeClash) {
    picture("icon.png", 100, 100);
    picture("icon.png", 130, 100);  // 18 points over the first
    EXPECT_EQ(clashes().size(), 1u);
    root->removeAllChildren();
    // A text half on an icon: its words cross the icon's edge.
    picture("icon.png", 100, 100);
    label("次へ進む", 130, 100);
    EXPECT_EQ(clashes().size(), 1u);
}

TEST_F(LayoutCheckTest, CaptionsCountsBadgesAndChildrenAreMeantSo) {
    picture("frame.png", 300, 300);
    picture("icon.png", 300, 300);  // a badge wholly on its frame
    label("×3", 310, 290);          // a count wholly on the frame
    engine::Sprite* icon = picture("icon.png", 100, 100);
    label("12345678", 24, 24, icon);  // a child drawn as part of its parent
    EXPECT_TRUE(clashes().empty());
}

TEST_F(LayoutCheckTest, HiddenTransparentBlankAndClippedPiecesAreNotSeen) {
    label("A text", 100, 100);
    label("A text", 100, 100)->setVisible(false);
    label("A text", 100, 100)->setOpacity(0);
    label("   ", 100, 100);
    engine::Node* hiddenParent = engine::Node::create();
    hiddenParent->setVisible(false);
    root->addChild(hiddenParent);
    label("A text", 100, 100, hiddenParent);
    // A scrolled list shows only what lies in its view.
    engine::ScrollView* view = engine::ScrollView::create(engine::Size(50, 50));
    view->setPosition(400, 400);
    root->addChild(view);
    label("under the view", 25, 225, view->getContainer());  // at (425, 625): outside the view
    label("under the view", 425, 625);
    EXPECT_TRUE(clashes().empty());
}

}  // namespace
