// The back key along the road a player takes: on the title it asks whether
// to end the game (and closes that question again), the title's small
// buttons open windows that close with their close button or the back key
// and take every touch below them.
#include <gtest/gtest.h>

#include <string>

#include "Gacha/GachaMenuScene.h"
#include "Home/MypageRoad.h"
#include "Others/OthersScene.h"
#include <functional>
#include "Home/MypageScene.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkTexts.h"
#include "Others/InquiryLayer.h"
#include "Others/ModelChangeLayer.h"
#include "Others/UserAgreementLayer.h"
#include "Title/TitleScene.h"
#include "Tutorial/TutorialLayer.h"
#include "TitleTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/ui/ControlButton.h"

namespace {

using titletest::FakeServer;
using titletest::TitleEnvironment;

const std::string kVersion = std::string(FakeServer::kBase) + "/api/version/*";

template <typename T>
T* find(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* found = dynamic_cast<T*>(node)) return found;
    for (engine::Node* child : node->getChildren())
        if (T* found = find<T>(child)) return found;
    return nullptr;
}

class BackKeyRoadTest : public ::testing::Test {
protected:
    void SetUp() override { TutorialDirector::sharedInstance()->setProgress(0, 0); }
    void TearDown() override { engine::Director::getInstance()->resume(); }

    TitleLayer* readyTitle() {
        server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})", 1);
        TitleScene* scene = TitleScene::create();
        env.run(scene);
        server.deliver(*env.app);
        TitleLayer* title = scene->getTitleLayer();
        for (int i = 0; i < 20 && title->getState() != kLoadingStateReady; ++i) env.app->stepFrame();
        EXPECT_EQ(title->getState(), kLoadingStateReady);
        return title;
    }
    // The back key, and the frame in which its handler runs.
    void back() {
        env.app->backKey();
        env.app->stepFrame();
        env.app->stepFrame();
    }
    void go(engine::Scene* scene) {
        engine::Director::getInstance()->replaceScene(scene);
        env.app->stepFrame();
    }
    // A touch down and up at a design point.
    void tap(const engine::Vec2& p) {
        env.app->touchBegan(0, p);
        env.app->touchEnded(0, p);
        env.app->stepFrame();
    }

    TitleEnvironment env;
    FakeServer server;
};

}  // namespace

TEST_F(BackKeyRoadTest, OnTheTitleTheBackKeyAsksWhetherToEndTheGame) {
    readyTitle();
    back();
    DialogLayer* question = find<DialogLayer>(env.running());
    ASSERT_NE(question, nullptr);
    ASSERT_NE(question->getMessageLabel(), nullptr);
    EXPECT_EQ(question->getMessageLabel()->getString(), JP::TXT_CONST_APP_END);
    // The back key closes the question again; the game goes on.
    back();
    EXPECT_EQ(find<DialogLayer>(env.running()), nullptr);
    EXPECT_FALSE(engine::Director::getInstance()->isEnded());
    // Asked again, yes ends the game.
    back();
    question = find<DialogLayer>(env.running());
    ASSERT_NE(question, nullptr);
    question->onAgreeButtonClick();
    env.app->stepFrame();
    EXPECT_TRUE(engine::Director::getInstance()->isEnded());
}

TEST_F(BackKeyRoadTest, TheTitlesSmallButtonsOpenWindowsThatClose) {
    TitleLayer* title = readyTitle();
    // The popup on the title and its close button, or nulls.
    using Find = std::function<std::pair<engine::Node*, engine::ControlButton*>()>;
    auto of = [&](auto* typed) { return std::pair<engine::Node*, engine::ControlButton*>(typed, typed ? typed->getCloseButton() : nullptr); };
    struct Opener {
        const char* name;
        void (TitleLayer::*open)();
        Find find;
    } openers[] = {
        {"ModelChangeLayer", &TitleLayer::onModelChange, [&] { return of(find<ModelChangeLayer>(title)); }},
        {"UserAgreementLayer", &TitleLayer::onUserAgreement, [&] { return of(find<UserAgreementLayer>(title)); }},
        {"InquiryLayer", &TitleLayer::onInquiry, [&] { return of(find<InquiryLayer>(title)); }},
    };
    for (const Opener& o : openers) {
        // By the back key.
        (title->*o.open)();
        env.app->stepFrame();
        ASSERT_NE(o.find().first, nullptr) << o.name;
        back();
        EXPECT_EQ(o.find().first, nullptr) << o.name << " stays after the back key";
        EXPECT_EQ(find<DialogLayer>(env.running()), nullptr) << "the back key reached the title under " << o.name;

        // By its close button; while it is open the start button takes no touch.
        (title->*o.open)();
        env.app->stepFrame();
        ASSERT_NE(o.find().first, nullptr);
        std::size_t before = server.backend->requests().size();
        engine::ControlButton* start = title->getStartButton();
        engine::Size size = start->getContentSize();
        tap(start->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2)));
        server.deliver(*env.app);
        EXPECT_EQ(server.backend->requests().size(), before) << "a touch went through " << o.name;
        engine::ControlButton* close = o.find().second;
        ASSERT_NE(close, nullptr);
        engine::Size closeSize = close->getContentSize();
        tap(close->convertToWorldSpace(engine::Vec2(closeSize.width / 2, closeSize.height / 2)));
        EXPECT_EQ(o.find().first, nullptr) << o.name << " stays after its close button";
    }
    // With every window closed, the back key is the title's own again.
    back();
    EXPECT_NE(find<DialogLayer>(env.running()), nullptr);
}

TEST_F(BackKeyRoadTest, AnErrorDialogWithoutCloseButtonKeepsTheBackKeyFromTheTitle) {
    readyTitle();
    DialogLayer::showDialog(JP::TXT_CONST_NETWORK_FAILED, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr,
                            nullptr, nullptr, engine::String::create("bic/dialog/window/error.png"));
    back();
    DialogLayer* shown = find<DialogLayer>(env.running());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getMessageLabel()->getString(), JP::TXT_CONST_NETWORK_FAILED) << "no quit question above it";
    // Once it is answered the back key is the title's again.
    shown->onAgreeButtonClick();
    env.app->stepFrame();
    back();
    ASSERT_NE(find<DialogLayer>(env.running()), nullptr);
    EXPECT_EQ(find<DialogLayer>(env.running())->getMessageLabel()->getString(), JP::TXT_CONST_APP_END);
}
