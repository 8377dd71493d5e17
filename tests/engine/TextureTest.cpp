/*
 * Checks how PNG files turn into premultiplied pixels, how textures are built from files or raw
 * bytes, and how the shared cache finds, keeps and drops them. Tests that need files write them
 * into a temporary package directory and load them by a name that FileUtils resolves through its
 * search paths. The cache, the search paths and the decode switch on Image are shared by the whole
 * process, so the fixture sets a known state before each test and cleans up after it. Reference
 * counts show whether the cache or the test is holding a texture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "engine/base/Log.h"
#include "engine/platform/Image.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Renderer.h"

using namespace engine;
using testsupport::readRaw;
using testsupport::TempDir;
using testsupport::writePng;
using testsupport::writeRaw;
using testsupport::writeSolidPng;

namespace {

class TextureTest : public ::testing::Test {
protected:
    // With this root and search path, "a.png" resolves to pkg/res/a.png. The cache is emptied
    // because it is a singleton and could still hold textures from an earlier test.
    void SetUp() override {
        ASSERT_FALSE(tmp.path().empty());
        FileUtils::getInstance()->setPackageRoot(tmp / "pkg");
        FileUtils::getInstance()->setSearchPaths({"res"});
        TextureCache::getInstance()->removeAllTextures();
    }
    // The decode switch is static, so a test that turns it off would change the ones that run
    // after it. The cache lets go of its textures before the pool is cleared.
    void TearDown() override {
        TextureCache::getInstance()->removeAllTextures();
        Image::setDecodePixels(true);
        AutoreleasePool::getInstance()->clear();
    }

    // 3x2 picture: opaque red, half-transparent orange, fully transparent
    // white / three grey levels of alpha.
    std::vector<unsigned char> samplePixels() const {
        // Four bytes per pixel in RGBA order, one source line per picture row.
        return {255, 0, 0, 255, 200, 100, 50, 128, 255, 255, 255, 0,
                10, 20, 30, 255, 255, 255, 255, 1,  90, 180, 255, 254};
    }
    // Expected premultiplied form: c * a / 255, rounded.
    std::vector<unsigned char> samplePremultiplied() const {
        // Worked out: 200 * 128 / 255 = 100.4 gives 100, and 90 * 254 / 255 = 89.6 gives 90, which
        // truncation would turn into 89. A pixel with alpha 0 loses its colour entirely.
        return {255, 0, 0, 255, 100, 50, 25, 128, 0, 0, 0, 0,
                10, 20, 30, 255, 1, 1, 1, 1, 90, 179, 254, 254};
    }

    testsupport::FileUtilsGuard guard;
    TempDir tmp;
};

TEST_F(TextureTest, PngDecodesToPremultipliedRgbaWithExactSize) {
    ASSERT_TRUE(writePng(tmp / "pkg/res/sample.png", 3, 2, samplePixels()));
    Image* image = Image::createWithImageFile("sample.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 3);
    EXPECT_EQ(image->getHeight(), 2);
    EXPECT_TRUE(image->hasPremultipliedAlpha());
    EXPECT_TRUE(image->hasAlpha());
    EXPECT_EQ(image->getData(), samplePremultiplied());

    // An RGB picture comes out opaque.
    ASSERT_TRUE(writePng(tmp / "pkg/res/rgb.png", 1, 2, {1, 2, 3, 4, 5, 6}, false));
    Image* rgb = Image::createWithImageFile("rgb.png");
    ASSERT_NE(rgb, nullptr);
    // This tells about the source picture; the decoded data still has four bytes per pixel, with
    // alpha 255.
    EXPECT_FALSE(rgb->hasAlpha());
    EXPECT_EQ(rgb->getData(), (std::vector<unsigned char>{1, 2, 3, 255, 4, 5, 6, 255}));
}

// With decoding switched off the texture still reports its size, and getPixels then delivers the
// same premultiplied bytes as a full decode.
TEST_F(TextureTest, HeaderOnlyModeKnowsTheSizeAndDecodesOnFirstUse) {
    ASSERT_TRUE(writePng(tmp / "pkg/res/sample.png", 3, 2, samplePixels()));
    Image::setDecodePixels(false);
    Texture2D* texture = TextureCache::getInstance()->addImage("sample.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 3);
    EXPECT_EQ(texture->getPixelsHigh(), 2);
    EXPECT_EQ(texture->getContentSize(), Size(3, 2));
    EXPECT_EQ(texture->getPixels(), samplePremultiplied());
}

TEST_F(TextureTest, MissingEmptyAndCorruptFilesGiveNull) {
    // The lambda returns a value, and ASSERT_TRUE only works in functions returning void, so a
    // failed write is reported here and the size check below stops the test.
    std::string png = [&] {
        EXPECT_TRUE(writePng(tmp / "pkg/res/good.png", 16, 16, std::vector<unsigned char>(16 * 16 * 4, 77)));
        return readRaw(tmp / "pkg/res/good.png");
    }();
    // The offsets used below must lie inside the file, and flipped.size() - 12 is unsigned and
    // would wrap for a tiny one.
    ASSERT_GT(png.size(), 60u);
    std::string flipped = png;
    // Bytes 0 to 32 are the signature and the header chunk, and the last 12 are the end chunk.
    // Both stay intact, so the damage lies in between.
    for (std::size_t i = 40; i < flipped.size() - 12; i += 3) flipped[i] = static_cast<char>(flipped[i] ^ 0x5a);
    std::string hugeHeader = png;  // width field set to 0x7fffffff
    // PNG stores numbers with the highest byte first. The width follows the 8-byte signature and
    // the 4-byte length and type of the header chunk, so it starts at byte 16.
    hugeHeader[16] = 0x7f;
    hugeHeader[17] = hugeHeader[18] = hugeHeader[19] = static_cast<char>(0xff);
    // The cuts fall at different depths: 8 bytes hold just the signature, 33 the complete header
    // chunk without picture data, and half the file ends somewhere behind that.
    const std::pair<const char*, std::string> files[] = {
        {"empty.png", ""},
        {"text.png", "this is not a picture"},
        {"signature.png", png.substr(0, 8)},
        {"header.png", png.substr(0, 33)},
        {"cut.png", png.substr(0, png.size() / 2)},
        {"flipped.png", flipped},
        {"huge.png", hugeHeader},
    };
    for (const auto& f : files) ASSERT_TRUE(writeRaw(tmp / ("pkg/res/" + std::string(f.first)), f.second));

    TextureCache* cache = TextureCache::getInstance();
    EXPECT_EQ(cache->addImage("absent.png"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    for (const auto& f : files) {
        EXPECT_EQ(Image::createWithImageFile(f.first), nullptr) << f.first;
        EXPECT_EQ(cache->addImage(f.first), nullptr) << f.first;
    }
    // A failed load must not leave an entry behind, not even an empty one.
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_NE(cache->addImage("good.png"), nullptr);

    // In header-only mode a damaged body shows up as missing pixels, never a crash.
    Image::setDecodePixels(false);
    Texture2D* lazy = cache->addImage("flipped.png");
    // Both outcomes are accepted: null, or a texture with the size from the intact header and no
    // pixels.
    if (lazy) {
        EXPECT_EQ(lazy->getPixelsWide(), 16);
        EXPECT_TRUE(lazy->getPixels().empty());
    }
    EXPECT_EQ(cache->addImage("cut.png") ? cache->addImage("cut.png")->getPixels().size() : 0u, 0u);
}

TEST_F(TextureTest, CacheAnswersTheSameTextureForTheSameFullPath) {
    ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/a.png", 4, 2));
    ASSERT_TRUE(writeSolidPng(tmp / "pkg/common/b.png", 1, 1));
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getKey(), tmp / "pkg/res/a.png");
    EXPECT_EQ(textureKeyOf(a), a->getKey());
    EXPECT_EQ(textureKeyOf(nullptr), "");
    EXPECT_EQ(cache->addImage("a.png"), a);
    EXPECT_EQ(cache->addImage(tmp / "pkg/res/a.png"), a);
    EXPECT_EQ(cache->textureForKey("a.png"), a);
    EXPECT_EQ(cache->textureForKey(a->getKey()), a);
    EXPECT_EQ(a->getReferenceCount(), 1u);  // held by the cache only
    // Not found under res, this name resolves against the package root itself.
    Texture2D* b = cache->addImage("common/b.png");
    ASSERT_NE(b, nullptr);
    // Keys come in loading order and are not sorted: pkg/res/a.png stands before pkg/common/b.png.
    EXPECT_EQ(cache->keys(), (std::vector<std::string>{a->getKey(), b->getKey()}));

    // A shadowing download replaces the picture after removal and purge.
    ASSERT_TRUE(writeSolidPng(tmp / "dl/a.png", 8, 8));
    FileUtils::getInstance()->setSearchPaths({tmp / "dl", "res"});
    // The old entry is removed by its full path, because "a.png" now resolves to the file in dl.
    // The width of 8 below proves that the new file was read.
    cache->removeTextureForKey(tmp / "pkg/res/a.png");
    EXPECT_EQ(cache->textureForKey(tmp / "pkg/res/a.png"), nullptr);
    Texture2D* a2 = cache->addImage("a.png");
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->getPixelsWide(), 8);
}

TEST_F(TextureTest, RemovalKeepsTexturesOthersStillHold) {
    ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/kept.png", 2, 2));
    ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/unused.png", 2, 2));
    ASSERT_TRUE(writeSolidPng(tmp / "pkg/res/other.png", 2, 2));
    TextureCache* cache = TextureCache::getInstance();
    Texture2D* kept = cache->addImage("kept.png");
    ASSERT_NE(cache->addImage("unused.png"), nullptr);
    // Now two hold it, the cache and this test, while unused.png is held by the cache alone and is
    // therefore dropped by removeUnusedTextures.
    kept->retain();  // e.g. a sprite on screen

    cache->removeUnusedTextures();
    EXPECT_EQ(cache->textureForKey("unused.png"), nullptr);
    EXPECT_EQ(cache->textureForKey("kept.png"), kept);

    cache->removeTexture(kept);
    EXPECT_EQ(cache->textureForKey("kept.png"), nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);  // still alive for its holder
    EXPECT_EQ(kept->getPixelsWide(), 2);
    // A new request loads a new texture.
    Texture2D* again = cache->addImage("kept.png");
    EXPECT_NE(again, nullptr);
    // Compared while kept is still alive; once it is freed, a new texture could get the same
    // address.
    EXPECT_NE(again, kept);
    kept->release();

    ASSERT_NE(cache->addImage("other.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(TextureTest, TextureFromRawPixels) {
    std::vector<unsigned char> straight = {255, 255, 255, 128, 0, 0, 0, 255};
    // The bytes are stored unchanged and by default marked as premultiplied, although white with
    // alpha 128 is not in that form. Unlike initWithRawData below, nothing is converted here.
    Texture2D* atlas = Texture2D::createWithData(straight.data(), 2, 1, "glyphs#1");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getKey(), "glyphs#1");
    EXPECT_EQ(atlas->getContentSize(), Size(2, 1));
    EXPECT_TRUE(atlas->hasPremultipliedAlpha());
    EXPECT_EQ(atlas->getPixels(), straight);
    Texture2D* plain = Texture2D::createWithData(straight.data(), 2, 1, "glyphs#2", false);
    EXPECT_FALSE(plain->hasPremultipliedAlpha());
    EXPECT_EQ(Texture2D::createWithData(nullptr, 2, 1, "x"), nullptr);
    EXPECT_EQ(Texture2D::createWithData(straight.data(), 0, 1, "x"), nullptr);

    TextureCache::getInstance()->addTexture(atlas);
    EXPECT_EQ(TextureCache::getInstance()->textureForKey("glyphs#1"), atlas);
    unsigned before = atlas->getVersion();
    // Eight bytes are 2 x 1 pixels of four. updatePixels gets a bare pointer without a length, so
    // the buffer must match the size of the texture.
    std::vector<unsigned char> next(8, 9);
    EXPECT_TRUE(atlas->updatePixels(next.data()));
    EXPECT_EQ(atlas->getPixels(), next);
    // The version grows with an update, so code holding the same pointer can tell that the pixels
    // changed.
    EXPECT_GT(atlas->getVersion(), before);

    Image raw;
    // With false the input counts as straight alpha and is multiplied: 255 * 128 / 255 = 128.
    ASSERT_TRUE(raw.initWithRawData(straight.data(), 2, 1, false));
    EXPECT_EQ(raw.getData(), (std::vector<unsigned char>{128, 128, 128, 128, 0, 0, 0, 255}));
}

}  // namespace
