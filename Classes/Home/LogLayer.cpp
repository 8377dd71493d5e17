/*
 * Shows one line of text on a bar, either as a ticker fed by the server or as a fixed text.
 * changeMessageWithArray takes the next message and runChange slides it in, waits and calls
 * changeMessageWithArray again; once the list is used up a new one is requested, and its answer
 * restarts the loop. Built-in lines take over when the answer fails or is empty. m_messages and
 * m_categories run in parallel, and m_cursor is the next entry to show.
 */
#include "Home/LogLayer.h"

#include <cmath>
#include <cstdlib>

#include <picojson.h>

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"

namespace {

// Gives a static null value when v is no object or lacks the key, so calls can be nested without
// checks in between. Otherwise the reference points into v, which must outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

// Takes a number or its text, so 2 and "2" both give 2; other kinds of value give 0.
int toCategory(const picojson::value& v) {
    double d = 0;
    if (v.is<double>()) d = v.get<double>();
    else if (v.is<std::string>()) d = std::atof(v.get<std::string>().c_str());
    // Checked before the cast, because converting a double that does not fit into an int is
    // undefined.
    if (!std::isfinite(d) || d > 2e9 || d < -2e9) return 0;
    return static_cast<int>(d);
}

}  // namespace

// Only builds the bar and an empty label; the ticker starts with requestMessage or
// changeMessageWithArray.
LogLayer* LogLayer::create() {
    auto* layer = new LogLayer();
    if (!layer->initTicker()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LogLayer* LogLayer::createWithString(const std::string& text) {
    auto* layer = new LogLayer();
    if (!layer->initFixed(text)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LogLayer::~LogLayer() = default;

bool LogLayer::initTicker() {
    if (!engine::Layer::init()) return false;
    m_bar = engine::Sprite::create("bic/misc/log_bar.png");
    // An empty sprite replaces a missing picture, so the label still has a parent and a size to be
    // placed by.
    if (!m_bar) m_bar = engine::Sprite::create();
    m_bar->setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.18f)));
    addChild(m_bar);
    m_label = ZVLabel::create("", misc::getScreenRate(21));
    if (!m_label) return false;
    const engine::Size& size = m_bar->getContentSize();
    m_label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    m_bar->addChild(m_label);
    return true;
}

bool LogLayer::initFixed(const std::string& text) {
    if (!engine::Layer::init()) return false;
    m_bar = engine::Sprite::create("dlc/friend/friend_log_bar.png");
    if (!m_bar) m_bar = engine::Sprite::create();
    m_bar->setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.22f)));
    addChild(m_bar);
    m_label = ZVLabel::create(text, misc::getScreenRate(30));
    if (!m_label) return false;
    m_label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    m_label->setDimensions(engine::Size(misc::getScreenRate(930), 0));
    // Anchored at the left edge, so the text begins at the same place whatever its length.
    m_label->setAnchorPoint(engine::Vec2(0, 0.5f));
    m_label->setPosition(engine::Vec2(0, m_bar->getContentSize().height * 0.4f));
    m_bar->addChild(m_label);
    return true;
}

const std::vector<std::string>& LogLayer::builtInMessages() {
    static const std::vector<std::string> lines = {
        "アクションポイント（AP）は5分に1回復します！",
        "不明な点があったら、ヘルプを確認してください！",
        "[ゼルヴァ隊長]今日もミッションに出撃だ！",
        "[コルタ整備士]ユニットのカスタマイズは基地でできるぞ。",
        "[ミネア通信士]レイドボスはみんなで協力して倒そう！",
        "[ドラグ教官]パーティーは5体そろえて出撃しよう。",
    };
    return lines;
}

void LogLayer::loadBuiltIn() {
    m_messages = builtInMessages();
    // One category per line keeps the two lists the same length.
    m_categories.assign(m_messages.size(), 1);
    m_cursor = 0;
}

engine::Color3B LogLayer::colourOf(int category) {
    return category == kAlertCategory ? engine::Color3B(255, 0, 0) : engine::Color3B(255, 255, 255);
}

void LogLayer::requestMessage() {
    // The ticker runs from this answer: it waits for any request out rather than stop.
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + Constants::API_GAMELOG, 0, std::string(), kTag, this,
        engine::network::httpresponse_selector(&LogLayer::requestMessageComplete));
}

// Uses the tag requestMessage sends with, which is how the request is found.
void LogLayer::cancellRequest() { NetworkManager::sharedInstance()->cancellRequest(kTag); }

// Both lists are left untouched when it returns false, since they are cleared only after the array
// at data.gamelog has been found.
bool LogLayer::readLog(const std::string& body, std::vector<std::string>& messages, std::vector<int>& categories) {
    picojson::value answer;
    // picojson returns an error text, so an empty one means success.
    if (!picojson::parse(answer, body).empty()) return false;
    const picojson::value& log = member(member(answer, "data"), "gamelog");
    if (!log.is<picojson::array>()) return false;
    messages.clear();
    categories.clear();
    for (const picojson::value& entry : log.get<picojson::array>()) {
        const picojson::value& summary = member(entry, "summary");
        // An entry without a summary becomes an empty line instead of being skipped, so both lists
        // stay in step.
        messages.push_back(summary.is<std::string>() ? summary.get<std::string>() : std::string());
        categories.push_back(toCategory(member(entry, "gamelogcategory_id")));
    }
    return true;
}

void LogLayer::requestMessageComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    bool ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
    std::vector<std::string> messages;
    std::vector<int> categories;
    std::string body = response ? response->getResponseDataText() : std::string();
    // Any failure falls back to the built-in lines, without a word.
    if (ok && readLog(body, messages, categories)) {
        m_messages = std::move(messages);
        m_categories = std::move(categories);
        m_cursor = 0;
    } else {
        loadBuiltIn();
    }
    // Runs after success and failure alike, as nothing else would restart the ticker.
    changeMessageWithArray();
}

void LogLayer::changeMessageWithArray() {
    // Also covers a valid answer with an empty array, which readLog accepts.
    if (m_messages.empty()) loadBuiltIn();
    // With three messages, a cursor of 3 means all have been shown. No slide starts here; the next
    // one comes from requestMessageComplete.
    if (m_cursor >= m_messages.size()) {
        requestMessage();
        return;
    }
    std::string text = m_messages[m_cursor];
    int category = m_cursor < m_categories.size() ? m_categories[m_cursor] : 0;
    ++m_cursor;
    runChange(text, category, true);
}

// Without hold the colour stays as it was and no next message follows, so the text remains.
void LogLayer::changeMessageWithString(const std::string& text) { runChange(text, 0, false); }

void LogLayer::setMessage(const std::string& text) {
    if (m_label) m_label->setString(text);
}

void LogLayer::setCategory(int category) {
    if (m_label) m_label->setColor(colourOf(category));
}

void LogLayer::runChange(const std::string& text, int category, bool hold) {
    if (!m_label || !m_bar) return;
    // Also drops the pending call to changeMessageWithArray at the end of the old sequence;
    // otherwise two loops could advance the cursor.
    m_label->stopAllActions();
    const engine::Size& bar = m_bar->getContentSize();
    std::vector<engine::FiniteTimeAction*> steps;
    steps.push_back(engine::MoveBy::create(0.1f, engine::Vec2(-1000, 0)));
    steps.push_back(engine::Place::create(engine::Vec2(4000, bar.height * 0.5f)));
    // The text and colour change only after the label has been moved out to the right, so the old
    // line leaves unchanged.
    steps.push_back(engine::CallFunc::create([this, text] { setMessage(text); }));
    if (hold) steps.push_back(engine::CallFunc::create([this, category] { setCategory(category); }));
    steps.push_back(engine::DelayTime::create(0.2f));
    steps.push_back(engine::EaseIn::create(
        engine::MoveTo::create(0.3f, engine::Vec2(bar.width * 0.5f, bar.height * 0.5f)), 0.5f));
    if (hold) {
        // 0.1 + 0.2 + 0.3 + 29.4 makes 30 seconds from one message to the next.
        steps.push_back(engine::DelayTime::create(29.4f));
        steps.push_back(engine::CallFunc::create([this] { changeMessageWithArray(); }));
    }
    m_label->runAction(engine::Sequence::create(steps));
}
