/*
 * Builds the home screen on entry and answers its taps. onEnter first asks checkLoginBonus, which
 * may replace the whole screen; otherwise it lays out banners, leader, buttons, log ticker and
 * status box, and a delayed DoneLoginBonus reports to the tutorial and shows any thanks for
 * rescues. Counts kept in the user settings decide which buttons carry a badge. Banner rows fill
 * m_banner, which the tap handlers and the server answers read later. onExit takes back what was
 * handed to others: the log request, the tutorial's nodes and the touch guard.
 */
#include "Home/MypageScene.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Campaign/SmallCampaignLayer.h"
#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/FriendManager.h"
#include "Data/Player.h"
#include "Data/PresentManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Home/LogLayer.h"
#include "Home/MypageRoad.h"
#include "Home/SelectAreaScene.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Home/LoginBonusScene.h"
#include "Misc/ParticleLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/WebViewLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/MissionRequests.h"
#include "Mission/MissionRoad.h"
#include "Data/RaidRules.h"
#include "Network/ApiManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/StoreKitForAndroid.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SsbaCache.h"
#include "SSPlayer/SsbaData.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

constexpr const char* kTitle = "ホーム";
constexpr const char* kNoPresentText = "プレゼントボックスには\n何も送られていません。";
// The slots of these patterns are filled in showQuestRescueBonus: the name here, the number of
// rescues and then the gold in the next one. Their order has to match the arguments there.
constexpr const char* kRescueThanksText = "%sさんなどのフレンドから\nミッション救援のお礼が届いています！";
constexpr const char* kRescueCountText = "ミッション救援回数%d回\nゼルトゴールド%d枚ゲット！";
constexpr const char* kBonusCreditedText = "※ボーナスはすでに反映済みです。";

// A key that was never written reads as 0, which the badge and login checks count on.
int setting(const char* key) { return engine::UserDefault::getInstance()->getIntegerForKey(key, 0); }

void store(const char* key, int value) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey(key, value);
    // Written out at once, so the value survives if the game is ended soon after.
    settings->flush();
}

std::string number(const char* pattern, long a) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

// The text size is in design units and is scaled here, while the position must already be in
// screen units. The result is null when no label could be made.
ZVLabel* addLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                  const engine::Vec2& anchor, int z = 0) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label, z);
    return label;
}

// An invisible node a tutorial script may point at.
engine::Node* addArea(engine::Node* parent, const char* key, const engine::Vec2& at, float w, float h,
                      const engine::Vec2& anchor) {
    engine::Node* area = engine::Node::create();
    area->setContentSize(engine::Size(misc::getScreenRate(w), misc::getScreenRate(h)));
    area->setAnchorPoint(anchor);
    area->setPosition(at);
    parent->addChild(area);
    // Registered under a key for the tutorial; onExit unregisters the nodes of this screen again.
    TutorialLayer::registerNode(key, area);
    return area;
}

// Gold per rescue of the "questrescue_things" row; 0 when it is missing.
int rescueGold(int row) {
    engine::Dictionary* found =
        SQLiteManager::sharedInstance()->selectSingleRow("SELECT quantity FROM questrescue_things WHERE id=?", {row});
    // A missing row or quantity counts as no gold, so the sum in the dialog still works out.
    if (!found || found->count() == 0) return 0;
    const engine::String* quantity = found->valueForKey("quantity");
    return quantity ? quantity->intValue() : 0;
}

engine::Scale9Sprite* addBar(engine::Node* parent, const char* picture, const engine::Vec2& at, float rate, int z) {
    engine::Scale9Sprite* bar = engine::Scale9Sprite::create(picture);
    if (!bar) return nullptr;
    int type = misc::getDeviceType();
    bool tablet = type == 1 || type == 2;
    // Device types 1 and 2 get the larger bar size, all others the small one.
    bar->setPreferredSize(tablet ? engine::Size(215, 31) : engine::Size(100, 13));
    // The anchor on the left edge makes the horizontal scale shorten the bar from the right: a
    // rate of 0.4 leaves the left 40 percent.
    bar->setAnchorPoint(engine::Vec2(0, 0.5f));
    bar->setPosition(at);
    bar->setScaleX(rate);
    parent->addChild(bar, z);
    return bar;
}

}  // namespace

// ---- scene ----

MypageScene* MypageScene::create() { return create(std::string()); }

MypageScene* MypageScene::create(const std::string& unitId) {
    auto* scene = new MypageScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    MypageLayer* layer = MypageLayer::create();
    // The scene is already autoreleased here, so returning null does not leak it.
    if (!layer) return nullptr;
    // Has to be set before the scene is entered, because onEnter reads it to open the unit's
    // detail.
    layer->setStartUnitId(unitId);
    scene->m_layer = layer;
    scene->addChild(layer);
    return scene;
}

// ---- layer ----

MypageLayer::MypageLayer() {
    // The script keys of the screen before are not this screen's.
    TutorialLayer::clearStaticMember();
}

MypageLayer::~MypageLayer() {
    // The shared effect layer is let go (purged) only while the home still holds it.
    if (ParticleLayer* effects = ParticleLayer::shared()) effects->releaseBy(this);
    // Motion sets handed out stay with their players; only the store lets go.
    SsbaCache::getInstance()->clearCache();
    // Comes last, after the effects and the motion sets were let go, so that textures used by them
    // alone can be dropped too.
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool MypageLayer::init() {
    // Just the background is made here. The rest waits for onEnter, which may have to leave for
    // the login bonus before anything else is built.
    if (!engine::Layer::init()) return false;
    // The shared background, under everything of the screen's own.
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);
    return true;
}

void MypageLayer::addBannerSparkle(engine::Node* banner, int tag) {
    if (!banner) return;
    SSPlayer* sparkle = nullptr;
    // The player is handed back through the pointer; when the motion cannot be loaded it stays
    // null and the banner goes without a sparkle.
    SSPlayerHelper::createFromFile(nullptr, &sparkle, nullptr, "home_banner_banner_l.ssba", "dlc/named_ssba/");
    if (!sparkle) return;
    const engine::Size& size = banner->getContentSize();
    float sx = 0.977f, sy = 0.74f;
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    // The scales are meant for a wide frame. Below 1136 they shrink to about 0.977 * 0.47 = 0.46
    // and 0.74 * 0.46 = 0.34.
    if (view && view->getFrameSize().width < 1136) {
        sx *= 0.47f;
        sy *= 0.46f;
    }
    // Placed by the banner's own size, since the sparkle becomes its child and moves with it.
    sparkle->setPosition(engine::Vec2(size.width * 0.515f, size.height * 0.5f));
    sparkle->setScaleX(sx);
    sparkle->setScaleY(sy);
    sparkle->setLoop(0);
    sparkle->playAtLoop();
    banner->addChild(sparkle, 5, tag);
}

void MypageLayer::onEnter() {
    engine::Layer::onEnter();
    // Has to come first: when it returns true this screen is already being replaced, and nothing
    // below should be built or requested.
    if (checkLoginBonus()) return;

    if (TutorialLayer::show(kPassiveTipsNone)) {
        // Touches wait until the first speech line is up.
        if (LightLoadingLayer::show(true, nullptr)) m_raisedTouchGuard = true;
        // The notification calls checkTutorialTouchGuard, which takes the guard off again.
        TutorialLayer::addNotification(this, engine::callfuncO_selector(&MypageLayer::checkTutorialTouchGuard),
                                       kTouchGuardNotification, nullptr);
    }

    misc::playBgm(kMusic, true);

    if (ParticleLayer* effects = ParticleLayer::shared()) {
        effects->reset();
        addChild(effects, -1);
        if (SSPlayer* home = effects->createSsba(kHomeAnimation, misc::getScreenXY(480, 320), 0.0f, false, false)) {
            home->setLoop(0);
            home->playAtLoop();
        }
    }

    // Banners come before the leader picture and the buttons, but z decides the layering: picture
    // 0, banners 1, buttons 2.
    initBanners();

    if (Unit* leader = PlayerModel::getLeaderUnit()) {
        char path[64];
        // Card 123 gives "dlc/chara/picture/00123.png".
        std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", leader->getbaseCardId());
        if (engine::Sprite* picture = engine::Sprite::create(path)) {
            picture->setPosition(misc::getScreenXY(250, 285));
            picture->setTag(kLeaderTag);
            picture->setScale(1.2f);
            addChild(picture);
        }
    }

    initMiniButtons();
    setTouchEnabled(true);

    // The ticker is created after initMiniButtons has asked for the presents; the answer to that
    // request is what makes it load the log.
    m_logLayer = LogLayer::create();
    if (m_logLayer) addChild(m_logLayer, 0, kLogLayerTag);

    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, kTitle, kButtonTypeNone, kCurrentSceneMypage))
        addChild(header, 10);

    initStatusBox();

    // Done last, and the detail goes in at z 100, above the header at 10 and the status box at 20.
    if (!m_startUnitId.empty()) addLeaderDetail(m_startUnitId, kStartUnitDetailFrom);
}

void MypageLayer::onExit() {
    if (m_logLayer) {
        // The request is cancelled while the ticker still exists, so no answer is left aiming at a
        // removed layer.
        m_logLayer->cancellRequest();
        m_logLayer->removeFromParent();
        // A present answer that comes late finds null here and leaves the ticker alone.
        m_logLayer = nullptr;
    }
    // The tutorial holds pointers into this screen, both for the callback and for the registered
    // nodes; they must be withdrawn before the nodes go.
    TutorialLayer::removeNotification(this);
    TutorialLayer::unregisterOwnedBy(this);
    // The touch guard raised on entry goes with the screen, but never an
    // overlay another screen has shown since.
    if (m_raisedTouchGuard) {
        m_raisedTouchGuard = false;
        LightLoadingLayer* guard = LightLoadingLayer::sharedInstance();
        // Climbs from the guard through its parents. Meeting this screen's scene on the way proves
        // that the guard hangs here; an overlay in another scene is left up.
        engine::Node* scene = getParent();
        for (engine::Node* n = guard; n && scene; n = n->getParent()) {
            if (n == scene) {
                LightLoadingLayer::forceHide();
                break;
            }
        }
    }
    engine::Layer::onExit();
}

bool MypageLayer::checkLoginBonus() {
    PlayerModel* player = Player::sharedInstance();
    int logged = player->getLoggedCount();
    // Any difference counts as a new login, a smaller number too. With 4 stored and 5 reported the
    // bonus is due.
    if (logged != setting(kLoggedCountKey)) {
        // Stored before leaving: the home entered after the bonus then finds equal counts and is
        // built. Without it the two screens would send the player back and forth.
        store(kLoggedCountKey, logged);
        engine::Array* info = player->getLoginInfo();
        // A new count without login entries is noted as well, but the home opens as usual.
        if (info && info->count() > 0) {
            m_loginBonusShown = true;
            SceneRoad::replaceScene(MypageRoad::createLoginBonusScene());
            return true;
        }
    }
    // Runs on the visit that really shows the home. After a bonus screen it is the next home that
    // schedules it.
    scheduleOnce(engine::schedule_selector(&MypageLayer::DoneLoginBonus), kDoneLoginBonusDelay);
    return false;
}

namespace {

// A whole number of a banner's JSON: a number or a numeric text; false when absent.
bool bannerInt(const picojson::value& json, const char* key, int& out) {
    if (!json.is<picojson::object>()) return false;
    const picojson::object& o = json.get<picojson::object>();
    auto it = o.find(key);
    // On every false return the output keeps its old value.
    if (it == o.end()) return false;
    double d = 0;
    if (it->second.is<double>()) d = it->second.get<double>();
    else if (it->second.is<std::string>()) d = std::atof(it->second.get<std::string>().c_str());
    else return false;
    // Keeps the cast to int within range. Written this way round the test also refuses a value
    // that is not a number, since every comparison with it is false.
    if (!(d > -1e9 && d < 1e9)) return false;
    out = static_cast<int>(d);
    return true;
}

// Anything but a text under the key, or JSON that is no object, gives an empty string.
std::string bannerText(const picojson::value& json, const char* key) {
    if (!json.is<picojson::object>()) return std::string();
    const picojson::object& o = json.get<picojson::object>();
    auto it = o.find(key);
    return it != o.end() && it->second.is<std::string>() ? it->second.get<std::string>() : std::string();
}

// "dlc/mypage/<mypage>" when that plain name exists, else the default banner.
std::string bannerPicture(const picojson::value& json) {
    std::string name = bannerText(json, "mypage");
    // The name comes with the downloaded banner row, so it is checked before it is joined to a
    // path.
    if (!name.empty() && ssba::isSafeImageName(name)) {
        std::string path = "dlc/mypage/" + name;
        if (engine::FileUtils::getInstance()->isFileExist(path)) return path;
    }
    return "dlc/mypage/banner_main.png";
}

// Only an https address leaves the game for the browser.
bool isSecureAddress(const std::string& url) {
    if (url.size() <= 8 || url.compare(0, 8, "https://") != 0) return false;
    // Spaces and control characters are refused. The cast matters where char is signed: bytes from
    // 0x80 up would be negative there and be refused as well.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

void MypageLayer::initBanners() {
    // Now is taken nine hours ahead of UTC, and the dates of the rows are compared with that. An
    // empty start or end is replaced by now itself, which leaves that side open: a row without an
    // end stays valid once it has started.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from banners where bannersize = 2 and datetime('now','+9 hours') between coalesce(started_at, "
        "datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours')) order by sort");
    for (unsigned i = 0; rows && i < rows->count(); ++i) {
        auto* row = dynamic_cast<engine::Dictionary*>(rows->objectAtIndex(i));
        if (!row) continue;
        const engine::String* jsonText = row->valueForKey("json");
        const engine::String* type = row->valueForKey("redirecttype");
        const engine::String* sort = row->valueForKey("sort");
        picojson::value json;
        // parse returns an empty text on success. Broken JSON becomes an empty value, from which
        // the helpers read nothing, so the row still gets a button with the default picture.
        if (!jsonText || !picojson::parse(json, jsonText->getString()).empty()) json = picojson::value();
        std::string redirect = type ? type->getString() : std::string();
        engine::SEL_CCControlHandler action = nullptr;
        if (redirect == "local") {
            // The fields lie in the one m_banner that the handlers read at the tap; a key the JSON
            // lacks leaves its field as it was.
            bannerInt(json, "move", m_banner.move);
            bannerInt(json, "questcategory_id", m_banner.questCategoryId);
            bannerInt(json, "category_id", m_banner.categoryId);
            bannerInt(json, "area_no", m_banner.areaNo);
            bannerInt(json, "stage_no", m_banner.stageNo);
            bannerInt(json, "quest_no", m_banner.questNo);
            bannerInt(json, "gacha_tab", m_banner.gachaTab);
            action = engine::cccontrol_selector(&MypageLayer::onBigBanner);
        } else if (redirect == "remote" && sort && sort->intValue() == 1) {
            std::string url = bannerText(json, "url");
            // An address is kept here without a check; onOpenUrl tests it when the banner is
            // tapped.
            if (!url.empty()) m_banner.url = url;
            action = engine::cccontrol_selector(&MypageLayer::onOpenUrl);
        } else {
            // Rows with another kind of redirect have no handler and get no button.
            continue;
        }
        engine::ControlButton* banner = misc::createControlButton(bannerPicture(json));
        if (!banner) continue;
        banner->setPosition(misc::getScreenXY(730, 480));
        banner->setTouchPriority(kBannerTouchPriority);
        banner->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(banner, 1);
        m_bigBanners.push_back(banner);
    }
    if (rows) rows->release();
    if (!m_bigBanners.empty()) {
        // All big banners share one position and one z, so the last one added is drawn on top, and
        // that one gets the sparkle.
        addBannerSparkle(m_bigBanners.back(), kBannerSparkleTag);
    }

    m_smallCampaign = SmallCampaignLayer::create();
    if (m_smallCampaign) {
        m_smallCampaign->setPosition(misc::getScreenXY(480, 290));
        addChild(m_smallCampaign, 1);
    }
}

void MypageLayer::initStatusBox() {
    PlayerModel* player = Player::sharedInstance();
    // Above the header and footer.
    const int z = 20;
    if (engine::Sprite* box = engine::Sprite::create("dlc/mypage/status.png")) {
        box->setPosition(misc::getScreenXY(725, 210));
        addChild(box, z);
    }
    m_shopButton = misc::createControlButton("dlc/mypage/coin_shop_btn.png");
    if (m_shopButton) {
        m_shopButton->setPosition(misc::getScreenXY(875, 190));
        m_shopButton->setTouchPriority(kShopButtonTouchPriority);
        m_shopButton->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&MypageLayer::onShop),
                                                          engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_shopButton, z + 1);
        TutorialLayer::registerNode("shop_button", m_shopButton);
    }
    addLabel(this, number("%d", player->getLevel()), 30, misc::getScreenXY(545, 230), engine::Vec2(0, 0), z + 1);
    // Anchored at its right edge, a long name grows to the left and stays inside the box.
    if (ZVLabel* name = addLabel(this, player->getName(), 24, misc::getScreenXY(920, 230), engine::Vec2(1, 0), z + 1))
        TutorialLayer::registerNode("ttt_namespace_button", name);

    m_experiencePercent = HeaderFooterLayer::experiencePercent(player->getLevel(), player->getExp());
    // addBar expects a share from 0 to 1: 45 percent becomes 0.45.
    addBar(this, "dlc/bar/bar_exp.png", misc::getScreenXY(579, 202), static_cast<float>(m_experiencePercent) / 100.0f, z + 1);
    addLabel(this, number("%d%%", m_experiencePercent), 20, misc::getScreenXY(600, 190), engine::Vec2(0.5f, 0.5f), z + 1);

    // Bar and text use the same two values, so they agree with each other even if points recover
    // while the box is being built.
    int ap = PlayerModel::getRecoveredAp();
    int limit = player->getActionPointLimit();
    m_actionPointRate = HeaderFooterLayer::actionPointRate(ap, limit);
    addBar(this, "dlc/bar/bar_ap.png", misc::getScreenXY(579, 175), m_actionPointRate, z + 1);
    char apText[64];
    std::snprintf(apText, sizeof apText, "%d/%d", ap, limit);
    addLabel(this, apText, 18, misc::getScreenXY(590, 165), engine::Vec2(0.5f, 0.5f), z + 1);

    CurrencyManager* currencies = CurrencyManager::sharedInstance();
    addLabel(this, number("%d", currencies->getGoldQuantity()), 20, misc::getScreenXY(710, 192), engine::Vec2(0, 0.5f), z + 1);
    if (engine::Sprite* gold = engine::Sprite::create("dlc/header_footer/icon_gold.png")) {
        gold->setPosition(misc::getScreenXY(688, 192));
        addChild(gold, z + 1);
    }
    addLabel(this, number("%d", currencies->getZeltCoinQuantity()), 20, misc::getScreenXY(710, 162), engine::Vec2(0, 0.5f), z + 1);
    if (engine::Sprite* coin = engine::Sprite::create("dlc/header_footer/icon_coin.png")) {
        coin->setPosition(misc::getScreenXY(688, 162));
        addChild(coin, z + 1);
    }

    // These areas draw nothing. They give the tutorial a rectangle around things made of several
    // nodes, such as level, name and bars.
    addArea(this, "ttt_status_area", misc::getScreenXY(523, 166.8f), 150, 110, engine::Vec2(0, 0));
    addArea(this, "ttt_currency_area", misc::getScreenXY(690, 147), 120, 75, engine::Vec2(0, 0));
    addArea(this, "ttt_log_area", engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.18f)), 750, 40,
            engine::Vec2(0.5f, 0.5f));
}

engine::ControlButton* MypageLayer::addMiniButton(const char* picture, float x, engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    // The buttons stand in one row, so just x differs between callers.
    button->setPosition(misc::getScreenXY(x, 180));
    button->setTouchPriority(kMiniButtonTouchPriority);
    button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 2);
    return button;
}

engine::Sprite* MypageLayer::addBadge(engine::ControlButton* button) {
    if (!button) return nullptr;
    engine::Sprite* badge = engine::Sprite::create(kBadgePicture);
    if (!badge) return nullptr;
    const engine::Size& size = button->getContentSize();
    badge->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Half of the badge rises above the button's top edge, at the middle.
    badge->setPosition(engine::Vec2(size.width * 0.5f, size.height));
    button->addChild(badge, 5);
    // The pulse runs on the button, and the badge swells with it as its child. One round takes a
    // second: up to 1.1 and back to 1.0. removeBadge has to end it.
    button->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseIn::create(engine::ScaleTo::create(0.5f, 1.1f), 2.0f),
        engine::EaseOut::create(engine::ScaleTo::create(0.5f, 1.0f), 2.0f))));
    return badge;
}

void MypageLayer::removeBadge(engine::ControlButton* button, engine::Sprite*& badge) {
    // Without a badge the button is left untouched, so this may be called on every tap.
    if (!badge) return;
    if (button) {
        button->stopAllActions();
        // The pulse can be stopped halfway, say at 1.06, so the normal size is set again.
        button->setScale(1.0f);
    }
    badge->removeFromParent();
    badge = nullptr;
}

void MypageLayer::initMiniButtons() {
    m_newsButton = addMiniButton("dlc/mypage/news_btn.png", 50, engine::cccontrol_selector(&MypageLayer::onNotification));
    // The badge stays until the news have been opened once; onNotification then stores 1.
    if (setting(kNewsLastUpdateTimeKey) < 1) m_newsBadge = addBadge(m_newsButton);

    m_presentButton = addMiniButton("dlc/mypage/present_btn.png", 140, engine::cccontrol_selector(&MypageLayer::onPresent));
    if (m_presentButton) TutorialLayer::registerNode("ttt_presentbox_area", m_presentButton);
    // The badge of this button waits for the server's answer, since the number of presents is not
    // known before it.
    ApiManager::sharedInstance()->getPresent(this, engine::callfunc_selector(&MypageLayer::onRespondGetPresent));

    m_friendButton =
        addMiniButton("dlc/mypage/fliend_btn.png", 230, engine::cccontrol_selector(&MypageLayer::onFliendRequest));
    if (m_friendButton) TutorialLayer::registerNode("ttt_friend_area", m_friendButton);
    FriendManager* friends = FriendManager::sharedInstance();
    engine::Array* accepted = friends->getFriendListAsCcarray(kFriendStatusFriend);
    engine::Array* awaiting = friends->getFriendListAsCcarray(kFriendStatusRequestReceived);
    // Friends and received requests are counted together, so a new request raises the number just
    // as a new friend does.
    int current = static_cast<int>((accepted ? accepted->count() : 0) + (awaiting ? awaiting->count() : 0));
    // No badge needs both a stored message time and a stored count that still covers the present
    // one. With 5 stored, 4 friends and 2 requests make 6 and the badge appears.
    if (!(setting(kLastMessageTimeKey) > 0 && setting(kFriendCountKey) >= current)) m_friendBadge = addBadge(m_friendButton);
}

void MypageLayer::onRespondGetPresent() {
    engine::Array* presents = PresentManager::sharedInstance()->getPresentListAsCcarray();
    int held = presents ? static_cast<int>(presents->count()) : 0;
    // With 2 stored and 3 held the badge appears; with equal numbers it does not. The second test
    // keeps a repeated answer from adding another badge on top.
    if (setting(kPresentCountKey) < held && !m_presentBadge) m_presentBadge = addBadge(m_presentButton);
    // The log is asked for after the present answer, one request following the other.
    if (m_logLayer) m_logLayer->requestMessage();
}

void MypageLayer::onShop(engine::Ref*, engine::ControlEvent) {
    // The stored age picks the window: -1 leads to the purchase list, any other value to the
    // purchase layer.
    engine::Layer* shop = Player::sharedInstance()->getAge() == -1 ? MypageRoad::createPurchaseList()
                                                                  : MypageRoad::createPurchaseLayer();
    if (shop) addChild(shop, 100);
}

void MypageLayer::onNotification(engine::Ref*, engine::ControlEvent) {
    // Taps are ignored while a request is running. onBigBanner calls this method too, with no
    // sender, so the sender must stay unused.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    misc::playSe(kTapSe);
    engine::Size size(misc::getScreenWD() * 0.7f, misc::getScreenHT() * 0.52f);
    if (WebViewLayer* news = WebViewLayer::create(Constants::NOTIFICATION_URL, "", misc::getScreenCenter(), size, false))
        addChild(news, 3);
    store(kNewsLastUpdateTimeKey, 1);
    removeBadge(m_newsButton, m_newsBadge);
}

void MypageLayer::onPresent(engine::Ref*, engine::ControlEvent) {
    if (NetworkManager::sharedInstance()->isRequest()) return;
    misc::playSe(kTapSe);
    engine::Array* presents = PresentManager::sharedInstance()->getPresentListAsCcarray();
    int held = presents ? static_cast<int>(presents->count()) : 0;
    // Remembers what the player has now seen, so the badge returns only when more presents are
    // held than at this tap.
    store(kPresentCountKey, held);
    if (held > 0) {
        SceneRoad::replaceScene(MypageRoad::createPresentboxScene());
        return;
    }
    DialogLayer::showDialog(kNoPresentText, misc::getScreenXY(480, 350), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                            nullptr, engine::String::create("bic/dialog/window/present.png"), true);
}

void MypageLayer::onFliendRequest(engine::Ref*, engine::ControlEvent) {
    if (NetworkManager::sharedInstance()->isRequest()) return;
    SceneRoad::replaceScene(MypageRoad::createFriendMenuScene());
}

void MypageLayer::onPresentNone() {
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(MypageRoad::createPresentboxScene());
}

void MypageLayer::oninitDB() {
    // A failed load is just logged, and the caller is not told.
    if (!MasterDataLoader::loadAll()) engine::log("MypageLayer::oninitDB: a master-data manager failed to load");
}

engine::Array* MypageLayer::loggedThingsOf(int loggedCount) {
    SQLiteManager* sql = SQLiteManager::sharedInstance();
    // Rows come owned once; the answer is autoreleased.
    auto owned = [](engine::Array* rows) {
        // A missing result becomes an empty array, which lets callers loop without a null check.
        if (!rows) return engine::Array::create();
        rows->autorelease();
        return rows;
    };
    // The rows of that very day, given once.
    engine::Array* rows = owned(sql->selectRows(
        "SELECT * FROM logged_things WHERE logged_day = ?1 AND repeat_flag = 0 ORDER BY id", {loggedCount}));
    // A count of 0 or less stops here, with no search for a repeating day: 0 would be divisible by
    // every day.
    if (rows->count() > 0 || loggedCount <= 0) return rows;
    // Else the repeating rows of the largest day that divides the count.
    engine::Dictionary* day = sql->selectSingleRow(
        "SELECT max(logged_day) AS logged_day FROM logged_things WHERE repeat_flag != 0 AND logged_day > 0 AND "
        "?1 % logged_day = 0",
        {loggedCount});
    const engine::String* found = day ? day->valueForKey("logged_day") : nullptr;
    // max over no rows still gives one row with no value in it, so the text is tested too. With
    // repeating days 5 and 10, count 20 finds 10, count 15 finds 5 and count 7 finds nothing.
    if (!found || found->getString().empty()) return engine::Array::create();
    return owned(sql->selectRows("SELECT * FROM logged_things WHERE logged_day = ?1 AND repeat_flag != 0 ORDER BY id",
                                 {found->intValue()}));
}

std::string MypageLayer::loginBonusText(int loggedCount) {
    char line[256];
    std::snprintf(line, sizeof line, kLoginBonusHeader, loggedCount);
    std::string text = line;
    text += "\n";
    // The array is autoreleased and not null: it needs no release here and can be looped over
    // directly.
    engine::Array* rows = loggedThingsOf(loggedCount);
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<engine::Dictionary>(object);
        if (!row) continue;
        const engine::String* quantity = row->valueForKey("quantity");
        // createText reads thing_type and thing_id, so the rows of this table must carry the same
        // columns as the login prizes.
        std::snprintf(line, sizeof line, kLoginBonusLine, LoginBonusLayer::createText(row).c_str(),
                      quantity ? quantity->intValue() : 0);
        text += "\n";
        text += line;
    }
    text += "\n\n";
    text += kLoginBonusFooter;
    return text;
}

DialogLayer* MypageLayer::showLoginBonus() {
    return DialogLayer::showDialog(loginBonusText(Player::sharedInstance()->getLoggedCount()),
                                   misc::getScreenXY(480, 320), kDialogLayerTypeLoginBonus, this,
                                   engine::callfunc_selector(&MypageLayer::onLoginBonusClosed), nullptr, nullptr);
}

// The dialog's callback has no time argument; it goes on to the same step that checkLoginBonus
// schedules.
void MypageLayer::onLoginBonusClosed() { DoneLoginBonus(0.0f); }

void MypageLayer::DoneLoginBonus(float) {
    // The tutorial hears of the finished bonus before the rescue dialog can open.
    TutorialLayer::sendEvent("done_loginbonus");
    checkQuestRescueBonus();
}

void MypageLayer::checkQuestRescueBonus() {
    // The rescuer's name serves as the mark that thanks are due; doneQuestRescueBonus empties it
    // when the dialog closes.
    if (!Player::sharedInstance()->getRescuerName().empty()) showQuestRescueBonus();
}

void MypageLayer::showQuestRescueBonus() {
    PlayerModel* player = Player::sharedInstance();
    // Row 1 holds the gold for helping a friend, row 2 that for helping anyone else.
    int perFriend = rescueGold(1);
    int perOther = rescueGold(2);
    int friends = player->getRescuerFrindCount();
    int others = player->getRescuerOtherCount();
    // The dialog gets an empty text because its three lines differ in size and place; they are
    // added as labels below.
    DialogLayer* dialog = DialogLayer::showDialog(
        "", misc::getScreenXY(480, 320), kDialogLayerTypeOk, this, engine::callfunc_selector(&MypageLayer::doneQuestRescueBonus),
        nullptr, nullptr, engine::String::create("bic/dialog/window/rescufriend.png"), false);
    // Without a dialog the figures are not cleared, so the thanks can still be shown on a later
    // visit.
    if (!dialog) return;
    // Positions are taken from the window where there is one, else from the dialog itself.
    engine::Node* window = dialog->getWindow() ? dialog->getWindow() : dialog;
    engine::Size size = window->getContentSize();
    char text[512];
    std::snprintf(text, sizeof text, kRescueThanksText, player->getRescuerName().c_str());
    addLabel(window, text, 22, engine::Vec2(size.width * 0.5f, size.height * 0.65f), engine::Vec2(0.5f, 0.5f), 5);
    // With 2 friends at 100 gold and 3 others at 50 the text names 5 rescues and 200 + 150 = 350
    // gold.
    std::snprintf(text, sizeof text, kRescueCountText, friends + others, friends * perFriend + others * perOther);
    addLabel(window, text, 22, engine::Vec2(size.width * 0.5f, size.height * 0.52f), engine::Vec2(0.5f, 1.0f), 5);
    addLabel(window, kBonusCreditedText, 18, engine::Vec2(size.width * 0.5f, size.height * 0.35f),
             engine::Vec2(0.5f, 1.0f), 5);
}

void MypageLayer::doneQuestRescueBonus() {
    PlayerModel* player = Player::sharedInstance();
    // Clears the player's local figures, or the next entry to the home would show the same thanks
    // again.
    player->setRescuerName("");
    player->setRescuerFrindCount(0);
    player->setRescuerOtherCount(0);
}

void MypageLayer::checkTutorialTouchGuard(engine::Ref*) {
    if (TutorialLayer::isFound()) LightLoadingLayer::forceHide();
    m_raisedTouchGuard = false;
}

// The touch has to be claimed here for ccTouchEnded to be called.
bool MypageLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

void MypageLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!touch) return;
    float rate = misc::getScreenRate(1.0f);
    // Guards the divisions below against a rate of zero.
    if (rate <= 0) return;
    engine::Vec2 origin = misc::getScreenXY(0, 0);
    // Undoes getScreenXY, so the touch can be compared in design units. With rate 2 and origin
    // (10, 0) a touch at (410, 600) becomes (200, 300).
    engine::Vec2 design((touch->getLocation().x - origin.x) / rate, (touch->getLocation().y - origin.y) / rate);
    // The rectangle covers the leader picture: x from 0 to 490 and y from 250 to 890. Touches
    // outside it do nothing.
    if (design.x < 0 || design.x > 490 || design.y < 250 || design.y > 250 + 640) return;
    Unit* leader = PlayerModel::getLeaderUnit();
    if (leader) addLeaderDetail(leader->getUniqueId(), kLeaderDetailFrom);
}

void MypageLayer::addLeaderDetail(const std::string& unitId, int from) {
    // Both the tap on the leader and the start with a unit id come through here; from tells the
    // detail which of them it was.
    if (engine::Layer* detail = MypageRoad::createUnitDetailLayer(unitId, from)) addChild(detail, 100);
}

// ---------------------------------------------------------------- banners

void MypageLayer::onBigBanner(engine::Ref*, engine::ControlEvent) {
    // A move without a case, such as 4 or one left unset at 0, makes the tap do nothing.
    switch (m_banner.move) {
        case 1:
            RequestSpecialEventClearedStage();
            break;
        case 2:
            SceneRoad::goTo(SceneRoad::kDestinationGachaMenu, m_banner.gachaTab);
            break;
        case 3:
            onNotification(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
            break;
        case 5:
            onRaidInformation();
            break;
        default:
            break;
    }
}

void MypageLayer::onOpenUrl(engine::Ref*, engine::ControlEvent) {
    // A downloaded address opens only over https.
    if (!isSecureAddress(m_banner.url)) {
        engine::log("MypageLayer: banner address refused (not https)");
        // The tap ends here without a message to the player, just an entry in the log.
        return;
    }
    zv::StoreKitForAndroid::openUrl(m_banner.url);
}

void MypageLayer::RequestSpecialEventClearedStage() {
    std::string type = "Event";
    // The area's own category type goes into the request; "Event" stands in when the area is not
    // known here.
    if (QuestArea* area = QuestAreaManager::getQuestArea(m_banner.questCategoryId, m_banner.categoryId, m_banner.areaNo))
        type = area->getCategoryType();
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::clearedStagesPath(m_banner.questCategoryId, type,
                                                                       m_banner.categoryId, m_banner.areaNo,
                                                                       m_banner.stageNo),
        MissionRequests::kTagClearedStages, this,
        engine::network::httpresponse_selector(&MypageLayer::RequestSpecialEventClearedStageCompleted));
}

void MypageLayer::RequestSpecialEventClearedStageCompleted(engine::network::HttpClient*,
                                                           engine::network::HttpResponse* response) {
    picojson::value answer;
    // When answerOf refuses the answer, the player stays on the home screen.
    if (!SelectAreaLayer::answerOf(response, answer)) return;
    // Uses the same m_banner fields the request was built from, so they must not change while it
    // is under way.
    SelectAreaLayer::openEventMissions(answer, m_banner.questCategoryId, m_banner.categoryId, m_banner.areaNo,
                                       m_banner.stageNo);
}

void MypageLayer::onRaidInformation() {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (network->isRequest()) return;
    misc::playSe(kTapSe);
    char path[64];
    std::snprintf(path, sizeof path, "raid/info?event_id=%d", RaidRules::currentRaidEventId());
    // The event id is part of the address alone; the tag stays "raid/info" for each event.
    network->NetworkRequestGet(ServerConfig::domainUrl() + path, "raid/info", this,
                               engine::network::httpresponse_selector(&MypageLayer::onRequestRaidInformationComplete));
}

void MypageLayer::onRequestRaidInformationComplete(engine::network::HttpClient*,
                                                   engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The tests run in order and stop at the first failure: the transfer, then the JSON, then the
    // game's own rule for answers. answer is filled by the second, so the third cannot come before
    // it.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        // One error dialog: the banner can be tapped again; nothing resends by itself.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // At z 50 the window covers the header and the status box but stays under a unit detail or
    // shop at 100.
    if (engine::Layer* info = MissionRoad::createRaidInformationLayer(answer)) addChild(info, 50);
}
