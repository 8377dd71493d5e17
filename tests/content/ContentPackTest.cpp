// Checks of the placeholder content pack that the build writes beside the
// fixture master database: every name of the tables is in it, pictures have
// their sizes and are drawn by what they stand for, bitmap fonts, animations and particle
// descriptions load with the game's readers, and the generator is
// deterministic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ContentPack.h"
#include "SSPlayer/SSImageList.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "SSPlayer/SsbaData.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Ref.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/TextureCache.h"
#include "engine/text/BMFont.h"

namespace fs = std::filesystem;
using content_gen::Item;

namespace {

// Root of the pack as it lies on disk. The tests read and decode the files under it, while a Pack
// object in memory supplies the list of what should be there, so the content must be written
// before this test program runs.
const std::string kPack = std::string(ROBOLANE_BINARY_DIR) + "/content";

// All inputs but the output folder are fixed by build macros, so two packs made from here share
// the same tables, database and font. The determinism test depends on that.
content_gen::Settings settingsFor(const std::string& outDir) {
    content_gen::Settings s;
    s.tableDir = ROBOLANE_CONTENT_TABLES;
    s.outDir = outDir;
    s.dbPath = ROBOLANE_FIXTURE_DB;
    s.fontPath = ROBOLANE_CONTENT_FONT;
    return s;
}

// Opened as binary so that no newline translation alters the bytes, which are later compared
// exactly. A file that can't be opened gives an empty vector instead of an error, so callers
// notice it by a size check or a failing parse.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Maps a name as the game asks for it to its file on disk: "dlc/x.png" becomes
// kPack/common/dlc/x.png, while a name that already begins with "common/" gets no second prefix.
std::string inPack(const std::string& name) { return kPack + "/" + content_gen::packPath(name); }

// Every n-th element, the first and the last always included.
template <typename T>
std::vector<T> sample(const std::vector<T>& all, std::size_t every) {
    // With 10 elements and every = 4 the indices kept are 0, 4, 8 and 9. With 9 elements they are
    // 0, 4 and 8, the last one being taken once although both conditions hold. An empty input
    // gives an empty result; every must not be 0.
    std::vector<T> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i % every == 0 || i + 1 == all.size()) out.push_back(all[i]);
    return out;
}

// Plans the pack once for the whole suite and points the engine's file lookup at it for the length
// of each test. Tests can therefore pass plain names to the engine's loaders and use inPack() for
// direct file access.
class ContentPackTest : public ::testing::Test {
protected:
    // Planning is done once because googletest builds a new fixture object for each test. The
    // outcome is only stored here; SetUp() reports it.
    static void SetUpTestSuite() {
        s_pack = new content_gen::Pack(settingsFor(kPack));
        std::string error;
        s_planned = s_pack->plan(&error);
        s_planError = error;
    }
    static void TearDownTestSuite() {
        delete s_pack;
        s_pack = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so no test works on an
        // incomplete item list, and each one shows the planner's message.
        ASSERT_TRUE(s_planned) << s_planError;
        auto* files = engine::FileUtils::getInstance();
        // FileUtils is a process-wide singleton, so its settings have to be read before the next
        // lines replace them; TearDown() puts them back.
        m_savedSearchPaths = files->getSearchPaths();
        m_savedRoot = files->getPackageRoot();
        files->setPackageRoot(kPack + "/");
        // Lets the engine's readers resolve names such as "fonts/bitmap/skill_name.fnt", which the
        // font, player and particle tests pass without a folder prefix.
        files->setSearchPaths({kPack + "/common/"});
    }
    void TearDown() override {
        // The texture and font caches outlive a test, so they are emptied before the file lookup
        // goes back to its earlier roots.
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::BMFontConfiguration::purgeCache();
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_savedSearchPaths);
        files->setPackageRoot(m_savedRoot);
        // Comes after the paths are restored, so that no lookup resolved against the pack remains
        // for the next user of FileUtils.
        files->purgeCachedEntries();
        // Images made by createWithImageFile() are autoreleased; this lets go of the ones the test
        // has left in the pool.
        engine::AutoreleasePool::getInstance()->clear();
    }
    // The pointers lead into the pack's own item list and hold until TearDownTestSuite() deletes
    // it. A kind with no items gives an empty list, over which a loop would pass without checking
    // anything; this is why tests such as the picture and font ones assert a count first.
    static std::vector<const Item*> itemsOf(Item::Kind kind) {
        std::vector<const Item*> out;
        for (const Item& item : s_pack->items())
            if (item.kind == kind) out.push_back(&item);
        return out;
    }

    // Static because it is shared by the whole suite, unlike the saved paths below, which belong
    // to a single test.
    static content_gen::Pack* s_pack;
    static bool s_planned;
    static std::string s_planError;
    std::vector<std::string> m_savedSearchPaths;
    std::string m_savedRoot;
};

content_gen::Pack* ContentPackTest::s_pack = nullptr;
bool ContentPackTest::s_planned = false;
std::string ContentPackTest::s_planError;

}  // namespace

TEST_F(ContentPackTest, EveryNameOfTheTablesIsInThePack) {
    // Missing names are gathered first, so a broken pack gives one message with the count and the
    // first name instead of one failure per file.
    std::vector<std::string> missing;
    for (const Item& item : s_pack->items()) {
        if (!fs::is_regular_file(inPack(item.name))) missing.push_back(item.name);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first " << missing.front();

    // Names the game's code asks for by pattern or by name, expanded for the fixture ids.
    const char* names[] = {
        "bic/title/btn_plate.png", "dlc/unit/large/unit_image_not_found.png", "dlc/thumbnail/not_found.png",
        "bic/misc/icon/coin.png", "bic/misc/icon/gold.png", "bic/misc/icon/medal.png", "bic/misc/icon/stone.png",
        "dlc/chara/picture/01001.png", "dlc/chara/picture/01113.png", "dlc/thumbnail/Card/01001.png",
        "dlc/thumbnail/Chara/01011.png", "dlc/thumbnail/FrameCard/01021.png", "dlc/thumbnail/item/4001.png",
        "dlc/thumbnail/item/1004001.png", "dlc/weapon/small/03001.png", "dlc/forcechip/small/02001.png",
        "dlc/thumbnail/Status/1.png", "dlc/ss/01001/01001.png", "dlc/ss/00001/00001.png",
        "dlc/ss/01001/01001_0_000.ssba", "dlc/ss/01001/01001_1_010.ssba", "dlc/ss/00001/00001_1_009.ssba",
        "dlc/ssba/0001.ssba", "dlc/ssba/0803.ssba", "8000.ssba", "dlc/named_ssba/warning_boss.ssba",
        "dlc/named_ssba/loading_anime_1.ssba", "bic/ssba/download/data_download_entry.ssba",
        "dlc/particle/effect_smoke/effect_smoke.plist", "dlc/particle/effect_fire_attack/effect_fire_attack.plist",
        "fonts/TT_RodinNTLG-EB.ttf", "fonts/FOT-RodinNTLGPro-EB.ttf", "fonts/bitmap/battle_number.fnt",
        "fonts/bitmap/battle_number_green.fnt", "fonts/bitmap/battle_number_red.fnt", "fonts/bitmap/skill_name.fnt",
        "fonts/bitmap/FOT-RodinNTLGPro-B.fnt", "common/bic/etc/bar.png",
    };
    // A non-fatal check, so one run lists each absent name.
    for (const char* name : names) EXPECT_TRUE(fs::is_regular_file(inPack(name))) << name;
    // Built without inPack() to prove the real location: the "common/" in the name stands once in
    // the path, not twice.
    EXPECT_TRUE(fs::is_regular_file(kPack + "/common/bic/etc/bar.png"));
    // The master database stays where its own generator puts it.
    EXPECT_TRUE(fs::is_regular_file(kPack + "/Db/gamedata.db"));
}

TEST_F(ContentPackTest, SoundsOfTheKitAndThePreloadList) {
    // Sounds can only be made where an encoder is present, so their absence elsewhere counts as a
    // skip and not as a failure.
    if (!s_pack->soundsEnabled()) GTEST_SKIP() << "no MP3 encoder on this machine";
    const int numbers[] = {1,    2,    3,    4,    1001, 1002, 2036, 2037, 2053, 3083, 3087, 5001,
                           5002, 6187, 9020, 9026, 9034, 9998, 9999, 9001, 9005, 9006, 9023, 8054};
    char name[64];
    for (int n : numbers) {
        // Numbers are padded to four digits: 1 gives dlc/se/0001.mp3, 1001 gives dlc/se/1001.mp3.
        std::snprintf(name, sizeof name, "dlc/se/%04d.mp3", n);
        std::vector<uint8_t> bytes = readAll(inPack(name));
        // Has to be fatal: a missing file reads as an empty vector, and the next lines index its
        // first two bytes.
        ASSERT_GT(bytes.size(), 100u) << name;
        // An MPEG audio frame header (sync bits) starts the file.
        EXPECT_EQ(bytes[0], 0xFF) << name;
        // The sync word is 11 bits: the whole first byte and the top three bits of the second. The
        // mask leaves the other five bits free, so 0xFB passes as 0xFB & 0xE0 = 0xE0. A file
        // starting with an ID3 tag would fail on the first byte.
        EXPECT_EQ(bytes[1] & 0xE0, 0xE0) << name;
    }
    EXPECT_TRUE(fs::is_regular_file(inPack("dlc/se/voice/000.mp3")));
    EXPECT_TRUE(fs::is_regular_file(inPack("dlc/bgm/9009.mp3")));
}

TEST_F(ContentPackTest, PictureSizesMatchTheTable) {
    std::vector<const Item*> pictures = itemsOf(Item::Kind::Picture);
    // More than 500 pictures sampled in steps of 23 means at least 23 files decoded: from 501
    // items, 22 multiples of 23 and the last one.
    ASSERT_GT(pictures.size(), 500u);
    for (const Item* item : sample(pictures, 23)) {
        engine::Image* image = engine::Image::createWithImageFile(inPack(item->name));  // autoreleased
        ASSERT_NE(image, nullptr) << item->name;
        // Compares the size decoded from the file with the planned one, so a pack on disk that no
        // longer fits its table shows up here.
        EXPECT_EQ(image->getWidth(), item->width) << item->name;
        EXPECT_EQ(image->getHeight(), item->height) << item->name;
    }
}

namespace {

// A decoded picture held as rows of four bytes per pixel, starting at the top-left. Coordinates
// aren't range-checked, and a picture that failed to load has no pixels at all, so a caller must
// know the size before it calls at().
struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // For a width of 576, at(1, 192) starts at byte (192 * 576 + 1) * 4 = 442372. The cast makes
    // the product a size_t.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
    // Pixels of the box (from the top-left) that are near the colour.
    int countNear(int x0, int y0, int x1, int y1, content_gen::Rgba c, int tolerance = 40) const {
        // The box excludes x1 and y1. A pixel counts when its alpha is above 200 and its three
        // channel differences add up to less than the tolerance: with the default 40, being off by
        // 13 in each channel (39) counts and by 14 (42) does not.
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = at(x, y);
                if (p[3] > 200 && std::abs(p[0] - c.r) + std::abs(p[1] - c.g) + std::abs(p[2] - c.b) < tolerance) ++n;
            }
        return n;
    }
    // Counts different RGBA values in a half-open box. Alpha is part of the value, so the same
    // colour at two opacities counts twice.
    int distinct(int x0, int y0, int x1, int y1) const {
        std::set<uint32_t> colours;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = at(x, y);
                // Red is widened before the shift because a byte of 128 or more moved up by 24
                // bits does not fit a signed int.
                colours.insert(static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
            }
        return static_cast<int>(colours.size());
    }
};

Picture load(const std::string& name) {
    Picture out;
    engine::Image* image = engine::Image::createWithImageFile(inPack(name));
    // A picture that can't be read comes back with w and h at 0, which the size assertions in the
    // tests turn into a clear failure.
    if (!image) return out;
    out.w = image->getWidth();
    out.h = image->getHeight();
    out.rgba = image->getData();
    return out;
}

// Finds a planned picture by its exact name; an item of another kind with that name is passed
// over. The result points into the pack's item list, and nullptr means that no such picture is
// planned.
const Item* pictureItem(const content_gen::Pack& pack, const std::string& name) {
    for (const Item& item : pack.items())
        if (item.kind == Item::Kind::Picture && item.name == name) return &item;
    return nullptr;
}

}  // namespace

// Looks only at the plan: kind, size, caption and element of each item. The pixels are checked by
// the next test.
TEST_F(ContentPackTest, PicturesAreDrawnByTheirKind) {
    using content_gen::PictureKind;
    // What the names stand for, with the sizes where the code places them.
    struct Case {
        const char* name;
        PictureKind kind;
        int w, h;
        const char* caption;
    } cases[] = {
        {"bic/dialog/popupbg.png", PictureKind::Dim, 1280, 720, ""},
        {"bic/dialog/window/error.png", PictureKind::Window, 576, 384, ""},
        {"bic/title/btn_bg.png", PictureKind::Button, 354, 82, ""},
        {"bic/title/btn_lbl.png", PictureKind::Label, 354, 82, "スタート"},
        {"bic/title/op_btn.png", PictureKind::Button, 164, 52, "オープニング"},
        {"bic/misc/button/ok_btn.png", PictureKind::Button, 200, 64, "OK"},
        {"dlc/misc/bg/background.png", PictureKind::Background, 1136, 640, ""},
        {"dlc/chara/picture/01001.png", PictureKind::Robot, 210, 455, ""},  // screens write the name beside it
        {"dlc/icon/elements/element_02.png", PictureKind::Icon, 36, 36, "氷"},
        {"dlc/thumbnail/Card/01011.png", PictureKind::Robot, 96, 96, "コルタ・ランサー"},
        {"bic/download/bar.png", PictureKind::Bar, 559, 27, ""},
        {"bic/misc/icon/coin.png", PictureKind::Icon, 48, 48, "コイン"},
        // The battle: end plates with their words, counters and buttons with
        // what they count or do, the panel as large as the panel, bars.
        {"dlc/battleContinue/mission_failed.png", PictureKind::Window, 600, 160, "ミッション失敗……"},
        {"dlc/battleResult/mission_clear.png", PictureKind::Label, 240, 60, "ミッションクリア！"},
        {"dlc/battle/victory.png", PictureKind::Label, 600, 160, "勝利！"},
        {"dlc/battle/icon_s.png", PictureKind::Icon, 48, 48, "石"},
        {"dlc/battle/icon_m.png", PictureKind::Icon, 48, 48, "G"},
        {"dlc/battle/novq.png", PictureKind::Icon, 48, 48, "VY強化"},
        {"dlc/battle/edge_n.png", PictureKind::Window, 128, 128, ""},
        {"dlc/battle/hp_square.png", PictureKind::Bar, 406, 48, ""},
        {"dlc/battle/vq_light.png", PictureKind::Light, 56, 56, ""},
        {"dlc/campaign/small_banner_1.png", PictureKind::Window, 420, 130, "キャンペーン開催中"},
        {"dlc/skill_cutin/teamSkill_3001.png", PictureKind::Label, 512, 64, "ロングバレル"},
    };
    for (const Case& c : cases) {
        const Item* item = pictureItem(*s_pack, c.name);
        // Fatal because the following lines dereference the item; the cases after a missing one
        // are then not reached.
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->style.kind, c.kind) << c.name;
        EXPECT_EQ(item->width, c.w) << c.name;
        EXPECT_EQ(item->height, c.h) << c.name;
        EXPECT_EQ(item->style.caption, c.caption) << c.name;
    }
    // Units take their element from the master database: 1001 is fire, 1011 ice.
    EXPECT_EQ(pictureItem(*s_pack, "dlc/chara/picture/01001.png")->style.element, 1);
    EXPECT_EQ(pictureItem(*s_pack, "dlc/thumbnail/Card/01011.png")->style.element, 2);
    // This one is no unit, but its element agrees with the 02 in its name and with the caption 氷
    // in the table above.
    EXPECT_EQ(pictureItem(*s_pack, "dlc/icon/elements/element_02.png")->style.element, 2);
}

TEST_F(ContentPackTest, PicturesLookLikeWhatTheyStandFor) {
    // A dimming layer is translucent black everywhere.
    Picture dim = load("bic/dialog/popupbg.png");
    ASSERT_EQ(dim.w, 1280);
    // Both extreme corners and the centre; (1279, 719) is the last pixel of a 1280 x 720 picture.
    for (auto [x, y] : {std::pair<int, int>{0, 0}, {640, 360}, {1279, 719}}) {
        const unsigned char* p = dim.at(x, y);
        // The channels are unsigned, so their sum is 0 only when all three are.
        EXPECT_EQ(p[0] + p[1] + p[2], 0);
        EXPECT_GT(p[3], 64);
        EXPECT_LT(p[3], 200);
    }
    // A window: a light frame around a dark, even middle (no text across
    // it), its file name in small print in the bottom-right corner.
    Picture window = load("bic/dialog/window/error.png");
    ASSERT_EQ(window.w, 576);
    // Left edge at half of the 384 pixel height; the point after it, (288, 192), is the exact
    // centre.
    EXPECT_GT(window.at(1, 192)[0], 180) << "light frame";
    EXPECT_LT(window.at(288, 192)[0], 60) << "dark middle";
    // The box keeps 60 pixels from each side (576 - 60 = 516, 384 - 60 = 324). Smoothed lettering
    // would bring in more than two shades.
    EXPECT_LE(window.distinct(60, 60, 516, 324), 2) << "nothing written across the window";
    // The wide tolerance of 200 lets greyish small print count as white: a grey of 189 differs by
    // 3 * 66 = 198.
    EXPECT_GT(window.countNear(460, 344, 570, 378, {255, 255, 255, 255}, 200), 20) << "small print in the corner";
    // A label is its caption on a transparent ground.
    Picture label = load("bic/title/btn_lbl.png");
    EXPECT_EQ(label.at(2, 2)[3], 0);
    // The box leaves 100 pixels free at the left and right of the 354 pixel width, so the caption
    // has to be near the middle to reach the count.
    EXPECT_GT(label.countNear(100, 10, 254, 72, {255, 255, 255, 255}, 60), 200) << "caption drawn";
    // A button is opaque inside, with its caption on it.
    Picture ok = load("bic/misc/button/ok_btn.png");
    EXPECT_EQ(ok.at(100, 32)[3], 255);
    EXPECT_GT(ok.countNear(60, 10, 140, 54, {255, 255, 255, 255}, 60), 50) << "caption drawn";
    // A unit is a robot in its element's colour: fire red, ice blue.
    Picture fire = load("dlc/chara/picture/01001.png");
    Picture ice = load("dlc/thumbnail/Card/01011.png");
    EXPECT_GT(fire.countNear(0, 0, fire.w, fire.h, content_gen::elementColour(1)), 5000);
    // No pixel may come near the other element's colour, which shows that the tint follows the
    // unit and is not a mix of both.
    EXPECT_EQ(fire.countNear(0, 0, fire.w, fire.h, content_gen::elementColour(2)), 0);
    EXPECT_GT(ice.countNear(0, 0, ice.w, ice.h, content_gen::elementColour(2)), 200);
    // A background fills the screen: opaque, sky above and ground below differ.
    Picture bg = load("dlc/misc/bg/background.png");
    EXPECT_EQ(bg.at(480, 10)[3], 255);
    EXPECT_EQ(bg.at(480, 630)[3], 255);
    // Compares the blue channel near the top and near the bottom of the 640 pixel height.
    EXPECT_NE(bg.at(480, 10)[2], bg.at(480, 630)[2]);
    // An icon shows the thing's name: several colours in its middle.
    Picture coin = load("bic/misc/icon/coin.png");
    EXPECT_GT(coin.distinct(8, 16, 40, 32), 4);
    // An icon with nothing to name shows a pictogram, never its file name:
    // the same mirrored (letters are not).
    Picture marker = load("dlc/battle/minimap_chr00.png");
    ASSERT_EQ(marker.w, 32);
    // Counts pixels whose red differs by more than 40 from the pixel mirrored across the vertical
    // middle. The loop visits both halves, so each unequal pair counts twice, and the limit below
    // 8 allows at most three such pairs.
    int mirrored = 0;
    for (int y = 0; y < marker.h; ++y)
        for (int x = 0; x < marker.w; ++x)
            if (std::abs(marker.at(x, y)[0] - marker.at(marker.w - 1 - x, y)[0]) > 40) ++mirrored;
    EXPECT_LT(mirrored, 8);
    // A plate with words shows them across its middle; the battle's
    // pictures carry no small print of their file names.
    Picture failed = load("dlc/battleContinue/mission_failed.png");
    ASSERT_EQ(failed.w, 600);
    EXPECT_GT(failed.countNear(40, 40, 560, 120, {255, 255, 255, 255}, 60), 1000) << "words drawn";
    // Uses the same wide tolerance that finds the small print of the window above, so even faint
    // lettering in this corner would be counted.
    EXPECT_EQ(failed.countNear(480, 130, 590, 156, {255, 255, 255, 255}, 200), 0) << "no file name";
}

TEST_F(ContentPackTest, BitmapFontsParseWithTheirPages) {
    std::vector<const Item*> fonts = itemsOf(Item::Kind::BitmapFont);
    // The count is exact, so adding a bitmap font to the tables means changing it here too.
    ASSERT_EQ(fonts.size(), 5u);
    for (const Item* item : fonts) {
        std::string error;
        // Each font is read twice: parse() works on the raw bytes and gives a reason when it
        // fails, load() goes through the engine's file lookup as the game does.
        auto parsed = engine::BMFontConfiguration::parse(
            [&] {
                std::vector<uint8_t> b = readAll(inPack(item->name));
                return std::string(b.begin(), b.end());
            }(),
            &error);
        ASSERT_NE(parsed, nullptr) << item->name << ": " << error;
        auto font = engine::BMFontConfiguration::load(item->name);
        ASSERT_NE(font, nullptr) << item->name;
        // The page is tested as it stands, without inPack(), so load() must already have turned it
        // into a path that can be opened.
        for (const std::string& page : font->pages) EXPECT_TRUE(fs::is_regular_file(page)) << page;
        for (uint32_t digit = '0'; digit <= '9'; ++digit)
            EXPECT_NE(font->character(digit), nullptr) << item->name << " digit " << static_cast<char>(digit);
        EXPECT_GT(font->lineHeight, 0);
    }
    auto names = engine::BMFontConfiguration::load("fonts/bitmap/FOT-RodinNTLGPro-B.fnt");
    ASSERT_NE(names, nullptr);
    // One or more characters from each script the font has to cover: hiragana, katakana, kanji
    // and, as the last two, Latin A and z.
    for (uint32_t c : {0x3042u /* あ */, 0x30A2u /* ア */, 0x5C71u /* 山 */, 0x4E9Cu /* 亜 */, 0x8155u /* 腕 */, 0x41u, 0x7Au})
        EXPECT_NE(names->character(c), nullptr) << std::hex << c;
    // Unit and skill names of the master data are drawable in the cut-in font.
    auto skill = engine::BMFontConfiguration::load("fonts/bitmap/skill_name.fnt");
    ASSERT_NE(skill, nullptr);
    for (uint32_t c : content_gen::decodeUtf8("ゼルヴァ・ガンナー"))
        EXPECT_NE(skill->character(c), nullptr) << std::hex << c;
    // Glyphs lie inside their page.
    for (const auto& entry : skill->chars) {
        // A glyph may touch the page's right or bottom edge, where the sum equals the page size,
        // but not cross it.
        EXPECT_LE(entry.second.x + entry.second.width, skill->scaleW);
        EXPECT_LE(entry.second.y + entry.second.height, skill->scaleH);
    }
}

TEST_F(ContentPackTest, UnitMotionsLoadWithTheirFrameCounts) {
    std::vector<const Item*> motions = itemsOf(Item::Kind::UnitMotion);
    // Unit files are named with a 0 or 1 and a motion number: 2 * 11 = 22 for a plain unit and 2 *
    // 22 = 44 with the mirrored motions. Either way the total divides by 22.
    ASSERT_EQ(motions.size() % 22, 0u);
    std::map<int, int> frames;
    for (const content_gen::MotionSpec& m : s_pack->motions()) frames[m.number] = m.frames;
    ASSERT_EQ(frames.size(), 22u);  // 0..10, and the mirrored 100..110 of the reverse-flag units
    // 7 and 22 share no factor, so the sample moves through different places in the groups of 22
    // instead of hitting the same motion of each unit.
    for (const Item* item : sample(motions, 7)) {
        std::string reason;
        auto animation = ssba::Animation::parse(readAll(inPack(item->name)), &reason);
        ASSERT_NE(animation, nullptr) << item->name << ": " << reason;
        // A motion number unknown to the table would read as 0 from the map and fail the
        // comparison.
        EXPECT_EQ(animation->frameCount(), frames[item->motion]) << item->name;
        EXPECT_EQ(animation->framesPerSecond(), 30);
        EXPECT_GE(animation->findPart("ep_01"), 0) << item->name;
        ASSERT_EQ(animation->imageNames().size(), 1u);
        char sheet[32];
        // The sheet is named by the unit padded to five digits and without a folder: 1001 gives
        // 01001.png.
        std::snprintf(sheet, sizeof sheet, "%05d.png", item->unit);
        EXPECT_EQ(animation->imageNames()[0], sheet);
    }

    // A whole unit through the game's motion list: 22 players (44 for a unit
    // with the reverse flag), every one with its animation and the unit's sheet.
    engine::HeadlessApp app;
    SSPlayerList* plain = SSPlayerList::create(1001, "01001", "dlc/ss/01001/", SsbaCache::getInstance());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getPlayerCount(), 22);
    EXPECT_FALSE(plain->hasExtraMotions());
    SSPlayerList* list = SSPlayerList::create(1011, "01011", "dlc/ss/01011/", SsbaCache::getInstance());
    ASSERT_NE(list, nullptr);
    // Keeps the list alive through the loop and the playback; release() below balances it.
    list->retain();
    EXPECT_EQ(list->getPlayerCount(), 44);
    EXPECT_TRUE(list->hasExtraMotions());
    for (int i = 0; i < list->getPlayerCount(); ++i) {
        SSPlayer* player = list->getPlayer(i);
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->hasAnimation()) << i;
    }
    SSPlayer* stand = list->getPlayer(11);
    stand->playAtLoop();
    EXPECT_TRUE(stand->isPlaying());
    list->release();
    // The cache is a singleton, so it is emptied once the list has been released, and the
    // animations loaded here don't carry over into other tests.
    SsbaCache::getInstance()->clearCache();
}

TEST_F(ContentPackTest, EffectsLoadWithTheirPictures) {
    std::vector<const Item*> effects = itemsOf(Item::Kind::Effect);
    ASSERT_GT(effects.size(), 100u);
    for (const Item* item : effects) {
        std::string reason;
        auto animation = ssba::Animation::parse(readAll(inPack(item->name)), &reason);
        ASSERT_NE(animation, nullptr) << item->name << ": " << reason;
        // A row without a "frames" entry counts as 30 frames.
        EXPECT_EQ(animation->frameCount(), item->row->integer("frames", 30)) << item->name;
        ASSERT_GE(animation->imageNames().size(), 1u);
        // An animation's pictures are looked up beside it: "dlc/named_ssba/warning_boss.ssba"
        // gives "dlc/named_ssba/". A name with no slash, such as "8000.ssba", has an empty folder.
        std::string folder = item->name.substr(0, item->name.rfind('/') + 1);
        if (item->name.find('/') == std::string::npos) folder.clear();
        for (const std::string& image : animation->imageNames())
            EXPECT_TRUE(fs::is_regular_file(inPack(folder + image))) << item->name << " " << image;
    }
    engine::HeadlessApp app;
    ssba::AnimationPtr data;
    SSPlayer* player = nullptr;
    SSImageList* images = nullptr;
    SSPlayerHelper::createFromFile(&data, &player, &images, "warning_boss.ssba", "dlc/named_ssba/");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(images, nullptr);
    // Shows that the image list turned the animation's first picture name into a loaded texture,
    // and not only that the file exists.
    EXPECT_NE(images->getTexture(0), nullptr);

    // The skill cut-in names the pictures the battle replaces while it plays.
    std::string reason;
    auto cutin = ssba::Animation::parse(readAll(inPack("dlc/named_ssba/skill_cutin_anime_1.ssba")), &reason);
    ASSERT_NE(cutin, nullptr) << reason;
    // The names have to match exactly, but their order in the animation doesn't matter.
    for (const char* hooked : {"unit.png", "skill_cutin.png", "skill_cutin_name.png", "skill_number.png"})
        EXPECT_NE(std::find(cutin->imageNames().begin(), cutin->imageNames().end(), hooked), cutin->imageNames().end())
            << hooked;
}

TEST_F(ContentPackTest, ParticleDescriptionsLoad) {
    std::vector<const Item*> particles = itemsOf(Item::Kind::Particle);
    ASSERT_EQ(particles.size(), 6u);
    engine::HeadlessApp app;
    for (const Item* item : particles) {
        // Created by name through the search paths set in SetUp(), so the description and its
        // picture are found as in the game.
        engine::ParticleSystem* system = engine::ParticleSystem::create(item->name);
        ASSERT_NE(system, nullptr) << item->name;
        EXPECT_NE(system->getTexture(), nullptr) << item->name;
        EXPECT_GT(system->getTotalParticles(), 0u);
        EXPECT_GT(system->getLife(), 0.0f);
    }
}

TEST_F(ContentPackTest, FontCopiesAreTheJapaneseFont) {
    const auto size = fs::file_size(ROBOLANE_CONTENT_FONT);
    // Compares byte counts only; the contents of the copies are not read.
    for (const Item* item : itemsOf(Item::Kind::FontCopy)) EXPECT_EQ(fs::file_size(inPack(item->name)), size);
}

TEST_F(ContentPackTest, GeneratingAgainGivesTheSameBytes) {
    // A fresh generator builds a sample of every kind; the bytes equal the
    // pack's and a second build of the same item.
    content_gen::Pack again(settingsFor(kPack));
    std::string error;
    ASSERT_TRUE(again.plan(&error)) << error;
    std::map<Item::Kind, int> taken;
    int checked = 0;
    for (const Item& item : again.items()) {
        // Font copies are left to the size comparison in the test above.
        if (item.kind == Item::Kind::FontCopy) continue;
        const int limit = item.kind == Item::Kind::Picture ? 4 : 2;
        // The counter goes up for skipped items too, but only the first ones of a kind see a value
        // below the limit: with 2, the values 0 and 1 pass and the rest are skipped.
        if (taken[item.kind]++ >= limit) continue;
        std::vector<content_gen::Output> first, second;
        ASSERT_TRUE(again.build(item, first, &error)) << item.name << ": " << error;
        ASSERT_TRUE(again.build(item, second, &error)) << item.name << ": " << error;
        // Fatal because the loop indexes both lists by the length of the first; one item can yield
        // several files.
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].path, second[i].path);
            // Compared inside EXPECT_TRUE so that a mismatch names the path and does not print the
            // byte arrays.
            EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].path;
            // Output paths are relative to the pack's root, so they are joined to it directly.
            // This also fails when the pack on disk is older than the generator or its tables.
            EXPECT_TRUE(first[i].bytes == readAll(kPack + "/" + first[i].path)) << first[i].path;
            ++checked;
        }
    }
    // Guards against a pass in which hardly anything was compared, as with an empty item list.
    EXPECT_GT(checked, 10);
}

// Needs only the fixture database, so it runs without the suite's planned pack and file lookup.
TEST(ContentTable, PatternsExpandWithDatabaseIds) {
    content_gen::IdSource ids(ROBOLANE_FIXTURE_DB);
    ASSERT_TRUE(ids.ok());
    struct Case {
        std::string pattern, ids, ids2;
        std::vector<std::string> some;
        // Exact number of names after expansion. Two id lists are combined crosswise (2 * 3 = 6),
        // "same" pairs each id with itself (2, not 4), and repeats are dropped: "1-3,2" gives 3
        // names, not 4.
        std::size_t count;
    } cases[] = {
        {"a/%05d.png", "@passiveskills.id", "", {"a/03001.png", "a/03005.png"}, 5},
        {"b/%s/%d.png", "X,Y", "1-3", {"b/X/1.png", "b/Y/3.png"}, 6},
        {"c/%05d/%05d.png", "7,12", "same", {"c/00007/00007.png", "c/00012/00012.png"}, 2},
        {"plain.png", "", "", {"plain.png"}, 1},
        {"d/%02d.png", "1-3,2", "", {"d/01.png", "d/03.png"}, 3},
    };
    for (const Case& c : cases) {
        content_gen::TableRow row;
        row.name = c.pattern;
        // The key is left out entirely when a case has no ids, so the plain name goes through the
        // path of a row without id lists.
        if (!c.ids.empty()) row.keys["ids"] = c.ids;
        if (!c.ids2.empty()) row.keys["ids2"] = c.ids2;
        std::vector<std::string> names;
        std::string error;
        ASSERT_TRUE(content_gen::expandRow(row, ids, names, &error)) << c.pattern << ": " << error;
        EXPECT_EQ(names.size(), c.count) << c.pattern;
        // Checks membership only; the order of the expanded names is left open.
        for (const std::string& s : c.some)
            EXPECT_NE(std::find(names.begin(), names.end(), s), names.end()) << c.pattern << " " << s;
    }
    // Column names are checked before they reach the statement text.
    std::vector<std::string> out;
    std::string error;
    EXPECT_FALSE(ids.values("@cards.id;DROP", out, &error));
    EXPECT_FALSE(ids.values("@nosuchtable.id", out, &error));
    // A range that runs backwards is an error, not an empty list.
    EXPECT_FALSE(ids.values("5-1", out, &error));
    content_gen::TableRow text;
    text.name = "e/%05d.png";
    // Text ids fit "%s", as the "X,Y" case shows, but must be refused for a numeric "%05d".
    text.keys["ids"] = "abc";
    EXPECT_FALSE(content_gen::expandRow(text, ids, out, &error));
    EXPECT_EQ(content_gen::packPath("dlc/x.png"), "common/dlc/x.png");
    EXPECT_EQ(content_gen::packPath("common/bic/etc/bar.png"), "common/bic/etc/bar.png");
}
