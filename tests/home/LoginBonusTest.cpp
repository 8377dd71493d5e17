// The login bonus over the fixture's login cards (beginner 10 days, everyday
// 14 days, premium 5 days): the tap steps, the icon rows and stamps, the
// final prize and the way home.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Home/LoginBonusScene.h"
#include "Home/MypageScene.h"
#include "HomeTestSupport.h"
#include "Misc/ZVLabel.h"
#include "engine/sprite/Sprite.h"

namespace {

using hometest::HomeEnvironment;

// The numbers go into "login_prize_id" as they are; they are separate from the kType values that
// getCard() takes.
constexpr int kBeginner = 1, kEveryday = 2, kPremium = 3;  // login_prizes ids of the fixture

class LoginBonusTest : public ::testing::Test {
protected:
    // The login answer's prizes: (login_prize_id, day) pairs.
    void prizes(const std::vector<std::pair<int, int>>& rows) {
        // Both values are stored as strings. Call this before open(), since the layer is built
        // from the player's login info; an empty list stands for no prize.
        engine::Array* info = engine::Array::create();
        for (const auto& r : rows) {
            engine::Dictionary* row = engine::Dictionary::create();
            row->setObject(engine::String::create(std::to_string(r.first)), "login_prize_id");
            row->setObject(engine::String::create(std::to_string(r.second)), "day");
            info->addObject(row);
        }
        Player::sharedInstance()->setLoginInfo(info);
    }
    // Shows a new login bonus scene, replacing the running one if there is one, and steps one
    // frame. It returns a value, so it cannot use ASSERT and reports null for the caller to assert
    // on.
    LoginBonusLayer* open() {
        LoginBonusScene* scene = LoginBonusScene::create();
        EXPECT_NE(scene, nullptr);
        if (!scene) return nullptr;
        env.run(scene);
        return scene->getLayer();
    }
    // Taps until the home is asked for; the number of taps, or -1.
    int tapsToHome(LoginBonusLayer* layer) {
        // Ten is a bound against endless tapping; the longest case needs six.
        for (int taps = 1; taps <= 10; ++taps) {
            env.app->tap(misc::getScreenXY(480, 320));
            // Must be read before more frames run, because the next frame makes the home the
            // running scene and nothing is left waiting.
            if (dynamic_cast<MypageScene*>(HomeEnvironment::nextScene())) return taps;
            env.app->runFrames(3);
            // If the layer is no longer in the running scene, the screen was left for something
            // other than the home, which counts as a failure.
            if (env.app->runningScene()->getChildByTag(LoginBonusScene::kLayerTag) != layer) return -1;
        }
        return -1;
    }
    // Looks at direct children only and takes the first label; without one the text is empty.
    static std::string labelText(engine::Node* node) {
        for (engine::Node* child : node->getChildren())
            if (auto* label = dynamic_cast<ZVLabel*>(child)) return label->getString();
        return std::string();
    }
    HomeEnvironment env;
};

// A card takes one tap to bring up its balloon and a second to move on, so three cards need 2 * 3
// = 6 taps. With no card to show, the first tap already leads home.
TEST_F(LoginBonusTest, EachCardAndItsBalloonTakeOneTapThenHome) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> rows;
        int taps;
    } cases[] = {
        {"all three", {{kBeginner, 2}, {kEveryday, 2}, {kPremium, 2}}, 6},
        {"everyday only", {{kEveryday, 3}}, 2},
        {"beginner and premium", {{kBeginner, 1}, {kPremium, 1}}, 4},
        {"premium only", {{kPremium, 4}}, 2},
        {"unknown prize", {{99, 1}}, 1},
        {"no prize at all", {}, 1},
    };
    for (const Case& c : cases) {
        // The cases share one environment, so from the second case on the bonus opens over the
        // home left by the case before.
        prizes(c.rows);
        LoginBonusLayer* layer = open();
        ASSERT_NE(layer, nullptr) << c.what;
        // Setting up never leaves the screen, whatever the prizes.
        EXPECT_EQ(HomeEnvironment::nextScene(), nullptr) << c.what;
        EXPECT_EQ(tapsToHome(layer), c.taps) << c.what;
        // The home is only asked for at this point; one frame makes it the running scene.
        env.app->stepFrame();
        EXPECT_EQ(env.runningName(), "MypageScene") << c.what;
    }
}

// Day 7 lies in the second block of five, so only days 6 to 10 have icons. On this card an icon's
// tag is its day number.
TEST_F(LoginBonusTest, ABeginnerCardShowsItsBlockOfFiveDaysWithStampsAndTheFinalPrize) {
    prizes({{kBeginner, 7}});
    LoginBonusLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    engine::Sprite* card = layer->getCard(LoginBonusLayer::kTypeBeginner);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(layer->getCurrentDay(), 7);
    for (int day = 1; day <= 10; ++day) {
        engine::Node* icon = card->getChildByTag(day);
        if (day < 6) {
            EXPECT_EQ(icon, nullptr) << day;
            continue;
        }
        ASSERT_NE(icon, nullptr) << day;
        // The column is (day - 1) % 5: day 6 gives 0 and x = 120, day 10 gives 4 and x = 520.
        EXPECT_EQ(icon->getPosition(), misc::getScreenXyIgnoredBorder(120 + 100 * ((day - 1) % 5), 300)) << day;
        bool stamped = false;
        // A stamp is recognised by its z-order of 2 among the icon's children. On opening only day
        // 6 has one, as today's stamp has yet to fall.
        for (engine::Node* child : icon->getChildren()) stamped = stamped || child->getZOrder() == 2;
        EXPECT_EQ(stamped, day < 7) << day;
    }
    // The last prize (day 10, a unit) is three days away.
    bool finalLabel = false;
    for (engine::Node* child : card->getChildren())
        if (auto* label = dynamic_cast<ZVLabel*>(child)) finalLabel = label->getString() == "あと3日でコルタ・ランサーゲット";
    EXPECT_TRUE(finalLabel);

    // After a second the stamp falls on day 7 and the sparkles start; the balloon stops them.
    EXPECT_FALSE(layer->isSparkling());
    env.app->runFrames(70);
    EXPECT_TRUE(layer->isSparkling());
    env.app->tap(misc::getScreenXY(480, 320));
    // Step 1 is the beginner card with its balloon open.
    EXPECT_EQ(layer->getStep(), 1);
    EXPECT_FALSE(layer->isSparkling());
    ASSERT_NE(layer->getBalloon(), nullptr);
    EXPECT_EQ(labelText(layer->getBalloon()), "今日は新米のあなたに\nトルネード\n2個プレゼント！\n頑張れよ！");
}

TEST_F(LoginBonusTest, TheEverydayCardHasSevenDaysARow) {
    prizes({{kEveryday, 8}});
    LoginBonusLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    engine::Sprite* card = layer->getCard(LoginBonusLayer::kTypeEveryday);
    ASSERT_NE(card, nullptr);
    // Tags count from zero on this card, unlike the beginner card: 13 is the fourteenth day and 7
    // the eighth. With seven to a row, index 7 begins the second row.
    EXPECT_EQ(card->getChildByTag(13) != nullptr, true);  // all fourteen days
    engine::Node* eighth = card->getChildByTag(7);
    ASSERT_NE(eighth, nullptr);
    EXPECT_EQ(eighth->getPosition(), misc::getScreenXyIgnoredBorder(65, 365));  // second row, first column
    env.app->tap(misc::getScreenXY(480, 320));
    EXPECT_EQ(labelText(layer->getBalloon()), "今日のログインボーナスは\nゴールドです！");
}

// With no everyday card the second tap jumps from step 1 to step 4, the premium card. The beginner
// card and a balloon are still there at that step.
TEST_F(LoginBonusTest, ThePremiumCardJoinsTheBeginnerCardWhenThereIsNoEverydayCard) {
    prizes({{kBeginner, 1}, {kPremium, 5}});
    LoginBonusLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    env.app->tap(misc::getScreenXY(480, 320));  // beginner balloon
    env.app->tap(misc::getScreenXY(480, 320));  // no everyday card: premium
    EXPECT_EQ(layer->getStep(), 4);
    EXPECT_NE(layer->getCard(LoginBonusLayer::kTypeBeginner), nullptr);
    EXPECT_NE(layer->getBalloon(), nullptr);
    engine::Sprite* premium = layer->getCard(LoginBonusLayer::kTypePremium);
    ASSERT_NE(premium, nullptr);
    bool finalLabel = false;
    for (engine::Node* child : premium->getChildren())
        if (auto* label = dynamic_cast<ZVLabel*>(child)) finalLabel = label->getString() == "ゼルトコインゲット";
    EXPECT_TRUE(finalLabel) << "day 5 is the last day: no days left";
    // The third tap opens the premium balloon, and getBalloon() now gives that one instead of the
    // beginner's.
    env.app->tap(misc::getScreenXY(480, 320));
    EXPECT_EQ(labelText(layer->getBalloon()), "あなたにゼルトコイン\n3個プレゼント！\n頑張れよ！");
}

TEST_F(LoginBonusTest, TextsByThingType) {
    // With zero or fewer days left the countdown is dropped and only the prize name and its ending
    // remain; with 3 days left the beginner card above puts the countdown in front.
    EXPECT_EQ(LoginBonusLayer::finalPrizeText(0, "x"), "xゲット");
    EXPECT_EQ(LoginBonusLayer::finalPrizeText(-2, "x"), "xゲット");
    engine::Dictionary* thing = engine::Dictionary::create();
    thing->setObject(engine::String::create("Weird"), "thing_type");
    thing->setObject(engine::String::create("1"), "thing_id");
    // A type that is not recognised gives a fixed word, whatever the id.
    EXPECT_EQ(LoginBonusLayer::createText(thing), "Unknown");
    thing->setObject(engine::String::create("Card"), "thing_type");
    thing->setObject(engine::String::create("1011"), "thing_id");
    // The dictionary holds only a type and an id, so the unit's name has to be looked up by that
    // id. The environment must therefore exist even though no scene is opened.
    EXPECT_EQ(LoginBonusLayer::createText(thing), "コルタ・ランサー");
}

}  // namespace
