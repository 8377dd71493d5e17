// The others menu, the options, help and inquiry and the terms of use: where
// each entry leads, the banner slot by its rows, volumes and the recording
// switch in the settings, the nickname checks against the local server, the
// help catalogue's rows and the terms' two labels.
#include <gtest/gtest.h>

#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialDirector.h"
#include "tutorial/TutorialScriptFiles.h"

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/PublicSwitchManager.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Option/OptionLayer.h"
#include "Option/VideoOptionLayer.h"
#include "Others/HelpCatalogScene.h"
#include "Others/InquiryLayer.h"
#include "Others/OthersConstants.h"
#include "Others/OthersScene.h"
#include "Others/UserAgreementLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/ui/ControlSlider.h"
#include "engine/ui/EditBox.h"
#include "friend/FriendTestSupport.h"

namespace {

using friendtest::FriendEnvironment;
using hometest::parse;

// Opens the others menu and its screens in a test environment and checks where a press leads, what
// is stored and what the local server answers. A press either queues a scene, whose name can be
// read before the next frame makes the change, or adds a popup as a child of the menu. Inputs are
// prepared first, as banner rows in the database, switch rows, settings or tutorial progress, and
// the screen is created after them, since it is built from what it finds. Settings, switches, the
// player and the tutorial director are shared singletons, so several tests put them back at their
// end.
class OthersMenuTest : public ::testing::Test {
protected:
    // Builds a new scene on every call and makes it the running one, so a case does not inherit
    // popups or banner settings from the case before it.
    OthersLayer* openMenu() {
        OthersScene* scene = OthersScene::create();
        env.run(scene);
        return scene->getLayer();
    }
    // Sends the event through the button itself, so the test also covers that the button is
    // connected to its handler. The assertion leaves only this helper; after a missing button the
    // calling test goes on.
    void press(OthersLayer* menu, int tag) {
        auto* button = dynamic_cast<engine::ControlButton*>(menu->getChildByTag(tag));
        ASSERT_NE(button, nullptr) << tag;
        button->sendActionsForControlEvents(engine::ControlEvent::TOUCH_UP_INSIDE);
    }
    FriendEnvironment env;
};

TEST_F(OthersMenuTest, EveryEntryLeadsToItsScreenOrLaysItsPopupOver) {
    struct Case {
        int tag;
        const char* scene;  // null: a popup of the menu
        const char* popup;
    };
    using L = OthersLayer;
    // An empty scene name means that some scene has to follow, whichever it is. Invite and
    // campaign are two buttons that open the same popup class.
    for (const Case& c : {Case{L::kTagItem, "ItemListScene", nullptr}, Case{L::kTagForcechip, "", nullptr},
                          Case{L::kTagWeapon, "", nullptr}, Case{L::kTagUnitEdit, "UnitEditScene", nullptr},
                          Case{L::kTagUnitList, "UnitListScene", nullptr}, Case{L::kTagMedalShop, "GachaMenuScene", nullptr},
                          Case{L::kTagStory, "StorySelectionScene", nullptr}, Case{L::kTagFriend, "FriendMenuScene", nullptr},
                          Case{L::kTagTitle, "TitleScene", nullptr}, Case{L::kTagHelp, "HelpCatalogScene", nullptr},
                          Case{L::kTagShop, nullptr, "PurchaseList"}, Case{L::kTagPictureBook, nullptr, "PictureBookLayer"},
                          Case{L::kTagInquiry, nullptr, "InquiryLayer"}, Case{L::kTagOption, nullptr, "OptionLayer"},
                          Case{L::kTagModelChange, nullptr, "ModelChangeLayer"},
                          Case{L::kTagAgreement, nullptr, "UserAgreementLayer"},
                          Case{L::kTagInvite, nullptr, "Invite_CampaignLayer"},
                          Case{L::kTagCampaign, nullptr, "Invite_CampaignLayer"}}) {
        SCOPED_TRACE(c.tag);
        OthersLayer* menu = openMenu();
        // The count is taken before the press, so a popup must add exactly one child; none, or one
        // laid twice, would fail.
        size_t children = menu->getChildren().size();
        press(menu, c.tag);
        if (c.scene) {
            // The equipment lists are the equipment screens' own (any scene they give).
            if (*c.scene) EXPECT_EQ(env.nextName(), c.scene);
            EXPECT_NE(env.nextScene(), nullptr);
        } else {
            ASSERT_EQ(menu->getChildren().size(), children + 1);
            // The popup is the child added last, so it stands at the end of the list.
            engine::Node* popup = menu->getChildren().back();
            // The name comes from the object's real class, not from Node. Its spelling depends on
            // the compiler and may carry extra characters, so the class name is searched for
            // inside it and not compared as a whole.
            std::string name = typeid(*popup).name();
            EXPECT_NE(name.find(c.popup), std::string::npos) << name;
        }
        // Lets a queued scene change finish before the next case opens its own menu.
        env.app->stepFrame();
        env.app->stepFrame();
    }
}

TEST_F(OthersMenuTest, TheBannerSlotTakesTheOpenRowsAndTheLastOnesSettings) {
    struct Case {
        const char* rows;  // VALUES of banners (size 3 rows) or "" for none
        size_t buttons;
        int move, tab;
        std::string url;
    };
    // In the second case both rows make a button, but the menu keeps one set of settings, so move
    // 2 and tab 3 of the later row replace move 1. A remote row without a menu picture makes no
    // button and its address is not kept, while one naming an unknown picture still does both. A
    // row with unreadable JSON or a period already over is passed over.
    for (const Case& c : {
             Case{"", 0, 0, 0, ""},
             Case{R"((90, 3, 1, 'local', '{"move":1,"questcategory_id":"4","category_id":"3"}', NULL, NULL),)"
                  R"((91, 3, 2, 'local', '{"move":2,"gacha_tab":3}', NULL, NULL))",
                  2, 2, 3, ""},
             Case{R"((90, 3, 2, 'remote', '{"url":"https://example.com/a"}', NULL, NULL))", 0, 0, 0, ""},
             Case{R"((90, 3, 1, 'remote', '{"url":"https://example.com/a","menu":"nosuch.png"}', NULL, NULL))", 1, 0, 0,
                  "https://example.com/a"},
             Case{R"((90, 3, 1, 'local', 'not json', NULL, NULL),)"
                  R"((91, 3, 2, 'local', '{"move":2}', '2000-01-01 00:00:00', '2000-01-02 00:00:00'))",
                  0, 0, 0, ""},
         }) {
        SCOPED_TRACE(c.rows);
        // Clears the rows of this size first, so the slot depends on the case alone and the fixed
        // ids 90 and 91 can be inserted again.
        ASSERT_TRUE(env.execOnDb("DELETE FROM banners WHERE bannersize = 3"));
        // With no rows the INSERT would end after VALUES, which is not valid SQL, so it is left
        // out.
        if (*c.rows)
            ASSERT_TRUE(env.execOnDb(std::string("INSERT INTO banners (id, bannersize, sort, redirecttype, json, started_at, "
                                                 "ended_at) VALUES ") + c.rows));
        OthersLayer* menu = openMenu();
        EXPECT_EQ(menu->getBanners().size(), c.buttons);
        EXPECT_EQ(menu->getMoveKind(), c.move);
        EXPECT_EQ(menu->getGachaTab(), c.tab);
        EXPECT_EQ(menu->getBannerUrl(), c.url);
        // A slot always stands at its place: the plain event picture when no row made a button.
        EXPECT_NE(menu->getChildByTag(OthersLayer::kTagBanner), nullptr);
        // Only move 2 is followed by a press: that banner leads to the gacha menu.
        if (c.move == 2) {
            press(menu, OthersLayer::kTagBanner);
            EXPECT_EQ(env.nextName(), "GachaMenuScene");
        }
        env.app->stepFrame();
    }
    EXPECT_TRUE(OthersLayer::isOpenableUrl("https://a.example/"));
    // The address comes from a database row, so the scheme decides: script and file addresses are
    // not handed on to be opened.
    EXPECT_FALSE(OthersLayer::isOpenableUrl("javascript:alert(1)"));
    EXPECT_FALSE(OthersLayer::isOpenableUrl("file:///etc/passwd"));
}

TEST_F(OthersMenuTest, PublicSwitchesHideTheInviteAndCampaignButtons) {
    // A switch row of category 7 (invite) or 8 (campaign) that is "public" hides that button, unless its
    // Android version is this build's; a "limited" row hides nothing.
    const std::string version = Utilities::getBundleVersion();
    // Both buttons are checked in each case, so a switch of one category that also hid the other
    // button would be noticed.
    struct Case {
        std::string rows;
        bool invite;
        bool campaign;
    };
    // Writes one switch row as JSON text. Nothing is escaped, so the type and version passed in
    // must not contain quotes or backslashes.
    auto row = [](int id, int category, const char* type, const std::string& android) {
        return "{\"id\":" + std::to_string(id) + ",\"publiccategory_id\":" + std::to_string(category) +
               ",\"publictype\":\"" + type + "\",\"ios\":\"\",\"android\":\"" + android + "\"}";
    };
    const Case cases[] = {
        {"[]", true, true},
        {"[" + row(1, 7, "public", "0.0.0-other") + "]", false, true},
        {"[" + row(1, 8, "public", "0.0.0-other") + "]", true, false},
        {"[" + row(1, 7, "public", "0.0.0-other") + "," + row(2, 8, "public", "0.0.0-other") + "]", false, false},
        {"[" + row(1, 7, "limited", "0.0.0-other") + "]", true, true},
        {"[" + row(1, 7, "public", version) + "]", true, true},
    };
    for (const Case& c : cases) {
        // The switches must be set before the menu is opened, because the buttons are made or left
        // out while it is being built.
        PublicSwitchManager::sharedInstance()->initWithJson(parse(c.rows));
        OthersLayer* menu = openMenu();
        EXPECT_EQ(menu->getChildByTag(OthersLayer::kTagInvite) != nullptr, c.invite) << c.rows;
        EXPECT_EQ(menu->getChildByTag(OthersLayer::kTagCampaign) != nullptr, c.campaign) << c.rows;
        env.app->stepFrame();
    }
    // The manager is shared, so an empty list is put back; otherwise the last case's row would
    // still be there for later tests.
    PublicSwitchManager::sharedInstance()->initWithJson(parse("[]"));
}

TEST_F(OthersMenuTest, VolumesTakeEffectAtOnceAndAreStoredOnClose) {
    engine::Layer* layer = env.stage();
    // Both volumes are set before the layer is created because its labels start from the audio
    // engine's current values.
    engine::AudioEngine::getInstance()->setBackgroundMusicVolume(0.8f);
    engine::AudioEngine::getInstance()->setEffectsVolume(0.8f);
    OptionLayer* options = OptionLayer::create();
    ASSERT_NE(options, nullptr);
    layer->addChild(options);
    ASSERT_NE(options->getBgmSlider(), nullptr);
    EXPECT_EQ(options->getBgmLabel()->getString(), "80%");
    // The slider runs from 0 to 100 and the engine from 0 to 1, so 50 becomes 0.5. The engine and
    // the label follow at once, without closing the options.
    options->getBgmSlider()->setValue(50);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.5f);
    EXPECT_EQ(options->getBgmLabel()->getString(), "50%");
    size_t sounds = env.sounds().size();
    options->getSeSlider()->setValue(30);
    // Moving the effects slider plays one sound, which lets the player hear the new level.
    EXPECT_EQ(env.sounds().size(), sounds + 1);
    EXPECT_EQ(env.sounds().back(), 9001);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.3f);
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Puts a different value in the store after the slider has moved. Finding 0.5 there afterwards
    // proves that closing wrote it, and not an earlier slider move.
    settings->setFloatForKey(OptionLayer::kBgmVolumeKey, 0.8f);
    options->onClickClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_FLOAT_EQ(settings->getFloatForKey(OptionLayer::kBgmVolumeKey, 0), 0.5f);
    EXPECT_FLOAT_EQ(settings->getFloatForKey(OptionLayer::kSeVolumeKey, 0), 0.3f);
    EXPECT_EQ(options->getParent(), nullptr);
    // The percentage is cut off and not rounded: 0.999 gives 99.9 and shows as 99%, so 100%
    // appears only at full volume.
    EXPECT_EQ(OptionLayer::percentText(0.999f), "99%");
}

TEST_F(OthersMenuTest, TheRecordingSwitchIsStoredAtEveryToggle) {
    engine::Layer* layer = env.stage();
    engine::UserDefault::getInstance()->setBoolForKey(VideoOptionLayer::kRecordKey, false);
    VideoOptionLayer* video = VideoOptionLayer::create();
    layer->addChild(video);
    video->toggle_Movie(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The default passed here is the opposite of the expected value, and so is the one after the
    // second toggle. A key that was never written would therefore fail the test.
    EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey(VideoOptionLayer::kRecordKey, false));
    video->toggle_Movie(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey(VideoOptionLayer::kRecordKey, true));
    // The switch can still be found under its tag after two toggles, so changing its state does
    // not lose it.
    EXPECT_NE(video->getChildByTag(VideoOptionLayer::kSwitchTag), nullptr);
}

TEST_F(OthersMenuTest, NicknameAndCommentAgainstTheLocalServer) {
    env.startFriendServer();
    env.signUp("device-a");
    engine::Layer* layer = env.stage();
    OptionLayer* options = OptionLayer::create();
    layer->addChild(options);
    EXPECT_EQ(OptionLayer::renameRefusal(""), "ニックネームは2〜10文字以内で\n入力してください");
    // An empty answer means that the name is not refused on the device and may go to the server.
    EXPECT_EQ(OptionLayer::renameRefusal("A"), "");
    // An empty name is refused on the device; the refusal's button opens the input again.
    options->onPushedRenameYes(engine::String::create(""));
    EXPECT_EQ(env.topDialogText(), "ニックネームは2〜10文字以内で\n入力してください");
    env.pressDialog();
    auto* input = dynamic_cast<EditBoxDialogLayer*>(env.topDialog());
    ASSERT_NE(input, nullptr);
    // The input itself stops at ten characters, so a longer name can reach the server only when
    // the handler is called directly, as is done further down.
    EXPECT_EQ(input->getEditBox()->getMaxLength(), 10);
    // The name ends in a quote and a backslash, which have to be escaped on the way to the server
    // and back. The player's name is compared with the same text below, so a lost or doubled
    // character would show.
    input->getEditBox()->setText("ロボ太郎\"\\");
    input->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "ニックネームを変更しました");
    EXPECT_EQ(Player::sharedInstance()->getName(), "ロボ太郎\"\\");
    env.pressDialog();
    // The server refuses a name over ten characters: its message, then the input again.
    options->onPushedRenameYes(engine::String::create("abcdefghijk"));
    ASSERT_TRUE(env.answered());
    // The name has eleven letters, one over the limit. The message shown is the server's, which
    // differs from the one the device gives for an empty name.
    EXPECT_EQ(env.topDialogText(), "名前が長すぎます");
    env.pressDialog();
    EXPECT_NE(dynamic_cast<EditBoxDialogLayer*>(env.topDialog()), nullptr);
    // Closes the input that came back after the refusal, so that the next dialog on top is the
    // answer to the comment.
    env.topDialog()->onDisagreeButtonClick();
    env.app->stepFrame();

    options->onPushedUpdateProfileCommentYes(engine::String::create("よろしく"));
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(env.topDialogText(), "プロフィールコメントを変更しました");
    EXPECT_EQ(Player::sharedInstance()->getProfile(), "よろしく");
}

TEST_F(OthersMenuTest, TheHelpCatalogListsCategoriesWithTheirArticles) {
    HelpCatalogScene* scene = HelpCatalogScene::create();
    env.run(scene);
    HelpCatalogLayer* catalog = scene->getLayer();
    ASSERT_NE(catalog, nullptr);
    // The rows are one flat list in which each category is followed by its articles: category 1
    // with two, category 2 with one and category 3 with two. Articles have ids from 1000001 up,
    // which keeps them apart from the categories.
    std::vector<int> expected{1, 1000001, 1000002, 2, 1000003, 3, 1000004, 1000005};
    EXPECT_EQ(catalog->getIds(), expected);
    EXPECT_EQ(catalog->getNames()[0], "はじめに");
    // A category stays on the catalogue with the tap sound; an article opens.
    engine::TableViewCell* category = catalog->tableCellAtIndex(catalog->getTable(), 0);
    catalog->tableCellTouched(catalog->getTable(), category);
    EXPECT_EQ(env.nextName(), "<none>");
    EXPECT_EQ(env.sounds().back(), 9006);
    // Row 4, counted from 0, is id 1000003, the only article of category 2.
    catalog->tableCellTouched(catalog->getTable(), catalog->tableCellAtIndex(catalog->getTable(), 4));
    ASSERT_EQ(env.nextName(), "HelpDetailScene");
    // The article's scene is only queued until a frame has passed, so its layer cannot be reached
    // before this step.
    env.app->stepFrame();
    auto* article = dynamic_cast<HelpDetailScene*>(env.running());
    ASSERT_NE(article, nullptr);
    EXPECT_EQ(article->getLayer()->getName(), "出撃とエネルギー");
    // Back goes up one level at a time: from the article to the catalogue, and from there to the
    // others menu.
    article->getLayer()->onPushedHeaderBack();
    EXPECT_EQ(env.nextName(), "HelpCatalogScene");
    env.app->stepFrame();
    dynamic_cast<HelpCatalogScene*>(env.running())->getLayer()->onPushedHeaderBack();
    EXPECT_EQ(env.nextName(), "OthersScene");
}

TEST_F(OthersMenuTest, TheInquiryOpensOnlyAWebAddressWithThePlayersId) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(Constants::SUPPORT_SITE_KEY, "");
    // The id becomes part of a query, so its space is percent-encoded: "12 34" turns into 12%2034.
    EXPECT_EQ(InquiryLayer::contactUrl("12 34"), "https://support.robolane.jp/zv/Contact/?ContactCase_SystemInfo=12%2034");
    settings->setStringForKey(Constants::SUPPORT_SITE_KEY, "javascript:alert(1)");
    // A site that is not a web address gives no contact address at all, instead of falling back to
    // another site.
    EXPECT_EQ(InquiryLayer::contactUrl("1"), "");
    // The form carries the player's id: a plain http site is refused.
    settings->setStringForKey(Constants::SUPPORT_SITE_KEY, "http://127.0.0.1:8080/");
    EXPECT_EQ(InquiryLayer::contactUrl("1"), "");
    settings->setStringForKey(Constants::SUPPORT_SITE_KEY, "https://127.0.0.1:8443/");
    // The setting ends in a slash and the path is joined to it with just one. The port is kept,
    // and with https even a local host is accepted.
    EXPECT_EQ(InquiryLayer::contactUrl("1"), "https://127.0.0.1:8443/zv/Contact/?ContactCase_SystemInfo=1");
    Player::sharedInstance()->initWithJson(parse(R"({"player":{"id":"77"}})"));
    engine::Layer* layer = env.stage();
    InquiryLayer* inquiry = InquiryLayer::create();
    layer->addChild(inquiry);
    // Forgets earlier calls, so the single openUrl counted below comes from this button.
    env.host.clearCalls();
    inquiry->onOtherInquiry(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto calls = env.host.callsNamed("openUrl");
    ASSERT_EQ(calls.size(), 1u);
    // The test host records the call and its arguments, so the address can be checked as it would
    // be handed over, with the id 77 of the player loaded above.
    EXPECT_EQ(calls[0].args.at(0), "https://127.0.0.1:8443/zv/Contact/?ContactCase_SystemInfo=77");
    // The settings outlive this test, so the local address must not stay for the next one to read.
    settings->setStringForKey(Constants::SUPPORT_SITE_KEY, "");
}

TEST_F(OthersMenuTest, TheTermsSplitInTwoAndAnswerTheTutorial) {
    std::string ascii(300, 'a');
    // 300 one-byte letters stay below the split point, so everything is in the first part and the
    // second is empty.
    EXPECT_EQ(UserAgreementLayer::splitText(ascii).second, "");
    std::string kana;
    for (int i = 0; i < 300; ++i) kana += "あ";  // 900 bytes: split at 640, a character start
    auto parts = UserAgreementLayer::splitText(kana);
    // Each of these characters takes three bytes. Byte 640 is inside one, as 640 = 213 * 3 + 1, so
    // the cut moves forward to the next character start at 214 * 3 = 642. Cutting at 640 would
    // leave a broken character in both labels.
    EXPECT_EQ(parts.first.size(), 642u);
    // The two parts together are the whole text, so nothing is lost or repeated at the cut.
    EXPECT_EQ(parts.first + parts.second, kana);
    // Outside the tutorial there is only the close button.
    engine::Layer* layer = env.stage();
    UserAgreementLayer* terms = UserAgreementLayer::create();
    layer->addChild(terms);
    std::vector<engine::ControlButton*> buttons;
    FriendEnvironment::buttons(terms, buttons);
    EXPECT_EQ(buttons.size(), 1u);
    EXPECT_NE(terms->getFirstLabel()->getString().find("利用規約"), std::string::npos);
    // Scroll reports: the fourth ticks.
    size_t sounds = env.sounds().size();
    // Three reports in a row stay silent and the next one makes the sound, so scrolling ticks now
    // and then and not at every report.
    for (int i = 0; i < 3; ++i) terms->scrollViewDidScroll(terms->getScrollView());
    EXPECT_EQ(env.sounds().size(), sounds);
    terms->scrollViewDidScroll(terms->getScrollView());
    ASSERT_EQ(env.sounds().size(), sounds + 1);
    EXPECT_EQ(env.sounds().back(), 9002);

    // Agreeing needs a full party: without one a dialog says so and the terms stay.
    terms->onAgree(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_NE(env.topDialogText().find("チュートリアルに必要なユニット"), std::string::npos);
    // A refused agreement must not close the terms, or the player would have no way to answer
    // again.
    EXPECT_NE(terms->getParent(), nullptr);
}

// In the title's tutorial step the terms answer the tutorial: disagreeing sends "no", agreeing with a full
// party sends "ok"; each closes the terms.
TEST_F(OthersMenuTest, TheTermsAnswerTheTutorialNoOrOk) {
    bool shipped = false;
    // Puts in place a script for the title step that waits for something that never comes, so the
    // tutorial does not move on by itself and the events seen come from the terms.
    tutorialtest::shipScript(env.dataDir + "scripts/", TutorialDirector::scriptFileOfStep(kTutorialScenesTitle),
                             "<wait_for never>\n", shipped);
    // Scripts already loaded are dropped, so that the one just put in place is read.
    TutorialDirector::sharedInstance()->forgetScripts();
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->setProgress(kTutorialScenesTitle, 0);
    struct Case {
        bool agree;
        const char* event;
    };
    // Disagreeing runs first, with no units set up by this test, since it needs no party. Only
    // agreeing does.
    for (const Case& c : {Case{false, "no"}, Case{true, "ok"}}) {
        SCOPED_TRACE(c.event);
        engine::Layer* layer = env.stage();
        TutorialLayer* overlay = TutorialLayer::show(kPassiveTipsNone);
        ASSERT_NE(overlay, nullptr);
        if (c.agree) {
            // Five held units with ids 1 to 5, which the five places of the deck below refer to by
            // playercard_id. An id without a matching unit would leave the party incomplete, and
            // agreeing would end in the dialog instead.
            hometest::HomeEnvironment::holdUnits(R"([{"id":"1","card_id":1001},{"id":"2","card_id":1011},{"id":"3","card_id":1021},)"
                                       R"({"id":"4","card_id":1031},{"id":"5","card_id":1041}])");
            DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(parse(
                R"([{"deck_no":1,"no":1,"playercard_id":"1"},{"deck_no":1,"no":2,"playercard_id":"2"},)"
                R"({"deck_no":1,"no":3,"playercard_id":"3"},{"deck_no":1,"no":4,"playercard_id":"4"},)"
                R"({"deck_no":1,"no":5,"playercard_id":"5"}])")));
            DeckManager::sharedInstance()->getDeck(0);
        }
        UserAgreementLayer* terms = UserAgreementLayer::create();
        ASSERT_NE(terms, nullptr);
        layer->addChild(terms);
        env.app->stepFrame();
        // The overlay may already hold events from being shown. Counting them first proves that
        // the button adds exactly one, and that it is the last.
        std::size_t before = overlay->getEvents().size();
        if (c.agree) terms->onAgree(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        else terms->onDisAgree(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        // Gives the terms time to close and the answer time to arrive. The running scene is
        // searched afterwards and the old pointer is not used, since the layer may already be
        // gone.
        env.app->runFor(0.2f);
        EXPECT_EQ(hometest::findIn<UserAgreementLayer>(env.running()), nullptr) << "closed";
        ASSERT_EQ(overlay->getEvents().size(), before + 1);
        EXPECT_EQ(overlay->getEvents().back(), c.event);
        // Takes the overlay away, so the next case shows its own with its own list of events.
        TutorialLayer::hide();
    }
    // The director is shared as well: the waiting script and the title step must not be left for
    // the tests that follow.
    TutorialDirector::sharedInstance()->forgetScripts();
    TutorialDirector::sharedInstance()->setProgress(10, 2047);
}

}  // namespace
