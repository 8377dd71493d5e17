// Render textures drawn by the GL renderer offscreen: what is drawn into the
// texture shows where a sprite of the texture stands, the right way up; the
// blend functions apply inside the texture (a portrait masked by a mask's
// alpha); a picture made between frames is drawn as well.
#include <gtest/gtest.h>

#include <string>

#include "DesktopTestSupport.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"

using namespace engine;
using desktoptest::Frame;
using desktoptest::near;
using desktoptest::OffscreenTest;

namespace {

// 16x16: top half green, bottom half blue.
std::string twoTone() {
    return desktoptest::writePicture("rt-two-tone.png", 16, 16, [](int, int y, unsigned char* p) {
        p[0] = 0;
        p[1] = y < 8 ? 255 : 0;
        p[2] = y < 8 ? 0 : 255;
        p[3] = 255;
    });
}

// 16x16: opaque on the left half, clear on the right.
std::string leftHalfMask() {
    return desktoptest::writePicture("rt-left-mask.png", 16, 16, [](int x, int, unsigned char* p) {
        p[0] = p[1] = p[2] = 255;
        p[3] = x < 8 ? 255 : 0;
    });
}

}  // namespace

TEST_F(OffscreenTest, WhatIsDrawnIntoARenderTextureShowsTheRightWayUp) {
    std::string picture = twoTone();
    ASSERT_FALSE(picture.empty());
    Scene* scene = Scene::create();
    RenderTexture* texture = RenderTexture::create(32, 32);
    ASSERT_NE(texture, nullptr);
    // Made between frames: cleared to red, then the two-tone picture over all of it.
    Sprite* sprite = Sprite::create(picture);
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setScale(2.0f);
    texture->beginWithClear(1, 0, 0, 1);
    texture->visitNode(sprite);
    texture->end();
    texture->setPosition(100, 40);  // the texture's sprite covers x 100..132, y 40..72
    scene->addChild(texture);
    Frame f = render(scene);
    EXPECT_TRUE(near(f.at(116, 66), 0, 255, 0));  // upper half green
    EXPECT_TRUE(near(f.at(116, 46), 0, 0, 255));  // lower half blue
    EXPECT_TRUE(near(f.at(90, 50), 0, 0, 0));     // nothing beside it
}

TEST_F(OffscreenTest, BlendFunctionsApplyInsideARenderTexture) {
    std::string picture = twoTone();
    std::string mask = leftHalfMask();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255), 160, 90));
    RenderTexture* texture = RenderTexture::create(16, 16);
    ASSERT_NE(texture, nullptr);
    Sprite* portrait = Sprite::create(picture);
    Sprite* window = Sprite::create(mask);
    ASSERT_TRUE(portrait && window);
    portrait->setAnchorPoint(Vec2(0, 0));
    window->setAnchorPoint(Vec2(0, 0));
    texture->beginWithClear(0, 0, 0, 0);
    portrait->setBlendFunc(BlendFunc{blend::ONE, blend::ZERO});
    texture->visitNode(portrait);
    window->setBlendFunc(BlendFunc{blend::DST_ALPHA, blend::ZERO});
    texture->visitNode(window);
    portrait->setBlendFunc(BlendFunc{blend::DST_ALPHA, blend::ZERO});
    texture->visitNode(portrait);
    texture->end();
    texture->setPosition(20, 20);  // x 20..36, y 20..36
    scene->addChild(texture);
    Frame f = render(scene);
    // Left half: the portrait; right half: clear, so the white layer shows through.
    EXPECT_TRUE(near(f.at(23, 33), 0, 255, 0, 8));
    EXPECT_TRUE(near(f.at(23, 23), 0, 0, 255, 8));
    EXPECT_TRUE(near(f.at(33, 33), 255, 255, 255, 8));
    EXPECT_TRUE(near(f.at(33, 23), 255, 255, 255, 8));
}
