// The game-log ticker: the answer's lines in order with their colours, the
// 30 s cycle and the new request at the end, the built-in lines when the
// answer is unusable, and the fixed form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Home/LogLayer.h"
#include "HomeTestSupport.h"
#include "Misc/ZVLabel.h"
#include "engine/sprite/Sprite.h"

namespace {

using hometest::HomeEnvironment;

// The same full address serves as the scripted rule and as the exact match for counting requests,
// so both follow one constant.
const std::string kLog = std::string(HomeEnvironment::kBase) + "/api/gamelog";

class LogLayerTest : public ::testing::Test {
protected:
    // Puts a new ticker in a new scene and returns it with its first line at rest. The scene runs
    // before the request is made. The scene owns the returned ticker, so the pointer is only good
    // until another scene replaces it.
    LogLayer* start(const std::string& answer, long status = 200) {
        // Drops the environment's own empty game log rule too, so the answer given here is the
        // only one the ticker can get.
        env.backend->clearRules();
        env.backend->answer("GET", kLog, status, answer);
        engine::Scene* scene = engine::Scene::create();
        LogLayer* log = LogLayer::create();
        scene->addChild(log);
        env.run(scene);
        log->requestMessage();
        env.deliver();
        env.app->runFor(0.7f);  // the first line slides in
        return log;
    }
    // Counts what the backend has recorded since the test began or since the last clearRequests().
    std::size_t logRequests() const {
        std::size_t n = 0;
        for (const auto& r : env.backend->requests()) n += r.url == kLog ? 1 : 0;
        return n;
    }
    HomeEnvironment env;
};

TEST_F(LogLayerTest, TheLogsLinesShowInOrderRedForAlertsThenTheLogIsAskedForAgain) {
    LogLayer* log = start(R"({"data":{"gamelog":[{"summary":"一","gamelogcategory_id":1},)"
                          R"({"summary":"二","gamelogcategory_id":10001},{"gamelogcategory_id":"3"}]}})");
    ZVLabel* label = log->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "一");
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(label->getPosition().x, log->getBar()->getContentSize().width * 0.5f);
    env.app->runFor(30.0f);
    EXPECT_EQ(label->getString(), "二");
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 0, 0));
    env.app->runFor(30.0f);
    EXPECT_EQ(label->getString(), "") << "an entry without a summary shows an empty line";
    EXPECT_EQ(label->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(logRequests(), 1u);
    // 90 s after the first line the log is asked for again, and it starts over.
    env.app->runFor(30.0f);
    // The second request went out during the run above; its answer has to be handed over before
    // the first line can slide in again.
    env.deliver();
    EXPECT_EQ(logRequests(), 2u);
    env.app->runFor(0.7f);
    EXPECT_EQ(label->getString(), "一");
}

TEST_F(LogLayerTest, AnUnusableAnswerShowsTheBuiltInLines) {
    // In order: an empty list, an object where a list belongs, a list outside "data", text that
    // does not parse, and an error answer with status 400.
    const struct {
        const char* body;
        long status;
    } cases[] = {{R"({"data":{"gamelog":[]}})", 200},
                 {R"({"data":{"gamelog":{}}})", 200},
                 {R"({"gamelog":[{"summary":"x"}]})", 200},
                 {"not json", 200},
                 {R"({"errcode":1000001,"errmsg":"x"})", 400}};
    for (const auto& c : cases) {
        LogLayer* log = start(c.body, c.status);
        EXPECT_EQ(log->getLabel()->getString(), LogLayer::builtInMessages()[0]) << c.body;
        EXPECT_EQ(log->getMessages().size(), 6u) << c.body;
        // Even the error status must stay silent: the ticker falls back to its own lines and no
        // network dialog is presented.
        EXPECT_TRUE(env.dialogs.empty()) << c.body;
    }
}

TEST_F(LogLayerTest, TheFixedFormShowsItsTextAtOnceAndAsksForNothing) {
    // Starts the count from zero, so a request found below can only come from the fixed form.
    env.backend->clearRequests();
    LogLayer* log = LogLayer::createWithString("訪問した基地");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->getLabel()->getString(), "訪問した基地");
    // No scene runs and no frame is stepped here, so the text must be in place on creation,
    // without a slide-in action.
    EXPECT_EQ(log->getLabel()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(logRequests(), 0u);
}

}  // namespace
