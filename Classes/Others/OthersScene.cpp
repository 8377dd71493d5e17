/*
 * Shows the others menu: a table of buttons, one banner slot filled from the database, and up to
 * two invitation buttons. Most buttons play a sound and then either replace the scene through
 * leaveTo or lay a window over the menu through addPopup. The banner's rows are read once in init
 * and leave their target in members, which the banner handlers use when tapped. A banner for an
 * event mission first asks the server for the cleared stages, and the scene changes only after a
 * good answer.
 */
#include "Others/OthersScene.h"

#include <cstdlib>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/PublicSwitchManager.h"
#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "Friend/FriendRoad.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/ParticleLayer.h"
#include "Home/MypageRoad.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Option/OptionRoad.h"
#include "Others/HelpCatalogScene.h"
#include "Others/InquiryLayer.h"
#include "Others/Invite_CampaignLayer.h"
#include "Others/ModelChangeLayer.h"
#include "Others/OthersRoad.h"
#include "Others/PictureBookLayer.h"
#include "Others/UserAgreementLayer.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/ui/ControlButton.h"

namespace {

// Tag handed over with the sparkle that is put on the banner.
constexpr int kBannerSparkleTag = 5;
constexpr const char* kEventPicture = "dlc/menu/event.png";

// Accepts a number or a text holding a number, as the rows may carry either: 3 and "3" both give
// 3, and 3.9 is cut to 3. A missing key or another type gives the fallback, but a text that is not
// a number gives 0.
int intMember(const picojson::object& o, const char* key, int fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    if (it->second.is<double>()) return static_cast<int>(it->second.get<double>());
    if (it->second.is<std::string>()) return std::atoi(it->second.get<std::string>().c_str());
    return fallback;
}

// A null row reads as an empty text.
std::string textOf(engine::Dictionary* row, const char* key) { return row ? row->valueForKey(key)->getString() : ""; }

}  // namespace

// ---------------------------------------------------------------- scene

OthersScene* OthersScene::create() { return misc::holdLayer(new OthersScene(), kLayerTag, &OthersLayer::create); }

// Gives null when the scene holds no menu layer under this tag, so callers must test it.
OthersLayer* OthersScene::getLayer() const { return dynamic_cast<OthersLayer*>(getChildByTag(kLayerTag)); }

// Passes a tap on to the layer, so the scene can be used as the target of a story button without
// reaching inside.
void OthersScene::onPushedStory(engine::Ref* sender, engine::ControlEvent event) {
    if (OthersLayer* layer = getLayer()) layer->onPushedStory(sender, event);
}

// ---------------------------------------------------------------- menu

OthersLayer* OthersLayer::create() {
    auto* layer = new OthersLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The particle layer and the texture cache are shared, so this clean-up is not limited to what the
// menu itself loaded.
OthersLayer::~OthersLayer() {
    ParticleLayer::shared()->purgeAll();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

// Only a failing base layer stops the menu; a missing background, window or header is skipped. The
// depth runs from the background at -10 through the window at 0 and the buttons at 1 to the header
// at 10.
bool OthersLayer::init() {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);
    if (engine::Sprite* window = engine::Sprite::create("dlc/menu/menu_window.png")) {
        window->setAnchorPoint(engine::Vec2(0, 0));
        window->setPosition(misc::getScreenXY(1, 120));
        addChild(window, 0);
    }
    // One row for each fixed button. The tag lets other code find the button as a child, so it has
    // to differ from row to row.
    struct Entry {
        const char* picture;
        float x, y;
        engine::SEL_CCControlHandler action;
        int tag;
    };
    using L = OthersLayer;
    // The first ten stand in two columns at x 157 and 350, in steps of 72 from y 180 to 468. The
    // last six are three pairs, 147 apart in x. A new entry needs a free place in this grid as
    // well as its own tag.
    const Entry entries[] = {
        {"dlc/menu/item.png", 157, 180, engine::cccontrol_selector(&L::onPushedItemList), kTagItem},
        {"dlc/menu/forcechip_list.png", 157, 252, engine::cccontrol_selector(&L::onPushedForcechipList), kTagForcechip},
        {"dlc/menu/wepon_list.png", 157, 324, engine::cccontrol_selector(&L::onPushedWeaponList), kTagWeapon},
        {"dlc/menu/unit_edit.png", 157, 396, engine::cccontrol_selector(&L::onPushedUnitEdit), kTagUnitEdit},
        {"dlc/menu/unit_list.png", 157, 468, engine::cccontrol_selector(&L::onPushedUnitList), kTagUnitList},
        {"dlc/menu/shop.png", 350, 180, engine::cccontrol_selector(&L::onPushedItemShop), kTagShop},
        {"dlc/menu/medal_shop.png", 350, 252, engine::cccontrol_selector(&L::onPushedMedalShop), kTagMedalShop},
        {"dlc/menu/picture_book.png", 350, 324, engine::cccontrol_selector(&L::onPushedPictureBook), kTagPictureBook},
        {OthersScene::kStoryButtonPicture, 350, 396, engine::cccontrol_selector(&L::onPushedStory), kTagStory},
        {"dlc/menu/friend.png", 350, 468, engine::cccontrol_selector(&L::onPushedFriendMenu), kTagFriend},
        {"dlc/menu/title.png", 538, 185, engine::cccontrol_selector(&L::onPushedTitle), kTagTitle},
        {"dlc/menu/help.png", 538, 247, engine::cccontrol_selector(&L::onPushedHelpCatalog), kTagHelp},
        {"dlc/menu/inquiry.png", 685, 185, engine::cccontrol_selector(&L::onPushedInquiry), kTagInquiry},
        {"dlc/menu/option.png", 685, 247, engine::cccontrol_selector(&L::onPushedOption), kTagOption},
        {"dlc/menu/model_change.png", 832, 185, engine::cccontrol_selector(&L::onPushedModelChange), kTagModelChange},
        {"dlc/menu/agreement.png", 832, 247, engine::cccontrol_selector(&L::onPushedUserAgreement), kTagAgreement},
    };
    // A button whose picture cannot be loaded is left out, and the others keep their places
    // because each position is absolute.
    for (const Entry& e : entries) createButtonWithSprite(e.picture, misc::getScreenXY(e.x, e.y), e.action, e.tag);
    fillBannerSlot();
    PublicSwitchManager* switches = PublicSwitchManager::sharedInstance();
    // This works in the opposite sense to the name: the button appears while the switch is not
    // public and is missing once it is. The same holds for the campaign switch below.
    if (!switches->isPublic(kInviteSwitch))
        createButtonWithSprite("dlc/menu/invite.png", misc::getScreenXY(577, 330),
                               engine::cccontrol_selector(&L::onPushedInvite_Campaign), kTagInvite);
    if (!switches->isPublic(kCampaignSwitch))
        createButtonWithSprite("dlc/menu/campaign.png", misc::getScreenXY(802, 330),
                               engine::cccontrol_selector(&L::onPushedInvite_Campaign), kTagCampaign);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, "メニュー", kButtonTypeNone, kCurrentSceneOthers))
        addChild(header, 10);
    return true;
}

// The music starts here instead of in init, so it plays when the menu comes on screen and not
// already when it is built.
void OthersLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kBgm, true);
}

// A null action gives a button that shows its picture but does nothing, which the empty banner
// slot relies on. The result is null when the button cannot be made, and nothing is added then.
engine::ControlButton* OthersLayer::createButtonWithSprite(const std::string& picture, const engine::Vec2& point,
                                                           engine::SEL_CCControlHandler action, int tag) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setPosition(point);
    if (action) button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 1, tag);
    return button;
}

// The counterpart for a plain text button with a fixed size of 130 by 50. It takes no tag, so the
// returned pointer is the way to reach it later.
engine::ControlButton* OthersLayer::createButton(const std::string& text, const engine::Vec2& point,
                                                 engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton(text, misc::getScreenRate(18),
                                                              engine::Size(misc::getScreenRate(130), misc::getScreenRate(50)));
    if (!button) return nullptr;
    button->setPosition(point);
    if (action) button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 1);
    return button;
}

// ---------------------------------------------------------------- banner slot

void OthersLayer::fillBannerSlot() {
    // The array belongs to this method and is released after the loop. A null result is treated
    // like an empty one.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(kBannerQuery);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Uses the picture named in the row if that file is on the device, otherwise the general event
    // picture. A banner whose picture has not been downloaded thus still appears and works.
    auto pictureOf = [&](const picojson::object& json) {
        auto it = json.find("menu");
        if (it != json.end() && it->second.is<std::string>()) {
            std::string path = "dlc/menu/" + it->second.get<std::string>();
            if (files->isFileExist(files->fullPathForFilename(path))) return path;
        }
        return std::string(kEventPicture);
    };
    for (unsigned i = 0; rows && i < rows->count(); ++i) {
        auto* row = dynamic_cast<engine::Dictionary*>(rows->objectAtIndex(i));
        picojson::value parsed;
        // picojson::parse returns an error text, so empty means success. Rows that are not
        // dictionaries, do not parse or hold something other than an object are passed over
        // without stopping the rest.
        if (!row || !picojson::parse(parsed, textOf(row, "json")).empty() || !parsed.is<picojson::object>()) continue;
        const picojson::object& json = parsed.get<picojson::object>();
        std::string type = textOf(row, "redirecttype");
        engine::ControlButton* banner = nullptr;
        if (type == "local") {
            // Each member is its own fallback, so a key missing from this row keeps the value of
            // an earlier local row or the initial one. With several local rows the later values
            // win, and all local banners lead to the same target.
            m_move = intMember(json, "move", m_move);
            m_questCategoryId = intMember(json, "questcategory_id", m_questCategoryId);
            m_categoryId = intMember(json, "category_id", m_categoryId);
            m_areaNo = intMember(json, "area_no", m_areaNo);
            m_stageNo = intMember(json, "stage_no", m_stageNo);
            m_gachaTab = intMember(json, "gacha_tab", m_gachaTab);
            banner = createButtonWithSprite(pictureOf(json), misc::getScreenXY(680, 440),
                                            engine::cccontrol_selector(&OthersLayer::onPushedBunner), kTagBanner);
        } else if (type == "remote" && std::atoi(textOf(row, "sort").c_str()) == 1) {
            // Of the remote rows only those with sort 1 get this far. A row without a url still
            // gets its banner, and m_url then keeps what it held before.
            auto url = json.find("url");
            if (url != json.end() && url->second.is<std::string>()) m_url = url->second.get<std::string>();
            banner = createButtonWithSprite(pictureOf(json), misc::getScreenXY(680, 440),
                                            engine::cccontrol_selector(&OthersLayer::onOpenUrl), kTagBanner);
        }
        // All banners share one position and one depth, so a later one covers those before it. The
        // list therefore ends with the banner the user sees.
        if (banner) m_banners.push_back(banner);
    }
    // Safe at this point because the loop has copied what it needs into members and buttons.
    if (rows) rows->release();
    // The sparkle goes on the uppermost banner only. With no banner at all the event picture fills
    // the slot without an action, so the place is not left blank.
    engine::ControlButton* top = m_banners.empty() ? nullptr : m_banners.back();
    if (!top) top = createButtonWithSprite(kEventPicture, misc::getScreenXY(680, 440), nullptr, kTagBanner);
    if (!top) return;
    MypageRoad::addBannerSparkle(top, kBannerSparkleTag);
}

bool OthersLayer::isOpenableUrl(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

// A move of 1 asks for the event's cleared stages, and 2 opens the lottery menu on the stored tab.
// With other values the tap only makes its sound.
void OthersLayer::onPushedBunner(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    if (m_move == 1)
        RequestSpecialEventClearedStage();
    else if (m_move == 2)
        leaveTo(OthersRoad::createGachaMenuScene(m_gachaTab));
}

void OthersLayer::onOpenUrl(engine::Ref*, engine::ControlEvent) {
    // Addresses from the downloaded master data: only web pages are handed to the browser.
    if (isOpenableUrl(m_url)) zv::StoreKitForAndroid::openUrl(m_url);
}

void OthersLayer::RequestSpecialEventClearedStage() {
    NetworkManager* network = NetworkManager::sharedInstance();
    // A second tap while a request is running is dropped, so one visit to the banner cannot lead
    // to two scene changes.
    if (network->isRequest()) return;
    QuestArea* area = QuestAreaManager::getQuestArea(m_questCategoryId, m_categoryId, m_areaNo);
    // An area that is not found does not stop the request; its category type is sent as an empty
    // text. Only this part needs encoding, since the rest are numbers.
    std::string type = area ? area->getCategoryType() : std::string();
    std::string query = "quest/cleared_stages.json?questcategory_id=" + std::to_string(m_questCategoryId) +
                        "&category_type=" + Utilities::urlEncode(type) + "&category_id=" + std::to_string(m_categoryId) +
                        "&area_no=" + std::to_string(m_areaNo) + "&stage_no=" + std::to_string(m_stageNo);
    network->NetworkRequestGet(ServerConfig::domainUrl() + query, "CLEARED_STAGES", this,
                               engine::network::httpresponse_selector(&OthersLayer::RequestSpecialEventClearedStageCompleted));
}

void OthersLayer::RequestSpecialEventClearedStageCompleted(engine::network::HttpClient*,
                                                           engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    // On a failure the menu stays as it is behind the dialog, and the banner can be tapped again.
    if (!network->onNetworkRequestComplete(response)) {
        network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    picojson::value json;
    // The order matters: the answer rule is asked only when the body was parsed. An answer that
    // fails either test is reported in the same way as a failed connection.
    if (!Utilities::httpResponseToJSON(response, json) || !AnswerRule::accept(json)) {
        network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // An answer without the list passes on a null value instead of stopping the way to the event.
    // The reference is bound to a temporary copy, which lives until the end of this method.
    const picojson::value& cleared = json.contains("cleared_stages") ? json.get("cleared_stages") : picojson::value();
    // The counts are stored before the next scene is created, so they are already up to date while
    // it is being built.
    QuestManager::sharedInstance()->setQuestClearedCount(cleared);
    leaveTo(OthersRoad::createEventMissionScene(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo));
}

// ---------------------------------------------------------------- entries

void OthersLayer::leaveTo(engine::Scene* scene) {
    // A scene that could not be made arrives as null, and the user then stays in the menu.
    if (scene) SceneRoad::replaceScene(scene);
}

void OthersLayer::addPopup(engine::Node* popup) {
    // The popup becomes a child of the menu, which keeps it alive and removes it along with the
    // menu. A null popup is ignored, so the handlers can pass on the result of create untested.
    if (popup) addChild(popup, kPopupZ);
}

// The entry handlers below follow one pattern: the tap sound first, then a new scene or a popup.
// Neither the sender nor the event is used, so they can be called directly as well.
void OthersLayer::onPushedItemList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createItemListScene());
}
void OthersLayer::onPushedForcechipList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // Class 1 is the force chips; the weapon button opens the same list with class 0.
    leaveTo(OthersRoad::createEquipmentListScene(1));
}
void OthersLayer::onPushedWeaponList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createEquipmentListScene(0));
}
void OthersLayer::onPushedUnitEdit(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createUnitEditScene());
}
void OthersLayer::onPushedUnitList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createUnitListScene());
}
void OthersLayer::onPushedItemShop(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // The shop opens over the menu instead of replacing it, so closing it returns here without
    // building the menu again.
    addPopup(OthersRoad::createPurchaseList());
}
void OthersLayer::onPushedMedalShop(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createMedalShopScene());
}
void OthersLayer::onPushedPictureBook(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    addPopup(PictureBookLayer::create());
}
void OthersLayer::onPushedStory(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createStorySelectionScene());
}
void OthersLayer::onPushedFriendMenu(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(FriendRoad::createFriendMenuScene());
}
void OthersLayer::onPushedTitle(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(OthersRoad::createTitleScene());
}
void OthersLayer::onPushedHelpCatalog(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    leaveTo(HelpCatalogScene::create());
}
void OthersLayer::onPushedInquiry(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    addPopup(InquiryLayer::create());
}
void OthersLayer::onPushedOption(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    addPopup(OptionRoad::createOptionLayer());
}
void OthersLayer::onPushedModelChange(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // From this menu the device is always the one giving its data away, so the popup opens in send
    // mode.
    addPopup(ModelChangeLayer::create(ModelChangeLayer::kModelChangeModeSend));
}
void OthersLayer::onPushedUserAgreement(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    addPopup(UserAgreementLayer::create());
}
// Serves both the invitation and the campaign button, which open the same window; the sender is
// not looked at.
void OthersLayer::onPushedInvite_Campaign(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    addPopup(Invite_CampaignLayer::create());
}

// Plays 9001 instead of the tap sound of the entries and leads back to the my-page destination.
void OthersLayer::onPushedHeaderBack() {
    misc::playSe(9001);
    leaveTo(SceneRoad::sceneFor(SceneRoad::kDestinationMypage));
}
