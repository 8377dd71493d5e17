// The page scroller: page positions and the marker row, the arrows, the
// scroll state machine, swipes from injected touches and the automatic
// advance on the headless clock; then the campaign, small-banner and party
// pages built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Campaign/CampaignLayer.h"
#include "Campaign/PartySelectionLayer.h"
#include "Campaign/SmallCampaignLayer.h"
#include "Misc/SpriteScrollViewLayer.h"
#include "Data/PublicSwitchManager.h"
#include "Gacha/GachaMenuScene.h"
#include "HomeTestSupport.h"
#include "Misc/ZVLabel.h"
#include "Others/Invite_CampaignLayer.h"
#include "Misc/misc.h"
#include "engine/platform/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

using hometest::HomeEnvironment;
using hometest::parse;

// Makes a plain sprite of exactly w by h pixels, with all four channels at 200. The tests need its
// size, not its look. Null when the texture cannot be made; the key names the texture.
engine::Sprite* plainSprite(int w, int h, const char* key) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4), 200);
    engine::Texture2D* texture = engine::Texture2D::createWithData(rgba.data(), w, h, key);
    return texture ? engine::Sprite::createWithTexture(texture) : nullptr;
}

// A scroller of `pages` plain pages of 420 by 130 in a frame of 440 by 150.
class TestPages : public SpriteScrollViewLayer {
public:
    // The options are stored before init, because init calls the overrides below, which read them.
    // A failed init deletes the layer and gives null. Otherwise it is autoreleased, so the caller
    // must add it to a scene or hold it with a RetainScope.
    static TestPages* make(int pages, bool autoMargin = true, bool autoScroll = false, int first = 0,
                           bool nullList = false) {
        auto* layer = new TestPages();
        layer->m_pages = pages;
        layer->m_autoMargin = autoMargin;
        layer->m_autoScroll = autoScroll;
        layer->m_first = first;
        layer->m_nullList = nullList;
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }
    // The anchor is the lower left corner, so positions inside the frame count from there.
    engine::Sprite* createBackground() override {
        engine::Sprite* frame = plainSprite(440, 150, "test-frame");
        frame->setAnchorPoint(engine::Vec2(0, 0));
        return frame;
    }
    // Null and an empty list are different cases: null makes init fail, while zero pages give a
    // working scroller that shows its frame.
    engine::Array* createImages() override {
        if (m_nullList) return nullptr;
        engine::Array* list = engine::Array::create();
        for (int i = 0; i < m_pages; ++i) {
            engine::Sprite* page = plainSprite(420, 130, "test-page");
            page->setAnchorPoint(engine::Vec2(0, 0));
            list->addObject(page);
        }
        return list;
    }
    // Named like a setter, but it returns the page to open on. The value may lie outside the list;
    // the base then opens page 0.
    int setPage() override { return m_first; }
    bool getIsAutoMargin() override { return m_autoMargin; }
    bool getIsAutoScroll() override { return m_autoScroll; }
    // The base's own end of the move runs first, then the count goes up. Tests read it to see that
    // a move ends once and that a refused step ends nothing.
    void onScrollFinished() override {
        SpriteScrollViewLayer::onScrollFinished();
        ++finished;
    }
    // The index is not checked here, so it must be below the page count.
    engine::Node* page(int i) const { return static_cast<engine::Node*>(m_images->objectAtIndex(i)); }
    // The key of the texture a marker shows, or an empty string without a texture. It tells a
    // current marker from the others.
    std::string markerPicture(int i) const {
        auto* marker = static_cast<engine::Sprite*>(m_markers->objectAtIndex(i));
        return marker->getTexture() ? marker->getTexture()->getKey() : "";
    }
    int finished = 0;

private:
    int m_pages = 1;
    bool m_autoMargin = true;
    bool m_autoScroll = false;
    int m_first = 0;
    bool m_nullList = false;
};

class PageScrollerTest : public ::testing::Test {
protected:
    // The layer on a running scene at design (480, 290).
    template <class T>
    T* show(T* layer) {
        // Accepts null, so a create call can be passed in directly: the failure is reported here
        // and null is handed on.
        EXPECT_NE(layer, nullptr);
        if (!layer) return nullptr;
        engine::Scene* scene = engine::Scene::create();
        layer->setPosition(misc::getScreenXY(480, 290));
        // From here the scene holds the layer, so tests that use show need no RetainScope, and the
        // layer's moves run with the clock.
        scene->addChild(layer);
        env.run(scene);
        return layer;
    }
    // Counts how often one sound was played since the environment was made; it does not start
    // again between steps.
    int seCount(int number) const {
        int n = 0;
        for (int s : env.sounds()) n += s == number;
        return n;
    }
    HomeEnvironment env;
};

TEST_F(PageScrollerTest, PagesStandBesideTheCurrentOneAndTheMarkerRowIsCentred) {
    // Frame 440 x 150, pages 420 x 130, markers 16 wide.
    struct Case {
        // The frame's margin mode, the page opened, and the places expected: x0 for the current
        // page, step between neighbours, and the common y. With page 2 open, page 0 stands at 10 +
        // 435 * (0 - 2) = -860.
        bool autoMargin;
        int current;
        float x0, step, y;
    };
    const Case cases[] = {
        {true, 0, 10, 435, 15},   // margin (440 - 420) / 2, y (150 - 130) * 0.75
        {true, 2, 10, 435, 15},
        {false, 0, 0, 430, 20},  // no margin, y 150 - 130
        {false, 1, 0, 430, 20},
    };
    for (const Case& c : cases) {
        TestPages* layer = TestPages::make(3, c.autoMargin, false, c.current);
        ASSERT_NE(layer, nullptr);
        // The layer is not in a scene here, so this scope is what holds it while it is checked.
        engine::RetainScope keep(layer);
        for (int i = 0; i < 3; ++i) {
            engine::Vec2 at = layer->getImagePosition(i, c.current);
            EXPECT_FLOAT_EQ(at.x, c.x0 + c.step * static_cast<float>(i - c.current)) << i;
            EXPECT_FLOAT_EQ(at.y, c.y) << i;
            // The computed place and the real one are compared, so the formula cannot pass while
            // the pages stand elsewhere. At rest the current page is the one that shows.
            EXPECT_EQ(layer->page(i)->getPosition(), at) << "reset places page " << i;
            EXPECT_EQ(layer->page(i)->isVisible(), i == c.current) << i;
        }
        // Step 16 + 8, row (24 * 3 - 8) wide, centred in 440.
        for (int i = 0; i < 3; ++i) {
            auto* marker = static_cast<engine::Node*>(layer->getMarkers()->objectAtIndex(i));
            // The row is 24 * 3 - 8 = 64 wide, so it starts at (440 - 64) / 2 = 188, with the next
            // markers at 212 and 236.
            EXPECT_FLOAT_EQ(marker->getPosition().x, 188.0f + 24.0f * static_cast<float>(i));
            EXPECT_FLOAT_EQ(marker->getPosition().y, 0.0f);
            // The leading slash makes the whole file name match; without it, a longer name with
            // the same ending would pass too.
            std::string want = std::string("/") + (i == c.current ? SpriteScrollViewLayer::kMarkerPicture
                                                                  : SpriteScrollViewLayer::kNoMarkerPicture);
            std::string got = layer->markerPicture(i);
            // The length is compared first, because the subtraction is unsigned and would wrap
            // around for a key shorter than the wanted ending.
            EXPECT_TRUE(got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0)
                << got << " for marker " << i;
        }
    }
}

TEST_F(PageScrollerTest, ArrowsShowWhereThereIsAPageToGoTo) {
    // The number of pages, the page opened and whether each arrow shows. A single page has neither
    // arrow, and the ends of a row lack the one pointing outwards.
    struct Case {
        int pages, current;
        bool left, right;
    };
    const Case cases[] = {{1, 0, false, false}, {3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false}};
    for (const Case& c : cases) {
        TestPages* layer = TestPages::make(c.pages, true, false, c.current);
        ASSERT_NE(layer, nullptr);
        engine::RetainScope keep(layer);
        EXPECT_EQ(layer->getLeftArrow()->isVisible(), c.left) << c.pages << "/" << c.current;
        EXPECT_EQ(layer->getRightArrow()->isVisible(), c.right) << c.pages << "/" << c.current;
    }
}

TEST_F(PageScrollerTest, OneMoveAtATimeAndTheLastPageRunsBackToTheFirst) {
    TestPages* layer = show(TestPages::make(3));
    layer->scrollImage(1);
    EXPECT_TRUE(layer->isScrolling());
    // The index changes when the move starts, not when it ends, and the page left behind is hidden
    // at once.
    EXPECT_EQ(layer->getImageIndex(), 1);
    EXPECT_FALSE(layer->page(0)->isVisible());
    EXPECT_TRUE(layer->page(1)->isVisible());
    layer->scrollImage(1);  // dropped: a move runs
    EXPECT_EQ(layer->getImageIndex(), 1);
    env.app->runFor(0.6f);
    EXPECT_FALSE(layer->isScrolling());
    EXPECT_EQ(layer->finished, 1) << "one end per move, whatever the number of pages";
    // The page must come to rest exactly on its computed place, with no remainder left over from
    // the animation.
    EXPECT_EQ(layer->page(1)->getPosition(), layer->getImagePosition(1, 1));

    layer->scrollImage(1);
    env.app->runFor(0.6f);
    EXPECT_EQ(layer->getImageIndex(), 2);
    // Past the last page: every page shows and the row runs back in 1 s.
    layer->scrollImage(1);
    // Stepping past page 2 makes page 0 current at once, though the row is still on its way back.
    EXPECT_EQ(layer->getImageIndex(), 0);
    EXPECT_TRUE(layer->isScrolling());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(layer->page(i)->isVisible()) << i;
    env.app->runFor(0.6f);
    EXPECT_TRUE(layer->isScrolling()) << "the run back takes a second";
    // Together with the 0.6 s before, this makes 1.1 s, just past the end of the run back.
    env.app->runFor(0.5f);
    EXPECT_FALSE(layer->isScrolling());
    EXPECT_EQ(layer->page(0)->getPosition(), layer->getImagePosition(0, 0));

    // Before the first page: stays, no move.
    layer->scrollImage(-1);
    EXPECT_EQ(layer->getImageIndex(), 0);
    EXPECT_FALSE(layer->isScrolling());
    // Two single steps and one run back. The step dropped during a move and the one before the
    // first page add nothing.
    EXPECT_EQ(layer->finished, 3);
}

TEST_F(PageScrollerTest, OnePageRunsBackOnAStepPastItAndKeepsItsPlace) {
    TestPages* layer = show(TestPages::make(1));
    engine::Vec2 at = layer->page(0)->getPosition();
    // With a single page, a step past the end is still a run back: it takes its second and ends
    // where it began, while a step back does nothing.
    layer->scrollImage(1);
    EXPECT_TRUE(layer->isScrolling());
    env.app->runFor(1.1f);
    EXPECT_FALSE(layer->isScrolling());
    EXPECT_EQ(layer->getImageIndex(), 0);
    EXPECT_EQ(layer->page(0)->getPosition(), at);
    layer->scrollImage(-1);
    EXPECT_FALSE(layer->isScrolling());
}

TEST_F(PageScrollerTest, ArrowTapPlaysItsSoundAndIsDroppedWhileAPageMoves) {
    TestPages* layer = show(TestPages::make(3));
    env.tapNode(layer->getRightArrow());
    EXPECT_EQ(layer->getImageIndex(), 1);
    EXPECT_EQ(seCount(9004), 1);
    env.tapNode(layer->getRightArrow());
    // The sound belongs to the tap and plays even though the page change is dropped.
    EXPECT_EQ(seCount(9004), 2);
    EXPECT_EQ(layer->getImageIndex(), 1) << "the second tap came during the move";
    env.app->runFor(0.6f);
    env.tapNode(layer->getLeftArrow());
    EXPECT_EQ(layer->getImageIndex(), 0);
}

TEST_F(PageScrollerTest, SwipesInsideTheFrameTurnOnePagePerSwipe) {
    TestPages* layer = show(TestPages::make(3));
    // The middle of the 440 by 150 frame, turned into screen coordinates for the injected touches.
    engine::Vec2 inside = layer->getBackground()->convertToWorldSpace(engine::Vec2(220, 75));
    // A swipe to the left of several steps moves one page.
    env.app->touchBegan(1, inside);
    env.app->touchMoved(1, inside + engine::Vec2(-20, 0));
    // A second step in the same swipe, large enough to turn a page by itself; the index checked
    // below stays at 1.
    env.app->touchMoved(1, inside + engine::Vec2(-40, 0));
    env.app->touchEnded(1, inside + engine::Vec2(-40, 0));
    EXPECT_EQ(layer->getImageIndex(), 1);
    env.app->runFor(0.6f);
    // Small steps do nothing; a step to the right goes back.
    env.app->touchBegan(1, inside);
    env.app->touchMoved(1, inside + engine::Vec2(5, 0));
    EXPECT_EQ(layer->getImageIndex(), 1);
    // The touch has now gone from 5 to 20 to the right. The first 5 were too little to turn the
    // page, this step is enough.
    env.app->touchMoved(1, inside + engine::Vec2(20, 0));
    env.app->touchEnded(1, inside + engine::Vec2(20, 0));
    EXPECT_EQ(layer->getImageIndex(), 0);
    env.app->runFor(0.6f);

    // A swipe that starts outside the frame is not claimed.
    engine::Vec2 outside = layer->getBackground()->convertToWorldSpace(engine::Vec2(220, 200));
    env.app->touchBegan(2, outside);
    env.app->touchMoved(2, outside + engine::Vec2(-30, -100));
    env.app->touchEnded(2, outside + engine::Vec2(-30, -100));
    EXPECT_EQ(layer->getImageIndex(), 0);
    // One that leaves the frame stops paging.
    env.app->touchBegan(3, inside);
    // The 20 to the left would be enough for a page, but the touch ends up at (200, 275), above
    // the frame.
    env.app->touchMoved(3, inside + engine::Vec2(-20, 200));
    env.app->touchEnded(3, inside + engine::Vec2(-20, 200));
    EXPECT_EQ(layer->getImageIndex(), 0);
}

TEST_F(PageScrollerTest, AutomaticAdvanceEveryFourSecondsRunsBackAfterTheLast) {
    TestPages* layer = show(TestPages::make(3, true, true));
    env.app->runFor(3.9f);
    EXPECT_EQ(layer->getImageIndex(), 0);
    // The clock now stands at 4.1 s, just past the first advance. The two waits of 4 s below land
    // at 8.1 and 12.1, each again just after one.
    env.app->runFor(0.2f);
    EXPECT_EQ(layer->getImageIndex(), 1);
    env.app->runFor(4.0f);
    EXPECT_EQ(layer->getImageIndex(), 2);
    env.app->runFor(4.0f);
    EXPECT_EQ(layer->getImageIndex(), 0);
    EXPECT_TRUE(layer->page(2)->isVisible()) << "the run back shows every page";
    // No arrow was tapped here, so the three sounds come from the three automatic advances, the
    // run back included.
    EXPECT_EQ(seCount(9004), 3);
    // A page moved by hand restarts the count.
    env.app->runFor(3.0f);
    // The clock stands at 15.1 s. Without a restart the next advance would come at 16 s, and the
    // index would be 2 after the wait below.
    layer->scrollImage(1);
    env.app->runFor(3.0f);
    EXPECT_EQ(layer->getImageIndex(), 1);
}

TEST_F(PageScrollerTest, NoPageListFailsAndAnEmptyOneShowsOnlyTheFrame) {
    EXPECT_EQ(TestPages::make(3, true, false, 0, true), nullptr);
    // Automatic advance is switched on as well, so the timer runs over a list with nothing to
    // advance to.
    TestPages* empty = show(TestPages::make(0, true, true));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getPageCount(), 0);
    EXPECT_EQ(empty->getMarkers()->count(), 0u);
    EXPECT_FALSE(empty->getLeftArrow()->isVisible());
    EXPECT_FALSE(empty->getRightArrow()->isVisible());
    empty->scrollImage(1);
    empty->resetImagePageIndex();
    // Longer than the four seconds of an advance, so the timer's turn comes with no pages at all.
    env.app->runFor(5.0f);
    EXPECT_FALSE(empty->isScrolling());
    EXPECT_EQ(empty->getImageIndex(), 0);
    // A first page beyond the list opens the first page.
    TestPages* beyond = TestPages::make(3, true, false, 7);
    ASSERT_NE(beyond, nullptr);
    engine::RetainScope keep(beyond);
    EXPECT_EQ(beyond->getImageIndex(), 0);
}

// ---- the three page rows ----

TEST_F(PageScrollerTest, PartyPagesOpenOnTheStoredPartyAndShowItsUnits) {
    // The stored party, the page it opens and whether the left arrow shows. There are seven pages,
    // 0 to 6, so 7 and -2 are out of range and open page 0, which has no left arrow.
    struct Case {
        int stored, shown;
        bool left;
    };
    const Case cases[] = {{0, 0, false}, {3, 3, true}, {6, 6, true}, {7, 0, false}, {-2, 0, false}};
    for (const Case& c : cases) {
        // Stored before the layer is created, since the opening page is chosen then.
        engine::UserDefault::getInstance()->setIntegerForKey(PartySelectionLayer::kDeckNoKey, c.stored);
        PartySelectionLayer* layer = PartySelectionLayer::create();
        ASSERT_NE(layer, nullptr) << c.stored;
        engine::RetainScope keep(layer);
        EXPECT_EQ(layer->getImageIndex(), c.shown) << c.stored;
        EXPECT_EQ(layer->getLeftArrow()->isVisible(), c.left) << c.stored;
        EXPECT_EQ(layer->getPageCount(), 7);
    }
}

// Texts of the labels under a node, a parent before its children and the children in order. The
// checks on texts[0] and texts[1] depend on that order.
std::vector<std::string> labelTexts(engine::Node* node) {
    std::vector<std::string> out;
    std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
        if (auto* label = dynamic_cast<ZVLabel*>(n)) out.push_back(label->getString());
        for (engine::Node* child : n->getChildren()) walk(child);
    };
    walk(node);
    return out;
}

TEST_F(PageScrollerTest, PartyPageSlotsOfUnitsNotHeldShowAsEmpty) {
    HomeEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":7}])");
    engine::Array* rows = engine::Array::create();
    // Adds one slot of a party to rows: party number, place in the party and the unit's id, all as
    // strings.
    auto row = [&](const char* deck, const char* no, const char* id) {
        engine::Dictionary* d = engine::Dictionary::create();
        d->setObject(engine::String::create(deck), "deck_no");
        d->setObject(engine::String::create(no), "no");
        d->setObject(engine::String::create(id), "playercard_id");
        rows->addObject(d);
    };
    row("1", "1", "11");
    row("1", "2", "99");  // not held
    ASSERT_TRUE(DeckManager::sharedInstance()->initWithArray(rows));
    PartySelectionLayer* layer = PartySelectionLayer::create();
    ASSERT_NE(layer, nullptr);
    engine::RetainScope keep(layer);
    auto* page = static_cast<engine::Node*>(layer->getImages()->objectAtIndex(0));
    std::vector<std::string> texts = labelTexts(page);
    // Checked before texts is indexed below, so a page with too few labels ends the test instead
    // of reading past the end.
    ASSERT_GE(texts.size(), 5u);
    EXPECT_EQ(texts[0], "パーティー1");
    EXPECT_EQ(texts[1], "所持VY合計:");
    int statLabels = 0;
    // rfind with position 0 can match only at the start, so this is a test for a prefix; each hit
    // adds 1.
    for (const std::string& t : texts) statLabels += t.rfind("LV.7\nHP.", 0) == 0;
    EXPECT_EQ(statLabels, 1) << "only the held unit has labels";
    // Counts the empty-slot pictures among the page's direct children. Of five slots one has a
    // held unit, leaving four: place 2, whose unit 99 is not held, and the three without a row.
    // The picture is found by part of its key, since the key holds a path.
    int empty = 0;
    for (engine::Node* child : page->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite && sprite->getTexture() &&
            sprite->getTexture()->getKey().find("thumbnail/noimage.png") != std::string::npos)
            ++empty;
    }
    EXPECT_EQ(empty, 4);
    // The second page is a party of its own.
    EXPECT_EQ(labelTexts(static_cast<engine::Node*>(layer->getImages()->objectAtIndex(1)))[0], "パーティー2");
}

TEST_F(PageScrollerTest, PartyEditButtonOpensTheEditorOnItsParty) {
    PartySelectionLayer* layer = show(PartySelectionLayer::create());
    auto* page = static_cast<engine::Node*>(layer->getImages()->objectAtIndex(0));
    // The loop keeps the last button among the page's direct children, and stays at null when
    // there is none.
    engine::ControlButton* edit = nullptr;
    for (engine::Node* child : page->getChildren())
        if (auto* b = dynamic_cast<engine::ControlButton*>(child)) edit = b;
    ASSERT_NE(edit, nullptr);
    // The tag counts parties from 1 while the page list counts from 0, so page 0 carries tag 1.
    EXPECT_EQ(edit->getTag(), 1);
    env.tapNode(edit);
    EXPECT_EQ(HomeEnvironment::nextName(), "UnitEditScene");
    EXPECT_EQ(seCount(9005), 1);
}

TEST_F(PageScrollerTest, SmallBannersComeFromTheOpenRowsAndLeadWhereTheyName) {
    // The fixture database has three open small banners.
    SmallCampaignLayer* layer = show(SmallCampaignLayer::create());
    ASSERT_EQ(layer->getPageCount(), 3);
    EXPECT_FALSE(layer->getIsAutoScroll());
    auto* first = static_cast<engine::Node*>(layer->getImages()->objectAtIndex(0));
    engine::ControlButton* button = nullptr;
    for (engine::Node* child : first->getChildren())
        if (auto* b = dynamic_cast<engine::ControlButton*>(child)) button = b;
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTag(), 104);
    env.tapNode(button);
    // The scene is read while it still waits to run; no frame is stepped. The cast also checks its
    // type, giving null for any other scene.
    auto* gacha = dynamic_cast<GachaMenuScene*>(HomeEnvironment::nextScene());
    ASSERT_NE(gacha, nullptr);
    EXPECT_EQ(gacha->getCurrencyTab(), 10001);

    // Opened by number without a tap. The new scene takes the place of the one still waiting from
    // the step before.
    SmallCampaignLayer::openBanner(102);
    gacha = dynamic_cast<GachaMenuScene*>(HomeEnvironment::nextScene());
    ASSERT_NE(gacha, nullptr);
    EXPECT_EQ(gacha->getCurrencyTab(), 3);
    SmallCampaignLayer::openBanner(103);
    EXPECT_EQ(HomeEnvironment::nextName(), "OthersScene");
    EXPECT_NE(hometest::findIn<Invite_CampaignLayer>(HomeEnvironment::nextScene()), nullptr);
}

TEST_F(PageScrollerTest, BannerRowsLeftOutByCodeSwitchesBadPicturesAndOtherTypes) {
    // The fixture's own banners go first, so that the counts below come from these rows alone.
    ASSERT_TRUE(env.execOnDb("DELETE FROM banners"));
    // Rows 1, 5 and 7 make pages. Row 2 has a picture path leading out of its folder, row 3
    // another redirect type, row 4 another size, and row 6 a text that does not parse. One bad row
    // must not cost the others.
    ASSERT_TRUE(env.execOnDb(
        "INSERT INTO banners (id, bannersize, redirecttype, json, sort) VALUES "
        "(1, 1, 'local', '{\"move\":5,\"smallbanner\":\"small_banner_1.png\"}', 1),"
        "(2, 1, 'local', '{\"move\":2,\"smallbanner\":\"../../Db/gamedata.db\"}', 2),"
        "(3, 1, 'remote', '{\"move\":2,\"smallbanner\":\"small_banner_2.png\"}', 3),"
        "(4, 2, 'local', '{\"move\":2,\"smallbanner\":\"small_banner_2.png\"}', 4),"
        "(5, 1, 'local', '{\"move\":\"2\",\"smallbanner\":\"small_banner_3.png\"}', 5),"
        "(6, 1, 'local', 'not json', 6),"
        "(7, 1, 'local', '{\"move\":1,\"smallbanner\":\"small_banner_1.png\"}', 7)"));
    SmallCampaignLayer* open = SmallCampaignLayer::create();
    ASSERT_NE(open, nullptr);
    engine::RetainScope keep(open);
    EXPECT_EQ(open->getPageCount(), 3) << "move 5, the move given as text, and move 1";

    // Opens the public switch for category 8, which takes row 1 out, and leaves rows 5 and 7. The
    // layer made before keeps its three pages.
    PublicSwitchManager::sharedInstance()->initWithJson(parse(R"([{"id":"1","publiccategory_id":8,"publictype":"public"}])"));
    SmallCampaignLayer* closed = SmallCampaignLayer::create();
    ASSERT_NE(closed, nullptr);
    engine::RetainScope keep2(closed);
    EXPECT_EQ(closed->getPageCount(), 2) << "move 5 hidden while a code entry is public";
    // The manager is a singleton, so the switch is taken back before going on.
    PublicSwitchManager::sharedInstance()->initWithJson(parse("[]"));

    ASSERT_TRUE(env.execOnDb("DELETE FROM banners"));
    // No rows must give an empty list and not a null one, since a null list makes the scroller
    // fail to build.
    SmallCampaignLayer* none = SmallCampaignLayer::create();
    ASSERT_NE(none, nullptr) << "a day without small banners";
    engine::RetainScope keep3(none);
    EXPECT_EQ(none->getPageCount(), 0);
}

TEST_F(PageScrollerTest, CampaignPicturesOfTheOpenLotteryAdvanceByThemselves) {
    CampaignLayer* layer = show(CampaignLayer::create());
    ASSERT_NE(layer, nullptr);
    // The content pack has two pictures for each lottery id.
    EXPECT_EQ(layer->getPageCount(), 2);
    EXPECT_TRUE(layer->getIsAutoScroll());
    // The anchor lies at 15 percent of the picture's height, unlike the corner anchor of the plain
    // test pages, so that part of the picture hangs below its position.
    EXPECT_FLOAT_EQ(static_cast<engine::Node*>(layer->getImages()->objectAtIndex(0))->getAnchorPoint().y, 0.15f);
    // Just past the four seconds of one automatic advance, so exactly one page has been turned.
    env.app->runFor(4.1f);
    EXPECT_EQ(layer->getImageIndex(), 1);
}

}  // namespace
