/*
 * Builds a modal popup that shows raid event points as two gauges and can fetch the boss list.
 * init reads the prize thresholds from the local database and the points from the answer, has
 * RaidRules work out both gauges, and then creates the scroll view whose content createLabel and
 * addGauge fill; the gauges and the content must exist before those run. Touch and back key
 * handling are switched on in onEnter and off again in onExit. The boss button sends one request
 * at a time, and its completion either replaces the scene with the raid boss list or shows an
 * error and leaves the popup open.
 */
#include "Mission/RaidInformationLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionRoad.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr int kAgreeSe = 9005;
constexpr const char* kBar = "dlc/raid/labelber.png";

// Gives a shared null value when v is not an object or lacks the key, so nested lookups need no
// checks between them. The result otherwise refers into v and must not outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

long long pointsOf(const picojson::value& v) {
    if (!v.is<double>()) return 0;
    double d = v.get<double>();
    if (!std::isfinite(d) || d < 0) return 0;
    return d > 9e15 ? 9000000000000000LL : static_cast<long long>(d);
}

// Reads one column for an event, one number per row in the order the query returns them; a row
// without the key counts as 0 and still takes its place.
std::vector<long long> column(const char* sql, int eventId, const char* key) {
    std::vector<long long> out;
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(sql, {eventId});
    if (!rows) return out;
    for (unsigned i = 0; i < rows->count(); ++i) {
        auto* row = dynamic_cast<engine::Dictionary*>(rows->objectAtIndex(i));
        const engine::String* v = row ? row->valueForKey(key) : nullptr;
        out.push_back(v ? v->intValue() : 0);
    }
    // The array is released here, after the last use of its rows; the result holds plain numbers
    // and doesn't depend on it.
    rows->release();
    return out;
}

// Adds the label at z order 3: over the gauge's back (1) and fill (2), under the prize pins (4).
// Returns null when no label could be made, so callers check before using it.
ZVLabel* text(engine::Node* parent, const std::string& s, float size, const engine::Vec2& at,
              const engine::Vec2& anchor = engine::Vec2(0.5f, 0.5f)) {
    ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label, 3);
    return label;
}

}  // namespace

RaidInformationLayer* RaidInformationLayer::create(const picojson::value& answer) {
    auto* layer = new RaidInformationLayer();
    if (!layer->init(answer)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// False makes create delete the layer. Missing pictures are tolerated, but a missing content layer
// or scroll view is not, since the rest is built inside them.
bool RaidInformationLayer::init(const picojson::value& answer) {
    if (!engine::Layer::init()) return false;
    int eventId = RaidRules::currentRaidEventId();
    m_title = RaidRules::raidQuestName(eventId);
    // Without a current raid event the popup still has a title.
    if (m_title.empty()) m_title = "レイドイベント";
    m_prizePoints = column("select * from eventpointprizes where event_id = ?1", eventId, "point");
    m_scoreAmounts = column("select * from eventprizes where event_id = ?1", eventId, "score_amount");
    // An answer without "info", or with points that are not numbers, shows as 0 points rather than
    // failing.
    const picojson::value& info = member(answer, "info");
    m_point = pointsOf(member(info, "point"));
    m_totalPoint = pointsOf(member(info, "total_point"));
    m_personal = RaidRules::personalGauge(m_point, m_prizePoints);
    m_group = RaidRules::groupGauge(m_totalPoint, m_scoreAmounts);

    if (engine::Sprite* dim = engine::Sprite::create("bic/dialog/popupbg.png")) {
        dim->setPosition(misc::getScreenCenter());
        addChild(dim, 0);
    }
    m_window = engine::Sprite::create("dlc/raid/window_event_info.png");
    // The window's size sets that of the scroll view and its content, and the scroll view becomes
    // its child, so an empty sprite takes the place of a missing picture.
    if (!m_window) m_window = engine::Sprite::create();
    m_window->setPosition(misc::getScreenXY(480, 320));
    addChild(m_window, 1);
    const engine::Size& window = m_window->getContentSize();
    // The content is fully transparent and taller than the view: for a window 500 high it is 1000
    // high behind an opening of 300, so the player scrolls to see the group gauge.
    m_content = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0), window.width * 0.8f, window.height * 2.0f);
    m_scroll = engine::ScrollView::create(engine::Size(window.width * 0.8f, window.height * 0.6f), m_content);
    if (!m_content || !m_scroll) return false;
    m_scroll->setDirection(engine::ScrollViewDirection::VERTICAL);
    m_scroll->setTouchPriority(kTouchPriority);
    // Centred across the window, its top under the title bar of the window.
    m_scroll->setPosition(engine::Vec2(window.width * 0.1f, window.height * 0.25f));
    m_window->addChild(m_scroll, 2);
    // Starts at the top of the content, where the title stands. Since y runs upward, an offset of
    // zero would show the bottom end first.
    m_scroll->setContentOffset(m_scroll->minContainerOffset());
    createButtons();
    createLabel();
    return true;
}

// The buttons are children of the layer, not of the scrolled content, so they stay in place. A
// lower number is asked first: the table's -128 and -129 become -130 and -131 after the
// subtraction below, both ahead of kTouchPriority at -129. The two close buttons share kCloseTag,
// so a search by that tag can't tell them apart.
void RaidInformationLayer::createButtons() {
    struct Button {
        const char* picture;
        float x, y;
        int priority, tag;
        engine::SEL_CCControlHandler action;
    } buttons[] = {
        {"dlc/raid/close.png", 280, 100, -128, kCloseTag, engine::cccontrol_selector(&RaidInformationLayer::onPushedClose)},
        {"bic/misc/button/x_btn.png", 900, 580, -128, kCloseTag, engine::cccontrol_selector(&RaidInformationLayer::onPushedClose)},
        {"dlc/raid/fight_boss.png", 680, 100, -129, kBossTag, engine::cccontrol_selector(&RaidInformationLayer::onRaidBossBattle)},
    };
    for (const Button& b : buttons) {
        engine::ControlButton* button = misc::createControlButton(b.picture);
        if (!button) continue;
        button->setPosition(misc::getScreenXY(b.x, b.y));
        // Ahead of the popup's own claim on every touch.
        button->setTouchPriority(b.priority - 2);
        button->setTag(b.tag);
        button->addTargetWithActionForControlEvents(this, b.action, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(button, 5);
    }
}

// Draws one gauge centred on height y of the content: back, fill, points, icon and pins. The pins
// and the fill are measured along the scaled back, so a change to its start or width moves them
// too.
void RaidInformationLayer::addGauge(float y, const RaidRules::Gauge& gauge, long long points, bool group) {
    float W = m_content->getContentSize().width;
    engine::Sprite* back = engine::Sprite::create("dlc/header_footer/bar_bg.png");
    if (!back) return;
    // Five times the bar across, but never wider than 0.7 of the content
    // (the gauge starts at 0.15 of it), whatever size the bar picture has.
    float across = 5.0f;
    // With a content 800 wide and a bar picture 200 wide, 800 * 0.7 / 200 gives 2.8, which
    // replaces the 5; the gauge is then 560 wide. The check avoids dividing by a width of zero.
    if (back->getContentSize().width > 0) across = std::min(across, W * 0.7f / back->getContentSize().width);
    back->setScaleX(across);
    back->setScaleY(1.5f);
    back->setAnchorPoint(engine::Vec2(0, 0.5f));
    back->setPosition(engine::Vec2(W * 0.15f, y));
    m_content->addChild(back, 1);
    // These are the picture's sizes before scaling, which is why the width is multiplied by across
    // wherever it is used. The height is used unscaled: at scale 1.5 the bar reaches 0.75 of it
    // from y, so pins placed a full height away leave a gap of a quarter.
    float backWidth = back->getContentSize().width;
    float backHeight = back->getContentSize().height;
    if (engine::Scale9Sprite* fill = engine::Scale9Sprite::create("dlc/bar/bar_raid.png")) {
        // The preferred size depends on the device type; a type not named here keeps the size the
        // sprite was created with.
        int device = misc::getDeviceType();
        if (device == 1 || device == 2) fill->setPreferredSize(engine::Size(1075, 46.5f));
        else if (device == 0 || device == 3) fill->setPreferredSize(engine::Size(group ? 510 : 505, 22.5f));
        // The fill covers the gauge's back at most.
        float most = backWidth * across;
        // The height is kept and only the width is cut. This has to precede the scaling by
        // gauge.fill, which takes its share of the final width.
        if (fill->getContentSize().width > most && fill->getContentSize().width > 0)
            fill->setPreferredSize(engine::Size(most, fill->getContentSize().height));
        // Anchored at its left edge, so that scaling by the fill shrinks it towards the start of
        // the gauge and not towards its middle.
        fill->setAnchorPoint(engine::Vec2(0, 0.5f));
        fill->setPosition(back->getPosition());
        fill->setScaleX(gauge.fill);
        m_content->addChild(fill, 2);
    }
    char label[48];
    std::snprintf(label, sizeof label, "%lldPt", points);
    if (ZVLabel* pt = text(m_content, label, 24, engine::Vec2(W * 0.5f, y))) pt->setHorizontalAlignment(engine::TextHAlignment::RIGHT);
    if (engine::Sprite* icon = engine::Sprite::create("dlc/raid/point_icon.png")) {
        // Half the icon's width to the left of the gauge's start, so the icon's right edge meets
        // the bar.
        icon->setPosition(engine::Vec2(back->getPositionX() - icon->getContentSize().width * 0.5f, y));
        m_content->addChild(icon, 3);
    }
    for (const RaidRules::Pin& p : gauge.pins) {
        char name[64];
        std::snprintf(name, sizeof name, "dlc/raid/rewardpin_%02d.png", p.number);
        std::string picture = name;
        // Even pins of the group gauge have a picture of their own, but only where the file
        // exists; number 4 otherwise falls back to rewardpin_04.png.
        if (group && p.number % 2 == 0) {
            char all[64];
            std::snprintf(all, sizeof all, "dlc/raid/all_rewardpin_%02d.png", p.number);
            if (engine::FileUtils::getInstance()->isFileExist(all)) picture = all;
        }
        engine::Sprite* pin = engine::Sprite::create(picture);
        if (!pin) continue;
        // A pin at fraction 0.5 on a gauge that starts at 120 and is 560 wide stands at 120 + 280
        // = 400.
        float x = back->getPositionX() + p.fraction * backWidth * across;
        // Odd numbers stand above the bar and even ones below, which leaves neighbours more room.
        // The anchor is the edge facing the bar, so pictures of different heights keep the same
        // distance from it.
        bool above = p.number % 2 == 1;
        pin->setAnchorPoint(engine::Vec2(0.5f, above ? 0.0f : 1.0f));
        pin->setPosition(engine::Vec2(x, above ? y + backHeight : y - backHeight));
        m_content->addChild(pin, 4);
        if (!p.reached) continue;
        engine::Sprite* mark = engine::Sprite::create(group ? "dlc/raid/achieved.png" : "dlc/raid/get.png");
        if (!mark) continue;
        float pinHeight = pin->getContentSize().height;
        float markHeight = mark->getContentSize().height;
        mark->setAnchorPoint(engine::Vec2(0.5f, above ? 0.0f : 1.0f));
        // Placed beyond the pin's far end with a gap of half the mark's height: for a pin 40 high
        // and a mark 20 high, the mark begins 50 from the pin's anchored edge.
        mark->setPosition(engine::Vec2(x, above ? pin->getPositionY() + pinHeight + markHeight * 0.5f
                                                : pin->getPositionY() - pinHeight - markHeight * 0.5f));
        m_content->addChild(mark, 4);
    }
}

// Fills the content from top to bottom at fixed fractions of its height, the player's own points
// first and the total of all players below. Both gauges must have been worked out before.
void RaidInformationLayer::createLabel() {
    float W = m_content->getContentSize().width;
    float H = m_content->getContentSize().height;
    // The caption is written even when the plate picture is missing.
    auto bar = [&](float y, const std::string& caption, float size) {
        engine::Sprite* plate = engine::Sprite::create(kBar);
        if (plate) {
            plate->setPosition(engine::Vec2(W * 0.5f, H * y));
            m_content->addChild(plate, 1);
        }
        text(m_content, caption, size, engine::Vec2(W * 0.5f, H * y));
    };
    bar(0.95f, m_title, 32);
    text(m_content, "みんなで協力してダメージを与え、報酬を手に入れよう！", 24, engine::Vec2(W * 0.5f, H * 0.9f));
    bar(0.8f, "現在の個人獲得ポイント", 32);
    addGauge(H * 0.62f, m_personal, m_point, false);
    // Lays three labels end to end, with "at" as the running x, because the width of the number
    // varies. In a content 800 wide with x = 0.2 the head starts at 160; if it is 60 wide the
    // number starts at 220, and a number 50 wide puts the tail at 270. A label that could not be
    // made adds no width.
    auto line = [&](float x, float y, long long next, const char* tail) {
        ZVLabel* head = text(m_content, "あと", 32, engine::Vec2(W * x, H * y), engine::Vec2(0, 0.5f));
        float at = W * x + (head ? head->getContentSize().width : 0);
        char number[32];
        std::snprintf(number, sizeof number, "%lld", next);
        ZVLabel* figure = text(m_content, number, 32, engine::Vec2(at, H * y), engine::Vec2(0, 0.5f));
        if (figure) {
            figure->setColor(engine::Color3B(0, 255, 255));
            at += figure->getContentSize().width;
        }
        text(m_content, tail, 32, engine::Vec2(at, H * y), engine::Vec2(0, 0.5f));
    };
    line(0.2f, 0.46f, m_personal.toNext, "ptで報酬ゲット！！");
    bar(0.39f, "現在の累計ポイント", 32);
    addGauge(H * 0.21f, m_group, m_totalPoint, true);
    line(0.1f, 0.05f, m_group.toNext, "ptで報酬グレードアップ！！");
}

void RaidInformationLayer::onEnter() {
    engine::Layer::onEnter();
    // Swallowing touches together with ccTouchBegan returning true keeps taps from reaching the
    // home screen below.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        keys->pushDelegate(this, engine::callfunc_selector(&RaidInformationLayer::onPushedCloseByKey), __FILE__, __LINE__);
}

// Undoes what onEnter set up. The back key layer is shared, so an entry left there would still
// name this popup after it has closed.
void RaidInformationLayer::onExit() {
    setTouchEnabled(false);
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance()) keys->removeDelegatesOf(this);
    engine::Layer::onExit();
}

void RaidInformationLayer::onPushedClose(engine::Ref*, engine::ControlEvent) { onPushedCloseByKey(); }

// Both close buttons and the back key end here. The removal stays the last statement because it
// may destroy the layer, after which no member may be used.
void RaidInformationLayer::onPushedCloseByKey() {
    misc::playSe(kAgreeSe);
    removeFromParentAndCleanup(true);
}

void RaidInformationLayer::onRaidBossBattle(engine::Ref*, engine::ControlEvent) { RequestRaidEventPass(); }

// Ignores the tap while this popup's request is open or the network manager is busy with another
// one. The flag is set before the request goes out, so that the reset in the completion comes
// after it.
void RaidInformationLayer::RequestRaidEventPass() {
    if (m_requesting || NetworkManager::sharedInstance()->isRequest()) return;
    m_requesting = true;
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + "raid/raidbosses", "raid/raidbosses", this,
        engine::network::httpresponse_selector(&RaidInformationLayer::RequestRaidEventPassCompleted));
}

void RaidInformationLayer::RequestRaidEventPassCompleted(engine::network::HttpClient*,
                                                         engine::network::HttpResponse* response) {
    // Reset before the answer is examined, so the failure path below leaves the boss button
    // usable.
    m_requesting = false;
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The order matters: the body is parsed only after the network manager has accepted the
    // response, and AnswerRule sees only an answer that was parsed.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        // One error dialog; the boss button can be tapped again (no resend on every OK).
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // The answer is a local value, which is enough because the new scene's layer copies the
    // entries it needs while it is being created.
    SceneRoad::replaceScene(RaidEventsMissionScene::create(answer));
}
