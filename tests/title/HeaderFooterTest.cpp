// The header and footer: status contents, guarded footer navigation, the
// base button's profile request, the back key and the shared instance.
#include <gtest/gtest.h>

#include <picojson.h>

#include "Base/BaseScene.h"
#include "Base/OrbicoreDirector.h"
#include "Data/CurrencyManager.h"
#include "Data/Player.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Network/NetworkManager.h"
#include "TitleTestSupport.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

using titletest::FakeServer;
using titletest::TitleEnvironment;

// The order matters: the index of a picture is the footer index the tests pass around, 0 for home,
// 1 for base, up to 5 for the others screen. kFooterX and the lists of expected and current
// screens in the tests below run in the same order.
constexpr const char* kFooterPictures[] = {
    "dlc/header_footer/home_btn.png",  "dlc/header_footer/base_btn.png",  "dlc/header_footer/mission_btn.png",
    "dlc/header_footer/unit_btn.png",  "dlc/header_footer/gacha_btn.png", "dlc/header_footer/other_btn.png",
};
// Design x of each button's left edge, parallel to kFooterPictures. tapFooter converts it to a
// screen x and adds half a picture.
constexpr float kFooterX[] = {24, 177, 331, 485, 638, 792};

// A screen holding a header and footer, as the screens make them.
class Screen : public engine::Layer {
public:
    // `out` receives a plain pointer that holds no reference: it can be read only as long as the
    // scene keeps the layer.
    static engine::Scene* make(kHeaderType header, kButtonType button, CurrentSceneName current,
                               bool footer = true, Screen** out = nullptr) {
        return makeAs<Screen>(header, button, current, footer, out);
    }
    // The same with a screen class of a test's own.
    template <class T>
    static engine::Scene* makeAs(kHeaderType header, kButtonType button, CurrentSceneName current, bool footer,
                                 T** out) {
        // The layer starts with the one reference from new, addChild takes a second, and release
        // gives the first back, so from then on the scene alone owns it. Releasing before addChild
        // would destroy the layer.
        engine::Scene* scene = engine::Scene::create();
        auto* layer = new T();
        layer->init();
        scene->addChild(layer);
        layer->release();
        // The header is built here, before the scene runs, so whatever it reads at creation
        // (player, currencies, clock, charge time) has to be set before make or makeAs is called.
        layer->header = HeaderFooterLayer::create(footer, header, "タイトル", button, current);
        layer->addChild(layer->header);
        // Only the back kind gets a callback. A test of the other kinds thus sees what the header
        // does by itself on the back key. onBack is the one of Screen, which each T inherits, so T
        // has to derive from Screen.
        if (button == kButtonTypeBack)
            layer->header->setBackButtonCallback(layer, callfunc_selector(&Screen::onBack));
        if (out) *out = layer;
        return scene;
    }
    void onBack() { ++backs; }
    HeaderFooterLayer* header = nullptr;
    int backs = 0;
};

// Fixture that gives each test the same pictures and player, and clears the shared objects that
// would otherwise carry state from one test into the next.
class HeaderFooterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size of 120 by 60 belongs to tapFooter, which adds 60 and 30 to a button's corner to
        // hit its middle. Changing one means changing the other.
        for (const char* picture : kFooterPictures) env.addPicture(picture, 120, 60);
        env.addPicture("dlc/header_footer/back.png", 60, 60);
        env.addPicture("dlc/header_footer/exp_and_ap.png", 340, 60);
        env.addPicture("dlc/header_footer/bar_bg.png", 90, 10);
        env.addPicture("dlc/header_footer/bar_ap.png", 86, 6);
        env.addPicture("dlc/header_footer/bar_exp.png", 86, 6);
        // Later tests count on these numbers: id p100 appears in the profile URL and keys the
        // core's charge time, level 5 and the name are looked up as labels, and 7 of 20 action
        // points at second 1700000000 is the start of the recovery check.
        setPlayer(R"({"player":{"id":"p100"},"playeraccount":{"name":"ゼル"},
                      "playerstatus":{"level":5,"exp":150,"action_point":7,"action_point_limit":20,
                                      "action_point_recovered_at":1700000000}})");
        OrbicoreDirector::sharedInstance()->reset();
        // The gauge is static and outlives a test. -1 is neither of the results checked below, 12
        // and 0, so those checks can only pass if the profile answer really wrote the value.
        BaseScene::m_friendGauge = -1;
    }
    // A charge time set by one test must not make the footer of a later test, here or in another
    // fixture, show a charged core.
    void TearDown() override { OrbicoreDirector::sharedInstance()->reset(); }

    // Replaces the data of the shared player, so a test can call it again after SetUp.
    // picojson::parse returns an error text, empty on success. A failed ASSERT leaves only this
    // helper, not the calling test, which would go on with the old player.
    static void setPlayer(const std::string& json) {
        picojson::value v;
        ASSERT_TRUE(picojson::parse(v, json).empty());
        Player::sharedInstance()->initWithJson(v);
    }
    // Taps the footer button with the design x of its lower-left corner.
    void tapFooter(int index) {
        // Only the corner is converted from design to screen coordinates; the 60 and 30 are added
        // afterwards in screen units. For index 2 that is the screen x of 331, plus 60.
        env.app->tap(engine::Vec2(misc::getScreenX(kFooterX[index]) + 60, misc::getScreenY(10) + 30));
        env.app->stepFrame();
        env.app->stepFrame();
    }
    // Counts every recorded effect with 9006 in its path, so one reading says little: the tests
    // take one before and one after an action and compare the two.
    int navigationSounds() {
        int n = 0;
        for (const auto& call : env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect))
            if (call.path.find("9006") != std::string::npos) ++n;
        return n;
    }

    // Members are built in this order and destroyed in reverse, so the server goes away while the
    // environment still exists.
    TitleEnvironment env;
    FakeServer server;
};

TEST_F(HeaderFooterTest, FooterButtonsOpenTheirScreens) {
    // The base has no entry because its button does not change the screen at once: it first sends
    // a profile request, which the tests further down answer.
    const char* expected[] = {"MypageScene", nullptr, "SelectAreaScene", "UnitListScene", "GachaMenuScene", "OthersScene"};
    for (int i = 0; i < 6; ++i) {
        if (!expected[i]) continue;
        // A fresh screen for each round, marked as none of the footer's screens, so that no button
        // is refused as the current one.
        env.run(Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone));
        tapFooter(i);
        EXPECT_EQ(env.runningName(), expected[i]) << i;
        server.deliver(*env.app);  // the area map asks for its cleared areas; footer taps wait for answers
    }
}

TEST_F(HeaderFooterTest, ButtonOfTheCurrentScreenDoesNothing) {
    // Entry i is the screen that footer button i leads to, so each round taps exactly the button
    // that should be dead.
    const CurrentSceneName scenes[] = {kCurrentSceneMypage, kCurrentSceneBase, kCurrentSceneArea,
                                       kCurrentSceneUnitList, kCurrentSceneGacha, kCurrentSceneOthers};
    for (int i = 0; i < 6; ++i) {
        engine::Scene* scene = Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, scenes[i]);
        env.run(scene);
        int before = navigationSounds();
        tapFooter(i);
        EXPECT_EQ(env.running(), scene) << i;
        EXPECT_EQ(navigationSounds(), before) << i;
        // This matters most for index 1: a base button that wrongly reacted would leave the scene
        // in place at first, but its profile request would show up here.
        EXPECT_EQ(server.backend->requestCount(), 0u);
    }
}

TEST_F(HeaderFooterTest, NothingNavigatesWhileARequestIsInFlight) {
    server.backend->answer("GET", std::string(FakeServer::kBase) + "/api/player/profile*", 200,
                           R"({"playerfriendgauge":{"friendgauge_point":12.7}})");
    engine::Scene* scene = Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone);
    env.run(scene);
    // Base sends the profile request and shows the busy overlay.
    env.app->tap(engine::Vec2(misc::getScreenX(177) + 60, misc::getScreenY(10) + 30));
    // Everything below depends on a request being out. Without one the handlers would be free to
    // navigate and the checks would say nothing about the guard.
    ASSERT_TRUE(NetworkManager::sharedInstance()->isRequest());
    EXPECT_TRUE(LightLoadingLayer::isShow());
    // Read after the tap on the base button, so a sound of that tap is not counted against the
    // refused calls.
    int sounds = navigationSounds();
    // The overlay takes the touches; the handlers refuse too while the request is out.
    Screen* layer = dynamic_cast<Screen*>(scene->getChildren().front());
    // The handlers are called directly because a tap would stop at the overlay and never show
    // whether they check for a running request themselves.
    layer->header->onGotoMypage();
    layer->header->onGotoUnitList();
    layer->header->onGotoBase();
    EXPECT_EQ(navigationSounds(), sounds);
    EXPECT_EQ(env.running(), scene);
    server.deliver(*env.app);
    EXPECT_EQ(env.runningName(), "BaseScene");
    // The gauge of 12.7 from the answer is cut to a whole number; rounding would give 13.
    EXPECT_EQ(BaseScene::m_friendGauge, 12);
    // One request in all: the second onGotoBase above was refused and not queued for later.
    EXPECT_EQ(server.backend->requestCount(), 1u);
    EXPECT_EQ(server.backend->requests()[0].url, std::string(FakeServer::kBase) + "/api/player/profile?player_id=p100");
    EXPECT_FALSE(LightLoadingLayer::isShow());
}

TEST_F(HeaderFooterTest, ProfileWithoutGaugeStillOpensTheBase) {
    server.backend->answer("GET", std::string(FakeServer::kBase) + "/api/player/profile*", 200, R"({"x":1})");
    env.run(Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone));
    Screen* layer = dynamic_cast<Screen*>(env.running()->getChildren().front());
    layer->header->onGotoBase();
    server.deliver(*env.app);
    EXPECT_EQ(env.runningName(), "BaseScene");
    // The answer is valid JSON without the gauge, so the value becomes 0 instead of keeping the -1
    // from SetUp, and the base opens all the same.
    EXPECT_EQ(BaseScene::m_friendGauge, 0);
}

TEST_F(HeaderFooterTest, FailedProfileShowsTheErrorAndStays) {
    struct Case {
        long status;
        const char* body;
    } cases[] = {{500, ""}, {200, "<html>"}, {400, R"({"errcode":1,"errmsg":"だめ"})"}};
    // Three ways to fail: a server error without a body, a success status whose body is not JSON,
    // and an error status with a JSON error text. Each has to end in one dialog on the same
    // screen.
    for (const Case& c : cases) {
        // Rules and dialogs of the last round are dropped, so that its answer cannot serve this
        // request and the count of one dialog holds for each round alone.
        server.backend->clearRules();
        server.dialogs.clear();
        server.backend->answer("GET", std::string(FakeServer::kBase) + "/api/player/profile*", c.status, c.body);
        engine::Scene* scene = Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone);
        env.run(scene);
        Screen* layer = dynamic_cast<Screen*>(scene->getChildren().front());
        layer->header->onGotoBase();
        server.deliver(*env.app);
        EXPECT_EQ(env.running(), scene) << c.status;
        EXPECT_EQ(server.dialogs.size(), 1u) << c.status;
        EXPECT_FALSE(LightLoadingLayer::isShow());
        // The request flag has to be cleared on failure too. If it stayed set, the handlers would
        // refuse every later tap and the player would be stuck on this screen.
        EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());
    }
}

TEST_F(HeaderFooterTest, BackKeyFollowsTheButtonKind) {
    Screen* layer = nullptr;
    env.run(Screen::make(kHeaderTypeTitleOnly, kButtonTypeBack, kCurrentSceneNone, true, &layer));
    env.app->backKey();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(layer->backs, 1);
    EXPECT_NE(env.runningName(), "MypageScene");
    // The back button runs the same callback.
    env.app->tap(misc::getScreenXY(55, 605));
    // The count goes from 1 to 2: one call from the key, one from the tap, so neither ran the
    // callback twice.
    EXPECT_EQ(layer->backs, 2);

    for (kButtonType kind : {kButtonTypeNone, kButtonTypeShop}) {
        env.run(Screen::make(kHeaderTypeTitleOnly, kind, kCurrentSceneNone));
        // The home the last round led to asked for its presents; the header
        // goes nowhere while a request is out, so its answer comes first.
        server.deliver(*env.app);
        env.app->backKey();
        env.app->stepFrame();
        env.app->stepFrame();
        EXPECT_EQ(env.runningName(), "MypageScene") << kind;
    }
}

// A screen that opens something of its own as it opens (after its children,
// the header among them, have entered).
class OpeningScreen : public Screen {
public:
    // A dialog and the busy overlay are separate classes, so each is tried as the thing that lies
    // above the header.
    enum Opens { kDialog, kBusyOverlay };
    // Hides Screen::make, which takes other arguments. `out` must not be null here: T is deduced
    // from it, and m_opens is set through it before the scene runs, in time for onEnter.
    static engine::Scene* make(Opens opens, kButtonType button, OpeningScreen** out) {
        engine::Scene* scene = makeAs(kHeaderTypeTitleOnly, button, kCurrentSceneNone, true, out);
        (*out)->m_opens = opens;
        return scene;
    }
    void onEnter() override {
        // The base call comes first because it enters the children, the header among them. What is
        // opened afterwards is therefore newer than the header, which is the order the test is
        // about.
        Screen::onEnter();
        if (m_opens == kDialog)
            DialogLayer::showDialog("お知らせ", misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                                    nullptr);
        else
            LightLoadingLayer::show(true, this);
    }

private:
    Opens m_opens = kDialog;
};

TEST_F(HeaderFooterTest, WhatAScreenOpensAsItOpensTakesTheBackKeyBeforeTheHeader) {
    for (OpeningScreen::Opens opens : {OpeningScreen::kDialog, OpeningScreen::kBusyOverlay}) {
        // The two kinds reveal a key that slips through in different ways: without a button the
        // header would go home and the running scene would change, with a back button `backs`
        // would rise.
        for (kButtonType kind : {kButtonTypeNone, kButtonTypeBack}) {
            OpeningScreen* layer = nullptr;
            engine::Scene* scene = OpeningScreen::make(opens, kind, &layer);
            engine::RetainScope keep(scene);  // still readable if the key left the screen
            env.run(scene);
            env.app->stepFrame();
            env.app->backKey();
            env.app->stepFrame();
            env.app->stepFrame();
            EXPECT_EQ(env.running(), scene) << opens << "/" << kind;
            EXPECT_EQ(layer->backs, 0) << opens << "/" << kind;
            // No request is answered in this test, so nothing else would take the overlay down.
            // Left up, it could cover the next round's screen or a later test's.
            LightLoadingLayer::forceHide();
        }
    }
}

// Every node below `node`, depth first.
void collect(engine::Node* node, std::vector<engine::Node*>& out) {
    // A parent is listed before its descendants, and `node` itself is left out. The finders below
    // return the first match in this order.
    for (engine::Node* child : node->getChildren()) {
        out.push_back(child);
        collect(child, out);
    }
}
// Cuts the texture key down to the part from "dlc/", so a key such as
// "/some/folder/dlc/header_footer/medal.png" compares equal to the short name used in the tests.
// Nodes that are no sprite or have no texture give an empty text; a key without "dlc/" comes back
// whole.
std::string pictureOf(engine::Node* node) {
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite || !sprite->getTexture()) return "";
    std::string key = sprite->getTexture()->getKey();
    std::size_t at = key.find("dlc/");
    return at == std::string::npos ? key : key.substr(at);
}
engine::Node* findPicture(engine::Node* root, const std::string& picture) {
    std::vector<engine::Node*> nodes;
    collect(root, nodes);
    for (engine::Node* n : nodes)
        if (pictureOf(n) == picture) return n;
    return nullptr;
}
// The whole text has to match: a search for "5" does not stop at the label "3456".
ZVLabel* findLabel(engine::Node* root, const std::string& text) {
    std::vector<engine::Node*> nodes;
    collect(root, nodes);
    for (engine::Node* n : nodes)
        if (auto* label = dynamic_cast<ZVLabel*>(n))
            if (label->getString() == text) return label;
    return nullptr;
}

TEST_F(HeaderFooterTest, CurrencyHeadersShowTheirPlateIconsAndCounts) {
    // The width of 40 comes back in the scale check for the coin icon. Where getScreenRate(20) is
    // 20, the icon has to be scaled by 0.5.
    for (const char* picture : {"dlc/header_footer/stone_and_gold.png", "dlc/header_footer/medal.png",
                                "dlc/header_footer/icon_coin.png", "dlc/header_footer/icon_gold.png",
                                "dlc/header_footer/icon_medal.png", "dlc/header_footer/stone_shop.png"})
        env.addPicture(picture, 40, 40);
    picojson::value rows;
    ASSERT_TRUE(picojson::parse(rows, R"([{"id":"c1","currency_id":1,"quantity":12},
                                          {"id":"c2","currency_id":2,"quantity":3456},
                                          {"id":"c3","currency_id":3,"quantity":78}])").empty());
    // Currency 1 is shown as coins, 2 as gold and 3 as medals. The three quantities differ, so a
    // count beside the wrong icon is noticed.
    CurrencyManager::sharedInstance()->initWithJsonValue(rows);
    struct Label {
        const char* text;
        float x, y;
    };
    // Plate positions are design points on the screen, while icons and labels are placed inside
    // the plate, hence the conversion without the border for them. `absent` is an icon that
    // belongs only to the other kind of header.
    struct Case {
        kHeaderType kind;
        kButtonType button;
        const char* plate;
        float plateX, plateY;
        std::vector<std::pair<const char*, engine::Vec2>> icons;
        std::vector<Label> labels;
        const char* absent;
    } cases[] = {
        {kHeaderTypeCoinGold, kButtonTypeNone, "dlc/header_footer/stone_and_gold.png", 75, 575,
         {{"dlc/header_footer/icon_coin.png", {50, 18}}, {"dlc/header_footer/icon_gold.png", {190, 18}}},
         {{"12", 65, 7}, {"3456", 205, 7}, {"5", 140, 25}, {"ゼル", 150, 28}},
         "dlc/header_footer/icon_medal.png"},
        {kHeaderTypeMedal, kButtonTypeShop, "dlc/header_footer/medal.png", 10, 570,
         {{"dlc/header_footer/icon_medal.png", {50, 18}}},
         {{"78", 65, 7}, {"5", 140, 25}, {"ゼル", 150, 28}},
         "dlc/header_footer/icon_coin.png"},
    };
    for (const Case& c : cases) {
        Screen* layer = nullptr;
        env.run(Screen::make(c.kind, c.button, kCurrentSceneNone, true, &layer));
        engine::Node* header = layer->header->getHeaderLayer();
        engine::Node* plate = findPicture(header, c.plate);
        ASSERT_NE(plate, nullptr) << c.plate;
        EXPECT_EQ(plate->getPosition(), misc::getScreenXY(c.plateX, c.plateY)) << c.plate;
        EXPECT_EQ(plate->getAnchorPoint(), engine::Vec2(0, 0));
        for (const auto& icon : c.icons) {
            // Searched below the plate, not the whole header, so an icon placed beside the plate
            // instead of inside it fails.
            engine::Node* found = findPicture(plate, icon.first);
            ASSERT_NE(found, nullptr) << icon.first;
            EXPECT_EQ(found->getPosition(), misc::getScreenXyIgnoredBorder(icon.second.x, icon.second.y)) << icon.first;
        }
        // The coin and medal icons are scaled to a width of 20; the gold icon is not.
        if (engine::Node* coin = findPicture(plate, "dlc/header_footer/icon_coin.png"))
            EXPECT_FLOAT_EQ(coin->getScaleX() * 40, misc::getScreenRate(20));
        if (engine::Node* gold = findPicture(plate, "dlc/header_footer/icon_gold.png"))
            EXPECT_FLOAT_EQ(gold->getScaleX(), 1.0f);
        for (const Label& l : c.labels) {
            ZVLabel* label = findLabel(plate, l.text);
            ASSERT_NE(label, nullptr) << l.text << " in " << c.plate;
            EXPECT_EQ(label->getPosition(), misc::getScreenXyIgnoredBorder(l.x, l.y)) << l.text;
        }
        EXPECT_EQ(findPicture(header, c.absent), nullptr) << c.absent;
        EXPECT_EQ(findPicture(header, "dlc/header_footer/exp_and_ap.png"), nullptr);
        // The label exists only with the action point plate. Code that uses this getter has to
        // expect null for the currency headers.
        EXPECT_EQ(layer->header->getActionPointLabel(), nullptr);
        // The shop kind adds its picture button without a handler.
        EXPECT_EQ(findPicture(header, "dlc/header_footer/stone_shop.png") != nullptr, c.button == kButtonTypeShop);
    }
}

class ReceiveAllScreen : public Screen {
public:
    void onReceiveAll() { ++receiveAlls; }
    int receiveAlls = 0;
};

TEST_F(HeaderFooterTest, PresentBoxHeaderHasTheReceiveAllButtonAndNoStatus) {
    env.addPicture("dlc/presentbox/getAll.png", 120, 50);
    ReceiveAllScreen* layer = nullptr;
    // T is deduced from `layer`, so the scene holds a ReceiveAllScreen, whose own callback can be
    // set on the header next.
    engine::Scene* scene = Screen::makeAs(kHeaderTypePresentBox, kButtonTypeBack, kCurrentSceneNone, true, &layer);
    layer->header->setReceiveAllButtonCallback(layer, callfunc_selector(&ReceiveAllScreen::onReceiveAll));
    env.run(scene);
    engine::Node* header = layer->header->getHeaderLayer();
    std::vector<engine::Node*> nodes;
    collect(header, nodes);
    engine::ControlButton* all = nullptr;
    // The button is recognised by its place alone. getPosition is relative to the parent, which is
    // why the parent is checked as well.
    for (engine::Node* n : nodes)
        if (auto* b = dynamic_cast<engine::ControlButton*>(n))
            if (b->getPosition() == misc::getScreenXY(535, 605)) all = b;
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->getParent(), header);
    for (const char* plate : {"dlc/header_footer/exp_and_ap.png", "dlc/header_footer/stone_and_gold.png",
                              "dlc/header_footer/medal.png"})
        EXPECT_EQ(findPicture(header, plate), nullptr) << plate;
    EXPECT_EQ(findLabel(header, "ゼル"), nullptr);  // no status plate: no name
    env.app->tap(misc::getScreenXY(535, 605));
    EXPECT_EQ(layer->receiveAlls, 1);
    // This header has a back button too; the tap must reach only the button it was aimed at.
    EXPECT_EQ(layer->backs, 0);
}

TEST_F(HeaderFooterTest, HiddenFooterTakesNoTouches) {
    engine::Scene* scene = Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone, false);
    env.run(scene);
    // Aims at the spot where the home button would be if the footer were shown.
    tapFooter(0);
    EXPECT_EQ(env.running(), scene);
}

TEST_F(HeaderFooterTest, SharedInstanceBelongsToTheNewestHeader) {
    env.run(Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone));
    HeaderFooterLayer* first = HeaderFooterLayer::sharedInstance();
    ASSERT_NE(first, nullptr);
    // The next screen's header is made before the old screen goes away.
    Screen* next = nullptr;
    engine::Scene* scene = Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone, true, &next);
    env.app->director()->replaceScene(scene);
    env.app->stepFrame();
    env.app->stepFrame();
    // The old header is destroyed after the new one was made. Its cleanup must clear the shared
    // pointer only if it still names the old header, or the new screen would be left without one.
    EXPECT_EQ(HeaderFooterLayer::sharedInstance(), next->header);
    // A screen without a header: none once the old one is gone.
    env.app->director()->replaceScene(engine::Scene::create());
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(HeaderFooterLayer::sharedInstance(), nullptr);
}

TEST_F(HeaderFooterTest, StatusShowsLevelNameAndActionPoints) {
    // Set before the header is made. The 600 seconds since the stored recovery time turn the
    // player's 7 points into the 9 expected below.
    env.clock.set(1700000000 + 600);  // two points recovered
    Screen* layer = nullptr;
    env.run(Screen::make(kHeaderTypeExpAp, kButtonTypeNone, kCurrentSceneNone, true, &layer));
    HeaderFooterLayer* header = layer->header;
    ASSERT_NE(header->getActionPointLabel(), nullptr);
    EXPECT_EQ(header->getActionPointLabel()->getString(), "9/20");
    ASSERT_NE(header->getActionPointBar(), nullptr);
    EXPECT_FLOAT_EQ(header->getActionPointBar()->getScaleX(), 9.0f / 20.0f);
    std::string tree = header->describe();
    EXPECT_NE(tree.find("ゼル"), std::string::npos);
    Player::sharedInstance()->setActionPoint(20);
    // After a change to the player's points, refreshAP brings both label and bar up to date; the
    // bar goes from 9/20 to full.
    header->refreshAP();
    EXPECT_EQ(header->getActionPointLabel()->getString(), "20/20");
    EXPECT_FLOAT_EQ(header->getActionPointBar()->getScaleX(), 1.0f);
}

TEST_F(HeaderFooterTest, PlayerWithoutNameIsAskedToLogIn) {
    setPlayer(R"({"playeraccount":{"name":""},"playerstatus":{"level":1,"action_point_limit":0}})");
    Screen* layer = nullptr;
    env.run(Screen::make(kHeaderTypeExpAp, kButtonTypeNone, kCurrentSceneNone, true, &layer));
    EXPECT_NE(layer->header->describe().find("ログインしてください"), std::string::npos);
    // A limit of 0 gives an empty bar, not a division by zero.
    EXPECT_FLOAT_EQ(layer->header->getActionPointBar()->getScaleX(), 0.0f);
}

TEST_F(HeaderFooterTest, ExperiencePercentFromTheLevelTable) {
    // For level 2 the progress is (exp - 100) / 200: its own exp_sum is the start and the next
    // row's exp the distance. 200 gives 50, 299 gives 99.5 and is rounded to 100, 50 lies below
    // the start and gives 0, and 9999 is held at 100.
    env.useDb(env.buildDb("levels", "CREATE TABLE IF NOT EXISTS levels (id INTEGER PRIMARY KEY, level INTEGER, exp INTEGER, "
                                    "exp_sum INTEGER);"
                                    "INSERT INTO levels VALUES (1, 1, 0, 0), (2, 2, 100, 100), (3, 3, 200, 300),"
                                    " (4, 4, 0, 300);"));
    struct Case {
        int level, exp, percent;
    } cases[] = {
        {0, 0, 100},    {100, 5, 100}, {120, 5, 100}, {2, 100, 0}, {2, 200, 50},
        {2, 299, 100},  {2, 50, 0},    {2, 9999, 100},
        {3, 300, 100},  // next level needs 0: no division by zero
        {50, 10, 100},  // no rows
    };
    for (const Case& c : cases) EXPECT_EQ(HeaderFooterLayer::experiencePercent(c.level, c.exp), c.percent) << c.level;
}

TEST_F(HeaderFooterTest, ExperiencePercentWithoutTheTableIsFull) {
    // With the table dropped the query itself fails, unlike the level without rows above; both
    // count as a full bar.
    env.useDb(env.buildDb("nolevels", "DROP TABLE levels;"));
    EXPECT_EQ(HeaderFooterLayer::experiencePercent(5, 10), 100);
    EXPECT_FLOAT_EQ(HeaderFooterLayer::actionPointRate(5, 0), 0.0f);
    // The rate is held between 0 and 1: 30 of 20 would be 1.5 and -3 of 20 would be negative, and
    // either would draw the bar outside its frame.
    EXPECT_FLOAT_EQ(HeaderFooterLayer::actionPointRate(30, 20), 1.0f);
    EXPECT_FLOAT_EQ(HeaderFooterLayer::actionPointRate(-3, 20), 0.0f);
}

TEST_F(HeaderFooterTest, FullyChargedCoreShowsTheAnimatedBaseArea) {
    // Four hours are enough for a full charge. The id has to be that of the player from SetUp, and
    // the time has to be set before the header is made.
    OrbicoreDirector::sharedInstance()->setCollectedAt("p100", env.clock.now() - 4 * 3600);
    env.run(Screen::make(kHeaderTypeTitleOnly, kButtonTypeNone, kCurrentSceneNone));
    EXPECT_NE(TutorialLayer::getRegisteredNode("ttt_footer_base_area"), nullptr);
    EXPECT_NE(TutorialLayer::getRegisteredNode("ttt_footer_help_area"), nullptr);
    // The touch area opens the base like the button.
    server.backend->answer("GET", std::string(FakeServer::kBase) + "/api/player/profile*", 200, "{}");
    env.app->tap(engine::Vec2(misc::getScreenX(180) + 20, misc::getScreenY(15) + 20));
    // The animated area takes the same path as the button: a profile request first, and the base
    // only once the answer is delivered. An empty object is enough for that, as the gauge may be
    // absent.
    EXPECT_TRUE(NetworkManager::sharedInstance()->isRequest());
    server.deliver(*env.app);
    EXPECT_EQ(env.runningName(), "BaseScene");
}

}  // namespace
