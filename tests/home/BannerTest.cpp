// The home's big banners from the "banners" rows (local and remote, their
// fields, the https rule), their moves, and the raid information popup with
// its gauges, pins and next-prize figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Home/MypageScene.h"
#include "HomeTestSupport.h"
#include "Mission/RaidInformationLayer.h"
#include "Data/RaidRules.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

using hometest::HomeEnvironment;

// Each test sets up the banner rows and the backend's answers first, enters the home, then calls
// the button handlers directly and reads what came of it: the recorded requests, the host's
// openUrl calls, the dialogs or the next scene. The rows and answers have to be in place before
// enter(), because the home layer is built there.
class BannerTest : public ::testing::Test {
protected:
    // Builds a new scene on each call, so a test that changes the rows with banners() calls it
    // again to see them. deliver() hands over the waiting backend answers before the layer is
    // looked at.
    MypageLayer* enter() {
        MypageScene* scene = MypageScene::create();
        EXPECT_NE(scene, nullptr);
        env.run(scene);
        env.deliver();
        return scene ? scene->getLayer() : nullptr;
    }
    // Replaces only the rows of bannersize 2; other sizes stay. The values are raw SQL tuples in
    // the order of the column list below.
    void banners(const std::string& values) {
        ASSERT_TRUE(env.execOnDb("DELETE FROM banners WHERE bannersize = 2; INSERT INTO banners (id, bannersize, sort, "
                                 "redirecttype, json, started_at, ended_at) VALUES " + values));
    }
    // Matches a part of the address, so a path without its query counts every request to it. The
    // count runs over the whole test and is not reset between presses.
    std::size_t requestsTo(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& r : env.backend->requests()) n += r.url.find(part) != std::string::npos;
        return n;
    }
    // The test framework builds a new fixture for each test, so requests and host calls start from
    // nothing.
    HomeEnvironment env;
};

TEST_F(BannerTest, TheFixtureShowsTheEventBannerUnderTheRaidBanner) {
    MypageLayer* home = enter();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(home->getBigBanners().size(), 2u);
    EXPECT_EQ(home->getBigBanners()[0]->getPosition(), home->getBigBanners()[1]->getPosition());
    EXPECT_EQ(home->getBigBanners()[1]->getPosition(), misc::getScreenXY(730, 480));
    EXPECT_EQ(home->getBigBanners()[1]->getTouchPriority(), MypageLayer::kBannerTouchPriority);
    // The later banner's move; the event key of the earlier one stays (the later has none).
    EXPECT_EQ(home->getBannerTarget().move, 5);
    EXPECT_EQ(home->getBannerTarget().questCategoryId, 2);
    EXPECT_NE(home->getBigBanners()[1]->getChildByTag(MypageLayer::kBannerSparkleTag), nullptr);
    EXPECT_EQ(home->getBigBanners()[0]->getChildByTag(MypageLayer::kBannerSparkleTag), nullptr);
}

TEST_F(BannerTest, RowsByRedirectTypeAndTheHttpsRule) {
    // Row 3 falls out for its unknown redirecttype and row 5 because it ended in 2001, so its move
    // 2 never reaches the target and move stays 0.
    banners("(1, 2, 1, 'remote', '{\"url\":\"http://example.test/\"}', NULL, NULL),"
            "(2, 2, 2, 'remote', '{\"url\":\"https://other.test/\"}', NULL, NULL),"
            "(3, 2, 3, 'weird', '{}', NULL, NULL),"
            "(4, 2, 4, 'local', 'not json', NULL, NULL),"
            "(5, 2, 5, 'local', '{\"move\":\"2\",\"gacha_tab\":\"3\",\"mypage\":\"../../x.png\"}', '2000-01-01', '2001-01-01')");
    MypageLayer* home = enter();
    ASSERT_NE(home, nullptr);
    // The remote banner of sort 1 and the local one with unreadable JSON; not the remote of sort 2, nor the old one.
    ASSERT_EQ(home->getBigBanners().size(), 2u);
    EXPECT_EQ(home->getBannerTarget().url, "http://example.test/");
    EXPECT_EQ(home->getBannerTarget().move, 0);
    // The http address is kept in the target above; the scheme is checked only when the address is
    // to be opened.
    home->onOpenUrl(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.host.countOf("openUrl"), 0u) << "only https leaves the game";
    home->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);  // move 0: nothing
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);

    // The two rows fill different fields of one target: the url comes from the remote row, the
    // move from the local one, here written as a JSON number.
    banners("(1, 2, 1, 'remote', '{\"url\":\"https://example.test/news\"}', NULL, NULL),"
            "(2, 2, 2, 'local', '{\"move\":2,\"gacha_tab\":3}', NULL, NULL)");
    home = enter();
    home->onOpenUrl(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The count covers the whole test, so exactly one call also shows that the http press left
    // none. It must hold before the first call is read below.
    ASSERT_EQ(env.host.countOf("openUrl"), 1u);
    EXPECT_EQ(env.host.callsNamed("openUrl")[0].args[0], "https://example.test/news");
    home->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(HomeEnvironment::nextName(), "GachaMenuScene");
}

TEST_F(BannerTest, AnEventBannerOfADayOfWeekCategoryFetchesTheStagesAndStays) {
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/quest/cleared_stages.json*", 200,
                        R"({"cleared_stages":[]})");
    // The two ids travel from this JSON into the request; the category type, area 1 and stage 1
    // are added by the code that sends it.
    banners("(1, 2, 1, 'local', '{\"move\":1,\"questcategory_id\":3,\"category_id\":2}', NULL, NULL)");
    MypageLayer* home = enter();
    home->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    EXPECT_EQ(requestsTo("/api/quest/cleared_stages.json?questcategory_id=3&category_type=Commontag&category_id=2"
                         "&area_no=1&stage_no=1"),
              1u);
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    EXPECT_EQ(env.runningName(), "MypageScene");
}

TEST_F(BannerTest, TheRaidInformationShowsBothGaugesAndItsFailureOffersNoLoop) {
    // Two answers wait for the same address and are taken in order: the first press gets the
    // points, the second the 503.
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/raid/info*", 200,
                        R"({"info":{"point":300,"total_point":120000}})", 1);
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/raid/info*", 503, "", 1);
    MypageLayer* home = enter();
    ASSERT_NE(home, nullptr);
    // The fixture's own rows are used here, whose move 5 opens the raid information.
    home->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    EXPECT_EQ(requestsTo("/api/raid/info?event_id=2"), 1u);  // the fixture's raid event
    RaidInformationLayer* info = hometest::findIn<RaidInformationLayer>(home);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getTitle(), "鋼鉄の巨人 討伐戦");
    // Prizes 100, 300, 600, 1000: 300 points reach only the first; the next is 300 away.
    const RaidRules::Gauge& own = info->getPersonal();
    ASSERT_EQ(own.pins.size(), 4u);
    EXPECT_TRUE(own.pins[0].reached);
    // A prize equal to the points is neither reached nor next, so the next one is 600 and 600 -
    // 300 = 300 is left.
    EXPECT_FALSE(own.pins[1].reached);
    EXPECT_EQ(own.toNext, 300);
    // The gauge runs to the highest prize: 300 / 1000.
    EXPECT_FLOAT_EQ(own.fill, 0.3f);
    // Group prizes 10000, 50000, 50000, 100000: three pins, all passed, the gauge full.
    const RaidRules::Gauge& all = info->getGroup();
    ASSERT_EQ(all.pins.size(), 3u);
    // The repeated 50000 shares one pin, so the pin at 100000 has number 3, not 4.
    EXPECT_EQ(all.pins[2].number, 3);
    EXPECT_EQ(all.toNext, 0);
    // 120000 / 100000 would be 1.2; the fill is held at 1.
    EXPECT_FLOAT_EQ(all.fill, 1.0f);
    // The personal fill covers 0.3 of its gauge.
    for (engine::Node* child : info->getContent()->getChildren())
        if (auto* fill = dynamic_cast<engine::Scale9Sprite*>(child)) {
            EXPECT_FLOAT_EQ(fill->getScaleX(), 0.3f);
            break;
        }
    // The back key closes it.
    env.app->backKey();
    env.app->stepFrame();
    EXPECT_EQ(hometest::findIn<RaidInformationLayer>(home), nullptr);
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);

    // A failed answer: one error dialog, no popup, nothing sent again by itself.
    env.dialogs.clear();
    // The dialogs were cleared just before, so the single one counted below belongs to this press.
    home->onBigBanner(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    EXPECT_EQ(hometest::findIn<RaidInformationLayer>(home), nullptr);
    ASSERT_EQ(env.dialogs.size(), 1u);
    // Without a selector the agree button has no call to make, so it cannot send the request
    // again.
    EXPECT_EQ(env.dialogs[0].agreeSelector, nullptr);
    // These frames give a resend time to show up; the total of 2 is one good and one failed
    // request.
    env.app->runFrames(30);
    EXPECT_EQ(requestsTo("/api/raid/info"), 2u);
}

TEST(RaidRulesTest, GaugesPinsAndMinutesLeft) {
    // The personal gauge keeps a pin for each prize, even equal ones, while the group gauge merges
    // equal neighbours: 20, 20, 30, 30, 30 give two pins. Points below zero leave the fill at 0
    // but still count towards the next prize: 100 - (-5) = 105.
    struct GaugeCase {
        long long points;
        std::vector<long long> prizes;
        bool group;
        float fill;
        std::size_t pins;
        long long toNext;
    } gauges[] = {
        {0, {}, false, 0.0f, 0, 0},                        // no prizes: no division
        {50, {0, 0}, false, 1.0f, 2, 0},                   // prizes of 0 points
        {50, {0, 0}, true, 1.0f, 0, 0},                    // a group prize of 0 equals "before the first"
        {100, {100, 200}, false, 0.5f, 2, 100},            // equal: neither reached nor next
        {500, {100, 200}, false, 1.0f, 2, 0},              // above every prize
        {10, {20, 20, 30, 30, 30}, true, 10.0f / 30, 2, 10},
        {-5, {100}, false, 0.0f, 1, 105},
    };
    for (const GaugeCase& c : gauges) {
        RaidRules::Gauge g = c.group ? RaidRules::groupGauge(c.points, c.prizes) : RaidRules::personalGauge(c.points, c.prizes);
        EXPECT_FLOAT_EQ(g.fill, c.fill) << c.points;
        EXPECT_EQ(g.pins.size(), c.pins) << c.points;
        EXPECT_EQ(g.toNext, c.toNext) << c.points;
    }
    const long long now = 1800000000;
    // An hour runs from the creation time, and the whole seconds left are rounded up to minutes:
    // 3539 s after it 61 s remain, giving 2, while at 3539.5 s the half second is dropped and 60 s
    // give 1. The result stays within 0 and 60, even for a creation time in the future.
    struct MinuteCase {
        double created;
        int minutes;
    } minutes[] = {{now - 3599, 1}, {now - 3541, 1}, {now - 3540, 1}, {now - 3539.5, 1}, {now - 3539, 2},
                   {now - 3600, 0}, {now - 7200, 0}, {static_cast<double>(now), 60}, {now + 600.0, 60}};
    for (const MinuteCase& c : minutes) EXPECT_EQ(RaidRules::minutesLeft(c.created, now), c.minutes) << c.created;
}

}  // namespace
