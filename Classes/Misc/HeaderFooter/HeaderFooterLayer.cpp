/*
 * Draws the frame around a screen, a title and player status on top and navigation buttons below,
 * and turns its taps and the back key into scene changes. init stores the screen's choices and
 * then calls refresh, which builds footer and header from them; calling refresh again rebuilds
 * both from current player data, while refreshAP only updates the action point gauge. The onGoto
 * methods pass through mayNavigate and change scene at once, except the base, which first asks the
 * server for a number and moves on when the answer arrives. The back and receive-all actions are
 * handed to weakly held targets set by the screen.
 */
#include "Misc/HeaderFooter/HeaderFooterLayer.h"

#include <picojson.h>

#include <cmath>
#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Player.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/TutorialLink.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// One rule for all headers, kept outside the instances so that it survives scene changes. It is
// empty until setBaseChargedRule is called, and a new rule shows only when a footer is next built.
std::function<bool()>& baseChargedRule() {
    static std::function<bool()> rule;
    return rule;
}

constexpr const char* kNoNameText = "ログインしてください";

// The size is scaled to the screen before the label is made. Null when the label cannot be made,
// so callers check before they position it.
ZVLabel* whiteLabel(const std::string& text, float size, const engine::Vec2& anchor) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (label) label->setAnchorPoint(anchor);
    return label;
}

// The pattern must hold exactly one conversion, for a long. An int argument is widened by the
// parameter: "%0ld%%" with 45 gives "45%". Text beyond 63 characters is cut.
std::string format(const char* pattern, long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Gives "12/50" for 12 of 50. The 0 flag has no width beside it, so no zeros are added.
// buildStatusPlate and refreshAP share it, which keeps both texts alike.
std::string apText(int current, int limit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0d/%0d", current, limit);
    return buffer;
}

// An integer column of the single row; false when the row or value is missing.
bool levelColumn(int level, const char* column, double& out) {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from levels where level == ?", {level});
    if (!row || row->count() == 0) return false;
    const std::string& text = row->valueForKey(column)->getString();
    if (text.empty()) return false;
    // Written before the finite check, so out counts only when the result is true.
    out = row->valueForKey(column)->doubleValue();
    return std::isfinite(out);
}

}  // namespace

// The header made last, not retained. The destructor clears it only while it still points to the
// header being destroyed.
HeaderFooterLayer* HeaderFooterLayer::m_sharedInstance = nullptr;

// The caller gets an autoreleased layer and must add it to a parent or retain it to keep it. When
// init fails the layer is deleted here, before it was handed to the pool, and null is returned.
HeaderFooterLayer* HeaderFooterLayer::create(bool footerVisible, kHeaderType headerType, const std::string& title,
                                             kButtonType buttonType, CurrentSceneName currentScene) {
    auto* layer = new HeaderFooterLayer();
    if (!layer->init(footerVisible, headerType, title, buttonType, currentScene)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

HeaderFooterLayer::~HeaderFooterLayer() {
    // The next screen's header may already have been made.
    if (m_sharedInstance == this) m_sharedInstance = nullptr;
}

bool HeaderFooterLayer::init(bool footerVisible, kHeaderType headerType, const std::string& title,
                             kButtonType buttonType, CurrentSceneName currentScene) {
    if (!engine::Layer::init()) return false;
    m_footerVisible = footerVisible;
    m_headerType = headerType;
    m_title = title;
    m_buttonType = buttonType;
    m_currentScene = currentScene;
    m_backTarget.reset();
    m_backSelector = nullptr;
    m_receiveAllTarget.reset();
    m_receiveAllSelector = nullptr;
    // Set before the build, so this header already replaces the previous one while its nodes are
    // made.
    m_sharedInstance = this;
    // Comes after the fields are stored, since the build methods read the title, types and footer
    // visibility from them.
    refresh();
    return true;
}

// The screen's default back-key entry is pushed as the header enters, before
// the screen's own enter steps: a dialog or busy overlay the screen opens as it
// opens lies above it and takes the key first.
void HeaderFooterLayer::onEnter() {
    engine::Layer::onEnter();
    BackKeyLayer* stack = BackKeyLayer::instanceFor(this);
    // Once per scene: entering again (moved within the scene) adds nothing.
    if (!stack || m_backKeyStack.get() == static_cast<engine::Ref*>(stack)) return;
    // Remembered weakly, to compare with on the next entry. Under another scene's stack the
    // comparison fails and the header registers there too.
    m_backKeyStack.reset(stack);
    // With a back button the key does what the screen's callback says. Otherwise it leads to the
    // Mypage scene, and on that scene itself mayNavigate turns it into nothing.
    if (m_buttonType == kButtonTypeBack)
        stack->pushDelegate(this, callfunc_selector(&HeaderFooterLayer::onPushedBack), __FILE__, __LINE__);
    else
        stack->pushDelegate(this, callfunc_selector(&HeaderFooterLayer::onGotoMypage), __FILE__, __LINE__);
}

// Progress inside the current level: experience beyond this level's exp_sum, divided by the exp of
// the next level's row. With exp_sum 1000, next exp 200 and experience 1050 the result is 50 /
// 200, so 25. Levels outside 1 to 99, a missing row or value, and a need of zero or less all give
// a full bar, 100.
int HeaderFooterLayer::experiencePercent(int level, int experience) {
    if (level <= 0 || level >= 100) return 100;
    double need = 0, sum = 0;
    if (!levelColumn(level + 1, "exp", need) || !levelColumn(level, "exp_sum", sum) || need <= 0) return 100;
    float percent = static_cast<float>((experience - sum) / need) * 100.0f;
    if (!std::isfinite(percent)) return 100;
    // Experience below the level's sum would give a negative bar and experience past the next
    // level one over 100; both are clamped before rounding.
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    return static_cast<int>(std::lround(percent));
}

// Share of the gauge to fill, from 0 to 1: 30 of 120 gives 0.25, and 150 of 120 stays at 1. A
// limit of zero or less gives 0 and avoids the division.
float HeaderFooterLayer::actionPointRate(int current, int limit) {
    if (limit <= 0) return 0.0f;
    float rate = static_cast<float>(current) / static_cast<float>(limit);
    if (rate < 0) return 0.0f;
    return rate > 1.0f ? 1.0f : rate;
}

// Replaces both layers, so node pointers taken from an earlier build are out of date afterwards.
// The callbacks set by the screen are kept. The header is built second and so is added above the
// footer.
void HeaderFooterLayer::refresh() {
    setContentSize(engine::Size(misc::getScreenWD(), misc::getScreenHT()));
    buildFooter();
    buildHeader();
}

// Needs m_footerLayer to exist. x is the left edge of the button in design units, and half the
// picture size is added because the position is that of the centre: a 100 pixel wide button at 24
// has its centre 50 pixels right of the converted 24. Null when the picture gives no button.
engine::Node* HeaderFooterLayer::addFooterButton(const char* picture, float x, engine::SEL_CCControlHandler handler) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    engine::Size size = button->getContentSize();
    button->setPosition(misc::getScreenX(x) + size.width / 2, misc::getScreenY(10) + size.height / 2);
    button->setTouchPriority(kButtonTouchPriority);
    button->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    m_footerLayer->addChild(button);
    return button;
}

void HeaderFooterLayer::buildFooter() {
    if (m_footerLayer) m_footerLayer->removeFromParentAndCleanup(true);
    m_footerLayer = engine::Layer::create();
    // The animation was a child of the footer just removed, so the pointer must not outlive it. It
    // stays null unless the charged branch below loads a new one.
    m_baseAnimation = nullptr;
    if (!m_footerLayer) return;
    m_footerLayer->setPosition(0, 0);
    // A hidden footer is still built in full, and its nodes are registered with TutorialLink as
    // well.
    m_footerLayer->setVisible(m_footerVisible);
    addChild(m_footerLayer);

    if (engine::Sprite* plate = engine::Sprite::create("dlc/header_footer/footer_plate.png")) {
        plate->setPosition(misc::getScreenX(480), misc::getScreenY(50));
        m_footerLayer->addChild(plate);
    }
    engine::Node* home = addFooterButton("dlc/header_footer/home_btn.png", 24,
                                         cccontrol_selector(&HeaderFooterLayer::onPushedMypage));

    engine::Node* baseArea = nullptr;
    // The rule is tested for being set before it is called, because calling an empty std::function
    // throws. Without a rule the plain base button is used.
    if (baseChargedRule() && baseChargedRule()()) {
        // A missing home button counts as size zero, which leaves the animation without the
        // half-size shift.
        engine::Size homeSize = home ? home->getContentSize() : engine::Size();
        SSPlayer* animation = nullptr;
        SSPlayerHelper::createFromFile(nullptr, &animation, nullptr, "home_orbi_home_orbi.ssba", "dlc/named_ssba/");
        if (animation) {
            animation->playAtLoop();
            animation->setScale(misc::getScreenRate(0.47f));
            animation->setPosition(misc::getScreenX(180) + homeSize.width / 2,
                                   misc::getScreenY(15) + homeSize.height / 2);
            m_footerLayer->addChild(animation);
            m_baseAnimation = animation;
        }
        // The animation has no handler of its own, so a control without a picture, 148 by 80
        // design units, takes the tap. It is added even when the animation fails to load, so the
        // base stays reachable.
        engine::Vec2 areaSize = misc::getScreenXyIgnoredBorder(148, 80);
        if (engine::ControlButton* area = misc::createControlButton(engine::Size(areaSize.x, areaSize.y))) {
            area->setPosition(misc::getScreenX(180) + areaSize.x / 2, misc::getScreenY(15) + areaSize.y / 2);
            area->setTouchPriority(kButtonTouchPriority);
            area->addTargetWithActionForControlEvents(this, cccontrol_selector(&HeaderFooterLayer::onPushedBase),
                                                      engine::ControlEvent::TOUCH_UP_INSIDE);
            m_footerLayer->addChild(area);
            baseArea = area;
        }
    } else {
        baseArea = addFooterButton("dlc/header_footer/base_btn.png", 177,
                                   cccontrol_selector(&HeaderFooterLayer::onPushedBase));
    }
    addFooterButton("dlc/header_footer/mission_btn.png", 331, cccontrol_selector(&HeaderFooterLayer::onPushedStory));
    addFooterButton("dlc/header_footer/unit_btn.png", 485, cccontrol_selector(&HeaderFooterLayer::onPushedUnitList));
    addFooterButton("dlc/header_footer/gacha_btn.png", 638, cccontrol_selector(&HeaderFooterLayer::onPushedGacha));
    engine::Node* others = addFooterButton("dlc/header_footer/other_btn.png", 792,
                                           cccontrol_selector(&HeaderFooterLayer::onPushedOthers));
    // Registered again on each build, since the nodes of the previous footer went with it. A
    // button that could not be made is left out.
    if (baseArea) TutorialLink::registerNode("ttt_footer_base_area", baseArea);
    if (others) TutorialLink::registerNode("ttt_footer_help_area", others);
}

// Builds the plate for the header type but leaves attaching and placing it to buildHeader. Types
// without a plate give null. The gauge pointers are cleared first, so that refreshAP does nothing
// on a header without an action point gauge.
engine::Node* HeaderFooterLayer::buildStatusPlate() {
    m_apBar = nullptr;
    m_apLabel = nullptr;
    const char* picture = nullptr;
    switch (m_headerType) {
        case kHeaderTypeExpAp: picture = "dlc/header_footer/exp_and_ap.png"; break;
        case kHeaderTypeCoinGold: picture = "dlc/header_footer/stone_and_gold.png"; break;
        case kHeaderTypeMedal: picture = "dlc/header_footer/medal.png"; break;
        default: return nullptr;
    }
    engine::Node* plate = engine::Sprite::create(picture);
    // Without its picture the plate is an empty node, so the status still shows.
    if (!plate) plate = engine::Node::create();
    // With the anchor in the lower left corner, the position set in buildHeader is that of the
    // corner, whatever the picture's size.
    plate->setAnchorPoint(engine::Vec2(0, 0));
    auto inPlate = [](float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); };
    // Labels go in at z 2, above the bars and icons at z 1. The label is returned so that the
    // action point text can be kept for later updates; it is null when it could not be made.
    auto addLabel = [&](const std::string& text, float size, const engine::Vec2& anchor, float x, float y) {
        ZVLabel* label = whiteLabel(text, size, anchor);
        if (label) {
            label->setPosition(inPlate(x, y));
            plate->addChild(label, 2);
        }
        return label;
    };
    PlayerModel* player = Player::sharedInstance();

    if (m_headerType == kHeaderTypeExpAp) {
        int percent = experiencePercent(player->getLevel(), player->getExp());
        if (engine::Sprite* bg = engine::Sprite::create("dlc/header_footer/bar_bg.png")) {
            bg->setAnchorPoint(engine::Vec2(0, 0));
            bg->setPosition(inPlate(85, 10));
            if (engine::Sprite* bar = engine::Sprite::create("dlc/header_footer/bar_exp.png")) {
                bar->setAnchorPoint(engine::Vec2(0, 0));
                bar->setPosition(inPlate(2, 2));
                // The bar is anchored at its left edge, so scaling shortens it from the right: 25
                // percent gives a scale of 0.25.
                bar->setScaleX(percent / 100.0f);
                bg->addChild(bar);
            }
            plate->addChild(bg, 1);
        }
        addLabel(format("%0ld%%", percent), 16, engine::Vec2(1, 0), 180, 10);

        int current = PlayerModel::getRecoveredAp();
        int limit = player->getActionPointLimit();
        if (engine::Sprite* bg = engine::Sprite::create("dlc/header_footer/bar_bg.png")) {
            bg->setAnchorPoint(engine::Vec2(0, 0));
            bg->setPosition(inPlate(235, 10));
            if (engine::Sprite* bar = engine::Sprite::create("dlc/header_footer/bar_ap.png")) {
                bar->setAnchorPoint(engine::Vec2(0, 0));
                bar->setPosition(inPlate(2, 2));
                bar->setScaleX(actionPointRate(current, limit));
                bg->addChild(bar);
                // Borrowed from the plate, which owns the bar through its background. It stays
                // null when either picture is missing.
                m_apBar = bar;
            }
            plate->addChild(bg, 1);
        }
        m_apLabel = addLabel(apText(current, limit), 16, engine::Vec2(1, 0), 330, 10);
    } else if (m_headerType == kHeaderTypeCoinGold) {
        CurrencyManager* currencies = CurrencyManager::sharedInstance();
        if (engine::Sprite* coin = engine::Sprite::create("dlc/header_footer/icon_coin.png")) {
            // Scales the icon to 20 design units wide: if those are 30 pixels on this screen, a 40
            // pixel picture gets 0.75. The width check avoids a division by zero.
            if (coin->getContentSize().width > 0) coin->setScale(misc::getScreenRate(20) / coin->getContentSize().width);
            coin->setPosition(inPlate(50, 18));
            plate->addChild(coin, 1);
        }
        if (engine::Sprite* gold = engine::Sprite::create("dlc/header_footer/icon_gold.png")) {
            gold->setPosition(inPlate(190, 18));
            plate->addChild(gold, 1);
        }
        addLabel(format("%0ld", currencies->getZeltCoinQuantity()), 20, engine::Vec2(0, 0), 65, 7);
        addLabel(format("%0ld", currencies->getGoldQuantity()), 20, engine::Vec2(0, 0), 205, 7);
    } else {
        if (engine::Sprite* medal = engine::Sprite::create("dlc/header_footer/icon_medal.png")) {
            if (medal->getContentSize().width > 0)
                medal->setScale(misc::getScreenRate(20) / medal->getContentSize().width);
            medal->setPosition(inPlate(50, 18));
            plate->addChild(medal, 1);
        }
        addLabel(format("%0ld", CurrencyManager::sharedInstance()->getMedalQuantity()), 20, engine::Vec2(0, 0), 65,
                 7);
    }
    // Level and name appear on all three kinds of plate. An empty name is replaced by the login
    // prompt.
    addLabel(format("%ld", player->getLevel()), 24, engine::Vec2(1, 0), 140, 25);
    std::string name = player->getName();
    addLabel(name.empty() ? std::string(kNoNameText) : name, 17, engine::Vec2(0, 0), 150, 28);
    return plate;
}

void HeaderFooterLayer::buildHeader() {
    if (m_headerLayer) m_headerLayer->removeFromParentAndCleanup(true);
    m_headerLayer = engine::Layer::create();
    if (!m_headerLayer) return;
    m_headerLayer->setPosition(0, 0);

    if (engine::Sprite* titlePlate = engine::Sprite::create("dlc/header_footer/now_scene.png")) {
        titlePlate->setAnchorPoint(engine::Vec2(0, 0));
        titlePlate->setPosition(misc::getScreenXY(640, 575));
        // Anchored at its right edge, the title ends at 90 percent of the plate's width and grows
        // to the left: on a 400 pixel plate it ends at 360.
        if (ZVLabel* title = whiteLabel(m_title, 24, engine::Vec2(1, 0.5f))) {
            engine::Size size = titlePlate->getContentSize();
            title->setPosition(size.width * 0.9f, size.height * 0.5f);
            titlePlate->addChild(title);
        }
        m_headerLayer->addChild(titlePlate);
    }

    // Made before the switch below, which places it according to the button type. Null for a
    // header type without a plate, hence the checks there.
    engine::Node* status = buildStatusPlate();
    if (status) m_headerLayer->addChild(status);
    // This type has no status plate, and the receive-all button is shown in its header instead.
    if (m_headerType == kHeaderTypePresentBox) {
        if (engine::ControlButton* all = misc::createControlButton("dlc/presentbox/getAll.png")) {
            all->setPosition(misc::getScreenXY(535, 605));
            all->setTouchPriority(kButtonTouchPriority);
            all->addTargetWithActionForControlEvents(this, cccontrol_selector(&HeaderFooterLayer::onPushedReceiveAllButton),
                                                     engine::ControlEvent::TOUCH_UP_INSIDE);
            m_headerLayer->addChild(all);
        }
    }

    // The button type also decides where the status plate goes. It moves left to 10 for the shop
    // type and stays at 75 otherwise, even when no back button is drawn.
    switch (m_buttonType) {
        case kButtonTypeBack:
            if (status) status->setPosition(misc::getScreenXY(75, 575));
            if (engine::ControlButton* back = misc::createControlButton("dlc/header_footer/back.png")) {
                back->setPosition(misc::getScreenXY(55, 605));
                back->setTouchPriority(kButtonTouchPriority);
                back->addTargetWithActionForControlEvents(this, cccontrol_selector(&HeaderFooterLayer::onPushedBackButton),
                                                          engine::ControlEvent::TOUCH_UP_INSIDE);
                m_headerLayer->addChild(back);
            }
            break;
        case kButtonTypeShop:
            if (status) status->setPosition(misc::getScreenXY(10, 570));
            if (engine::Sprite* shop = engine::Sprite::create("dlc/header_footer/stone_shop.png")) {
                shop->setPosition(misc::getScreenXY(430, 600));
                m_headerLayer->addChild(shop);
            }
            break;
        default:
            if (status) status->setPosition(misc::getScreenXY(75, 575));
            break;
    }
    addChild(m_headerLayer);
}

// Updates the existing gauge in place, without rebuilding the header. Both parts are needed: when
// the bar's picture was missing, the text is not updated either.
void HeaderFooterLayer::refreshAP() {
    if (!m_apBar || !m_apLabel) return;
    int current = PlayerModel::getRecoveredAp();
    int limit = Player::sharedInstance()->getActionPointLimit();
    m_apBar->setScaleX(actionPointRate(current, limit));
    m_apLabel->setString(apText(current, limit));
}

// The target is not kept alive by the header; once it is gone, onPushedBack does nothing. init
// clears the pair, so this has to be called after create.
void HeaderFooterLayer::setBackButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_backTarget.reset(target);
    m_backSelector = selector;
}

void HeaderFooterLayer::setReceiveAllButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_receiveAllTarget.reset(target);
    m_receiveAllSelector = selector;
}

void HeaderFooterLayer::setBaseChargedRule(std::function<bool()> rule) { baseChargedRule() = std::move(rule); }

// Refuses the button of the screen already shown, and all moves while a request is running, so a
// scene is not left with its answer still on the way.
bool HeaderFooterLayer::mayNavigate(CurrentSceneName button) const {
    if (m_currentScene == button) return false;
    if (NetworkManager::sharedInstance()->isRequest()) return false;
    return true;
}

void HeaderFooterLayer::onGotoMypage() {
    if (!mayNavigate(kCurrentSceneMypage)) return;
    misc::playSe(kNavigationSe);
    SceneRoad::goTo(SceneRoad::kDestinationMypage);
}

void HeaderFooterLayer::onGotoStory() {
    if (!mayNavigate(kCurrentSceneArea)) return;
    misc::playSe(kNavigationSe);
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}

void HeaderFooterLayer::onGotoUnitList() {
    if (!mayNavigate(kCurrentSceneUnitList)) return;
    misc::playSe(kNavigationSe);
    SceneRoad::goTo(SceneRoad::kDestinationUnitList);
}

void HeaderFooterLayer::onGotoGacha() {
    if (!mayNavigate(kCurrentSceneGacha)) return;
    misc::playSe(kNavigationSe);
    SceneRoad::goTo(SceneRoad::kDestinationGachaMenu);
}

void HeaderFooterLayer::onGotoOthers() {
    if (!mayNavigate(kCurrentSceneOthers)) return;
    misc::playSe(kNavigationSe);
    SceneRoad::goTo(SceneRoad::kDestinationOthers);
}

// Makes its own checks instead of calling mayNavigate, because an open busy overlay has to stop it
// too. The scene does not change here but in onNetworkRequestComplete, after the profile has
// arrived.
void HeaderFooterLayer::onGotoBase() {
    if (m_currentScene == kCurrentSceneBase || LightLoadingLayer::isShow()) return;
    NetworkManager* network = NetworkManager::sharedInstance();
    if (network->isRequest()) return;
    // Shown before the request goes out, so a second tap meanwhile ends at the isShow check above.
    LightLoadingLayer::show(true, nullptr);
    misc::playSe(kNavigationSe);
    // The id is encoded, as a character such as & in it would otherwise end the parameter early.
    std::string url = ServerConfig::domainUrl() + "player/profile?player_id=" +
                      Utilities::urlEncode(Player::sharedInstance()->getUserId());
    network->NetworkRequestGet(url, kProfileTag, this,
                               httpresponse_selector(&HeaderFooterLayer::onNetworkRequestComplete));
}

// Takes the overlay down first, so it is gone on the error paths as well. A failed request and an
// answer that cannot be parsed or is not accepted each show an error and leave the player on the
// current screen; only an accepted answer leads to the base.
void HeaderFooterLayer::onNetworkRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    if (!network->onNetworkRequestComplete(response)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    picojson::value answer;
    if (!Utilities::httpResponseToJSON(response, answer) || !AnswerRule::accept(answer)) {
        network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // Without the number the base shows an empty gauge.
    int gauge = 0;
    // The holder must be an object before a key is read from it, as picojson requires. A missing
    // key reads as null, fails the type check and leaves the gauge at 0.
    const picojson::value& holder = answer.get("playerfriendgauge");
    if (holder.is<picojson::object>()) {
        const picojson::value& point = holder.get("friendgauge_point");
        if (point.is<double>() && std::isfinite(point.get<double>())) {
            // Drops the fraction and clamps to the int range, because converting a double outside
            // it is undefined: 12.9 gives 12, and 1e12 gives 2147483647.
            double value = std::trunc(point.get<double>());
            if (value > 2147483647.0) value = 2147483647.0;
            if (value < -2147483648.0) value = -2147483648.0;
            gauge = static_cast<int>(value);
        }
    }
    SceneRoad::goTo(SceneRoad::kDestinationBase, gauge);
}

// Runs the screen's callback for the back key. With no callback set, or with its target already
// destroyed, nothing happens.
void HeaderFooterLayer::onPushedBack() {
    engine::Ref* target = m_backTarget.get();
    if (target && m_backSelector) (target->*m_backSelector)();
}

// Works like onPushedBack, with the pair set through setReceiveAllButtonCallback.
void HeaderFooterLayer::onPushedReceiveAll() {
    engine::Ref* target = m_receiveAllTarget.get();
    if (target && m_receiveAllSelector) (target->*m_receiveAllSelector)();
}
