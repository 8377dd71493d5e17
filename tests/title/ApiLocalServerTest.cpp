// Each shared API wrapper against the local game server, in-process over
// loopback: the real answer of the server is applied to the player stores,
// and what the stores hold afterwards matches what the server keeps.
#include <gtest/gtest.h>

#include <set>

#include <map>

#include <picojson.h>

#include <filesystem>
#include <functional>

#include "support/AnswerWait.h"
#include "Data/CurrencyManager.h"
#include "Data/Factory.h"
#include "Data/Friend.h"
#include "Data/FriendManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/AnswerRule.h"
#include "Data/PlayerModel.h"
#include "Data/PlayerdataRows.h"
#include "Data/Present.h"
#include "Data/PresentManager.h"
#include "Data/QuestStatus.h"
#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTransformations.h"
#include "GameServer.h"
#include "network/DamagedAnswers.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkConstants.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Store.h"
#include "Title/TitleScene.h"
#include "TitleTestSupport.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "engine/base/Values.h"
#include "engine/network/FakeHttpBackend.h"

namespace {

using titletest::TitleEnvironment;

constexpr int kMedal = 3;
constexpr int kEnergyCube = 1004001;

// The screen that made a call: counts its callbacks; also receives raw answers.
class Caller : public engine::Ref {
public:
    void done() { ++calls; }
    void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* response) {
        ++answers;
        ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
        Utilities::httpResponseToJSON(response, body);
    }
    int calls = 0;
    int answers = 0;
    bool ok = false;
    picojson::value body;
};

ApiManager* api() { return ApiManager::sharedInstance(); }

class ApiLocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string root = env.dataDir + "server/";
        std::filesystem::create_directories(root + "content");
        robolane_server::ServerOptions options;
        options.dbPath = root + "state.db";
        options.contentDir = root + "content";
        options.masterPath = ROBOLANE_FIXTURE_DB;
        options.tutorialDone = true;
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        statePath = options.dbPath;

        client()->discardPending();
        client()->setBackend(nullptr);  // the real transfers
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(server->baseUrl());
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
        engine::UserDefault::getInstance()->setStringForKey(
            Constants::SESSION_ID_KEY, Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
        api()->resetForTests();
        resetStores();
        caller = new Caller();
    }
    void TearDown() override {
        client()->discardPending();
        // Dropping the libcurl back end closes its kept-alive connection, so the server stops at once.
        client()->setBackend(std::make_shared<engine::network::FakeHttpBackend>());
        client()->setBackend(nullptr);
        if (caller) caller->release();
        api()->resetForTests();
        resetStores();
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        if (server) server->stop();
    }
    static void resetStores() {
        UnitManager::sharedInstance()->removeUnitList();
        FriendManager::sharedInstance()->removeFriendList();
        FriendManager::sharedInstance()->removeVisitorList();
        PresentManager::sharedInstance()->removePresentList();
        Player::sharedInstance()->setPlayerUnit(nullptr);
    }
    static engine::network::HttpClient* client() { return engine::network::HttpClient::getInstance(); }

    // Steps frames until `done` (at most `frames`), each once the answers on
    // their way have arrived: frames and answers decide, not the server's time.
    template <class F>
    bool runUntil(F done, int frames = 60 * 60) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            testsupport::waitForAnswers();
            env.app->stepFrame();
        }
        return done();
    }
    // Waits for the wrapper's callback.
    bool answered() {
        return runUntil([this] { return caller->calls > 0 && !NetworkManager::sharedInstance()->isRequest(); });
    }
    // A raw request of the transport; its parsed answer.
    picojson::value request(int type, const std::string& path, const std::string& body = std::string()) {
        int before = caller->answers;
        NetworkManager::sharedInstance()->NetworkRequest(ServerConfig::domainUrl() + path, type, body, "RAW", caller,
                                                         engine::network::httpresponse_selector(&Caller::onAnswer),
                                                         false, Constants::CONTENT_TYPE_JSON);
        EXPECT_TRUE(runUntil([&] { return caller->answers > before; })) << path;
        EXPECT_TRUE(caller->ok) << path << ": " << caller->body.serialize();
        return caller->body;
    }
    // Creates the device's account and logs it in; the player's server id.
    std::string logIn() {
        request(1, "account", "{}");
        picojson::value login = request(0, "account/login?load=all");
        TitleLayer::applyLoginAnswer(login);
        return Player::sharedInstance()->getUserId();
    }
    // Another device's player, made and logged in; then back to this device.
    struct Other {
        std::string id, name, invite;
    };
    Other makeOtherPlayer(const std::string& name) {
        Other other;
        asOther(name, [&] {
            other.id = logIn();
            request(2, "player/update_name", "{\"name\":\"" + name + "\"}");
            other.name = name;
            other.invite = Player::sharedInstance()->getInvitecode();
        });
        return other;
    }
    // What each other device keeps: its password and its settings' kept ids.
    std::map<std::string, std::map<std::string, std::string>> deviceSecrets;
    std::map<std::string, std::string> deviceKept;
    // Runs `body` as the other player (its device), then comes back.
    template <class F>
    void asOther(const std::string& name, F body) {
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        std::string vendor = env.host.vendorIdValue;
        auto secrets = env.host.secrets;
        std::string kept = settings->getStringForKey("kept_identities");
        env.host.vendorIdValue = "other-device-" + name;
        env.host.secrets = deviceSecrets[name];
        settings->setStringForKey("kept_identities", deviceKept[name]);
        body();
        deviceSecrets[name] = env.host.secrets;
        deviceKept[name] = settings->getStringForKey("kept_identities");
        env.host.vendorIdValue = vendor;
        env.host.secrets = secrets;
        settings->setStringForKey("kept_identities", kept);
    }
    // Changes a currency of a player straight in the server's state.
    void setCurrency(const std::string& playerId, int currencyId, int quantity) {
        robolane_server::Store store;
        std::string error;
        ASSERT_TRUE(store.open(statePath, error)) << error;
        robolane_server::Json doc;
        ASSERT_TRUE(store.loadPlayer(std::stoll(playerId), doc));
        for (auto& row : doc.get<picojson::object>()["currencies"].get<picojson::array>())
            if (row.get("currency_id").get<double>() == currencyId)
                row.get<picojson::object>()["quantity"] = picojson::value(static_cast<double>(quantity));
        ASSERT_TRUE(store.savePlayer(std::stoll(playerId), doc));
        store.close();
    }
    engine::SEL_CallFunc done() { return engine::callfunc_selector(&Caller::done); }
    static std::size_t friendsWithStatus(FriendStatus status) {
        return FriendManager::sharedInstance()->getFriendListAsCcarray(status)->count();
    }

    TitleEnvironment env;
    std::unique_ptr<robolane_server::GameServer> server;
    std::string statePath;
    std::vector<NetworkDialog::Request> dialogs;
    Caller* caller = nullptr;
};

TEST_F(ApiLocalServerTest, PowerCoreGrantsCurrenciesAndAnItem) {
    std::string me = logIn();
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    int cubes = ItemManager::sharedInstance()->getQuantity(kEnergyCube);
    api()->putStopeUpdate(me, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutStopeUpdateErrorMessage(), "");
    EXPECT_GT(CurrencyManager::sharedInstance()->getGoldQuantity(), gold);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(kEnergyCube), cubes + 1);
    std::string summary = api()->getPutStopeUpdateResult();
    EXPECT_EQ(summary.rfind("オルビコアを活性化させました!\n獲得した通貨:\nゼルトゴールド: ", 0), 0u) << summary;
    EXPECT_NE(summary.find("獲得したアイテム:\n"), std::string::npos) << summary;

    // A second activation within the hour is refused by the server.
    caller->calls = 0;
    api()->putStopeUpdate(me, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutStopeUpdateErrorMessage(), "オルビコアは、一度活性化させると\nしばらく活性化できません\n");
}

TEST_F(ApiLocalServerTest, ProfilesOfTheInviteCodeAndOfAnUnknownCode) {
    Other other = makeOtherPlayer("ライバル");
    logIn();
    api()->getPlayerProfile(other.invite, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getGetPlayerProfileErrorMessage(), "");
    ASSERT_NE(api()->getGetPlayerProfileResponse(), nullptr);
    EXPECT_EQ(api()->getGetPlayerProfileResponse()->getName(), "ライバル");
    EXPECT_EQ(api()->getGetPlayerProfileResponse()->getUserId(), other.id);
    // The player's own model is not touched by another player's profile.
    EXPECT_NE(Player::sharedInstance()->getUserId(), other.id);

    caller->calls = 0;
    api()->getPlayerProfile("NOSUCHCD", caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPlayerProfileErrorCode(), 1018003);
    EXPECT_EQ(api()->getGetPlayerProfileErrorMessage(),
              "フレンドが見つかりませんでした。\n入力したフレンドコードが正しいかどうか確認してください\n");
}

TEST_F(ApiLocalServerTest, LotteryDrawAddsTheDrawnUnit) {
    logIn();
    int units = UnitManager::sharedInstance()->getUnitCount();
    api()->postGachashop(1, 1, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPostGachashopErrorMessage(), "");
    ASSERT_EQ(api()->getPostGachashopResultInfo()->count(), 1u);
    ASSERT_EQ(api()->getPostGachashopGetInfo()->count(), 1u);
    auto* entry = engine::as<engine::Dictionary>(api()->getPostGachashopResultInfo()->objectAtIndex(0));
    ASSERT_NE(entry, nullptr);
    auto* cardId = engine::as<engine::Integer>(entry->objectForKey("card_id"));
    auto* drawnNew = engine::as<engine::Bool>(entry->objectForKey("is_new"));
    ASSERT_TRUE(cardId && drawnNew);
    int card = cardId->getValue();
    EXPECT_NE(UnitManager::sharedInstance()->getUnitDataWithCardId(card), nullptr);
    bool isNew = drawnNew->getValue();
    // A new card is a new unit; a held one is ranked up instead.
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), units + (isNew ? 1 : 0));
    EXPECT_EQ(Player::sharedInstance()->getPlayerUnit()->count(),
              static_cast<std::size_t>(UnitManager::sharedInstance()->getUnitCount()));
}

TEST_F(ApiLocalServerTest, FriendRequestAndTheFriendListFillTheFriendStore) {
    Other other = makeOtherPlayer("ライバル");
    logIn();
    api()->putFriendUpdate(other.id, other.name, "に友達申請しました", true, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutFriendUpdateResponse(), "ライバルに友達申請しました");
    ASSERT_EQ(friendsWithStatus(kFriendStatusRequestSent), 1u);
    Friend* sent = FriendManager::sharedInstance()->getFriendInfo(other.id);
    ASSERT_NE(sent, nullptr);

    // The list adds the other player's display data.
    FriendManager::sharedInstance()->removeFriendList();
    caller->calls = 0;
    api()->getAddFriendsData(caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getGetFriendsDataErrorMessage(), "");
    ASSERT_EQ(friendsWithStatus(kFriendStatusRequestSent), 1u);
    EXPECT_EQ(FriendManager::sharedInstance()->getFriendInfo(other.id)->getName(), "ライバル");

    // The other side accepts; both are friends, and the list says so.
    asOther("ライバル", [&] {
        request(2, "friend/update", "{\"friends\":[{\"player_id\":\"" + Player::sharedInstance()->getUserId() +
                                        "\",\"request\":\"ok\"}]}");
    });
    caller->calls = 0;
    api()->getAddFriendsData(caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(friendsWithStatus(kFriendStatusFriend), 1u);
    EXPECT_EQ(friendsWithStatus(kFriendStatusRequestSent), 0u);

    // A second request to a friend is refused with the wrapper's text; the store stays.
    caller->calls = 0;
    api()->putFriendUpdate(other.id, other.name, "に友達申請しました", true, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutFriendUpdateResponse(), "すでに友達になっています\n");
    EXPECT_EQ(friendsWithStatus(kFriendStatusFriend), 1u);
}

TEST_F(ApiLocalServerTest, VisitorLogListsThePlayerWhoActivatedTheCore) {
    Other other = makeOtherPlayer("ライバル");
    std::string me = logIn();
    asOther("ライバル", [&] { request(2, "stope/update", "{\"player_id\":\"" + me + "\"}"); });
    api()->getVisitorLog(caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getGetVsitorLogErrorMessage(), "");
    const auto& visitors = FriendManager::sharedInstance()->getVisitorList();
    ASSERT_EQ(visitors.size(), 1u);
    EXPECT_EQ(visitors.begin()->second->getName(), "ライバル");
}

TEST_F(ApiLocalServerTest, PresentBoxAndReceivingEverything) {
    logIn();
    api()->getPresent(caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getGetPresentErrorMessage(), "");
    auto presents = PresentManager::sharedInstance()->getPresentList();
    ASSERT_FALSE(presents.empty());  // the welcome presents and the login prize
    int coins = CurrencyManager::sharedInstance()->getZeltCoinQuantity();
    int cubes = ItemManager::sharedInstance()->getQuantity(kEnergyCube);
    int coinPresents = 0, cubePresents = 0;
    std::set<std::string> things;  // the answer's balance has one entry per kind of thing
    engine::Array* ids = engine::Array::create();
    engine::RetainScope keepIds(ids);  // used again after the frames of the first call
    for (const auto& p : presents) {
        ids->addObject(engine::String::create(p.first));
        things.insert(p.second->getThingType() + "/" + std::to_string(p.second->getThingId()));
        if (p.second->getThingType() == "Currency" && p.second->getThingId() == 1) coinPresents += p.second->getQuantity();
        if (p.second->getThingType() == "Item" && p.second->getThingId() == kEnergyCube)
            cubePresents += p.second->getQuantity();
    }

    caller->calls = 0;
    api()->putPresentUpdate(ids, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutPresentUpdateErrorMessage(), "");
    EXPECT_EQ(CurrencyManager::sharedInstance()->getZeltCoinQuantity(), coins + coinPresents);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(kEnergyCube), cubes + cubePresents);
    ASSERT_NE(api()->getPutPresentResultArray(), nullptr);
    EXPECT_EQ(api()->getPutPresentResultArray()->count(), things.size());

    // Nothing is left to receive.
    caller->calls = 0;
    api()->putPresentUpdate(ids, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutPresentUpdateErrorMessage(), "プレゼントがありません");
}

TEST_F(ApiLocalServerTest, MedalExchangePaysAndGrants) {
    std::string me = logIn();
    setCurrency(me, kMedal, 25);
    picojson::value login = request(0, "account/login?load=all");
    CurrencyManager::sharedInstance()->initWithJsonValue(login.get("playerdata").get("playercurrencies"));
    ASSERT_EQ(CurrencyManager::sharedInstance()->getMedalQuantity(), 25);
    api()->postRareshop(1, 2, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPostRareshopErrorMessage(), "");
    EXPECT_EQ(CurrencyManager::sharedInstance()->getMedalQuantity(), 5);  // article 1 costs 10 medals

    caller->calls = 0;
    api()->postRareshop(1, 1, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_NE(api()->getPostRareshopErrorMessage(), "");
    EXPECT_EQ(CurrencyManager::sharedInstance()->getMedalQuantity(), 5);
}

TEST_F(ApiLocalServerTest, FacilityUpgradeKeepsTheOldLevels) {
    logIn();
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    api()->putFactoryEstablish(1, 2, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutFactoryEstablishErrorMessage(), "");
    EXPECT_EQ(api()->getPutFactoryEstablishOldBaseLevel(), 1);
    EXPECT_EQ(api()->getPutFactoryEstablishOldEquipmakerLevel(), 1);
    ASSERT_NE(PlayerFactory::sharedInstance()->getFactoryWithId(1), nullptr);
    EXPECT_EQ(PlayerFactory::sharedInstance()->getFactoryWithId(1)->getLevel(), 2);
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold - 20);  // the master's "exp" of level 2
}

TEST_F(ApiLocalServerTest, ProfileTextAndNameChanges) {
    logIn();
    api()->putPlayerUpdateProfile("よろしくお願いします", caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutPlayerUpdateProfileErrorMessage(), "");
    EXPECT_EQ(Player::sharedInstance()->getProfile(), "よろしくお願いします");

    caller->calls = 0;
    api()->putPlayerUpdateName("ゼルト", caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutPlayerUpdateNameErrorMessage(), "");
    EXPECT_EQ(Player::sharedInstance()->getName(), "ゼルト");

    // A name the server refuses leaves the name and shows the server's text.
    caller->calls = 0;
    api()->putPlayerUpdateName("とても長すぎる名前ですよね本当に", caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutPlayerUpdateNameErrorMessage(), "名前が長すぎます");
    EXPECT_EQ(Player::sharedInstance()->getName(), "ゼルト");
}

TEST_F(ApiLocalServerTest, MissionEndRecordsTheClearedQuest) {
    logIn();
    const char* key = R"("questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1)";
    request(1, "quest/enter", std::string("{") + key + "}");
    api()->putQuestOut(1, "Commontag", 1, 1, 1, true, engine::Dictionary::create(), engine::Array::create(), caller,
                       done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutQuestOutErrorMessage(), "");
    QuestStatus* status = QuestStatusManager::sharedInstance()->getQuestStatus(1, "Commontag", 1);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->getQuestLevel(), 1);

    // The same end reported again is answered with its first result; one of a quest not entered is refused.
    caller->calls = 0;
    api()->putQuestOut(1, "Commontag", 1, 1, 1, true, nullptr, nullptr, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_EQ(api()->getPutQuestOutErrorMessage(), "");
    caller->calls = 0;
    api()->putQuestOut(1, "Commontag", 1, 2, 1, true, nullptr, nullptr, caller, done());
    ASSERT_TRUE(answered());
    EXPECT_NE(api()->getPutQuestOutErrorMessage(), "");
}

TEST_F(ApiLocalServerTest, MessagesSentAreListedWithTheSendersName) {
    Other other = makeOtherPlayer("ライバル");
    std::string me = logIn();
    asOther("ライバル", [&] {
        api()->postMessage(me, "こんにちは", caller, done());
        ASSERT_TRUE(answered());
        EXPECT_EQ(api()->getPostMessageErrorMessage(), "");
    });
    caller->calls = 0;
    api()->getMessage(caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getGetMessageErrorMessage(), "");
    engine::Array* list = api()->getGetMessageResult();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    auto* m = engine::as<engine::Dictionary>(list->objectAtIndex(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->valueForKey("summary")->getString(), "こんにちは");
    EXPECT_EQ(m->valueForKey("name")->getString(), "ライバル");
    EXPECT_NE(m->valueForKey("leader_card_id")->getString(), "0");

    // An empty text is refused.
    caller->calls = 0;
    api()->postMessage(other.id, "", caller, done());
    ASSERT_TRUE(answered());
    EXPECT_NE(api()->getPostMessageErrorMessage(), "");
}

TEST_F(ApiLocalServerTest, TutorialProgressReachesThePlayer) {
    logIn();
    api()->putTutorialUpdate(2, 5, caller, done());
    ASSERT_TRUE(answered());
    ASSERT_EQ(api()->getPutTutorialUpdateErrorMessage(), "");
    EXPECT_EQ(Player::sharedInstance()->getTutorialProgress(2, -1), 5);
}

}  // namespace

// ---- damaged answers ----

// Every flow of the wrappers that applies an answer, fed the damaged answers
// made of its real answer: each is refused whole (the caller's error text or
// the transport's dialog) and every store stays as it was.
TEST_F(ApiLocalServerTest, DamagedAnswersAreRefusedWholeAndChangeNoStore) {
    std::string me = logIn();
    setCurrency(me, kMedal, 100);
    TitleLayer::applyLoginAnswer(request(0, "account/login?load=all"));

    struct Flow {
        const char* name;
        int type;
        std::string path, body;
        std::function<void()> call;
        std::function<std::string()> error;  // the text the caller shows
    };
    engine::Array* none = engine::Array::create();
    engine::RetainScope keep(none);
    std::vector<Flow> flows = {
        {"medal exchange", 1, "rareshop", R"({"rare":{"id":"1","quantity":"1"}})",
         [&] { api()->postRareshop(1, 1, caller, done()); }, [] { return api()->getPostRareshopErrorMessage(); }},
        {"draw", 1, "gachashop", R"({"gacha":{"id":"1","quantity":"1","options":{"reason":"gacha:1"}}})",
         [&] { api()->postGachashop(1, 1, caller, done()); }, [] { return api()->getPostGachashopErrorMessage(); }},
        {"present list", 0, "present?page=1&per=50", "", [&] { api()->getPresent(caller, done()); },
         [] { return api()->getGetPresentErrorMessage(); }},
        {"present receipt", 2, "present/update", R"({"playerpresent_ids":[]})",
         [&] { api()->putPresentUpdate(none, caller, done()); },
         [] { return api()->getPutPresentUpdateErrorMessage(); }},
        {"friend list", 0, "friend", "", [&] { api()->getAddFriendsData(caller, done(), nullptr); },
         [] { return api()->getGetFriendsDataErrorMessage(); }},
    };
    // The present list and the receipt need presents held and named.
    api()->getPresent(caller, done());
    ASSERT_TRUE(answered());
    for (const auto& p : PresentManager::sharedInstance()->getPresentList()) none->addObject(engine::String::create(p.first));
    flows[3].body = "{\"playerpresent_ids\":[\"" + PresentManager::sharedInstance()->getPresentList().begin()->first + "\"]}";
    makeOtherPlayer("ライバル");
    TitleLayer::applyLoginAnswer(request(0, "account/login?load=all"));

    for (Flow& flow : flows) {
        picojson::value real = request(flow.type, flow.path, flow.body);
        ASSERT_TRUE(real.is<picojson::object>()) << flow.name;
        // The real answer holds to the rule.
        {
            auto fake = std::make_shared<engine::network::FakeHttpBackend>();
            fake->answer("", "*", 200, real.serialize());
            client()->setBackend(fake);
            dialogs.clear();
            caller->calls = 0;
            api()->resetForTests();
            flow.call();
            ASSERT_TRUE(runUntil([&] { return !NetworkManager::sharedInstance()->isRequest(); })) << flow.name;
            EXPECT_EQ(flow.error(), "") << flow.name << ": the real answer";
            EXPECT_TRUE(dialogs.empty()) << flow.name << ": the real answer";
        }
        for (const hostile::Damaged& damaged : hostile::damagedAnswers(real)) {
            auto fake = std::make_shared<engine::network::FakeHttpBackend>();
            fake->answer("", "*", 200, damaged.body);
            client()->setBackend(fake);
            std::string before = hostile::storesText();
            dialogs.clear();
            caller->calls = 0;
            api()->resetForTests();
            flow.call();
            ASSERT_TRUE(runUntil([&] { return !NetworkManager::sharedInstance()->isRequest() &&
                                              (caller->calls > 0 || !dialogs.empty()); }))
                << flow.name << " / " << damaged.name;
            // Either the transport's dialog, or the callback with the text the caller shows.
            EXPECT_TRUE(!dialogs.empty() || (caller->calls > 0 && !flow.error().empty()))
                << flow.name << " / " << damaged.name;
            EXPECT_EQ(hostile::storesText(), before) << flow.name << " / " << damaged.name;
        }
        client()->setBackend(nullptr);
    }
}

// The login answer, read as the title reads it (its long lists made while the
// text is read) and as a tree: the real one is taken, every damaged one is
// refused before a store is touched.
TEST_F(ApiLocalServerTest, DamagedLoginAnswersAreRefusedOnBothReadings) {
    logIn();
    picojson::value real = request(0, "account/login?load=all");
    auto accepted = [](const std::string& text, bool fast) {
        picojson::value tree;
        PlayerdataRows lists;
        bool parsed = fast ? Utilities::readIntoJSON(text, tree, lists.routes(), PlayerdataRows::kListCount)
                           : Utilities::readIntoJSON(text, tree);
        return parsed && TitleLayer::acceptLoginAnswer(tree, fast ? &lists : nullptr);
    };
    EXPECT_TRUE(accepted(real.serialize(), true));
    EXPECT_TRUE(accepted(real.serialize(), false));
    for (const hostile::Damaged& damaged : hostile::damagedAnswers(real)) {
        EXPECT_FALSE(accepted(damaged.body, true)) << damaged.name;
        EXPECT_FALSE(accepted(damaged.body, false)) << damaged.name;
    }
    // Each long list read with the text, damaged alone.
    for (const char* list : {"playercards", "playerrunes", "playerpassiveskills", "playercards_playerrunes",
                             "playercards_playerpassiveskills"}) {
        picojson::value v = real;
        picojson::array& rows = v.get<picojson::object>()["playerdata"].get<picojson::object>()[list].get<picojson::array>();
        picojson::object row;
        row["id"] = picojson::value(7.0);  // a key of the wrong type
        rows.push_back(picojson::value(row));
        EXPECT_FALSE(accepted(v.serialize(), true)) << list;
        rows.back() = picojson::value(std::string("no row"));
        EXPECT_FALSE(accepted(v.serialize(), true)) << list;
        rows.pop_back();
        EXPECT_TRUE(accepted(v.serialize(), true)) << list;
    }
}

// The screens that read their own answers (quest entry and result, unit sale
// and training) ask the same rule with "playerdata" required: the real
// answers pass, every damaged one is refused.
TEST_F(ApiLocalServerTest, ScreenAnswersHoldToTheSameRule) {
    logIn();
    const char* key = R"("questcategory_id":1,"category_type":"Commontag","category_id":1,"quest_level":1,"questgrade_level":1)";
    struct Flow {
        const char* name;
        int type;
        std::string path, body;
    };
    const Flow flows[] = {
        {"quest entry", 1, "quest/enter", std::string("{") + key + "}"},
        {"quest result", 2, "quest/out",
         std::string("{") + key + R"(,"victory":"win","things":{},"player_ids":[]})"},
        {"unit training", 2, UnitReinforceLayer::kPathLevel,
         UnitReinforceLayer::trainingBody("1", UnitReinforceLayer::kModeLevel, 2)},
        {"unit sale", 2, UnitSellLayer::kPath, UnitSellLayer::saleBody({"15"})},
    };
    for (const Flow& flow : flows) {
        picojson::value real = request(flow.type, flow.path, flow.body);
        ASSERT_TRUE(AnswerRule::accept(real, {"playerdata"})) << flow.name << ": " << real.serialize();
        for (const hostile::Damaged& damaged : hostile::damagedAnswers(real)) {
            picojson::value tree;
            bool parsed = Utilities::readIntoJSON(damaged.body, tree);
            EXPECT_FALSE(parsed && AnswerRule::accept(tree, {"playerdata"})) << flow.name << " / " << damaged.name;
        }
    }
}

// ---- the units of a login answer read with its text ----

namespace {

// Every value a unit holds or derives, its element rates and forms.
std::string unitText(Unit* u) {
    std::string s;
    auto add = [&s](const char* name, double value) { s += std::string(" ") + name + "=" + std::to_string(value); };
    s += u->getUniqueId();
    add("card", u->getCardId());
    add("base", u->getbaseCardId());
    add("lv", u->getLevel());
    add("skill", u->getSkillLevel());
    add("rank", u->getVigilityCount());
    add("max", u->getMaxLevel());
    add("hp", u->getHp());
    add("va", u->getVehicleAttack());
    add("ra", u->getRobotAttack());
    add("vd", u->getVehicleDefense());
    add("rd", u->getRobotDefense());
    add("weapons", u->getMaxWeaponCount());
    add("chips", u->getMaxChipCount());
    add("price", u->getSalePrice());
    add("vq", u->getVqBonus());
    add("lock", u->getLock());
    add("date", u->getAddDate());
    for (int element = 1; element <= 5; ++element) add("chip", u->getForceChipCorrectionValue(element));
    for (UnitTransformations* form : {u->getVehicleStatus(), u->getRobotStatus()}) {
        if (!form) {
            s += " noform";
            continue;
        }
        add("form", form->getTransformationType());
        add("atk", form->getBaseAttack());
        add("move", form->getMoveSpeed());
        add("speed", form->getAttackSpeed());
        add("tough", form->getToughness());
        add("crit", form->getCritical());
    }
    for (engine::Ref* object : *u->getAttackElements()) {
        auto* d = engine::as<engine::Dictionary>(object);
        s += " " + d->valueForKey("element_id")->getString() + ":" + d->valueForKey("damage_rate")->getString();
    }
    return s + "\n";
}

// The held units, and each made alone of the first of the player's unit
// dictionaries with its id.
std::string heldUnitsText(bool alone) {
    std::string s;
    engine::Array* rows = Player::sharedInstance()->getPlayerUnit();
    for (const auto& entry : UnitManager::sharedInstance()->getUnitList()) {
        s += "unit " + entry.first + " ";
        if (!alone) {
            s += unitText(entry.second);
            continue;
        }
        for (engine::Ref* object : rows ? *rows : *engine::Array::create()) {
            auto* d = engine::as<engine::Dictionary>(object);
            if (!d || d->valueForKey("id")->getString() != entry.first) continue;
            s += unitText(Unit::createWithDictionary(d));
            break;
        }
    }
    return s;
}

// The held units, the place lookups and the player's unit dictionaries
// (keys, kinds, texts), and the other stores.
std::string unitStoresText() {
    std::string s = heldUnitsText(false);
    if (engine::Array* rows = Player::sharedInstance()->getPlayerUnit()) {
        std::size_t place = 0;
        for (engine::Ref* object : *rows) {
            auto* d = engine::as<engine::Dictionary>(object);
            if (!d) {
                s += "row of another kind\n";
                ++place;
                continue;
            }
            s += "row";
            for (const auto& e : d->entries()) {
                auto* text = engine::as<engine::String>(e.object);
                s += " " + e.textKey + "=" + (text ? text->getString() : std::string("<not a text>"));
            }
            const std::string& id = d->valueForKey("id")->getString();
            Unit* held = UnitManager::sharedInstance()->getUnitDataAt(place++, id);
            s += held == UnitManager::sharedInstance()->getUnitData(id) ? " same unit\n" : " another unit\n";
        }
    }
    return s + hostile::storesText();
}

// The stores after the login answer's text is read and applied as the
// title does (its long lists made while it is read), or as a whole tree.
std::string storesAfterLogin(const std::string& text, bool withLists, bool* accepted) {
    UnitManager::sharedInstance()->removeUnitList();
    Player::sharedInstance()->setPlayerUnit(nullptr);
    picojson::value tree;
    PlayerdataRows lists;
    bool parsed = withLists ? Utilities::readIntoJSON(text, tree, lists.routes(), PlayerdataRows::kListCount)
                            : Utilities::readIntoJSON(text, tree);
    if (!parsed) return "not read";
    *accepted = TitleLayer::acceptLoginAnswer(tree, withLists ? &lists : nullptr);
    TitleLayer::applyLoginAnswer(tree, withLists ? &lists : nullptr);
    std::string s = unitStoresText();
    // The units made together are the units made one by one.
    EXPECT_EQ(heldUnitsText(true), heldUnitsText(false));
    engine::AutoreleasePool::getInstance()->clear();
    return s;
}

}  // namespace

// The units made of the numbers kept while the answer's text is read are
// those made of the unit dictionaries read back, and those made one by one
// of their dictionaries: the server's real answer,
// then its unit rows made awkward or hostile (whether the title would take
// them or not, both readings fill the stores alike).
TEST_F(ApiLocalServerTest, UnitsReadWithTheLoginTextAreTheUnitsOfTheTree) {
    // A new player holds the starting units, a full first party and the reserve.
    logIn();
    picojson::value real = request(0, "account/login?load=all");
    picojson::array& cards =
        real.get<picojson::object>()["playerdata"].get<picojson::object>()["playercards"].get<picojson::array>();
    ASSERT_GE(cards.size(), 2u);
    const std::string first = picojson::value(cards.front()).serialize();
    const std::string second = picojson::value(cards.back()).serialize();
    // The first row with one member's value replaced ("" when the text
    // does not hold the member, so that it is added).
    auto with = [&first](const std::string& member, const std::string& value) {
        picojson::value row;
        picojson::parse(row, first);
        picojson::value v;
        picojson::parse(v, value);
        row.get<picojson::object>()[member] = v;
        return row.serialize();
    };
    auto without = [&first](const std::string& member) {
        picojson::value row;
        picojson::parse(row, first);
        row.get<picojson::object>().erase(member);
        return row.serialize();
    };
    const std::string rows[] = {
        "",  // the real list
        "[" + first + "," + second + "]",
        // Units of one card at other levels and ranks.
        "[" + first + "," + first.substr(0, first.size() - 1) + ",\"id\":\"b\",\"level\":7,\"vigility_count\":2}," +
            second + "," + second.substr(0, second.size() - 1) + ",\"id\":\"c\",\"level\":30}]",
        "[" + with("level", "99999") + "," + second + "]",
        "[" + with("level", "1e300") + "," + with("id", "\"zz\"") + "]",
        "[" + with("level", "-1e300") + "]",
        "[" + with("level", "2.75") + "," + with("skill_level", "-3.5") + "]",
        "[" + with("card_id", "\"1001\"") + "]",
        "[" + with("card_id", "null") + "," + without("card_id") + "]",
        "[" + with("card_id", "987654") + "]",
        "[" + with("lock", "2") + "," + with("id", "\"l2\"") + "]",
        "[" + with("lock", "0.5") + "]",
        "[" + with("lock", "true") + "]",
        "[" + with("lock", "-1") + "]",
        "[" + with("vigility_count", "4e9") + "]",
        "[" + with("vigility_count", "-7") + "]",
        "[" + with("created_at", "1e15") + "]",
        "[" + with("created_at", "[1,2]") + "]",
        "[" + with("id", "7") + "]",
        "[" + without("id") + "]",
        "[" + with("id", "\"\"") + "," + with("id", "\"\"") + "]",
        // One id twice: the first row makes the unit.
        "[" + with("level", "3") + "," + with("level", "9") + "]",
        // A member named twice: the last value counts.
        "[" + first.substr(0, first.size() - 1) + ",\"level\":5,\"level\":17}]",
        "[" + with("exp", "\"much\"") + "," + with("id", "\"e\"") + "]",
        "[1,\"text\",null," + first + "]",
        "[{}]",
    };
    for (const std::string& list : rows) {
        std::string text;
        if (list.empty()) {
            text = real.serialize();
        } else {
            // The rows go into the text as written (a member named twice included).
            picojson::value v = real;
            v.get<picojson::object>()["playerdata"].get<picojson::object>()["playercards"] =
                picojson::value(std::string("@rows@"));
            text = v.serialize();
            const std::size_t at = text.find("\"@rows@\"");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, 8, list);
        }
        bool acceptedWithLists = false, acceptedAsTree = false;
        const std::string fast = storesAfterLogin(text, true, &acceptedWithLists);
        const std::string tree = storesAfterLogin(text, false, &acceptedAsTree);
        EXPECT_EQ(fast, tree) << list;
        EXPECT_EQ(acceptedWithLists, acceptedAsTree) << list;
        if (list.empty()) {
            EXPECT_TRUE(acceptedWithLists);
            EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), static_cast<int>(cards.size()));
        }
    }
}
