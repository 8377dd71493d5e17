/*
 * Shows the login prize cards in turn, each with its day icons, a stamp on today's icon and a
 * balloon that a tap brings up, then goes home. init matches the player's login entries with prize
 * rows, keeps one row per card kind and shows the first card there is. m_step then drives the
 * screen: at 0, 2 and 4 a card waits for its balloon, at 1 and 3 a tap asks for the next card, and
 * at 5 a tap leaves. showCard sets the day and prize id that nextDay and showBalloon read, so it
 * must run first.
 */
#include "Home/LoginBonusScene.h"

#include <cstdio>

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/SQLiteManager.h"
#include "Home/MypageScene.h"
#include "Misc/LayerScene.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SsbaData.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Log.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

namespace {

constexpr const char* kNavigatorPicture = "dlc/chara/picture/00001.png";
constexpr const char* kBalloonPicture = "dlc/story/str_ballon00.png";
constexpr const char* kStampPicture = "dlc/login/stamp.png";
constexpr const char* kDayFont = "fonts/bitmap/battle_number_green.fnt";

// A missing row or column reads as 0, so callers need no null checks of their own.
int intOf(engine::Dictionary* row, const char* key) {
    if (!row) return 0;
    const engine::String* v = row->valueForKey(key);
    return v ? v->intValue() : 0;
}

std::string textOf(engine::Dictionary* row, const char* key) {
    if (!row) return std::string();
    const engine::String* v = row->valueForKey(key);
    return v ? v->getString() : std::string();
}

// A thing type is a plain word: it becomes part of a picture name.
bool isPlainWord(const std::string& word) {
    // With at most 32 letters the longest path of thingPicture takes 10 + 32 + 1 + 11 + 4 = 58
    // characters, which fits its buffer of 96.
    if (word.empty() || word.size() > 32) return false;
    for (char c : word)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// "dlc/login/<type>_<id>.png" of a prize row; empty for a type that is no plain word.
std::string thingPicture(engine::Dictionary* thing) {
    std::string type = textOf(thing, "thing_type");
    if (!isPlainWord(type)) return std::string();
    char path[96];
    // Type "Item" with id 5 gives "dlc/login/Item_5.png".
    std::snprintf(path, sizeof path, "dlc/login/%s_%d.png", type.c_str(), intOf(thing, "thing_id"));
    return path;
}

// An empty path or a missing picture gives a blank sprite, because callers position the result and
// add children to it without a check.
engine::Sprite* pictureOr(const std::string& path) {
    engine::Sprite* s = path.empty() ? nullptr : engine::Sprite::create(path);
    return s ? s : engine::Sprite::create();
}

void addDayLabel(engine::Sprite* icon, int day) {
    char text[16];
    // Day 3 is written "03". The place below is a share of the icon's own size, so the number
    // keeps to the upper left of icons of different sizes.
    std::snprintf(text, sizeof text, "%02d", day);
    engine::LabelBMFont* label = engine::LabelBMFont::create(text, kDayFont);
    if (!label) return;
    label->setScale(0.1f * misc::getScreenRate(1.0f));
    const engine::Size& size = icon->getContentSize();
    label->setPosition(engine::Vec2(size.width * 0.2f, size.height * 0.88f));
    icon->addChild(label, 1);
}

// The caller owns the array and must release it, as showCard does.
engine::Array* prizeThings(int prizeId) {
    return SQLiteManager::sharedInstance()->selectRows("select * from login_prize_things where login_prize_id = ?1",
                                                       {prizeId});
}

}  // namespace

// ---------------------------------------------------------------- scene

LoginBonusScene* LoginBonusScene::create() {
    return misc::holdLayer(new LoginBonusScene(), kLayerTag, &LoginBonusLayer::create);
}

// Finds the layer by the tag create() hands to holdLayer; null when no such child is there.
LoginBonusLayer* LoginBonusScene::getLayer() const {
    return dynamic_cast<LoginBonusLayer*>(getChildByTag(kLayerTag));
}

// ---------------------------------------------------------------- layer

LoginBonusLayer* LoginBonusLayer::create() {
    auto* layer = new LoginBonusLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

LoginBonusLayer::~LoginBonusLayer() {
    // These releases match the retain that init does for each row it keeps.
    if (m_beginnerRow) m_beginnerRow->release();
    if (m_everydayRow) m_everydayRow->release();
    if (m_premiumRow) m_premiumRow->release();
    // The next screen is entered before this one goes: it may hold the shared layer already.
    ParticleLayer* effects = ParticleLayer::shared();
    if (effects && !effects->getParent()) effects->purgeAll();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

bool LoginBonusLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Array* info = Player::sharedInstance()->getLoginInfo();
    for (unsigned i = 0; info && i < info->count(); ++i) {
        auto* entry = dynamic_cast<engine::Dictionary*>(info->objectAtIndex(i));
        if (!entry) continue;
        engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
            "select * from login_prizes where id = ?1", {intOf(entry, "login_prize_id")});
        if (!row || row->count() == 0) continue;
        // The prize table does not know how far this player has come. The day of the login entry
        // is written into the row, so that showCard can read everything from one dictionary.
        row->setObject(engine::String::create(textOf(entry, "day")), "day");
        engine::Dictionary** slot = nullptr;
        switch (intOf(row, "loginbonus_type")) {
            case kTypeBeginner: slot = &m_beginnerRow; break;
            case kTypeEveryday: slot = &m_everydayRow; break;
            case kTypePremium: slot = &m_premiumRow; break;
            default: break;
        }
        // A row of an unknown kind is dropped. Of two entries of one kind the later one wins, and
        // the earlier row is released first.
        if (!slot) continue;
        if (*slot) (*slot)->release();
        // The row has to outlive this call, since later taps still read it.
        row->retain();
        *slot = row;
    }

    m_navigator = engine::Sprite::create(kNavigatorPicture);
    if (m_navigator) {
        m_navigator->setPosition(misc::getScreenXY(150, 220));
        addChild(m_navigator, 1);
    }
    // Only a card that exists is shown here: the set-up never leaves the screen.
    if (m_beginnerRow)
        showBeginnerBonus();
    else if (m_everydayRow)
        showEverydayBonus();
    else if (m_premiumRow)
        showPremiumBonus();
    else
        m_step = 5;  // nothing known to show: the first tap leads home
    return true;
}

void LoginBonusLayer::onEnter() {
    engine::Layer::onEnter();
    if (ParticleLayer* effects = ParticleLayer::shared()) {
        effects->reset();
        // The shared effects go behind the cards, at z -1.
        addChild(effects, -1);
        if (SSPlayer* back = effects->createSsba("loginbonus_icebg", misc::getScreenXY(480, 320), 0.0f, false, true))
            back->setLoop(0);
    }
    setTouchEnabled(true);
}

// The card pointers are cleared here as well, so a delayed nextDay that still ran would find no
// card and stop.
void LoginBonusLayer::onExit() {
    stopSparkles();
    removeCard(m_beginner);
    removeCard(m_everyday);
    removeCard(m_premium);
    engine::Layer::onExit();
}

// A tap during an even step opens the balloon, and the tap after it moves on. With all three cards
// the steps run 0, 1, 2, 3, 4, 5 and then home; the show methods set the new step themselves.
bool LoginBonusLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    switch (m_step) {
        case 0: showBeginnerBonusText(); break;
        case 1: showEverydayBonus(); break;
        case 2: showEverydayBonusText(); break;
        case 3: showPremiumBonus(); break;
        case 4: showPremiumBonusText(); break;
        default: goHome(); break;
    }
    return true;
}

engine::Dictionary* LoginBonusLayer::rowOf(int type) const {
    return type == kTypeBeginner ? m_beginnerRow : type == kTypeEveryday ? m_everydayRow : m_premiumRow;
}

// A type other than beginner or everyday answers with the premium card, which is null until that
// card is shown.
engine::Sprite* LoginBonusLayer::getCard(int type) const {
    return type == kTypeBeginner ? m_beginner : type == kTypeEveryday ? m_everyday : m_premium;
}

void LoginBonusLayer::goHome() {
    // Further taps can arrive before the scene has changed; without this flag each would create
    // another home scene.
    if (m_leaving) return;
    m_leaving = true;
    SceneRoad::replaceScene(MypageScene::create());
}

// Takes the pointer by reference so that the member itself becomes null; hasCards and getCard rely
// on that.
void LoginBonusLayer::removeCard(engine::Sprite*& card) {
    if (!card) return;
    card->stopAllActions();
    card->removeFromParentAndCleanup(true);
    card = nullptr;
}

void LoginBonusLayer::removeBalloon() {
    if (!m_balloon) return;
    m_balloon->removeFromParentAndCleanup(true);
    m_balloon = nullptr;
}

// Clears the time as well, so the next stamp starts with a full interval.
void LoginBonusLayer::stopSparkles() {
    m_sparkling = false;
    m_sparkleTime = 0.0f;
    unscheduleUpdate();
}

void LoginBonusLayer::showBeginnerBonus() {
    m_step = 0;
    m_shownType = kTypeBeginner;
    m_beginner = showCard(m_beginnerRow, false, engine::Vec2(780, 350));
}

void LoginBonusLayer::showEverydayBonus() {
    // Without an everyday prize the same tap goes straight on to the premium card, which sets the
    // step again.
    if (!m_everydayRow) {
        m_step = 3;
        showPremiumBonus();
        return;
    }
    m_step = 2;
    // The beginner card and its balloon go together. When init calls this as the first card, there
    // is nothing to remove.
    if (m_beginner) {
        removeCard(m_beginner);
        removeBalloon();
    }
    m_shownType = kTypeEveryday;
    m_everyday = showCard(m_everydayRow, true, engine::Vec2(780, 320));
}

void LoginBonusLayer::showPremiumBonus() {
    // With no premium prize there is nothing left to show, so the tap that asked for the card
    // leads home at once.
    if (!m_premiumRow) {
        m_step = 5;
        goHome();
        return;
    }
    m_step = 4;
    if (m_everyday) {
        removeCard(m_everyday);
        removeBalloon();
    }
    m_shownType = kTypePremium;
    m_premium = showCard(m_premiumRow, false, engine::Vec2(780, 350));
}

engine::Sprite* LoginBonusLayer::showCard(engine::Dictionary* row, bool everyday, const engine::Vec2& at) {
    // The sparkles belong to the stamp of the card before, whose position means nothing on the new
    // card.
    stopSparkles();
    m_day = intOf(row, "day");
    m_prizeId = intOf(row, "id");
    std::string file = textOf(row, "file_name");
    // The name comes from the database and is checked before it becomes part of a path. A refused
    // or missing picture leaves a blank card, so the icons and the sequence below still work.
    engine::Sprite* card = ssba::isSafeImageName(file) ? engine::Sprite::create("dlc/login/" + file) : nullptr;
    if (!card) {
        engine::log("LoginBonusLayer: card picture \"%s\" missing", file.c_str());
        card = engine::Sprite::create();
    }
    // A card wider than the room right of its place moves left until its
    // right edge meets the screen's (the everyday card's seven columns).
    float halfWidth = card->getContentSize().width * 0.5f / misc::getScreenRate(1.0f);
    // Both values are in design units here. At x 780 a half width of 200 would reach 980, so the
    // card moves to 755 and ends at 955; a half width of 150 reaches 930 and stays at 780.
    float x = halfWidth > 0 && at.x + halfWidth > 955.0f ? 955.0f - halfWidth : at.x;
    card->setPosition(misc::getScreenXY(x, at.y));
    addChild(card, 2);

    engine::Array* things = prizeThings(m_prizeId);
    engine::Dictionary* last = nullptr;
    // Beginner and premium cards show the five days around today. Day 7 gives block 1, which holds
    // days 6 to 10.
    int block = (m_day - 1) / 5;
    for (unsigned i = 0; things && i < things->count(); ++i) {
        auto* thing = dynamic_cast<engine::Dictionary*>(things->objectAtIndex(i));
        if (!thing) continue;
        // Noted before the skips below, so the final prize is found even when its day lies outside
        // the block shown.
        last = thing;
        int day = intOf(thing, "day");
        // A day below 1 would give a negative column.
        if (day < 1) continue;
        engine::Vec2 place;
        int tag = day;
        if (everyday) {
            // Seven columns, filled from the top left: day 10 falls in column 2 of row 1, so at x
            // 65 + 194 = 259 and y 465 - 100 = 365.
            place = engine::Vec2(65 + 97 * ((day - 1) % 7), 465 - 100 * ((day - 1) / 7));
            // Everyday icons are tagged from 0, the others from 1. nextDay looks today's icon up
            // by the same rule, so both places must change together.
            tag = day - 1;
        } else {
            // At this point the card's children are just its icons, since the labels and the final
            // prize are added after the loop. This caps the row at five even when a day has
            // several prizes.
            if (card->getChildrenCount() >= 5) continue;
            if ((day - 1) / 5 != block) continue;
            place = engine::Vec2(120 + 100 * ((day - 1) % 5), 300);
        }
        engine::Sprite* icon = pictureOr(thingPicture(thing));
        icon->setPosition(misc::getScreenXyIgnoredBorder(place.x, place.y));
        card->addChild(icon, 0, tag);
        addDayLabel(icon, day);
        // Earlier days carry their stamp from the start; today's is left for nextDay to play as an
        // animation.
        if (day < m_day) {
            if (engine::Sprite* stamp = engine::Sprite::create(kStampPicture)) {
                const engine::Size& size = icon->getContentSize();
                stamp->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
                icon->addChild(stamp, 2);
            }
        }
    }
    if (!everyday && last) {
        const engine::Size& size = card->getContentSize();
        // A last prize on day 10 seen on day 7 leaves 3 days.
        int daysLeft = intOf(last, "day") - m_day;
        if (ZVLabel* label = ZVLabel::create(finalPrizeText(daysLeft, createText(last)), misc::getScreenRate(28))) {
            label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.4f));
            card->addChild(label, 1);
        }
        engine::Sprite* prize = pictureOr(thingPicture(last));
        prize->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.2f));
        prize->setScale(1.2f);
        addDayLabel(prize, intOf(last, "day"));
        card->addChild(prize, 1);
    }
    // last points into this array, so the release has to wait until the final prize is built.
    if (things) things->release();

    if (ParticleLayer* ui = ParticleLayer::sharedUI()) {
        ui->reset();
        // As a child of the card, the effect layer can take the icon's position in the card as it
        // is.
        card->addChild(ui, 1);
    }
    // The stamp comes after one second and the second sound one second later. The sequence runs on
    // the layer and does not end with the card, so nextDay looks the card up afresh.
    runAction(engine::Sequence::create(engine::DelayTime::create(1.0f),
                                       engine::CallFunc::create(this, engine::callfunc_selector(&LoginBonusLayer::nextDay)),
                                       engine::DelayTime::create(1.0f),
                                       engine::CallFunc::create(this, engine::callfunc_selector(&LoginBonusLayer::playSe))));
    return card;
}

void LoginBonusLayer::nextDay() {
    misc::playSe(kStampSe);
    engine::Sprite* card = getCard(m_shownType);
    if (!card) return;
    engine::Node* icon = card->getChildByTag(m_shownType == kTypeEveryday ? m_day - 1 : m_day);
    // When today has no icon the sound has played, but neither stamp nor sparkles follow.
    if (!icon) return;
    m_stampPoint = icon->getPosition();
    ParticleLayer* ui = ParticleLayer::sharedUI();
    if (ui) {
        if (SSPlayer* stamp = ui->createSsba("login_bonus_stamp", m_stampPoint, 0.0f, false, true))
            stamp->setScale(0.245f);
    }
    m_sparkling = true;
    m_sparkleTime = 0.0f;
    m_sparkleAbove = false;
    scheduleUpdate();
}

void LoginBonusLayer::playSe() { misc::playSe(kBonusSe); }

void LoginBonusLayer::update(float dt) {
    if (!m_sparkling) return;
    m_sparkleTime += dt;
    // One sparkle at most is made per frame: the time restarts from zero and a long frame is not
    // made up for.
    if (m_sparkleTime < kSparkleInterval) return;
    m_sparkleTime = 0.0f;
    ParticleLayer* ui = ParticleLayer::sharedUI();
    if (!ui) return;
    // Taking off 45, half of the 90 asked for, centres the spread on the stamp. The height
    // alternates, starting below it.
    float x = m_stampPoint.x + misc::randInt(90) - 45;
    float dy = static_cast<float>(misc::randInt(30));
    float y = m_sparkleAbove ? m_stampPoint.y + dy : m_stampPoint.y - dy;
    m_sparkleAbove = !m_sparkleAbove;
    // The setting is on for this one call and put back afterwards, so other effects of the shared
    // layer keep using the cache.
    ui->setIgnoreCache(true);
    if (SSPlayer* sparkle = ui->createSsba("login_bonus_kirakira", engine::Vec2(x, y), 0.0f, false, true)) {
        sparkle->setScale(0.2f + misc::randReal() / 10.0f);
        sparkle->setStep(0.5f);
    }
    ui->setIgnoreCache(false);
}

// ---------------------------------------------------------------- balloons

std::string LoginBonusLayer::createText(engine::Dictionary* thing) {
    std::string type = textOf(thing, "thing_type");
    // The type merely chooses among fixed queries and is never put into the SQL text itself.
    const char* sql = nullptr;
    if (type == "Card") sql = "select name from cards where base_card_id == ?1";
    else if (type == "Currency") sql = "select name from currencies where id == ?1";
    else if (type == "Item") sql = "select name from items where id == ?1";
    else if (type == "Passiveskill") sql = "select name from passiveskills where id == ?1";
    else if (type == "Rune") sql = "select name from runes where id == ?1";
    if (!sql) return "Unknown";
    // The first row: a unit's base form (its later forms share its base_card_id).
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(sql, {intOf(thing, "thing_id")});
    std::string name;
    // A known type whose id has no row gives an empty name, not "Unknown".
    if (rows && rows->count() > 0) name = textOf(dynamic_cast<engine::Dictionary*>(rows->objectAtIndex(0)), "name");
    if (rows) rows->release();
    return name;
}

// Text beyond the buffer is cut off by snprintf. The everyday sentence leaves the quantity out.
std::string LoginBonusLayer::balloonText(int type, const std::string& name, int quantity) {
    char text[512];
    switch (type) {
        case kTypeBeginner:
            std::snprintf(text, sizeof text, "今日は新米のあなたに\n%s\n%d個プレゼント！\n頑張れよ！", name.c_str(), quantity);
            break;
        case kTypeEveryday:
            std::snprintf(text, sizeof text, "今日のログインボーナスは\n%sです！", name.c_str());
            break;
        default:
            std::snprintf(text, sizeof text, "あなたに%s\n%d個プレゼント！\n頑張れよ！", name.c_str(), quantity);
            break;
    }
    return text;
}

std::string LoginBonusLayer::finalPrizeText(int daysLeft, const std::string& name) {
    char text[256];
    // On the last day, or past it, the countdown is dropped and the prize is named alone.
    if (daysLeft > 0)
        std::snprintf(text, sizeof text, "あと%d日で%sゲット", daysLeft, name.c_str());
    else
        std::snprintf(text, sizeof text, "%sゲット", name.c_str());
    return text;
}

void LoginBonusLayer::showBalloon(int type) {
    stopSparkles();
    // The old balloon must go before the pointer is overwritten, or it would stay on the screen
    // with nothing left to remove it by.
    removeBalloon();
    m_balloon = engine::Sprite::create(kBalloonPicture);
    if (!m_balloon) m_balloon = engine::Sprite::create();
    m_balloon->setPosition(misc::getScreenXY(580, 100));
    addChild(m_balloon, 3);
    // m_prizeId and m_day are those of the card shown last.
    engine::Dictionary* thing = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from login_prize_things where login_prize_id = ?1 and day = ?2", {m_prizeId, m_day});
    // Without a prize row for today the balloon still thanks the player.
    std::string text = thing && thing->count() > 0 ? balloonText(type, createText(thing), intOf(thing, "quantity"))
                                                   : std::string("ログインボーナスを受け取りました！");
    if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(28))) {
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        // Anchored at its top left corner, the text grows downwards from 20 design units below the
        // balloon's top edge, however many lines it has.
        label->setAnchorPoint(engine::Vec2(0, 1));
        label->setPosition(engine::Vec2(misc::getScreenRate(50),
                                        m_balloon->getContentSize().height - misc::getScreenRate(20)));
        m_balloon->addChild(label, 1);
    }
}

void LoginBonusLayer::showBeginnerBonusText() {
    m_step = 1;
    showBalloon(kTypeBeginner);
}

void LoginBonusLayer::showEverydayBonusText() {
    m_step = 3;
    showBalloon(kTypeEveryday);
}

void LoginBonusLayer::showPremiumBonusText() {
    m_step = 5;
    showBalloon(kTypePremium);
}
