// The invite and campaign screen and the picture book against the local
// server: a friend's invite code and a campaign's serial code taken once,
// the closed entry window, the campaign switch, and the book's owned units.
#include <gtest/gtest.h>

#include "Data/PublicSwitchManager.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Others/Invite_CampaignLayer.h"
#include "Others/PictureBookLayer.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/TableView.h"
#include "friend/FriendTestSupport.h"

namespace {

using friendtest::FriendEnvironment;
using hometest::parse;

// 2026-07-15 12:00 in Japan: outside the winter windows.
constexpr std::time_t kSummer = 1784084400;

class AccountScreensTest : public ::testing::Test {
protected:
    Invite_CampaignLayer* openCodes() {
        engine::Layer* layer = env.stage();
        Invite_CampaignLayer* codes = Invite_CampaignLayer::create();
        layer->addChild(codes);
        return codes;
    }
    FriendEnvironment env;
};

TEST_F(AccountScreensTest, AFriendsInviteCodeAndACampaignCodeAreTakenOnce) {
    env.startFriendServer();
    env.signUp("device-a");
    std::string codeA = Player::sharedInstance()->getInvitecode();
    env.signUp("device-b");
    Invite_CampaignLayer* codes = openCodes();
    ASSERT_NE(codes->getInviteField(), nullptr);
    EXPECT_EQ(codes->getInviteField()->getMaxLength(), 16);
    EXPECT_NE(Invite_CampaignLayer::shareText(Player::sharedInstance()->getInvitecode())
                  .find("フレンドコード" + Player::sharedInstance()->getInvitecode() + "を入力すると"),
              std::string::npos);
    codes->getInviteField()->setText(codeA);
    codes->onClickInviteSend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // Touches are covered while the code is on its way, and back waits for the
    // answer: the layer stays and announces the reward.
    EXPECT_TRUE(codes->isCovered());
    codes->onPushedHeaderBack();
    EXPECT_NE(codes->getParent(), nullptr);
    ASSERT_TRUE(env.answered());
    EXPECT_FALSE(codes->isCovered());
    EXPECT_EQ(env.topDialogText(), "招待コードを入力しました。");
    env.pressDialog();
    codes->onClickInviteSend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(env.answered());
    ASSERT_FALSE(env.dialogs.empty());
    EXPECT_EQ(env.dialogs.back().text, "招待コードはすでに入力済みです");

    // The winter campaign and the year's campaign are open; the first one takes its code once.
    CampaignTableViewController* campaigns = codes->getController();
    ASSERT_NE(campaigns, nullptr);
    ASSERT_EQ(campaigns->getCampaigns().size(), 2u);
    engine::TableViewCell* cell = campaigns->tableCellAtIndex(codes->getTable(), 0);
    ASSERT_EQ(cell->getTag(), 1);
    campaigns->tableCellTouched(codes->getTable(), cell);
    auto* input = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(input, nullptr);
    input->getEditBox()->setText("ROBOLANE2026AAAA");
    input->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "シリアルコードを入力しました。");
    env.pressDialog();
    campaigns->onSendSerialNumber(engine::String::create("ROBOLANE2026AAAA"));
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.dialogs.back().text, "このシリアルコードはすでに使用されています");
}

TEST_F(AccountScreensTest, OutsideTheWindowsAndWithTheCampaignSwitchPublic) {
    env.clock.set(kSummer);
    Invite_CampaignLayer* codes = openCodes();
    EXPECT_EQ(codes->getInviteField(), nullptr);
    // Summer still has the year's campaign (slashes), not the winter one.
    ASSERT_NE(codes->getController(), nullptr);
    EXPECT_EQ(codes->getController()->getCampaigns().size(), 1u);
    PublicSwitchManager::sharedInstance()->initWithJson(
        parse(R"([{"id":1,"publiccategory_id":8,"publictype":"public","ios":"","android":"0.0.0-other"}])"));
    ASSERT_TRUE(PublicSwitchManager::sharedInstance()->isPublic(8));
    codes = openCodes();
    EXPECT_EQ(codes->getController(), nullptr);
    EXPECT_EQ(codes->getTable(), nullptr);
    PublicSwitchManager::sharedInstance()->initWithJson(parse("[]"));
}

TEST_F(AccountScreensTest, ThePictureBookShowsOwnedUnitsAsButtons) {
    EXPECT_FLOAT_EQ(PictureBookLayer::contentHeight({8}), 320 + 200);
    EXPECT_FLOAT_EQ(PictureBookLayer::contentHeight({7, 0}), 320 + 100 + 320 + 100);
    env.startFriendServer();
    env.signUp("device-a");
    engine::Layer* layer = env.stage();
    PictureBookLayer* book = PictureBookLayer::create();
    layer->addChild(book, 5);
    ASSERT_TRUE(env.answered());
    ASSERT_NE(book->getContainer(), nullptr);
    std::vector<engine::ControlButton*> buttons;
    FriendEnvironment::buttons(book->getContainer(), buttons);
    std::set<int> owned;
    for (auto* b : buttons) owned.insert(b->getTag());
    // The starting units are owned; their higher forms are not.
    EXPECT_TRUE(owned.count(1001));
    EXPECT_TRUE(owned.count(1011));
    EXPECT_FALSE(owned.count(1013));
    auto* unit = FriendEnvironment::buttonTagged(book->getContainer(), 1001);
    ASSERT_NE(unit, nullptr);
    size_t children = book->getChildren().size();
    book->onClickCharacter(unit, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(book->getChildren().size(), children + 1);
}

}  // namespace
