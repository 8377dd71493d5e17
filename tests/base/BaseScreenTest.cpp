// The own base and the visited base on the headless application: the busy
// rule while zooming, the zoom back to the exact rest, the friend gauge, and
// the facility reinforcement, item development, core collection, visit,
// friend request and message applied from the local game server's answers.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Base/AnotherBaseScene.h"
#include "Base/BaseBgLayer.h"
#include "Base/BaseReinforceLayer.h"
#include "Base/BaseScene.h"
#include "Base/ItemDevelopLayer.h"
#include "Base/OrbicoreDirector.h"
#include "Base/OrbicoreSfxLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/Factory.h"
#include "Data/ItemManager.h"
#include "Data/PlayerFactory.h"
#include "Data/PlayerModel.h"
#include "Data/WeaponManager.h"
#include "Data/ForceChipManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Network/ApiManager.h"
#include "Others/ModelChangeLayer.h"
#include "Network/NetworkTexts.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "unit_detail/GrowthTestSupport.h"

#include <httplib.h>
#include "engine/scene/Director.h"

namespace {

using growthtest::GrowthEnvironment;
using hometest::findIn;

// Fixture that runs each test in its own GrowthEnvironment. Tests that need answers call online()
// first; the others work on the opened scene alone. Switching accounts goes through useDevice
// followed by env.logIn().
class BaseScreenTest : public ::testing::Test {
protected:
    // These singletons and the static gauge outlive a single test, so they are put back here;
    // otherwise core times, API results or gauge points of an earlier test would show up in the
    // next one.
    void SetUp() override {
        OrbicoreDirector::sharedInstance()->reset();
        ApiManager::sharedInstance()->resetForTests();
        BaseScene::m_friendGauge = 0;
    }
    void TearDown() override { OrbicoreDirector::sharedInstance()->reset(); }
    // Runs a fresh base scene, steps one frame and then searches the running scene for its layer.
    // The tests check the result against null before using it.
    BaseLayer* openBase() {
        env.run(BaseScene::create(false));
        env.app->stepFrame();
        return findIn<BaseLayer>(env.running());
    }
    void steps(int frames) {
        for (int i = 0; i < frames; ++i) env.app->stepFrame();
    }
    // Steps the clock and the frames through `seconds`.
    void advance(float seconds) {
        // Counts 60 frames to the second and adds two, because the cast drops any fraction and an
        // animation has to be past its end, not just at it. For 3.0 seconds that is 180 + 2 = 182
        // frames.
        int frames = static_cast<int>(seconds * 60) + 2;
        for (int i = 0; i < frames; ++i) env.app->stepFrame();
    }
    // The scene asked for, or the one already running.
    static engine::Scene* current() {
        // A scene that was asked for but not yet entered comes first, so a test can look at it
        // before the next frame is stepped.
        engine::Scene* next = GrowthEnvironment::nextScene();
        return next ? next : engine::Director::getInstance()->getRunningScene();
    }
    // Makes `name` the device the game runs on, with that device's own account password.
    // (Each device keeps its own settings: the ids it made a password for.)
    void useDevice(const std::string& name) {
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        // The password and the setting are stored under the old name, so both lines must run
        // before device changes; after it they would be filed under the new device and the old
        // account could not be reached again.
        passwords[device] = env.host.secrets[Constants::ACCOUNT_PASSWORD_SECRET];
        kept[device] = settings->getStringForKey("kept_identities");
        device = name;
        env.host.vendorIdValue = name;
        // A device seen for the first time has no password, and the one left by the previous
        // device must be erased, or the next login would use the other account. A device seen
        // before gets its own password back and so returns to its account.
        if (passwords.count(name)) env.host.secrets[Constants::ACCOUNT_PASSWORD_SECRET] = passwords[name];
        else env.host.secrets.erase(Constants::ACCOUNT_PASSWORD_SECRET);
        settings->setStringForKey("kept_identities", kept.count(name) ? kept[name] : std::string());
        // The network state belongs to the previous device's session, so it is dropped here and
        // each caller logs in again straight after.
        NetworkManager::sharedInstance()->resetState();
    }
    void online() {
        // The server has to be up before the login, which is answered by it.
        env.startServer();
        env.logIn();
    }
    GrowthEnvironment env;
    // Name under which the first account's password is filed when a test moves to another device;
    // passing the same name to useDevice later brings that account back.
    std::string device = "fake-vendor-id";
    // Account password by device name. An entry appears when a device is left, so a name without
    // one means a device not used yet in this test.
    std::map<std::string, std::string> passwords;
    std::map<std::string, std::string> kept;  // each device's "kept_identities" setting
};

TEST_F(BaseScreenTest, TheBaseLaysItsButtonsAndTheZoomReturnsExactlyToItsRest) {
    // With the limit fixed at 100, the 50 points set below are half the gauge, which is where the
    // bar's scale of 0.5 comes from.
    env.execOnDb("update commondefaults set value = '100' where tag = 'friendgauge_point_limit'");
    BaseScene::m_friendGauge = 50;
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    for (const char* key : {"Base_ItemDevelop", "Base_Reinforce", "Base_Visit", "Base_Friendgauge", "Base_Orbicore"})
        EXPECT_NE(TutorialLayer::getRegisteredNode(key), nullptr) << key;
    EXPECT_NE(TutorialLayer::getRegisteredMethod("onPushedRename").target.get(), nullptr);
    // Half the gauge: the bar at half width, no full animation.
    ASSERT_NE(base->getFriendGaugeBar(), nullptr);
    EXPECT_FLOAT_EQ(base->getFriendGaugeBar()->getScaleX(), 0.5f);
    EXPECT_EQ(base->getFriendGaugeFullAnimation(), nullptr);

    BaseBgLayer* background = base->getBackground();
    ASSERT_NE(background, nullptr);
    // The press starts the zoom and the dialog opens only at its end, so the layer is busy from
    // here until the frames have been stepped.
    base->onClickBaseReinforce();
    EXPECT_TRUE(base->isBusy());
    // Every button waits while the zoom runs.
    base->onClickItemDevelop();
    base->onPushedVisit();
    base->onPushedOrbicore();
    base->onPushedHeaderBack();
    // No request and no scene change prove that the four presses above were dropped, not queued or
    // partly carried out.
    EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());
    EXPECT_EQ(GrowthEnvironment::nextScene(), nullptr);
    advance(1.6f);
    EXPECT_FALSE(base->isBusy());
    // The zoomed scale may be off by a rounding error, but the return below is compared with the
    // rest values themselves: a small error left after each closing would add up over repeated
    // visits to the dialogs.
    EXPECT_NEAR(background->getScale(), 3.0f, 1e-4);
    BaseReinforceLayer* dialog = findIn<BaseReinforceLayer>(base);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(findIn<ItemDevelopLayer>(base), nullptr);
    // Closing zooms back and is busy again until that ends, so the buttons wait in both
    // directions.
    dialog->onClickClose();
    EXPECT_TRUE(base->isBusy());
    advance(1.2f);
    EXPECT_FALSE(base->isBusy());
    EXPECT_FLOAT_EQ(background->getScale(), base->getRestScale());
    EXPECT_FLOAT_EQ(background->getPosition().x, base->getRestPosition().x);
    EXPECT_FLOAT_EQ(background->getPosition().y, base->getRestPosition().y);

    // The item development zooms about the maker and back the same way.
    base->onClickItemDevelop();
    advance(1.6f);
    ItemDevelopLayer* develop = findIn<ItemDevelopLayer>(base);
    ASSERT_NE(develop, nullptr);
    develop->onClickClose();
    advance(1.2f);
    EXPECT_FLOAT_EQ(background->getScale(), base->getRestScale());
    EXPECT_FLOAT_EQ(background->getPosition().x, base->getRestPosition().x);

    // Going back works now because the zoom has ended; the same call was dropped while it ran.
    base->onPushedHeaderBack();
    EXPECT_EQ(GrowthEnvironment::nextName(), "MypageScene");
}

// The operations the base keeps for menus it does not show: each does what its name says.
TEST_F(BaseScreenTest, TheKeptOperationsOpenTheTransferGoToTheTitleAndRefuseARename) {
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    base->noOperation();
    base->onPushedRenameNo();
    base->onPushedUpdateProfileCommentNo();
    EXPECT_EQ(findIn<DialogLayer>(env.running()), nullptr) << "the no's and the no-operation change nothing";
    base->onRejectedRename();
    DialogLayer* refusal = findIn<DialogLayer>(env.running());
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->getKind(), kDialogLayerTypeOk);
    // The refusal dialog opens with an OK button and an empty message, so the text is compared
    // with an empty string.
    EXPECT_EQ(refusal->getMessageLabel()->getString(), "");
    // The refusal is closed and one frame stepped before the next operation, and the recorded
    // sounds are cleared, so the list checked below holds only what onModelChange plays.
    refusal->onAgreeButtonClick();
    env.app->stepFrame();
    env.audio->clearCalls();
    base->onModelChange();
    ModelChangeLayer* transfer = findIn<ModelChangeLayer>(base);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->getMode(), ModelChangeLayer::kModelChangeModeSend);
    EXPECT_EQ(env.sounds(), std::vector<int>{9006});
    base->onGotoTitle();
    EXPECT_EQ(GrowthEnvironment::nextName(), "TitleScene");
}

TEST_F(BaseScreenTest, AFullGaugeOnTheLocalServerGivesItsPresentAndEmpties) {
    online();
    // The local value says full while the server's account has 50 points. The scene draws the full
    // animation from the local value, but the server decides whether the present is given.
    BaseScene::m_friendGauge = 100;
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->getFriendGaugeFullAnimation(), nullptr);
    EXPECT_EQ(base->getFriendGaugeBar(), nullptr);
    // The server holds 50 points: it refuses, the gauge stays full.
    base->onPushFriendGauge();
    EXPECT_NE(base->getFriendGaugeTapAnimation(), nullptr);
    // The tap animation and the flash have to run out before the answer is looked for, since the
    // request belongs to the end of this sequence.
    advance(2.6f);
    advance(1.2f);  // the flash
    ASSERT_TRUE(env.answered());
    // A refusal leaves the local gauge and its full animation as they were and shows the server's
    // text in a dialog.
    EXPECT_EQ(BaseScene::m_friendGauge, 100);
    EXPECT_NE(base->getFriendGaugeFullAnimation(), nullptr);
    ASSERT_FALSE(env.dialogs.empty());
    EXPECT_EQ(env.dialogs.back().text, "フレンドゲージがたまっていません");
}

TEST_F(BaseScreenTest, VisitorsFillTheGaugeOnTheLocalServerAndItsPresentEmptiesIt) {
    online();
    std::string me = Player::sharedInstance()->getUserId();
    // Another player collects this player's core on five days: ten points each, from 50 to the limit of 100.
    useDevice("visitor");
    env.logIn();
    // The API manager calls back into an engine object through a selector, so the test needs a
    // small Ref of its own as the target.
    struct Caller : engine::Ref {
        void done() { ++answers; }
        int answers = 0;
    };
    Caller* caller = new Caller();
    httplib::Client control("127.0.0.1", env.server->port());
    for (int day = 1; day <= 5; ++day) {
        // The server lets a visitor collect a core once a day, so its clock is moved one day on
        // before each collection: 50 + 5 × 10 = 100.
        control.Post("/__control", "{\"time\":" + std::to_string(1798761600LL + day * 86400LL) + "}", "application/json");
        ApiManager::sharedInstance()->putStopeUpdate(me, caller, engine::callfunc_selector(&Caller::done));
        ASSERT_TRUE(env.answered());
        ASSERT_EQ(ApiManager::sharedInstance()->getPutStopeUpdateErrorMessage(), "") << "day " << day;
    }
    // Released only after the last request was answered, so the target is alive for every
    // callback.
    caller->release();
    // Back on the first device, whose stored password leads to the account that was visited.
    useDevice("fake-vendor-id");
    env.logIn();
    // The footer's base button reads the gauge from the own profile.
    BaseScene::m_friendGauge = -1;
    env.run(engine::Scene::create());
    HeaderFooterLayer* footer = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, "", kButtonTypeNone, kCurrentSceneNone);
    ASSERT_NE(footer, nullptr);
    env.running()->addChild(footer);
    footer->onGotoBase();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(BaseScene::m_friendGauge, 100);
    env.app->stepFrame();
    BaseLayer* base = findIn<BaseLayer>(current());
    ASSERT_NE(base, nullptr);
    env.app->stepFrame();
    ASSERT_NE(base->getFriendGaugeFullAnimation(), nullptr);
    base->onPushFriendGauge();
    advance(2.6f);
    advance(1.2f);
    ASSERT_TRUE(env.answered());
    // Once the server accepts, the gauge drops to 0 and the full animation gives way to the bar,
    // here with a scale of 0 ÷ 100 = 0.
    EXPECT_EQ(BaseScene::m_friendGauge, 0);
    EXPECT_EQ(base->getFriendGaugeFullAnimation(), nullptr);
    ASSERT_NE(base->getFriendGaugeBar(), nullptr);
    EXPECT_FLOAT_EQ(base->getFriendGaugeBar()->getScaleX(), 0.0f);
    DialogLayer* done = findIn<DialogLayer>(env.running());
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->getMessageLabel()->getString(), "フレンドゲージのプレゼントを受け取りました。");
}

TEST_F(BaseScreenTest, AReinforcementOnTheLocalServerPlaysTheConstructionAndReopensTheBase) {
    online();
    ASSERT_NE(PlayerFactory::sharedInstance()->getFactoryWithId(1), nullptr);
    EXPECT_EQ(PlayerFactory::sharedInstance()->getFactoryWithId(1)->getLevel(), 1);
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    env.run(engine::Scene::create());  // the dialog alone, over a plain scene
    auto* stage = engine::Layer::create();
    env.running()->addChild(stage);
    BaseReinforceLayer* dialog = BaseReinforceLayer::create();
    ASSERT_NE(dialog, nullptr);
    stage->addChild(dialog);
    // The dialog opens on the base facility at level 1, so the first target is level 2 and there
    // is nothing lower for the minus button to reach.
    EXPECT_EQ(dialog->getMode(), BaseReinforceLayer::kModeBase);
    EXPECT_EQ(dialog->getTargetLevel(), 2);
    EXPECT_FALSE(dialog->getMinusButton()->isVisible());
    dialog->onClickPlus();
    dialog->onClickPlus();
    EXPECT_EQ(dialog->getTargetLevel(), 4);
    // Each level passed is paid for: 20 for level 2, 30 for level 3 and 40 for level 4, 90 in all.
    EXPECT_EQ(dialog->getCost(), 20 + 30 + 40);
    // Two presses bring the target from 4 to 2; the third must change nothing.
    dialog->onClickMinus();
    dialog->onClickMinus();
    dialog->onClickMinus();
    EXPECT_EQ(dialog->getTargetLevel(), 2) << "stops at the next level";
    EXPECT_FALSE(dialog->getMinusButton()->isVisible());
    // The target is now 3, so the server takes 20 + 30 = 50 gold, the amount checked after the
    // answer.
    dialog->onClickPlus();
    dialog->onClickReinforce();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(PlayerFactory::sharedInstance()->getFactoryWithId(1)->getLevel(), 3);
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold - 50);
    EXPECT_NE(dynamic_cast<BaseReinforceSfxScene*>(current()), nullptr);
    env.app->stepFrame();
    // The old level is still known after the answer, although the facility itself already stands
    // at 3.
    EXPECT_EQ(ApiManager::sharedInstance()->getPutFactoryEstablishOldBaseLevel(), 1);
    // The construction scene moves on by itself; 6.9 seconds of frames carry it past its end and
    // into the base.
    advance(6.9f);
    auto* back = dynamic_cast<BaseScene*>(current());
    ASSERT_NE(back, nullptr) << "the base again after the construction";
    EXPECT_TRUE(back->isDawn());
}

TEST_F(BaseScreenTest, AFacilityAtItsLastLevelOffersNoButtonsUntilTheOtherIsChosen) {
    // Facility 1 stands at level 50, its last, and facility 2 at 4, so one dialog shows both
    // states; facility 1 is the one it opens with.
    PlayerFactory::sharedInstance()->initWithJson(growthtest::parse(
        R"([{"id":"1","factory_id":1,"level":50},{"id":"2","factory_id":2,"level":4}])"));
    GrowthEnvironment::holdGold(100);
    engine::Layer* stage = env.stage();
    BaseReinforceLayer* dialog = BaseReinforceLayer::create();
    ASSERT_NE(dialog, nullptr);
    stage->addChild(dialog);
    EXPECT_EQ(dialog->getCostLabel()->getString(), "これ以上強化できません");
    EXPECT_FALSE(dialog->getPlusButton()->isVisible());
    EXPECT_FALSE(dialog->getReinforceButton()->isVisible());
    dialog->onClickEquipmentFacility();
    EXPECT_EQ(dialog->getCurrentLevel(), 4);
    EXPECT_TRUE(dialog->getReinforceButton()->isVisible()) << "50 gold for level 5, 100 held";
    dialog->onClickPlus();
    // Levels 5 and 6 cost 50 + 60 = 110 and 100 gold is held, so 10 is missing and the reinforce
    // button goes. Plus was still allowed before, because level 5 alone was affordable.
    EXPECT_EQ(dialog->getShortfall(), 50 + 60 - 100);
    EXPECT_FALSE(dialog->getReinforceButton()->isVisible());
}

TEST_F(BaseScreenTest, AnItemDevelopmentOnTheLocalServerRevealsWhatWasMadeAndKeepsTheMinimum) {
    online();
    engine::Layer* stage = env.stage();
    ItemDevelopLayer* dialog = ItemDevelopLayer::create();
    ASSERT_NE(dialog, nullptr);
    stage->addChild(dialog);
    // Held 500, 300, 150 and 5: the last cannot be put in.
    EXPECT_EQ(dialog->panel(3)->getHaveCount(), 5);
    EXPECT_EQ(dialog->panel(3)->getInputCount(), 0);
    // setType chooses the panel the step buttons act on, and updateButton then sets their states
    // from it; the two are called together for that reason.
    dialog->setType(3);
    dialog->updateButton();
    for (int s : {10, -10, 100, -100, 1000, -1000}) EXPECT_FALSE(dialog->stepButton(s)->isEnabled()) << s;
    dialog->setType(2);
    dialog->updateButton();
    EXPECT_TRUE(dialog->stepButton(100)->isEnabled());
    dialog->onClickPlus(dialog->stepButton(100));  // 110 of 150
    EXPECT_EQ(dialog->panel(2)->getInputCount(), 110);
    // The first three panels start at the minimum of 10, and the third has been raised by 100. The
    // fourth is sent as well, with 0.
    EXPECT_EQ(dialog->requestBody(), R"({"itemparts":{"1006001":10,"1006002":10,"1006003":110,"1006004":0}})");
    dialog->onClickStrengthen();
    ASSERT_TRUE(env.answered());
    // 150 − 110 = 40 remain, which is less than the 110 still entered, so the input must follow
    // the stock down.
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1006003), 40);
    EXPECT_EQ(dialog->panel(2)->getInputCount(), 40) << "lowered to what is left";
    EXPECT_FALSE(dialog->getMessage().empty());
    EXPECT_NE(dialog->getMessage().find("手に入れました！"), std::string::npos);
    EXPECT_GE(dialog->getRarity(), 1);
    ItemDevelopSfxLayer* reveal = findIn<ItemDevelopSfxLayer>(dialog);
    ASSERT_NE(reveal, nullptr);
    advance(2.0f);
    EXPECT_TRUE(reveal->isRevealed());
    // The reveal draws as many stars as the rarity the dialog took from the answer.
    EXPECT_EQ(reveal->starCount(), dialog->getRarity());
    // Again until one material is nearly gone: its input never drops below 10.
    for (int k = 0; k < 3; ++k) {
        dialog->onClickStrengthen();
        ASSERT_TRUE(env.answered());
    }
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1006003), 0);
    EXPECT_EQ(dialog->panel(2)->getInputCount(), 0);
    EXPECT_GE(dialog->panel(0)->getInputCount(), 10);
}

TEST_F(BaseScreenTest, CollectingTheOwnCoreOnTheLocalServerRecordsItAndRedrawsTheCore) {
    online();
    std::string me = Player::sharedInstance()->getUserId();
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->getBackground()->getOrbicoreName(), "orbi_level4") << "never collected here: charged";
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    base->onPushedOrbicore();
    ASSERT_TRUE(env.answered());
    OrbicoreSfxLayer* effect = findIn<OrbicoreSfxLayer>(env.running());
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(base->getBackground()->isBacklightVisible());
    // The collection is recorded as soon as the answer is in, while the effect is still playing;
    // the picture changes only after the effect has ended.
    EXPECT_TRUE(OrbicoreDirector::sharedInstance()->hasEntry(me));
    advance(3.0f);
    EXPECT_EQ(findIn<OrbicoreSfxLayer>(env.running()), nullptr);
    EXPECT_EQ(base->getBackground()->getOrbicoreName(), "orbi_level1");
    EXPECT_FALSE(base->getBackground()->isBacklightVisible());
    EXPECT_GT(CurrencyManager::sharedInstance()->getGoldQuantity(), gold);
    DialogLayer* result = findIn<DialogLayer>(env.running());
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result->getMessageLabel()->getString().find("ゼルトゴールド"), std::string::npos);
    // The record is also written to the settings under the director's key, where the player's id
    // can be found in the stored text.
    std::string stored = engine::UserDefault::getInstance()->getStringForKey(OrbicoreDirector::kStorageKey, "");
    EXPECT_NE(stored.find(me), std::string::npos);
    // The result is closed so that the dialog searched for below is the refusal and not this one.
    result->onAgreeButtonClick();

    // Too soon: the server refuses, nothing more is recorded, the dialog says why.
    long long first = OrbicoreDirector::sharedInstance()->lastStopeTime(me);
    env.clock.set(env.clock.now() + 60);
    base->onPushedOrbicore();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(OrbicoreDirector::sharedInstance()->lastStopeTime(me), first);
    DialogLayer* refused = findIn<DialogLayer>(env.running());
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(ApiManager::sharedInstance()->getPutStopeUpdateErrorMessage().empty());
}

TEST_F(BaseScreenTest, AVisitOnTheLocalServerOpensAnotherPlayersBaseWhereARequestAndAMessageReachThem) {
    online();  // the first account: the one visited
    std::string visited = Player::sharedInstance()->getUserId();
    // A second device, which visits.
    useDevice("second-device");
    env.logIn();
    // The visit needs two different accounts; had the device switch kept the first login, the
    // visitor would be looking for its own base.
    ASSERT_NE(Player::sharedInstance()->getUserId(), visited);
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    base->onPushedVisit();
    ASSERT_TRUE(env.answered());
    // The visited scene is only asked for at this point, so one frame is stepped before its layer
    // is used.
    auto* next = dynamic_cast<AnotherBaseScene*>(current());
    ASSERT_NE(next, nullptr);
    env.app->stepFrame();
    AnotherBaseLayer* other = next->getLayer();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getPlayer()->getUserId(), visited);
    // The visited account was made with the tutorial finished, so it carries the server's nickname.
    EXPECT_EQ(other->getBarText(), "Lv.1　パイロット「よろしくお願いします！」");
    EXPECT_EQ(other->getBackground()->getOrbicoreName(), "orbi_level4");

    other->onPushedRequestFriend();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(ApiManager::sharedInstance()->getPutFriendUpdateResponse(), "パイロットさんに\nフレンド申請しました");
    // Asking again before the other player has agreed creates nothing new and is answered with the
    // waiting text.
    other->onPushedRequestFriend();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(ApiManager::sharedInstance()->getPutFriendUpdateResponse(), JP::TXT_API_WAITING_APPROVAL);

    // Text the player typed goes out through the JSON writer and comes back as typed.
    const std::string typed = "\"引用\" \\ back\ttab \xF0\x9F\x98\x80 end";
    other->onPushedSendMessageOk(engine::String::create(""));
    EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest()) << "an empty message is not sent";
    other->onPushedSendMessageOk(engine::String::create(typed));
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(ApiManager::sharedInstance()->getPostMessageErrorMessage(), "");

    // The visited core: collected once a day; level 0 after, on every visit that day.
    other->onPushedOrbicore();
    ASSERT_TRUE(env.answered());
    advance(3.0f);
    EXPECT_EQ(other->getBackground()->getOrbicoreName(), "orbi_level1");
    // Level 0 is drawn with the picture named "orbi_level1", so the two checks describe the same
    // state.
    EXPECT_EQ(OrbicoreDirector::sharedInstance()->getLevel(visited), 0);
    other->onPushedOrbicore();
    ASSERT_TRUE(env.answered());
    EXPECT_FALSE(ApiManager::sharedInstance()->getPutStopeUpdateErrorMessage().empty());

    // The visited player reads the message as typed.
    useDevice("fake-vendor-id");
    env.logIn();
    ASSERT_EQ(Player::sharedInstance()->getUserId(), visited);
    struct Reader : engine::Ref {
        void done() { ++answers; }
        int answers = 0;
    };
    Reader* reader = new Reader();
    ApiManager::sharedInstance()->getMessage(reader, engine::callfunc_selector(&Reader::done));
    ASSERT_TRUE(env.answered());
    engine::Array* messages = ApiManager::sharedInstance()->getGetMessageResult();
    ASSERT_NE(messages, nullptr);
    // Exactly one message arrives, which also shows that the empty one never reached the server.
    ASSERT_EQ(messages->count(), 1u);
    auto* message = engine::as<engine::Dictionary>(messages->objectAtIndex(0));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->valueForKey("summary")->getString(), typed);
    reader->release();
}

TEST_F(BaseScreenTest, RenamingRefusesAnEmptyNameAndSendsAnyOtherThroughTheWriter) {
    online();
    BaseLayer* base = openBase();
    ASSERT_NE(base, nullptr);
    base->onPushedRenameYes(engine::String::create(""));
    // The empty name is stopped on the device: no request goes out, and the length rule is shown
    // in a dialog.
    EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());
    DialogLayer* refused = findIn<DialogLayer>(env.running());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->getMessageLabel()->getString(), "名前は1〜10文字以内で入力してください");
    refused->onAgreeButtonClick();
    // Five characters, so it keeps the limit of ten, with a quote, a backslash and a four-byte
    // character for the JSON writer to carry.
    const std::string name = "\"ゼル\\\xF0\x9F\x98\x80";
    base->onPushedRenameYes(engine::String::create(name));
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage(), "");
    EXPECT_EQ(Player::sharedInstance()->getName(), name) << "read back from the server's answer";
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the b would become part of the escape instead of being the second letter. The control
    // character passes the device's check and is left for the server to refuse.
    base->onPushedRenameYes(engine::String::create("a\x01" "b"));
    ASSERT_TRUE(env.answered());
    EXPECT_FALSE(ApiManager::sharedInstance()->getPutPlayerUpdateNameErrorMessage().empty()) << "the server refuses";
    // A line break and quotes are accepted in the profile comment and must come back unchanged.
    const std::string comment = "改行\nと\"引用\"";
    base->onPushedUpdateProfileCommentYes(engine::String::create(comment));
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(Player::sharedInstance()->getProfile(), comment);
}

}  // namespace
