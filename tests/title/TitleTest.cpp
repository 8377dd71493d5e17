// The title screen and the login: the version check and its answers, the
// staged master-data load, the login with account creation, the hand-over of
// the login answer, the routing, the resume offer and queued receipts.
#include <cstring>

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>

#include <algorithm>

#include <picojson.h>

#include <map>

#include "Battle/MissionReturnManager.h"
#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/QuestStatusManager.h"
#include "Data/UnitManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Platform/Utilities.h"
#include "Misc/ZVLabel.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkTexts.h"
#include "Others/ModelChangeLayer.h"
#include "Platform/Constants.h"
#include "Title/DeveloperMenuLayer.h"
#include "Title/DeveloperScenes.h"
#include "Platform/TitleConstants.h"
#include "Title/TitleScene.h"
#include "Title/TitleTexts.h"
#include "TitleTestSupport.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/Plist.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"

namespace {

using titletest::FakeServer;
using titletest::TitleEnvironment;

const std::string kBase = FakeServer::kBase;
// The star lets one rule answer whatever version and query follow. requestsTo compares plain
// prefixes, so it is given the path without the star.
const std::string kVersion = kBase + "/api/version/*";
const std::string kLogin = kBase + "/api/account/login?load=all";
const std::string kAccount = kBase + "/api/account";
const std::string kCoinOrder = kBase + "/zv/Coin/OrderI";

// Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a parse
// error the test is marked as failed but goes on with whatever was parsed.
picojson::value parse(const std::string& text) {
    picojson::value v;
    std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return v;
}

// A login answer for a player at the given tutorial progress.
std::string loginAnswer(int mainProgress, int tipsProgress, const std::string& extra = "") {
    // snprintf cuts longer text at this size, which would leave broken JSON. The extra text lands
    // right after the "playercards" array, so it must be short and start with a comma.
    char buffer[2048];
    // Tutorial 1 carries the main progress and tutorial 2 the tips. The second deck row has no
    // "playercard_id" on purpose: LoginAnswerFillsTheStores checks how the missing value is
    // stored.
    std::snprintf(buffer, sizeof buffer,
                  R"({"playerdata":{"player":{"id":"777"},"playeraccount":{"name":"テスト","invitecode":"INV77"},)"
                  R"("playerstatus":{"level":3,"action_point":5,"action_point_limit":10},)"
                  R"("playertutorials":[{"tutorial_no":1,"progress":%d},{"tutorial_no":2,"progress":%d}],)"
                  R"("playercurrencies":[{"id":"c2","currency_id":2,"quantity":1500}],"playeritems":[],)"
                  R"("playerdecks":[{"deck_no":1,"no":1,"playercard_id":"55"},{"deck_no":1,"no":2}],)"
                  R"("playercards":[]%s},"publicswitches":[]})",
                  mainProgress, tipsProgress, extra.c_str());
    return buffer;
}

// Searches depth first and tests a node before its children, so the outermost dialog of a branch
// is found first. A null node gives null, which covers the case of no running scene.
engine::Node* findDialogIn(engine::Node* node) {
    if (!node) return nullptr;
    if (dynamic_cast<DialogLayer*>(node)) return node;
    for (engine::Node* child : node->getChildren())
        if (engine::Node* found = findDialogIn(child)) return found;
    return nullptr;
}

// Most tests here queue answers on the server, start a title, then call deliver to carry requests
// and answers through the frames. The managers are shared by the whole process, so saved mission
// and tutorial progress are put back on both sides of a test.
class TitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        MissionReturnManager::sharedManager()->resetForTest();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        engine::UserDefault::getInstance()->setStringForKey(Constants::TUTORIAL_DLC_KEY, "");
    }
    void TearDown() override {
        MissionReturnManager::sharedManager()->resetForTest();
        TutorialDirector::sharedInstance()->setProgress(0, 0);
        // The director outlives the test, so a pause left behind by a dialog would stop the next
        // test's frames.
        engine::Director::getInstance()->resume();
    }

    // The layer belongs to the scene, so the returned pointer is good only while that scene
    // exists. Tests that change scene must not use it afterwards.
    TitleLayer* startTitle() {
        TitleScene* scene = TitleScene::create();
        env.run(scene);
        return scene->getTitleLayer();
    }
    // A title that reached its start button (nothing to download).
    TitleLayer* readyTitle() {
        // The last argument makes the rule answer once, so a later version check meets the rules
        // the test sets itself. Empty version objects mean there is nothing to download.
        server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})", 1);
        TitleLayer* title = startTitle();
        server.deliver(*env.app);
        // Master data takes thirteen frames from its start to the ready state, so twenty leave
        // some room. The bound turns a stuck title into a failed check and not an endless loop.
        for (int i = 0; i < 20 && title->getState() != kLoadingStateReady; ++i) env.app->stepFrame();
        EXPECT_EQ(title->getState(), kLoadingStateReady);
        return title;
    }
    DialogLayer* dialog() { return dynamic_cast<DialogLayer*>(findDialogIn(env.running())); }
    // Gives an empty text when no dialog is up, so a comparison fails cleanly without a null
    // access.
    std::string dialogText() {
        DialogLayer* d = dialog();
        return d && d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string();
    }
    // Writes the whole queue file anew, in the given order. The order matters, because the receipt
    // at the end is the one posted first.
    void writeQueue(const std::vector<std::string>& entries) {
        engine::Dictionary* root = engine::Dictionary::create();
        engine::Array* array = engine::Array::create();
        for (const std::string& e : entries) array->addObject(engine::String::create(e));
        root->setObject(array, Constants::RECEIPT_QUEUE_KEY);
        ASSERT_TRUE(engine::plist::writeDictionary(root, env.dataDir + Constants::RECEIPT_PLIST));
    }
    // A missing file and a missing array both read as an empty queue, so this cannot tell them
    // apart. The cast relies on the entries being strings, as writeQueue stores them.
    std::vector<std::string> readQueue() {
        std::vector<std::string> out;
        engine::Dictionary* root = engine::plist::readDictionary(env.dataDir + Constants::RECEIPT_PLIST);
        if (!root) return out;
        if (auto* a = engine::as<engine::Array>(root->objectForKey(Constants::RECEIPT_QUEUE_KEY)))
            for (engine::Ref* o : *a) out.push_back(static_cast<engine::String*>(o)->getString());
        return out;
    }
    // Returns copies, so the result stays usable after the backend records more requests or is
    // cleared.
    std::vector<engine::network::FakeHttpBackend::Recorded> requestsTo(const std::string& prefix) {
        std::vector<engine::network::FakeHttpBackend::Recorded> out;
        for (const auto& r : server.backend->requests())
            if (r.url.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }
    // Sets up what the route home needs: main progress 10, tips 2047 and the picture. With the
    // picture missing, the same login answer leads to the download offer.
    void finishedPlayer() {
        env.addPicture("dlc/help/cell_small.png");
        server.backend->answer("GET", kLogin, 200, loginAnswer(10, 2047));
    }

    // Members are built in this order and destroyed in reverse, so the environment exists before
    // the server and outlasts it.
    TitleEnvironment env;
    FakeServer server;
};

// ---- version check ----

struct DownloadCase {
    // Becomes the test's name, so it must be unique and made of letters, digits or underscores.
    const char* name;
    int scene;              // tutorial director's scene
    // Either source can put the player past the tutorial: with the director at 0 and 9 saved here,
    // the newer content is still wanted.
    int savedScene;         // settings "tutorialScene"
    const char* local;      // installed content version ("" = none)
    const char* server;     // server version (null = not a text)
    const char* tutorialDlc;
    bool needed;
};

class DownloadDecisionTest : public TitleTest, public ::testing::WithParamInterface<DownloadCase> {};

// Calls the decision directly, without a running title. Its inputs are the answer, the director's
// progress and three settings.
TEST_P(DownloadDecisionTest, FollowsTheTutorialProgress) {
    const DownloadCase& c = GetParam();
    TutorialDirector::sharedInstance()->setProgress(c.scene, 0);
    auto* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey(Constants::TUTORIAL_SCENE_KEY, c.savedScene);
    // For a fresh install the key is left unset, which is not the same as storing an empty text.
    if (*c.local) settings->setStringForKey(Constants::DLC_VERSION_KEY, c.local);
    settings->setStringForKey(Constants::TUTORIAL_DLC_KEY, c.tutorialDlc);
    // Without a server text the version is sent as the number 7. That has the wrong type, and the
    // decision is then that nothing is needed.
    std::string answer = c.server ? std::string(R"({"dlcversion":{"version":")") + c.server + "\"}}"
                                  : std::string(R"({"dlcversion":{"version":7}})");
    EXPECT_EQ(TitleLayer::isDownloadNeeded(parse(answer)), c.needed);
}

// A fresh install takes v0.0.6, the version it also names as its tutorial version, but not v0.0.7.
// At scene 5 the tutorial setting decides: "complete" means no download even against v0.0.9, and
// "not_complete" means one even when the versions match. At scene 9 a different version on the
// server is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadDecisionTest,
    ::testing::Values(DownloadCase{"FreshInstallTutorialContent", 0, 0, "", "v0.0.6", "", true},
                      DownloadCase{"FreshInstallNewerVersion", 0, 0, "", "v0.0.7", "", false},
                      DownloadCase{"FreshInstallTutorialDone", 0, 0, "v0.0.1", "v0.0.6", "complete", false},
                      DownloadCase{"TutorialPlayerComplete", 5, 0, "v0.0.6", "v0.0.9", "complete", false},
                      DownloadCase{"TutorialPlayerPending", 5, 0, "v0.0.6", "v0.0.6", "not_complete", true},
                      DownloadCase{"SavedSceneCounts", 0, 9, "v0.0.6", "v0.0.7", "complete", true},
                      DownloadCase{"PastTutorialNewer", 9, 0, "v0.0.6", "v0.0.7", "complete", true},
                      DownloadCase{"PastTutorialSame", 9, 0, "v0.0.7", "v0.0.7", "complete", false},
                      DownloadCase{"SceneZeroOtherLocal", 0, 0, "v0.0.7", "v0.0.8", "complete", true},
                      DownloadCase{"ServerVersionNotText", 9, 0, "v0.0.6", nullptr, "", false}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

TEST_F(TitleTest, FreshInstallAsksWithTheTutorialVersion) {
    server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})");
    startTitle();
    server.deliver(*env.app);
    auto checks = requestsTo(kBase + "/api/version/");
    ASSERT_GE(checks.size(), 1u);
    // Compares the start of the address and leaves the value of dataversion open. The version in
    // the path is v0.0.1 although nothing is installed.
    EXPECT_EQ(checks[0].url.rfind(kBase + "/api/version/v0.0.1/android.json?dataversion=", 0), 0u) << checks[0].url;
    EXPECT_NE(checks[0].url.find("&tutorialversion=v0.0.6"), std::string::npos);
}

TEST_F(TitleTest, NothingToFetchLoadsMasterDataOnePerFrame) {
    server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    // The answer arrived within the last frames; count the frames of state 6.
    ASSERT_TRUE(title->getState() == kLoadingStateMasterData || title->getState() == kLoadingStateReady);
    // Restart state 6 to count exactly.
    title->changeState(kLoadingStateMasterData);
    // The step number rises by one each frame, and after the twelfth the state still reads as
    // loading. The thirteenth frame makes the switch to ready.
    for (int frame = 1; frame <= 12; ++frame) {
        env.app->stepFrame();
        EXPECT_EQ(title->getMasterDataStep(), frame);
        EXPECT_EQ(title->getState(), kLoadingStateMasterData);
    }
    // The button does not exist until the load is complete, so the player cannot start with half
    // the tables filled.
    EXPECT_EQ(title->getStartButton(), nullptr);
    env.app->stepFrame();
    EXPECT_EQ(title->getState(), kLoadingStateReady);
    EXPECT_NE(title->getStartButton(), nullptr);
    EXPECT_EQ(title->getMasterDataFailures(), 0);
}

// The answer also names new content, v9, but the outdated application comes first: the title stays
// in its start state and sends nothing more.
TEST_F(TitleTest, OutdatedApplicationShowsTheUpdateDialogOnly) {
    server.backend->answer("GET", kVersion, 200, R"({"appversion":{"version":"2.0.0"},"dlcversion":{"version":"v9"}})");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeUpdate);
    EXPECT_EQ(dialogText(), JP::TXT_APPLICATION_UPDATED);
    EXPECT_EQ(title->getState(), kLoadingStateStart);
    EXPECT_EQ(requestsTo(kBase + "/api/version/").size(), 1u);
}

TEST_F(TitleTest, MaintenanceOffersAReloadOfTheCheck) {
    // This rule answers once and the next one takes over, so the first check meets maintenance and
    // the reload succeeds.
    server.backend->answer("GET", kVersion, 503, R"({"errcode":1000019,"errmsg":"メンテナンス中です"})", 1);
    server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeReloadNews);
    EXPECT_EQ(dialogText(), "メンテナンス中です");
    EXPECT_EQ(title->getState(), kLoadingStateStart);
    // Agreeing sends the same check again, which is why two version requests are counted and the
    // state moves on from the start.
    dialog()->onAgreeButtonClick();  // reload
    server.deliver(*env.app);
    EXPECT_EQ(requestsTo(kBase + "/api/version/").size(), 2u);
    EXPECT_NE(title->getState(), kLoadingStateStart);
}

TEST_F(TitleTest, ServerDownShowsTheNetworkFailureDialog) {
    server.backend->noAnswer("GET", kVersion);
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    // Network failures are collected in server.dialogs with their text and callback. Dialogs that
    // the title puts on screen are found in the node tree through dialog().
    ASSERT_EQ(server.dialogs.size(), 1u);
    EXPECT_EQ(server.dialogs[0].text, JP::TXT_CONST_NETWORK_FAILED);
    EXPECT_EQ(title->getState(), kLoadingStateStart);
    // The resends are bounded: the first try and three more.
    EXPECT_EQ(requestsTo(kBase + "/api/version/").size(), 4u);
}

TEST_F(TitleTest, VersionAnswerOfTheWrongShapeShowsTheErrorDialog) {
    // Status 200 and valid JSON are not enough: an array at the top is treated as an error, and
    // the title stays in its start state.
    server.backend->answer("GET", kVersion, 200, "[1,2,3]");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    ASSERT_EQ(server.dialogs.size(), 1u);
    EXPECT_EQ(title->getState(), kLoadingStateStart);
}

TEST_F(TitleTest, MissingMasterDatabaseEndsInADialogAndTheWayBack) {
    server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})");
    // The file in the download folder is removed and the service is pointed into a folder without
    // one, so there is no database left to fall back on.
    std::remove((env.downloadRoot + "Db/gamedata.db").c_str());
    env.useDb(env.dataDir + "gone/gamedata.db");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    env.app->runFrames(30);
    EXPECT_EQ(title->getState(), kLoadingStateMasterData);
    // The failure happens at the first step and the counter does not move on, so no later table is
    // loaded on top of a missing one.
    EXPECT_EQ(title->getMasterDataStep(), 0);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialogText(), JP::TXT_MASTER_DATA_FAILED);
    // Nothing is retried while the dialog is up.
    int failures = title->getMasterDataFailures();
    env.app->runFrames(30);
    EXPECT_EQ(title->getMasterDataFailures(), failures);
    // Confirming builds a new title scene, so the whole start runs again. The scene change is
    // given two frames before the running scene is read.
    dialog()->onAgreeButtonClick();
    env.app->stepFrame();
    env.app->stepFrame();
    auto* again = dynamic_cast<TitleScene*>(env.running());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->getTitleLayer(), title);
}

// The damaged file begins with the words of a real SQLite header, so a look at those words alone
// would accept it. The outcome has to be the same dialog as for a missing database.
TEST_F(TitleTest, DamagedMasterDatabaseIsNotUsed) {
    server.backend->answer("GET", kVersion, 200, R"({"dlcversion":{},"gameversion":{}})");
    // The database in the download folder is damaged (the service is
    // pointed elsewhere until the title looks again).
    kittest::writeText(env.downloadRoot + "Db/gamedata.db", "SQLite format 3 but not really a database");
    env.useDb(env.dataDir + "elsewhere.db");
    TitleLayer* title = startTitle();
    server.deliver(*env.app);
    env.app->runFrames(10);
    EXPECT_NE(title->getState(), kLoadingStateReady);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialogText(), JP::TXT_MASTER_DATA_FAILED);
}

// ---- login ----

TEST_F(TitleTest, DeviceWithoutAccountCreatesOneAndLogsInAgain) {
    TitleLayer* title = readyTitle();
    // Only the picture is wanted from this call. Its login rule is wiped on the next line, because
    // the first login has to answer that there is no account.
    finishedPlayer();
    server.backend->clearRules();
    // Error 1004001 leads to account creation. The rule answers once, so the second login reaches
    // the good answer set below.
    server.backend->answer("GET", kLogin, 400, R"({"errcode":1004001,"errmsg":"no account"})", 1);
    server.backend->answer("POST", kAccount, 200, R"({"playerdata":{"player":{"id":"777"}}})");
    server.backend->answer("GET", kLogin, 200, loginAnswer(10, 2047));
    title->onGotoMypage();
    server.deliver(*env.app);
    std::vector<std::string> methods;
    std::vector<std::string> bodies;
    for (const auto& r : server.backend->requests()) {
        // The check made by readyTitle is left out, so index 0 is the first request after the
        // button.
        if (r.url.find("/api/version/") != std::string::npos) continue;
        methods.push_back(r.method + " " + r.url.substr(kBase.size()));
        bodies.push_back(r.body);
    }
    // A minimum and not an exact number, because the home screen may send requests of its own
    // after the second login.
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(methods[0], "GET /api/account/login?load=all");
    EXPECT_EQ(methods[1], "POST /api/account");
    EXPECT_EQ(methods[2], "GET /api/account/login?load=all");
    EXPECT_EQ(bodies[1], "{}");
    EXPECT_EQ(env.runningName(), "MypageScene");
}

// Here the server keeps saying that there is no account. One creation and two logins are allowed,
// then a dialog ends the attempt, which keeps the two calls from chasing each other forever.
TEST_F(TitleTest, NoAccountAfterCreatingStopsWithADialog) {
    TitleLayer* title = readyTitle();
    server.backend->clearRules();
    server.backend->answer("GET", kLogin, 400, R"({"errcode":1004001,"errmsg":"no account"})");
    server.backend->answer("POST", kAccount, 200, R"({})");
    title->onGotoMypage();
    server.deliver(*env.app);
    env.app->runFrames(10);
    std::size_t creates = 0;
    // Compares the whole address, because the login address starts with the same text and a prefix
    // search would count it too.
    for (const auto& r : server.backend->requests()) creates += r.url == kAccount ? 1 : 0;
    EXPECT_EQ(creates, 1u);
    EXPECT_EQ(requestsTo(kLogin).size(), 2u);
    EXPECT_EQ(server.dialogs.size(), 1u);
    // The title's parent is its scene, so this says that the title is still on screen.
    EXPECT_EQ(env.running(), title->getParent());
}

// The same error code as in the version check leads to the same reload dialog, with the server's
// own message as its text.
TEST_F(TitleTest, LoginMaintenanceOffersTheReloadOfTheCheck) {
    TitleLayer* title = readyTitle();
    server.backend->answer("GET", kLogin, 503, R"({"errcode":1000019,"errmsg":"メンテ"})");
    title->onGotoMypage();
    server.deliver(*env.app);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeReloadNews);
    EXPECT_EQ(dialogText(), "メンテ");
}

TEST_F(TitleTest, FailedLoginLeavesThePlayerAndOffersARetry) {
    TitleLayer* title = readyTitle();
    // A known name makes it visible if a failed login writes into the player.
    Player::sharedInstance()->setName("まえ");
    struct Case {
        long status;
        const char* body;
    } cases[] = {{500, "oops"}, {200, "not json"}, {200, R"({"playerdata":[1]})"}, {400, R"({"errcode":5,"errmsg":"x"})"}};
    for (const Case& c : cases) {
        server.backend->clearRules();
        // The retry at the end of a pass fails as well and leaves its own dialog, so the list has
        // to be emptied before one dialog is expected again.
        server.dialogs.clear();
        server.backend->answer("GET", kLogin, c.status, c.body);
        title->onGotoMypage();
        server.deliver(*env.app);
        ASSERT_EQ(server.dialogs.size(), 1u) << c.body;
        EXPECT_EQ(Player::sharedInstance()->getName(), "まえ") << c.body;
        EXPECT_EQ(env.running(), title->getParent());
        // OK asks again.
        std::size_t before = requestsTo(kLogin).size();
        // Runs the dialog's own callback. The failing rule is still in force, so what counts is
        // the one extra login request and not its result.
        server.dialogs[0].agree();
        server.deliver(*env.app);
        EXPECT_EQ(requestsTo(kLogin).size(), before + 1) << c.body;
    }
}

TEST_F(TitleTest, LoginAnswerFillsTheStores) {
    // The store is given an item first, or the check for an empty store below would pass without
    // anything having been cleared.
    ItemManager::sharedInstance()->initWithJson(parse(R"([{"id":"1","item_id":1003001,"quantity":2}])"));
    ASSERT_FALSE(ItemManager::sharedInstance()->getItemList().empty());
    TitleLayer::applyLoginAnswer(parse(loginAnswer(10, 2047)));
    PlayerModel* player = Player::sharedInstance();
    EXPECT_EQ(player->getUserId(), "777");
    EXPECT_EQ(player->getName(), "テスト");
    // Gold is the entry with currency id 2, whose quantity is 1500 in the answer.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), 1500);
    // An empty "playeritems" empties the item store.
    EXPECT_TRUE(ItemManager::sharedInstance()->getItemList().empty());
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(Constants::USER_INVITE_CODE_KEY), "INV77");
    // The current scene is taken from the entry with tutorial number 1.
    EXPECT_EQ(TutorialDirector::sharedInstance()->getCurrentScene(), 10);
    // Decks are kept as flat rows, one for each deck position, with numbers turned into texts. The
    // row without a card reads as an empty text.
    engine::Array* decks = player->getPartyInfo();
    ASSERT_NE(decks, nullptr);
    ASSERT_EQ(decks->count(), 2u);
    auto* second = engine::as<engine::Dictionary>(decks->objectAtIndex(1));
    EXPECT_EQ(second->valueForKey("deck_no")->getString(), "1");
    EXPECT_EQ(second->valueForKey("no")->getString(), "2");
    EXPECT_EQ(second->valueForKey("playercard_id")->getString(), "");
}

// Units differ from items: an empty unit list leaves the held units in place, while an empty item
// list clears the items.
TEST_F(TitleTest, LoginUnitsAreReplacedOnlyByAListWithUnits) {
    struct Case {
        const char* cards;
        std::string expectedIds;
    } cases[] = {
        {R"([])", "9"},                                                   // empty: the held units stay
        {R"([{"id":"12","card_id":1021,"level":2},{"id":"11","card_id":1011,"level":1}])", "11,12"},
    };
    for (const Case& c : cases) {
        engine::Array* held = UnitManager::jsonToCcarray(parse(R"([{"id":"9","card_id":1011,"level":1}])"));
        UnitManager::sharedInstance()->setUnitData(held);
        // The units live in two places, the unit manager and the player. Both start from the same
        // array here, and the count check at the end makes sure they still agree after the login.
        Player::sharedInstance()->setPlayerUnit(held);
        std::string answer = loginAnswer(10, 2047);
        // Finds the empty card list so that it can be exchanged for the case's own. The check
        // guards against a changed template, which would otherwise leave the answer unedited.
        std::size_t at = answer.find(R"("playercards":[])");
        ASSERT_NE(at, std::string::npos);
        answer.replace(at, std::strlen(R"("playercards":[])"), std::string(R"("playercards":)") + c.cards);
        TitleLayer::applyLoginAnswer(parse(answer));
        std::string ids;
        // The list comes out ordered by id: 12 is sent before 11, and "11,12" is expected.
        for (const auto& u : UnitManager::sharedInstance()->getUnitList()) ids += (ids.empty() ? "" : ",") + u.first;
        EXPECT_EQ(ids, c.expectedIds) << c.cards;
        EXPECT_EQ(Player::sharedInstance()->getPlayerUnit()->count(),
                  static_cast<std::size_t>(UnitManager::sharedInstance()->getUnitCount()))
            << c.cards;
    }
}

// ---- where the player goes ----

TEST_F(TitleTest, FinishedPlayerGoesHome) {
    // With full progress, the picture in place, no saved mission and an empty queue, nothing holds
    // the player up between the login and the home screen.
    TitleLayer* title = readyTitle();
    finishedPlayer();
    title->onGotoMypage();
    server.deliver(*env.app);
    EXPECT_EQ(env.runningName(), "MypageScene");
}

TEST_F(TitleTest, NewPlayerIsLedIntoTheTutorial) {
    TitleLayer* title = readyTitle();
    env.addPicture("dlc/help/cell_small.png");
    std::filesystem::create_directories(env.packageRoot + "bic/script/tutorial_scenes");
    // The script shows one line and then waits for something that does not come, so the step is
    // still open when the checks run.
    std::ofstream(env.packageRoot + "bic/script/tutorial_scenes/title.txt") << "ようこそ\n<wait_for never>\n";
    // The script was written after the title had started. Remembered file lookups and scripts are
    // dropped, so the new file is the one that gets read.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    TutorialDirector::sharedInstance()->forgetScripts();
    server.backend->answer("GET", kLogin, 200, loginAnswer(0, 0));
    title->onGotoMypage();
    server.deliver(*env.app);
    // The first step runs on the title itself: its overlay speaks first.
    env.app->runFor(0.2f);
    EXPECT_EQ(env.runningName(), "TitleScene");
    EXPECT_TRUE(TutorialLayer::isFound());
    EXPECT_NE(TutorialSerifLayer::sharedInstance(), nullptr);
    // The overlays and loaded scripts are shared and would still be there for the next test.
    TutorialLayer::hide();
    TutorialSerifLayer::hide();
    TutorialDirector::sharedInstance()->forgetScripts();
}

TEST_F(TitleTest, MissingContentOffersTheAdditionalDownload) {
    TitleLayer* title = readyTitle();
    // Main progress 7 with the full content, or 10 without it.
    for (int main : {7, 10}) {
        server.backend->clearRules();
        // The two passes reach the offer by different causes: progress 7 leads to it even with the
        // picture, and progress 10 leads to it because the picture is gone.
        if (main == 7) env.addPicture("dlc/help/cell_small.png");
        else engine::FileUtils::getInstance()->removeFile(env.packageRoot + "dlc/help/cell_small.png");
        // A cached texture or file lookup could still report the removed picture as present, so
        // both caches are emptied before the login.
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::FileUtils::getInstance()->purgeCachedEntries();
        server.backend->answer("GET", kLogin, 200, loginAnswer(main, 2047));
        title->onGotoMypage();
        server.deliver(*env.app);
        ASSERT_NE(dialog(), nullptr) << main;
        EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeReDlc);
        EXPECT_EQ(dialogText(), JP::TXT_ADDITIONAL_DOWNLOAD);
        // Otherwise the next pass could find this dialog and pass without a new one.
        dialog()->removeDialog();
    }
}

TEST_F(TitleTest, SavedMissionIsOfferedAndDecliningRemovesIt) {
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    save->missionReturnFlg = true;
    // The difficulty must not be zero, since missionReturn does nothing when it is.
    save->selectDifficulity = 1;
    // A save needs all five slots or the load refuses it. Slots that are not fielded may hold
    // level 0.
    for (int s = 0; s < 5; ++s) save->setUnitData(s, false, 0, 0);
    ASSERT_TRUE(save->saveMissionReturnData());
    // Memory is emptied so that the offer has to come from the file.
    save->resetForTest();

    TitleLayer* title = readyTitle();
    finishedPlayer();
    title->onGotoMypage();
    server.deliver(*env.app);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getKind(), kDialogLayerTypeYesNo);
    EXPECT_EQ(dialogText(), JP::TXT_MISSION_RETURN);
    dialog()->onDisagreeButtonClick();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "MypageScene");
    // The flag is raised by hand, so the load must clear it, which it does only if no mission is
    // left on disk.
    save->missionReturnFlg = true;
    save->loadMissionReturnData();
    EXPECT_FALSE(save->missionReturnFlg);
}

TEST_F(TitleTest, AcceptingTheResumeOpensTheBattle) {
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    save->missionReturnFlg = true;
    save->questCategoryId = 1;
    save->categoryId = 1;
    save->areaNo = 1;
    save->stageNo = 1;
    save->questNo = 2;
    save->selectDifficulity = 3;
    for (int s = 0; s < 5; ++s) save->setUnitData(s, false, 0, 0);
    ASSERT_TRUE(save->saveMissionReturnData());

    TitleLayer* title = readyTitle();
    finishedPlayer();
    title->onGotoMypage();
    server.deliver(*env.app);
    ASSERT_NE(dialog(), nullptr);
    dialog()->onAgreeButtonClick();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "BattleScene");
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    // Shows how the saved keys are carried over: questNo 2 becomes the selected quest, and
    // selectDifficulity 3 becomes the selected grade.
    EXPECT_EQ(selection->getSelectQuestNo(), 2);
    EXPECT_EQ(selection->getSelectQuestGradeId(), 3);
}

TEST_F(TitleTest, ResumeWithAZeroKeyDoesNothing) {
    TitleLayer* title = readyTitle();
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    // Zero stands for a key that was not set. The resume is called directly, without a dialog, and
    // has to return before it changes the scene.
    save->selectDifficulity = 0;
    engine::Scene* before = env.running();
    title->missionReturn();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(env.running(), before);
}

// ---- queued receipts ----

// Decodes one form field value.
std::string formDecode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A percent sign needs two characters after it. One too close to the end is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            // Skips the two digits, and the loop's own step skips the percent sign. "7%267" gives
            // "7&7".
            i += 2;
        } else if (text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::map<std::string, std::string> formFields(const std::string& form, std::size_t& count) {
    std::map<std::string, std::string> fields;
    // Counts parts separately from the map, because a repeated name would overwrite its entry and
    // go unnoticed. An unencoded "&x=1" inside a receipt would raise the count from 5 to 6.
    count = 0;
    for (const std::string& part : Utilities::splitStdString(form, "&")) {
        std::size_t eq = part.find('=');
        if (eq == std::string::npos) continue;
        fields[part.substr(0, eq)] = formDecode(part.substr(eq + 1));
        ++count;
    }
    return fields;
}

// A queued entry holds receipt, price and locale with commas between them, but the receipt may
// contain commas too. In the last case the final two commas split off "360" and "ja_JP", and the
// rest stays whole as the receipt. An entry with one comma has no locale and sends an empty one.
TEST_F(TitleTest, ReceiptFormEncodesEveryValue) {
    struct Case {
        const char* queued;
        const char* receipt;
        const char* price;
        const char* locale;
    } cases[] = {
        {"receipt,120,JPY", "receipt", "120", "JPY"},
        {"abc,120", "abc", "120", ""},
        {"a+b/c=&x=1 y,120,JPY", "a+b/c=&x=1 y", "120", "JPY"},
        {R"({"a":1,"b":2},360,ja_JP)", R"({"a":1,"b":2})", "360", "ja_JP"},
    };
    for (const Case& c : cases) {
        std::string form = TitleLayer::receiptForm("7&7", c.queued);
        EXPECT_EQ(form.rfind("struserid=", 0), 0u);
        std::size_t count = 0;
        auto fields = formFields(form, count);
        EXPECT_EQ(count, 5u) << form;
        EXPECT_EQ(fields["struserid"], "7&7");
        EXPECT_EQ(fields["v"], "100");
        EXPECT_EQ(fields["receipt"], c.receipt) << form;
        EXPECT_EQ(fields["price"], c.price);
        EXPECT_EQ(fields["priceLocale"], c.locale);
        // A space or plus sign must be sent in percent form. A bare plus reads as a space in a
        // form, so the receipt "a+b" would arrive changed.
        EXPECT_EQ(form.find(' '), std::string::npos);
        EXPECT_EQ(form.find('+'), std::string::npos);
    }
}

TEST_F(TitleTest, AcceptedReceiptLeavesTheQueueThenTheLoginFollows) {
    TitleLayer* title = readyTitle();
    finishedPlayer();
    // A known user id lets the receipt go out before the login. The test with an empty id shows
    // the other order.
    Player::sharedInstance()->initWithJson(parse(R"({"player":{"id":"777"}})"));
    writeQueue({"first,100,JPY", "second,200,JPY"});
    server.backend->answer("POST", kCoinOrder, 200, R"({"result":"ok"})");
    title->onGotoMypage();
    server.deliver(*env.app);
    auto posts = requestsTo(kCoinOrder);
    ASSERT_EQ(posts.size(), 1u);
    // The last queued entry is the one sent. A single receipt goes out per login, so "first" is
    // still waiting afterwards.
    EXPECT_EQ(posts[0].body, "struserid=777&v=100&receipt=second&price=200&priceLocale=JPY");
    EXPECT_NE(posts[0].header("Content-Type").find("application/x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(readQueue(), std::vector<std::string>{"first,100,JPY"});
    EXPECT_EQ(requestsTo(kLogin).size(), 1u);
    EXPECT_EQ(env.runningName(), "MypageScene");
}

TEST_F(TitleTest, RefusedReceiptStaysQueuedAndDoesNotBlockTheLogin) {
    TitleLayer* title = readyTitle();
    finishedPlayer();
    Player::sharedInstance()->initWithJson(parse(R"({"player":{"id":"777"}})"));
    writeQueue({"only,100,JPY"});
    server.backend->answer("POST", kCoinOrder, 400, R"({"errcode":1005001,"errmsg":"no"})");
    // The capture must exist before the action, as it has to hold the lines logged while the
    // receipt is handled.
    engine::Log::Capture capture;  // NOLINT
    title->onGotoMypage();
    server.deliver(*env.app);
    // A refused receipt is kept, so a purchase is not lost, and the player still gets in.
    EXPECT_EQ(readQueue(), std::vector<std::string>{"only,100,JPY"});
    EXPECT_FALSE(capture.contains("purchaseProductSucceeded"));
    EXPECT_EQ(env.runningName(), "MypageScene");
}

TEST_F(TitleTest, ReceiptBeforeTheFirstLoginIsPostedAfterIt) {
    TitleLayer* title = readyTitle();
    finishedPlayer();
    // Without a user id the form has nothing to put in "struserid", so the receipt has to wait
    // until the login answer brings id 777.
    Player::sharedInstance()->initWithJson(parse(R"({"player":{"id":""}})"));
    writeQueue({"r1,100,JPY"});
    server.backend->answer("POST", kCoinOrder, 200, R"({"result":"ok"})");
    title->onGotoMypage();
    server.deliver(*env.app);
    std::vector<std::string> order;
    for (const auto& r : server.backend->requests()) order.push_back(r.method + " " + r.url.substr(kBase.size()));
    // The receipt goes out right after the login (the home's own requests follow).
    std::size_t login = std::find(order.begin(), order.end(), "GET /api/account/login?load=all") - order.begin();
    // If no login was sent, the search gives the size of the list and this check fails, which also
    // protects the index used next.
    ASSERT_LT(login + 1, order.size());
    EXPECT_EQ(order[login + 1], "POST /zv/Coin/OrderI");
    // The order list was built one entry per request, so the same index fits both.
    EXPECT_NE(server.backend->requests()[login + 1].body.find("struserid=777&"), std::string::npos);
    EXPECT_TRUE(readQueue().empty());
    EXPECT_EQ(env.runningName(), "MypageScene");
}

}  // namespace

// ---- answers of the wrong shape ----

TEST_F(TitleTest, VersionDocumentsOfTheWrongShapeShowTheErrorDialogAndFetchNothing) {
    // Each document has a wrong type or a missing part in one place. Where the content half is
    // fine and the database half is not, the whole answer is still turned down, so neither half
    // may be fetched before both are checked.
    const char* docs[] = {
        "{}",
        R"({"dlcversion":null,"gameversion":{}})",
        R"({"dlcversion":{},"gameversion":null})",
        R"({"dlcversion":{"version":null},"gameversion":{}})",
        R"({"dlcversion":{"version":7},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":null},"gameversion":{}})",
        R"({"dlcversion":{"version":"v0.0.7","dlcfiles":[{"filename":"http://x/a.zip"}]},"gameversion":{}})",
        R"({"dlcversion":{},"gameversion":{"filename":5}})",
        R"({"dlcversion":{},"gameversion":{"filename":"http://x/db","checksum":null}})",
        R"({"appversion":[],"dlcversion":{},"gameversion":{}})",
        R"({"appversion":{"version":null},"dlcversion":{},"gameversion":{}})",
    };
    for (const char* doc : docs) {
        // Each pass starts with no rules, requests or dialogs, so the exact counts below belong to
        // one document.
        server.backend->clearRules();
        server.backend->clearRequests();
        server.dialogs.clear();
        server.backend->answer("GET", kVersion, 200, doc);
        TitleLayer* title = startTitle();
        server.deliver(*env.app);
        ASSERT_EQ(server.dialogs.size(), 1u) << doc;
        EXPECT_EQ(server.dialogs[0].text, JP::TXT_CONST_NETWORK_FAILED) << doc;
        EXPECT_EQ(title->getState(), kLoadingStateStart) << doc;
        // One request means the check was neither sent again nor followed by a download.
        EXPECT_EQ(server.backend->requestCount(), 1u) << doc;
    }
}

// Turning a double outside the int range into an int is undefined in C++, so the range must be
// checked first. 4294967296 is 2 to the 32nd and would come out as 0 if cut to 32 bits, and
// 1000019.5e300 starts with the digits of the maintenance code without being it.
TEST_F(TitleTest, AnErrorCodeBeyondTheIntRangeIsAnOrdinaryError) {
    for (const char* code : {"1e300", "-1e300", "1000019.5e300", "4294967296"}) {
        server.backend->clearRules();
        server.dialogs.clear();
        server.backend->answer("GET", kVersion, 400, std::string(R"({"errcode":)") + code + R"(,"errmsg":"x"})");
        TitleLayer* title = startTitle();
        server.deliver(*env.app);
        ASSERT_EQ(server.dialogs.size(), 1u) << code;
        EXPECT_EQ(title->getState(), kLoadingStateStart) << code;
    }
}

TEST_F(TitleTest, LoginAnswersOfTheWrongShapeLeaveTheStoresAndTheRoad) {
    TitleLayer* title = readyTitle();
    env.addPicture("dlc/help/cell_small.png");
    // Gives the stores known contents before each pass. They differ from the answer's, so gold of
    // 1500 in place of 321 would show that a refused answer was partly applied.
    auto arrange = [] {
        Player::sharedInstance()->setName("まえ");
        UnitManager::sharedInstance()->setUnitDataWithJson(parse(R"([{"id":"9","card_id":1011,"level":1}])"));
        ItemManager::sharedInstance()->initWithJson(parse(R"([{"id":"1","item_id":1003001,"quantity":2}])"));
        CurrencyManager::sharedInstance()->initWithJsonValue(parse(R"([{"currency_id":2,"quantity":321}])"));
    };
    const std::string good = loginAnswer(10, 2047);
    // Builds a variant by exchanging one piece of the good answer. The check fails if the piece is
    // not found, so a changed template cannot quietly produce an unedited answer.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Apart from the first, the answers are wrong in a single place, some of them near the end,
    // such as "publicswitches". The stores must stay untouched even then, so the whole answer has
    // to be checked before the first store is written.
    std::vector<std::string> answers = {
        R"({"playerdata":{}})",
        with(R"("player":{"id":"777"})", R"("player":null)"),
        with(R"("player":{"id":"777"})", R"("player":{"id":777})"),
        with(R"("playercurrencies":[{"id":"c2","currency_id":2,"quantity":1500}])", R"("playercurrencies":null)"),
        with(R"("playeritems":[])", R"("playeritems":"x")"),
        with(R"("playercards":[])", R"("playercards":{})"),
        with(R"("playerstatus":{"level":3,"action_point":5,"action_point_limit":10})", R"("playerstatus":[])"),
        with(R"("playertutorials":[{"tutorial_no":1,"progress":10},{"tutorial_no":2,"progress":2047}])",
             R"("playertutorials":null)"),
        with(R"({"tutorial_no":1,"progress":10})", R"({"tutorial_no":1,"progress":"10"})"),
        with(R"({"tutorial_no":1,"progress":10})", "null"),
        with(R"("publicswitches":[])", R"("publicswitches":null)"),
        with(R"("invitecode":"INV77")", R"("invitecode":77)"),
    };
    for (const std::string& body : answers) {
        arrange();
        server.backend->clearRules();
        server.dialogs.clear();
        server.backend->answer("GET", kLogin, 200, body);
        title->onGotoMypage();
        server.deliver(*env.app);
        ASSERT_EQ(server.dialogs.size(), 1u) << body;
        EXPECT_EQ(server.dialogs[0].text, JP::TXT_CONST_NETWORK_FAILED) << body;
        EXPECT_EQ(env.running(), title->getParent()) << body;
        EXPECT_EQ(Player::sharedInstance()->getName(), "まえ") << body;
        EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), 1) << body;
        EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), 321) << body;
        EXPECT_EQ(ItemManager::sharedInstance()->getItemList().size(), 1u) << body;
    }
    // The same answer of the right shape goes home.
    server.backend->clearRules();
    server.dialogs.clear();
    // The unedited template succeeds, which ties the refusals above to their edits.
    server.backend->answer("GET", kLogin, 200, good);
    // Answers the home screen's request for presents, so that a failure there cannot add a dialog
    // to the list expected to be empty.
    server.backend->answer("GET", kBase + "/api/present*", 200, R"({"data":{"playerpresents":[]}})");
    title->onGotoMypage();
    server.deliver(*env.app);
    EXPECT_TRUE(server.dialogs.empty());
    EXPECT_EQ(env.runningName(), "MypageScene");
}

// ---- developer menu (development build) ----

namespace {
// Depth first like findDialogIn, with null as the answer for a null node or a tree without the
// menu.
DeveloperMenuLayer* findDeveloperMenu(engine::Node* node) {
    if (!node) return nullptr;
    if (auto* menu = dynamic_cast<DeveloperMenuLayer*>(node)) return menu;
    for (engine::Node* child : node->getChildren())
        if (DeveloperMenuLayer* menu = findDeveloperMenu(child)) return menu;
    return nullptr;
}
}  // namespace

TEST_F(TitleTest, TheDeveloperMenuOpensEveryDeveloperScreenAndLeavesTheTitle) {
    // The menu depends on the build, so the test stops at once where it is switched off.
    ASSERT_TRUE(DeveloperScenes::isMenuEnabled());
    const std::vector<DeveloperMenuLayer::Entry>& entries = DeveloperMenuLayer::entries();
    const std::vector<std::string> leaving = {
        "バトルテスト", "ユニット編成", "SSBAテスト", "コマンドスキルテスト", "連携スキルテスト", "基地背景テスト",
        "モーション確認", "初期ユニット選択", "曜日ミッション一覧", "難易度選択", "チェインミッション選択",
        "フレンド試作画面"};
    for (const std::string& text : leaving) {
        SCOPED_TRACE(text);
        // Entries are found by their text and run by their index, so reordering the menu does not
        // break the test, while renaming an entry does.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.text == text; });
        ASSERT_NE(entry, entries.end());
        // The previous pass left its title for another scene, so each entry needs a new one.
        TitleLayer* title = readyTitle();
        title->showDeveloperMenu();
        DeveloperMenuLayer* menu = findDeveloperMenu(env.running());
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->runEntry(static_cast<std::size_t>(entry - entries.begin())));
        // The leaving mark is set at once, while the new scene takes over in the following frames.
        EXPECT_TRUE(title->isLeaving());
        env.app->stepFrame();
        env.app->stepFrame();
        EXPECT_EQ(dynamic_cast<TitleScene*>(env.running()), nullptr) << env.runningName();
        EXPECT_EQ(findDeveloperMenu(env.running()), nullptr);
    }
}

TEST_F(TitleTest, DeveloperEntriesSwitchTheTutorialAndForgetTheAccount) {
    TitleLayer* title = readyTitle();
    auto* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(Constants::GAME_CENTER_ID_KEY, "g");
    settings->setStringForKey(Constants::SESSION_ID_KEY, "s");
    settings->setStringForKey(Constants::USER_PASSWORD_KEY, "p");
    settings->setStringForKey(Constants::USER_INVITE_CODE_KEY, "keep");
    // Empties the three identity settings. Reading them with the default "unset" shows that the
    // keys still exist with an empty text, and the invite code is not touched.
    title->oninitGameCenterId();
    for (const char* key : {Constants::GAME_CENTER_ID_KEY, Constants::SESSION_ID_KEY, Constants::USER_PASSWORD_KEY})
        EXPECT_EQ(settings->getStringForKey(key, "unset"), "") << key;
    EXPECT_EQ(settings->getStringForKey(Constants::USER_INVITE_CODE_KEY), "keep");

    // The switch is shared and may stand either way, so the test works from its current value.
    // Pressing twice checks both label texts and leaves the switch as it was found.
    bool before = TutorialLayer::getIsTutorialEnabled();
    title->onPushedSwitchTutorial();
    EXPECT_EQ(TutorialLayer::getIsTutorialEnabled(), !before);
    ASSERT_NE(title->getTutorialSwitchLabel(), nullptr);
    EXPECT_EQ(title->getTutorialSwitchLabel()->getString(), before ? "チュートリアル: 無効" : "チュートリアル: 有効");
    title->onPushedSwitchTutorial();
    EXPECT_EQ(TutorialLayer::getIsTutorialEnabled(), before);
    EXPECT_EQ(title->getTutorialSwitchLabel()->getString(), before ? "チュートリアル: 有効" : "チュートリアル: 無効");

    title->onPushedSelectStory();
    EXPECT_NE(dialog(), nullptr);
    // Choosing a story opens a dialog on the title itself, so the title must not be marked as
    // leaving.
    EXPECT_FALSE(title->isLeaving());
}

// ---- a kept identity that cannot be read ----

class LostCredentialsTest : public TitleTest,
                            public ::testing::WithParamInterface<const char*> {};

// The device had an account; then its credentials file was emptied, or its
// device id was lost, or both. The title says so once and sends nothing until the
// player chooses; no new account is made behind the player's back.
TEST_P(LostCredentialsTest, TheTitleSaysSoAndOffersTheTransferOrANewAccount) {
    // The first call makes the password and stores it, which gives the device an identity that can
    // then be lost.
    std::string kept = NetworkManager::accountPassword();  // the device's first password, kept
    ASSERT_FALSE(kept.empty());
    ASSERT_FALSE(NetworkManager::credentialsLost());
    const std::string lost = GetParam();
    // The two conditions are worded as exclusions, so "both" matches neither name and runs both
    // steps.
    if (lost != "device id") env.host.secrets.clear();
    if (lost != "password") env.host.vendorIdValue = "a-new-device-id";
    ASSERT_TRUE(NetworkManager::credentialsLost());
    EXPECT_EQ(NetworkManager::accountPassword(), "");  // nothing new is made unasked

    TitleLayer* title = readyTitle();
    // Drops the version check from the record, so the empty list below is about what the button
    // sent.
    server.backend->clearRequests();
    title->onGotoMypage();
    env.app->runFrames(3);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialogText(), JP::TXT_CREDENTIALS_LOST);
    EXPECT_TRUE(server.backend->requests().empty());

    // "No": a new account, at the player's choice.
    server.backend->answer("GET", kLogin, 400, R"({"errcode":1004001,"errmsg":"no account"})", 1);
    server.backend->answer("POST", kAccount, 200, R"({"playerdata":{"player":{"id":"778"}}})");
    server.backend->answer("GET", kLogin, 200, loginAnswer(10, 2047));
    // Refusing the transfer starts the normal path: a login without an account, one creation, then
    // a second login. The rules above are queued in that order.
    dialog()->onDisagreeButtonClick();
    server.deliver(*env.app);
    EXPECT_FALSE(NetworkManager::credentialsLost());
    std::size_t creates = 0;
    for (const auto& r : server.backend->requests()) creates += r.url == kAccount ? 1 : 0;
    EXPECT_EQ(creates, 1u);
    EXPECT_NE(NetworkManager::accountPassword(), "");
    // The new account gets a password of its own. The lost one must not come back.
    EXPECT_NE(NetworkManager::accountPassword(), kept);
}

INSTANTIATE_TEST_SUITE_P(DamagedOrLost, LostCredentialsTest, ::testing::Values("password", "device id", "both"));

TEST_F(TitleTest, ALostIdentityCanTakeTheDeviceTransferRoad) {
    // Called for its effect: without a first password there would be nothing to lose, and the
    // title would not ask.
    NetworkManager::accountPassword();
    env.host.secrets.clear();
    TitleLayer* title = readyTitle();
    title->onGotoMypage();
    env.app->runFrames(3);
    ASSERT_EQ(dialogText(), JP::TXT_CREDENTIALS_LOST);
    dialog()->onAgreeButtonClick();
    env.app->runFrames(3);
    // The transfer binds the old account to this device's new password.
    EXPECT_FALSE(NetworkManager::credentialsLost());
    EXPECT_NE(NetworkManager::accountPassword(), "");
    bool transfer = false;
    // The transfer screen is opened as a child of the title, so the scene does not change.
    for (engine::Node* child : title->getChildren()) transfer = transfer || dynamic_cast<ModelChangeLayer*>(child);
    EXPECT_TRUE(transfer);
    // No login may go out before the transfer is done, since it could lead to a new account.
    EXPECT_TRUE(requestsTo(kLogin).empty());
}
