/*
 * Asks a player who has lost a battle whether to go on for a coin or give up. The layer passes
 * from made to entered, where a touch opens the window, and then to its content with two buttons.
 * Continue pays through the server and ends in toContinue(), which hands control back to the
 * battle; Cancel reports the defeat and ends in returnMission(). Without coins, a question leads
 * to a coin shop laid over the offer. m_paying, m_refused, m_leaving and m_coinShop keep these
 * paths from overlapping. The scene holding the layer must already be a child of the BattleLayer
 * when onEnter() runs, or there is no battle to resume.
 */
#include "Battle/BattleContinueLayer.h"

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Battle/BattleEnd.h"
#include "Battle/BattleEndTexts.h"
#include "Battle/BattleLayer.h"
#include "Battle/MissionReturnManager.h"
#include "Data/CurrencyManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Shop/ShopRoad.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kSeAgree = 9005;
constexpr int kSeCancel = 9001;
constexpr int kSeTap = 9006;
const engine::Color3B kCyan(0, 255, 255);

// The format must take exactly one int. A result longer than 63 characters is cut to fit the
// buffer.
std::string formatInt(const char* format, int value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// ---- the scene ----

BattleContinueScene* BattleContinueScene::create(int continueVy, const std::map<int, int>& gotItems,
                                                 engine::Dictionary* things, engine::Array* playerIds, bool gaveUp) {
    auto* scene = new BattleContinueScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->setTag(kSceneTag);
    scene->m_layer = BattleContinueLayer::create(continueVy, gotItems, things, playerIds, gaveUp);
    // The scene is returned even without its layer, so a caller that needs the layer has to test
    // for it.
    if (scene->m_layer) scene->addChild(scene->m_layer);
    return scene;
}

// ---- the layer ----

BattleContinueLayer* BattleContinueLayer::create(int continueVy, const std::map<int, int>& gotItems,
                                                 engine::Dictionary* things, engine::Array* playerIds, bool gaveUp) {
    auto* layer = new BattleContinueLayer();
    if (layer->init(continueVy, gotItems, things, playerIds, gaveUp)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

BattleContinueLayer::~BattleContinueLayer() {
    if (m_things) m_things->release();
    if (m_playerIds) m_playerIds->release();
    // The shop is still held here when the layer goes before update() has seen it close.
    if (m_coinShop) m_coinShop->release();
}

bool BattleContinueLayer::init(int continueVy, const std::map<int, int>& gotItems, engine::Dictionary* things,
                               engine::Array* playerIds, bool gaveUp) {
    if (!engine::Layer::init()) return false;
    m_state = kStateMade;
    // This is the price shown in the message; the payment body is built without it.
    m_price = 1;
    m_continueVy = continueVy;
    m_gotItems = gotItems;
    // Null arguments become empty containers, so showItemes() and the defeat report can use both
    // without a test. They are retained in either case and released in the destructor.
    m_things = things ? things : engine::Dictionary::create();
    m_things->retain();
    m_playerIds = playerIds ? playerIds : engine::Array::create();
    m_playerIds->retain();
    m_gaveUp = gaveUp;
    // The offer works from this copy of the holdings. It is read again when the shop closes and
    // after a refused payment, and the label is rewritten with it.
    m_coinsHeld = CurrencyManager::sharedInstance()->getZeltCoinQuantity();
    if (engine::Sprite* bg = engine::Sprite::create("bic/dialog/popupbg.png")) {
        bg->setPosition(misc::getScreenCenter());
        addChild(bg, 0);
    }
    setTouchPriority(kTouchPriority);
    // Together with ccTouchBegan() returning true, this keeps touches from the layers below while
    // the offer is up.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    m_touchRegistered = true;
    return true;
}

void BattleContinueLayer::onEnter() {
    engine::Layer::onEnter();
    engine::Node* scene = getParent();
    // The battle is two levels up: this layer's parent is the continue scene, and that scene's
    // parent is the battle. With any other parent the cast gives null, and onContinue() goes back
    // to the mission without a payment.
    m_battle = scene ? dynamic_cast<BattleLayer*>(scene->getParent()) : nullptr;
    // A node can enter more than once; past the first time the failure picture must not be built
    // again.
    if (m_state != kStateMade) return;
    m_failedPicture = engine::Sprite::create("dlc/battleContinue/mission_failed.png");
    if (m_failedPicture) {
        m_failedPicture->setPosition(misc::getScreenCenter());
        m_failedPicture->setOpacity(0);
        m_failedPicture->runAction(engine::FadeIn::create(1.0f));
        addChild(m_failedPicture, 10);
    }
    m_state = kStateEntered;
    // Needed for update(), which watches for the closing of the coin shop.
    scheduleUpdate();
}

void BattleContinueLayer::onExit() {
    unscheduleUpdate();
    engine::Layer::onExit();
}

// The coin shop laid over the offer hands the touches back when it closes;
// coins bought there count at once.
void BattleContinueLayer::update(float) {
    // A shop without a parent has been closed. The pointer can still be asked because toCoinShop()
    // retained it, and that reference is given back here.
    if (!m_coinShop || m_coinShop->getParent()) return;
    m_coinShop->release();
    m_coinShop = nullptr;
    m_coinsHeld = CurrencyManager::sharedInstance()->getZeltCoinQuantity();
    if (m_coinsLabel) m_coinsLabel->setString(std::to_string(m_coinsHeld));
    setTouchEnabled(true);
    m_touchRegistered = true;
    setButtonsEnabled(true);
}

bool BattleContinueLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

void BattleContinueLayer::ccTouchEnded(engine::Touch*, engine::Event*) {
    // One touch leaves this state, so further taps while the window slides in do nothing.
    if (m_state != kStateEntered) return;
    // A player who gave up is not asked again: the touch goes straight to the defeat report,
    // without a window.
    if (m_gaveUp) {
        onCancel();
        return;
    }
    if (m_failedPicture) {
        engine::Sprite* picture = m_failedPicture;
        // The picture removes itself at the end of its sequence, so the member is cleared first
        // and is not left pointing at a removed node.
        m_failedPicture = nullptr;
        // The one-second fade-in may still be running when the touch comes.
        picture->stopAllActions();
        picture->runAction(engine::Sequence::create(
            engine::MoveTo::create(0.1f, engine::Vec2(-picture->getContentSize().width, picture->getPositionY())),
            engine::RemoveSelf::create()));
    }
    showWindow();
}

void BattleContinueLayer::showWindow() {
    // A window already made means the opening has begun, and its sequence will call showContent().
    if (m_window) return;
    m_state = kStateWindow;
    m_window = engine::Sprite::create("bic/misc/window/window_large.png");
    if (!m_window) {
        // Without its window the offer still asks.
        showContent();
        return;
    }
    const engine::Size size = m_window->getContentSize();
    // The quest's own background inside the window.
    QuestStatusManager* quests = QuestStatusManager::sharedInstance();
    QuestData* quest = QuestManager::sharedInstance()->getQuest(
        quests->getSelectQuestCategoryId(), quests->getSelectCategoryId(), quests->getSelectQuestLevel());
    char file[64];
    // Quest category 2 has its own set of pictures, marked "e_". Background 7 gives "e_007.png"
    // there and "007.png" elsewhere; without quest data, number 1 is used.
    std::snprintf(file, sizeof file,
                  quests->getSelectQuestCategoryId() == 2 ? "dlc/battleContinue/bg/e_%03d.png"
                                                          : "dlc/battleContinue/bg/%03d.png",
                  quest ? quest->getBgName() : 1);
    if (engine::Sprite* bg = engine::Sprite::create(file)) {
        const engine::Size bgSize = bg->getContentSize();
        // The sizes are divisors below, so a picture without width or height is left unscaled.
        if (bgSize.width > 0 && bgSize.height > 0)
            {
            // Each axis is scaled on its own, so the picture fills the window whatever its shape.
            // A window 800 wide and a picture 400 wide give 800 * 0.93 / 400 = 1.86.
            bg->setScaleX(size.width * 0.93f / bgSize.width);
            bg->setScaleY(size.height * 0.98f / bgSize.height);
        }
        bg->setPosition(size.width / 2, size.height / 2);
        // The negative order draws the background behind the window's own picture.
        m_window->addChild(bg, -1);
    }
    // The window starts beyond the right edge at half size, then moves to the centre and grows
    // together for 0.3 seconds. The content is called after both have ended, so it does not appear
    // over a window still on its way.
    m_window->setPosition(misc::getScreenWD() + size.width / 2, misc::getScreenHT(0.5f));
    m_window->setScale(0.5f);
    addChild(m_window, 1);
    m_window->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(0.3f, misc::getScreenCenter()), engine::ScaleTo::create(0.3f, 1.0f)),
        engine::CallFunc::create([this] { showContent(); })));
}

void BattleContinueLayer::showContent() {
    // Guards against a second set of pictures, labels and buttons on top of the first.
    if (m_state == kStateContent) return;
    if (engine::Sprite* robot = engine::Sprite::create("dlc/battleContinue/robot.png")) {
        robot->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        robot->setPosition(misc::getScreenXY(760, -32));
        robot->setOpacity(0);
        robot->runAction(engine::FadeIn::create(1.0f));
        addChild(robot, 2);
    }
    if (engine::Sprite* serif = engine::Sprite::create("dlc/battleContinue/robo_serif.png")) {
        serif->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        serif->setPosition(misc::getScreenWD(0.85f), misc::getScreenHT(0.61f));
        addChild(serif, 3);
    }
    if (engine::Sprite* frame = engine::Sprite::create("dlc/battleContinue/coin_frame.png")) {
        frame->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        frame->setPosition(misc::getScreenWD(0.82f), misc::getScreenHT(0.30f));
        addChild(frame, 3);
    }
    showItemes();
    showContinueMessage();
    showButtons();
    // Set last, once the items, the message and the buttons are in place.
    m_state = kStateContent;
}

// What a refusal loses: gold and skill stones picked up, the materials by
// group and the four development items.
void BattleContinueLayer::showItemes() {
    if (engine::Sprite* title = engine::Sprite::create("dlc/battleContinue/mission_failed.png")) {
        title->setPosition(misc::getScreenWD(0.42f), misc::getScreenHT(0.75f));
        title->setScale(0.6f);
        addChild(title, 4);
    }
    // An id that was not picked up counts as 0 rather than leaving its label out.
    auto got = [this](int id) {
        auto it = m_gotItems.find(id);
        return it == m_gotItems.end() ? 0 : it->second;
    };
    m_gold = got(2);
    m_stones = got(5);
    int lastMaterialK = 0;
    // The rows below are added up, so the counters must start from 0.
    for (int& m : m_materials) m = 0;
    for (int& d : m_developItems) d = 0;
    // Without an "Item" array the cast gives null, and the counters simply stay at 0.
    if (auto* items = dynamic_cast<engine::Array*>(m_things->objectForKey("Item"))) {
        for (engine::Ref* object : *items) {
            auto* row = dynamic_cast<engine::Dictionary*>(object);
            if (!row) continue;
            auto* idValue = dynamic_cast<engine::Integer*>(row->objectForKey("id"));
            auto* quantityValue = dynamic_cast<engine::Integer*>(row->objectForKey("quantity"));
            // A row lacking either number, or holding it as another type, is passed over and the
            // rest still count.
            if (!idValue || !quantityValue) continue;
            const int id = idValue->getValue();
            const int quantity = quantityValue->getValue();
            // The 25 material ids form five groups of five. Id 1002008 is 7 past the first: 7 / 5
            // puts it in group 1, and 7 % 5 gives place 2 within the group. Several rows of one
            // group add up.
            if (id >= 1002001 && id <= 1002025) {
                m_materials[(id - 1002001) / 5] += quantity;
                lastMaterialK = (id - 1002001) % 5;
            } else if (id >= 1006001 && id <= 1006004) {
                // The four development items are counted one by one: id 1006003 goes to index 2.
                m_developItems[id - 1006001] += quantity;
            }
        }
    }
    // With a window the rows become its children and belong to it; without one they go straight on
    // the layer.
    engine::Node* holder = m_window ? static_cast<engine::Node*>(m_window) : this;
    auto place = [holder](engine::Node* node, float x, float y) {
        node->setPosition(misc::getScreenXyIgnoredBorder(x, y));
        holder->addChild(node, 5);
    };
    auto countLabel = [&](int value, float x, float y, float scale) {
        // The number and its picture are made separately, so a missing thumbnail still leaves the
        // count readable.
        ZVLabel* label = ZVLabel::create(formatInt(JP::TXT_CONTINUE_COUNT, value), 20);
        if (!label) return;
        label->setColor(engine::Color3B(255, 255, 255));
        label->setScale(scale);
        place(label, x, y);
    };
    if (engine::Sprite* icon = engine::Sprite::create("dlc/battle/icon_m.png")) place(icon, 105, 290);
    countLabel(m_gold, 155, 290, 1.0f);
    if (engine::Sprite* icon = engine::Sprite::create("dlc/battle/icon_s.png")) place(icon, 255, 290);
    countLabel(m_stones, 305, 290, 1.0f);
    for (int i = 0; i < 5; ++i) {
        const float x = 95.0f + 100.0f * static_cast<float>(i);
        char file[64];
        // The place of the last material row read picks the picture for all five groups. With
        // place 2 the files are 1002003, 1002008, 1002013, 1002018 and 1002023; with no material
        // rows it is the first of each group.
        std::snprintf(file, sizeof file, "dlc/thumbnail/item/%d.png", 1002001 + 5 * i + lastMaterialK);
        if (engine::Sprite* thumb = engine::Sprite::create(file)) {
            thumb->setScale(0.5f);
            place(thumb, x, 240);
        }
        countLabel(m_materials[i], x + 50, 240, 0.7f);
    }
    for (int k = 0; k < 4; ++k) {
        const float x = 95.0f + 100.0f * static_cast<float>(k);
        char file[64];
        std::snprintf(file, sizeof file, "dlc/thumbnail/item/%d.png", 1006001 + k);
        if (engine::Sprite* thumb = engine::Sprite::create(file)) {
            thumb->setScale(0.5f);
            place(thumb, x, 190);
        }
        countLabel(m_developItems[k], x + 50, 190, 0.7f);
    }
}

ZVLabel* BattleContinueLayer::addLineLabel(const std::string& text, float size, const engine::Vec2& at, bool cyan) {
    ZVLabel* label = ZVLabel::create(text, size);
    if (!label) return nullptr;
    // Anchored at its left edge, so the position is where the text begins and the next part can
    // follow by width.
    label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    label->setColor(cyan ? kCyan : engine::Color3B(255, 255, 255));
    label->setPosition(at);
    addChild(label, 6);
    // The order of this list matters: messageText() joins it as it stands, and
    // showContinueMessage() takes the coin count label from its end.
    m_lines.push_back(label);
    return label;
}

void BattleContinueLayer::showContinueMessage() {
    m_lines.clear();
    const float left = misc::getScreenWD(0.10f);
    // Lays the parts of one line side by side, each with its own colour flag (true for cyan). A
    // part starting at 96 that is 120 wide at scale 1 puts the next at 216.
    auto line = [this](float x, float y, std::initializer_list<std::pair<std::string, bool>> parts, float size) {
        for (const auto& part : parts) {
            ZVLabel* label = addLineLabel(part.first, size, engine::Vec2(x, y), part.second);
            // A label that could not be made takes no room, and the line closes up.
            if (label) x += label->getContentSize().width * label->getScaleX();
        }
    };
    line(left, misc::getScreenHT(0.43f), {{JP::TXT_CONTINUE_LOST, false}}, 18);
    line(left, misc::getScreenHT(0.39f),
         {{formatInt(JP::TXT_CONTINUE_PRICE, m_price), true}, {JP::TXT_CONTINUE_ASK, false}}, 18);
    char vy[64];
    std::snprintf(vy, sizeof vy, JP::TXT_CONTINUE_VY, setComma(m_continueVy).c_str());
    line(left, misc::getScreenHT(0.35f),
         {{JP::TXT_CONTINUE_FROM, false}, {vy, true}, {JP::TXT_CONTINUE_RESTART, false}}, 18);
    line(misc::getScreenWD(0.76f), misc::getScreenHT(0.39f), {{JP::TXT_CONTINUE_COIN, false}}, 24);
    // The held count must stay the last part of the last line, because m_coinsLabel is taken from
    // the end of m_lines. update() and refusedPayment() rewrite that label, so a line added after
    // this one would have its text replaced by the number.
    line(misc::getScreenWD(0.76f), misc::getScreenHT(0.35f),
         {{JP::TXT_CONTINUE_HELD, false}, {std::to_string(m_coinsHeld), true}}, 24);
    m_coinsLabel = m_lines.empty() ? nullptr : m_lines.back();
    if (engine::Sprite* coin = engine::Sprite::create("bic/misc/icon/coin.png")) {
        coin->setPosition(misc::getScreenXY(700, 240));
        addChild(coin, 6);
    }
}

void BattleContinueLayer::showButtons() {
    m_cancelButton = misc::createControlButton("bic/misc/button/cancel_btn.png");
    if (m_cancelButton) {
        m_cancelButton->setPosition(misc::getScreenWD(0.57f), misc::getScreenHT(0.25f));
        // The buttons have a touch priority of their own, since the layer claims and swallows the
        // touches that reach it.
        m_cancelButton->setTouchPriority(kButtonTouchPriority);
        m_cancelButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleContinueLayer::onCancelButton), engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_cancelButton, 7);
    }
    m_continueButton = misc::createControlButton("dlc/battleContinue/continue_btn.png");
    if (m_continueButton) {
        // Moved right by the button's own width, so the place follows the size of its picture.
        m_continueButton->setPosition(misc::getScreenWD(0.58f) + m_continueButton->getContentSize().width,
                                      misc::getScreenHT(0.25f));
        m_continueButton->setTouchPriority(kButtonTouchPriority);
        m_continueButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleContinueLayer::onContinueButton),
            engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_continueButton, 7);
    }
}

std::string BattleContinueLayer::setComma(int value) { return BattleEnd::setComma(value); }

std::string BattleContinueLayer::messageText() const {
    std::string text;
    // The parts are joined in the order they were made, with nothing between them.
    for (ZVLabel* label : m_lines) text += label->getString();
    return text;
}

void BattleContinueLayer::setButtonsEnabled(bool enabled) {
    // Either button may be missing, when its picture could not be made or the content is not up
    // yet.
    if (m_continueButton) m_continueButton->setEnabled(enabled);
    if (m_cancelButton) m_cancelButton->setEnabled(enabled);
}

// ---- choices ----

void BattleContinueLayer::onContinue() {
    // Nothing may start while a payment is out, the shop is open, the offer has been refused or
    // the layer is already leaving.
    if (m_leaving || m_paying || m_refused || m_coinShop) return;
    // With no battle to go back to, no coin is spent and the player simply returns to the mission.
    if (!m_battle) {
        misc::playSe(kSeAgree);
        returnMission();
        return;
    }
    if (m_coinsHeld > 0) {
        useZeltCoin();
        return;
    }
    // Yes opens the shop. No has no handler, so the offer stays as it is.
    DialogLayer::showDialog(JP::TXT_CONTINUE_NO_COIN, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&BattleContinueLayer::toCoinShop), nullptr, nullptr,
                            engine::String::create("bic/dialog/window/confirmation.png"));
}

void BattleContinueLayer::onCancel() {
    if (m_leaving || m_paying || m_refused) return;
    // Stays set from here on, so a further press or touch can start neither a second report nor a
    // payment. When the report fails, it is questOutRequest() that is called again, not this
    // method.
    m_refused = true;
    setButtonsEnabled(false);
    misc::stopBgm();
    misc::playSe(kSeCancel);
    MissionReturnManager::sharedManager()->removeMissionReturnData();
    questOutRequest();
}

// The payment is the player's press: both buttons go dead at once, and the
// payment waits for any request still out, then goes.
void BattleContinueLayer::useZeltCoin() {
    // Stays set through a failed request as well, so the offer is dead while the error dialog is
    // up. That dialog's OK comes back to this method.
    m_paying = true;
    setButtonsEnabled(false);
    NetworkManager::sharedInstance()->whenIdle(this, engine::callfunc_selector(&BattleContinueLayer::sendPayment));
}

void BattleContinueLayer::sendPayment() {
    // Read when the request goes out rather than at the press, so it reflects whatever the awaited
    // request changed.
    std::string coin = CurrencyManager::sharedInstance()->getCurrencyUniqueId(1);
    NetworkManager::sharedInstance()->NetworkRequestPut(
        ServerConfig::domainUrl() + "player/thinguse", BattleEnd::continuePaymentBody(coin), "THINGUSE", this,
        engine::network::httpresponse_selector(&BattleContinueLayer::useZeltCoinComplete));
}

void BattleContinueLayer::useZeltCoinComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value json;
    // Both results are needed, because an answer that was not accepted can still carry a readable
    // reason. The two together separate a refusal, a lost or unusable answer and a success.
    const bool accepted = network->onNetworkRequestComplete(response);
    const bool readable = Utilities::httpResponseToJSON(response, json) && json.is<picojson::object>();
    // Tested before the general failure below; otherwise a refusal would be offered for sending
    // again instead of leading to the shop question.
    if (!accepted && readable && json.contains("errcode")) {
        refusedPayment(json);
        return;
    }
    // The coins are applied whatever the answer holds: an answer without them is no usable answer.
    if (!accepted || !readable || !AnswerRule::accept(json, {"playerdata.playercurrencies"})) {
        // No answer: the payment may never have arrived, so OK sends it again.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&BattleContinueLayer::useZeltCoin));
        return;
    }
    m_paying = false;
    // The conditional yields a value of its own, which this reference keeps alive to the end of
    // the method. When there is no player data it is a null value, and the test below skips it.
    const picojson::value& playerData = json.contains("playerdata") ? json.get("playerdata") : picojson::value();
    if (playerData.is<picojson::object>()) {
        Player::sharedInstance()->initWithJson(playerData);
        if (playerData.contains("playercurrencies"))
            CurrencyManager::sharedInstance()->initWithJsonValue(playerData.get("playercurrencies"));
    }
    // Reached only with an accepted answer, after the new holdings are in place.
    toContinue();
}

// The server refused the payment: nothing was paid. The offer comes back
// (both buttons live), the coins are those the server holds, and the
// server's message leads to the coin shop question (no: the offer with Cancel).
void BattleContinueLayer::refusedPayment(const picojson::value& answer) {
    // Must be cleared before the dialogs below, since offerCoinShop() and onContinue() do nothing
    // while a payment counts as out.
    m_paying = false;
    // The holdings sent with the refusal are taken only when they hold to the reading rule.
    const bool sound = AnswerRule::acceptRefusal(answer);
    // Holdings that break the rule become a null value here, so the currencies already known stay
    // untouched.
    const picojson::value& playerData =
        sound && answer.contains("playerdata") ? answer.get("playerdata") : picojson::value();
    if (playerData.is<picojson::object>() && playerData.contains("playercurrencies"))
        CurrencyManager::sharedInstance()->initWithJsonValue(playerData.get("playercurrencies"));
    const int errcode = JsonRead::toInt(JsonRead::member(answer, "errcode"));
    // When the server says the coins do not suffice but sends no player data, the local count
    // cannot be right and is taken as 0. A player shown 1 coin then sees 0, and the next Continue
    // asks about the shop instead of paying again.
    m_coinsHeld = errcode == kErrNotEnoughCurrency && !playerData.is<picojson::object>()
                      ? 0
                      : CurrencyManager::sharedInstance()->getZeltCoinQuantity();
    if (m_coinsLabel) m_coinsLabel->setString(std::to_string(m_coinsHeld));
    setButtonsEnabled(true);
    // Maintenance has its own notice, and no shop question follows it.
    if (errcode == Constants::ERRCODE_MAINTENANCE) {
        NetworkManager::showMaintenance(JsonRead::toText(JsonRead::member(answer, "errmsg")));
        return;
    }
    std::string message = JsonRead::toText(JsonRead::member(answer, "errmsg"));
    // The general network text stands in, so the dialog is not left blank.
    if (message.empty()) message = JP::TXT_CONST_NETWORK_FAILED;
    DialogLayer::showDialog(message, misc::getScreenXY(480, 320), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&BattleContinueLayer::offerCoinShop), nullptr, nullptr,
                            engine::String::create("bic/dialog/window/error.png"));
}

void BattleContinueLayer::offerCoinShop() {
    // Asked again here because time has passed since the refusal: the error dialog was open with
    // the buttons live.
    if (m_leaving || m_paying || m_refused || m_coinShop) return;
    DialogLayer::showDialog(JP::TXT_CONTINUE_NO_COIN, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&BattleContinueLayer::toCoinShop), nullptr, nullptr,
                            engine::String::create("bic/dialog/window/confirmation.png"));
}

void BattleContinueLayer::toContinue() {
    if (m_leaving) return;
    // Shared with returnMission(), so only one way out can run, and only once.
    m_leaving = true;
    BattleLayer* battle = m_battle;
    // Taking the layer off its parent may release the last reference to it while this method is
    // still running.
    engine::RetainScope keep(this);
    setTouchEnabled(false);
    // Read before the removal, which clears the parent.
    engine::Node* scene = getParent();
    removeFromParentAndCleanup(true);
    if (scene) scene->removeFromParentAndCleanup(true);
    // The battle goes on last, when the offer and its scene are off the tree.
    if (battle) battle->fromContinue();
}

void BattleContinueLayer::toCoinShop() {
    if (m_coinShop) return;
    engine::Layer* shop = ShopRoad::createPurchaseList();
    // Without a shop nothing has been switched off yet, so the offer stays usable.
    if (!shop) return;
    // Touches and buttons are off while the shop lies on top; update() turns them on again when it
    // closes.
    setTouchEnabled(false);
    m_touchRegistered = false;
    setButtonsEnabled(false);
    m_coinShop = shop;
    // The layer's own reference keeps the pointer valid after the shop has removed itself, which
    // is how update() recognises the closing.
    m_coinShop->retain();
    addChild(shop, 100);
}

void BattleContinueLayer::questOutRequest() {
    // The report is built afresh on each call, from the quest still selected and the things and
    // player ids given to init(). It can therefore serve as its own retry after a failure.
    battle::QuestKeys quest;
    QuestStatusManager* quests = QuestStatusManager::sharedInstance();
    quest.questCategoryId = quests->getSelectQuestCategoryId();
    quest.categoryType = quests->getSelectCategoryType();
    quest.categoryId = quests->getSelectCategoryId();
    quest.questLevel = quests->getSelectQuestLevel();
    quest.questGradeId = quests->getSelectQuestGradeId();
    // A defeat carries no raid damage and no encounter.
    std::string body = BattleEnd::questOutBody(quest, false, m_things, m_playerIds, nullptr, 0);
    // The defeat's report must reach the server: it waits for any request out.
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + "quest/out", 2, body, "quest/out", this,
        engine::network::httpresponse_selector(&BattleContinueLayer::questOutRequestCompleted));
}

void BattleContinueLayer::questOutRequestCompleted(engine::network::HttpClient*,
                                                   engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value json;
    const bool accepted = network->onNetworkRequestComplete(response);
    // One failed test is enough to stay here: the error dialog leads back to questOutRequest(),
    // and the layer does not leave before the report has been accepted.
    if (!accepted || !Utilities::httpResponseToJSON(response, json) || !AnswerRule::accept(json)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&BattleContinueLayer::questOutRequest));
        return;
    }
    const picojson::value& playerData = json.contains("playerdata") ? json.get("playerdata") : picojson::value();
    // The quest statuses are optional in the answer; without them the known ones stay and the
    // return goes on.
    if (playerData.is<picojson::object>() && playerData.contains("playerqueststatuses"))
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(playerData.get("playerqueststatuses"));
    returnMission();
}

void BattleContinueLayer::returnMission() {
    // Both onContinue() without a battle and the finished report end here, and an exit already
    // under way is not repeated.
    if (m_leaving) return;
    m_leaving = true;
    misc::playSe(kSeTap);
    setTouchEnabled(false);
    // This replaces the scene the layer belongs to, so it comes last and no member is used after
    // it.
    SceneRoad::replaceScene(BattleEnd::returnMissionScene());
}
