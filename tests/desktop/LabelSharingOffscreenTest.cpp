// Labels of the same look draw one shared picture: a screen of hit-point
// plates and floating numbers, tinted, faded, scaled, turned and stacked over
// one another, gives the same pixels byte for byte with shared pictures and
// with a picture of its own for every label, and the numbers of one text
// standing apart are drawn together.
#include <gtest/gtest.h>

#include <string>

#include "DesktopTestSupport.h"
#include "engine/backend/desktop/GLRenderer.h"
#include "engine/scene/Layer.h"
#include "engine/text/LabelTTF.h"

using namespace engine;
using desktoptest::Frame;
using desktoptest::OffscreenTest;

namespace {

// A missing font name: the system's fallback font (or the built-in face).
const char* kFont = "fonts/NoSuchFont.ttf";

LabelTTF* addLabel(Node* parent, const std::string& text, float size, float x, float y) {
    LabelTTF* label = LabelTTF::create(text, kFont, size);
    if (!label) return nullptr;
    label->enableStroke(Color3B::black(), 2);
    label->setPosition(x, y);
    parent->addChild(label);
    return label;
}

Scene* platesScene() {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 90, 150, 255), 320, 200));
    // Plates stacked a few pixels apart: a bar, its back and a number each.
    for (int i = 0; i < 8; ++i) {
        Node* plate = Node::create();
        plate->setPosition(70.0f + 3.0f * static_cast<float>(i % 3), 40.0f + 11.3f * static_cast<float>(i));
        plate->setScale(0.8f);
        LayerColor* back = LayerColor::create(Color4B(0, 0, 0, 160), 84, 22);
        back->setPosition(-42, -11);
        plate->addChild(back);
        LayerColor* bar = LayerColor::create(Color4B(120, 90, 230, 220), 60 + 2 * i, 16);
        bar->setPosition(-38, -8);
        plate->addChild(bar);
        if (LabelTTF* number = addLabel(plate, i % 3 == 0 ? "700" : "800", 16, 0, 0)) {
            if (i == 2) number->setColor(Color3B(255, 200, 0));
            if (i == 5) number->setOpacity(120);
        }
        scene->addChild(plate);
    }
    // Floating numbers of one text standing apart, tinted each its own way,
    // then the same number scaled, turned and over one another.
    for (int i = 0; i < 6; ++i) {
        if (LabelTTF* hit = addLabel(scene, "100", 24, 160.0f + 48.0f * static_cast<float>(i % 3),
                                     40.0f + 40.0f * static_cast<float>(i / 3))) {
            hit->setColor(Color3B(255, static_cast<unsigned char>(40 * i), 0));
        }
    }
    if (LabelTTF* big = addLabel(scene, "100", 24, 240.3f, 150.6f)) big->setScale(1.7f);
    if (LabelTTF* turned = addLabel(scene, "100", 24, 250.0f, 140.0f)) {
        turned->setRotation(27.0f);
        turned->setOpacity(200);
    }
    if (LabelTTF* other = addLabel(scene, "1OO", 24, 200.0f, 170.0f)) other->setColor(Color3B(0, 255, 120));
    return scene;
}

std::size_t bytesDiffering(const Frame& a, const Frame& b) {
    if (a.rgba.size() != b.rgba.size()) return std::max(a.rgba.size(), b.rgba.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) differing += a.rgba[i] != b.rgba[i];
    return differing;
}

class LabelSharingOffscreenTest : public OffscreenTest {
protected:
    void SetUp() override { open(320, 200); }
    void TearDown() override {
        LabelTTF::setSharingPictures(true);
        OffscreenTest::TearDown();
    }
};

}  // namespace

TEST_F(LabelSharingOffscreenTest, SharedPicturesGiveTheSameBytesInFewerDraws) {
    LabelTTF::setSharingPictures(false);
    Frame own = render(platesScene());
    const GLRenderer::Stats ownStats = app->renderer()->lastFrameStats();
    LabelTTF::setSharingPictures(true);
    const std::size_t before = LabelTTF::sharedPictureCount();
    Frame shared = render(platesScene());
    const GLRenderer::Stats sharedStats = app->renderer()->lastFrameStats();
    EXPECT_EQ(LabelTTF::sharedPictureCount() - before, 4u);  // "700", "800", "100", "1OO"

    EXPECT_FALSE(shared.blank());
    EXPECT_EQ(bytesDiffering(own, shared), 0u);
    // The six numbers standing apart are one draw, not six.
    EXPECT_LE(sharedStats.drawCalls, ownStats.drawCalls - 5);
}
