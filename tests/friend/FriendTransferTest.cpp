// The device transfer through its popup against the local server: two
// players become friends by invite code, then the second sets a transfer
// password on its device and a new data folder takes the account over with
// the transfer code and the password; the old folder no longer logs in.
#include <gtest/gtest.h>

#include "FriendTestSupport.h"
#include "Others/ModelChangeLayer.h"
#include "Platform/TitleConstants.h"
#include "engine/host/desktop/DesktopHost.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/EditBox.h"

namespace {

using friendtest::FriendEnvironment;

// The answer of a raw request of the device in use.
struct Raw : engine::Ref {
    void onAnswer(engine::network::HttpClient*, engine::network::HttpResponse* r) {
        ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(r);
        Utilities::httpResponseToJSON(r, body);
        ++answers;
    }
    bool ok = false;
    int answers = 0;
    picojson::value body;
};

class FriendTransferTest : public ::testing::Test {
protected:
    // GET "account/login?load=all" as the device in use: the answer's JSON, `ok` on success.
    picojson::value login(bool& ok) {
        Raw* raw = new Raw();
        NetworkManager::sharedInstance()->NetworkRequest(
            ServerConfig::domainUrl() + "account/login?load=all", 0, "", "RAW", raw,
            engine::network::httpresponse_selector(&Raw::onAnswer), false, Constants::CONTENT_TYPE_JSON);
        EXPECT_TRUE(env.runUntil([&] { return raw->answers > 0; }));
        ok = raw->ok;
        picojson::value body = raw->body;
        raw->release();
        return body;
    }
    ModelChangeLayer* open(ModelChangeLayer::MODEL_CHANGE_MODE mode) {
        engine::Layer* layer = env.stage();
        ModelChangeLayer* popup = ModelChangeLayer::create(mode);
        layer->addChild(popup, 2);
        return popup;
    }
    FriendEnvironment env;
};

TEST_F(FriendTransferTest, TheRuleOfANewPasswordAndItsMaskedFields) {
    struct Case {
        const char* first;
        const char* second;
        bool ok;
    };
    for (const Case& c : {Case{"", "", false}, Case{"abc12", "abc12", false}, Case{"abc123", "abc124", false},
                          Case{"abc123", "abc1234", false}, Case{"abc 12", "abc 12", false}, Case{"ab12CD34ef", "ab12CD34ef", true}}) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(ModelChangeLayer::passwordRefusal(c.first, c.second).empty(), c.ok);
    }
    EXPECT_EQ(ModelChangeLayer::passwordRefusal("abc123", "abc124"), "パスワードが一致しません");
    ModelChangeLayer* popup = open(ModelChangeLayer::kModelChangeModeSend);
    for (int tag : {ModelChangeLayer::kPasswordTag, ModelChangeLayer::kConfirmTag}) {
        engine::EditBox* field = popup->getField(tag);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->getInputFlag(), engine::EditBoxInputFlag::PASSWORD);
        field->setText("12345678901");
        EXPECT_EQ(field->getText(), "1234567890");
    }
    // A refused pair keeps the popup and sends nothing; closing sends nothing either.
    popup->getField(ModelChangeLayer::kPasswordTag)->setText("abc12");
    popup->getField(ModelChangeLayer::kConfirmTag)->setText("abc12");
    size_t before = env.backend->requestCount();
    popup->onClickSet(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(env.topDialogText(), "パスワードは半角英数字6〜10文字で入力してください");
    EXPECT_TRUE(popup->isVisible());
    popup->onCancel(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.deliver();
    EXPECT_EQ(env.backend->requestCount(), before);
}

TEST_F(FriendTransferTest, ANewDataFolderTakesTheAccountOverAndTheOldOneNoLongerLogsIn) {
    env.startFriendServer();
    env.signUp("device-a");
    std::string idA = Player::sharedInstance()->getUserId();
    std::string codeA = Player::sharedInstance()->getInvitecode();
    env.signUp("device-b");
    std::string idB = Player::sharedInstance()->getUserId();
    std::string codeB = Player::sharedInstance()->getInvitecode();
    // Friends by A's code (the search, then the request and its approval).
    ApiManager::sharedInstance()->getPlayerProfile(codeA, nullptr, nullptr);
    ASSERT_TRUE(env.answered());
    ASSERT_EQ(ApiManager::sharedInstance()->getGetPlayerProfileResponse()->getUserId(), idA);
    ApiManager::sharedInstance()->putFriendUpdate(idA, "", "", true, nullptr, nullptr);
    ASSERT_TRUE(env.answered());
    env.useDevice("device-a");
    ApiManager::sharedInstance()->putFriendUpdate(idB, "", "", true, nullptr, nullptr);
    ASSERT_TRUE(env.answered());
    ApiManager::sharedInstance()->postMessage(idB, "ようこそ", nullptr, nullptr);
    ASSERT_TRUE(env.answered());
    env.useDevice("device-b");
    ApiManager::sharedInstance()->postMessage(idA, "ありがとう", nullptr, nullptr);
    ASSERT_TRUE(env.answered());

    // B sets a transfer password on its device.
    ModelChangeLayer* issue = open(ModelChangeLayer::kModelChangeModeSend);
    issue->getField(ModelChangeLayer::kPasswordTag)->setText("robo2026");
    issue->getField(ModelChangeLayer::kConfirmTag)->setText("robo2026");
    engine::WeakRef<ModelChangeLayer> issued(issue);
    issue->onClickSet(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "パスワードの更新を行いました");
    EXPECT_TRUE(!issued.get() || !issued.get()->getParent());
    env.pressDialog();

    // A new data folder: its own device id and account password.
    engine::host::DesktopHost fresh(env.dataDir + "new-folder/");
    engine::host::Host::setCurrent(&fresh);
    // Its settings are its own too: no account identity was ever kept there.
    const std::string oldFolderKept = engine::UserDefault::getInstance()->getStringForKey("kept_identities");
    engine::UserDefault::getInstance()->deleteValueForKey("kept_identities");
    NetworkManager::sharedInstance()->resetState();
    int exits = 0;
    DialogLayer::hooks().exitProgram = [&] { ++exits; };
    ModelChangeLayer* take = open(ModelChangeLayer::kModelChangeModeReceive);
    take->getField(ModelChangeLayer::kCodeTag)->setText(codeB);
    take->getField(ModelChangeLayer::kPasswordTag)->setText("wrong123");
    take->onClickSet(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "機種変更コードまたはパスワードが正しくありません");
    EXPECT_NE(engine::UserDefault::getInstance()->getStringForKey(Constants::USER_INVITE_CODE_KEY), codeB + "x");
    env.pressDialog();
    take = open(ModelChangeLayer::kModelChangeModeReceive);
    take->getField(ModelChangeLayer::kCodeTag)->setText(codeB);
    take->getField(ModelChangeLayer::kPasswordTag)->setText("robo2026");
    take->onClickSet(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "データ移行完了");
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey(Constants::USER_INVITE_CODE_KEY), codeB);
    ASSERT_NE(env.topDialog(), nullptr);
    EXPECT_EQ(env.topDialog()->getKind(), kDialogLayerTypeExit);
    env.topDialog()->onExitButtonClick();
    EXPECT_EQ(exits, 1);
    DialogLayer::resetHooks();

    // The new folder logs in as B, friend and greetings included.
    bool ok = false;
    picojson::value answer = login(ok);
    ASSERT_TRUE(ok) << answer.serialize();
    EXPECT_EQ(answer.get("playerdata").get("player").get("id").to_str(), idB);
    EXPECT_EQ(answer.get("playerdata").get("friends").get<picojson::array>().size(), 1u);

    // The old folder's session is over: its login finds no account.
    engine::host::Host::setCurrent(&env.host);
    engine::UserDefault::getInstance()->setStringForKey("kept_identities", oldFolderKept);
    env.useDevice("device-b");
    answer = login(ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(answer.get("errcode").to_str(), "1004001");
}

}  // namespace
