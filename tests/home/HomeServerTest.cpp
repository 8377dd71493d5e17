// The home against the local game server, with its answers held at chosen
// moments by the server's hold switch: requests the home needs (the present
// list, then the ticker's game log) and the tutorial's progress reports wait
// for one another and all arrive, whatever is still out when the home opens
// or when its script finishes.
#include <gtest/gtest.h>

#include <httplib.h>

#include <string>
#include <vector>

#include "Home/LogLayer.h"
#include "Home/MypageScene.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

class HomeServerTest : public ::testing::Test {
protected:
    ~HomeServerTest() override {
        TutorialLayer::hide();
        TutorialSerifLayer::hide();
        TutorialDirector::sharedInstance()->forgetScripts();
    }
    // The paths the server was asked for, in order (its request log).
    std::vector<std::string> served() {
        httplib::Client http("127.0.0.1", env.server->port());
        auto answer = http.Get("/__control", httplib::Headers{{"Connection", "close"}});
        std::vector<std::string> paths;
        if (!answer) return paths;
        picojson::value state = hometest::parse(answer->body);
        for (const picojson::value& r : state.get("requests").get<picojson::array>())
            paths.push_back(r.get("path").get<std::string>());
        return paths;
    }
    static int countOf(const std::vector<std::string>& paths, const std::string& path) {
        int n = 0;
        for (const std::string& p : paths)
            if (p == path) ++n;
        return n;
    }
    LogLayer* ticker() { return hometest::findIn<LogLayer>(env.running()); }
    // Logged in, the day's login prize already seen: the home opens as itself.
    void logIn() {
        env.logIn();
        Player::sharedInstance()->setLoginInfo(engine::Array::create());
    }

    growthtest::GrowthEnvironment env;
};

// The previous screen's progress reports are still out (held) when the home
// opens: its present list waits behind them instead of being dropped, and
// the ticker that starts from that answer asks for the game log.
TEST_F(HomeServerTest, ThePresentListAndTheTickerWaitForTheProgressStillOut) {
    TutorialLayer::setIsTutorialEnabled(false);
    env.startServer(true);
    logIn();
    env.server->hold("tutorial/update");
    TutorialDirector::sharedInstance()->setProgress(10, 2047);
    TutorialDirector::sharedInstance()->sendProgressToServer();
    ASSERT_TRUE(env.server->waitUntilHeld(1, 60000));
    env.run(MypageScene::create());
    env.runUntil([] { return false; }, 60);
    EXPECT_EQ(env.server->heldCount(), 1);
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 2u) << "the tips' report and the present list";
    EXPECT_EQ(countOf(served(), "/api/present"), 0);

    env.server->release();
    ASSERT_TRUE(env.runUntil([&] { return countOf(served(), "/api/gamelog") > 0; }));
    ASSERT_TRUE(env.answered());
    std::vector<std::string> paths = served();
    EXPECT_EQ(countOf(paths, "/api/tutorial/update"), 2);
    EXPECT_EQ(countOf(paths, "/api/present"), 1);
    ASSERT_NE(ticker(), nullptr);
    EXPECT_FALSE(ticker()->getMessages().empty());
    EXPECT_TRUE(env.dialogs.empty());
}

// The home's step of the main tutorial finishes while the home's present list
// is still out (held): both progress reports wait for it and reach the server.
TEST_F(HomeServerTest, TheHomeStepsProgressArrivesWhileThePresentListIsOut) {
    env.startServer(false);
    logIn();
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->forgetScripts();
    TutorialDirector::sharedInstance()->setProgress(kTutorialScenesMypage, 0);
    env.server->hold("present");
    env.run(MypageScene::create());
    ASSERT_TRUE(env.server->waitUntilHeld(1, 60000));
    int frame = 0;
    ASSERT_TRUE(env.runUntil([&] {
        if (TutorialSerifLayer::sharedInstance() && ++frame % 3 == 0) env.app->tap(engine::Vec2(640, 360));
        return TutorialDirector::sharedInstance()->getCurrentScene() == kTutorialScenesMypage + 1;
    }));
    EXPECT_EQ(env.server->heldCount(), 1);
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 2u);
    env.server->release();
    ASSERT_TRUE(env.runUntil([] {
        return !NetworkManager::sharedInstance()->isRequest() && NetworkManager::sharedInstance()->queuedCount() == 0;
    }));
    // A fresh login says what the server holds.
    env.logIn();
    EXPECT_EQ(Player::sharedInstance()->getTutorialProgress(1, -1), kTutorialScenesMypage + 1);
    EXPECT_TRUE(env.dialogs.empty());
}

}  // namespace
