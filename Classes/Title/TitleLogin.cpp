// The title's start button: queued purchase receipts, the login (with the
// account made first when the server knows none), the hand-over of the login
// answer to the stores, and where the player goes afterwards.
#include <cmath>
#include <cstdio>

#include "Base/BaseRoad.h"
#include "Battle/MissionReturnManager.h"
#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/PlayerdataRows.h"
#include "Data/PublicSwitchManager.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/AnswerRule.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Platform/TitleConstants.h"
#include "Title/TitleScene.h"
#include "Title/TitleTexts.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
constexpr const char* kConfirmationWindow = "bic/dialog/window/confirmation.png";

// Looks up a key without failing: a missing key or a value that is not an object gives a shared
// null value. Calls can therefore be nested, and the result of a failed lookup can be tested with
// is<>. The reference points into v, so v must outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

// A JSON number as a 32-bit integer, truncated toward zero and clamped.
int toInt(const picojson::value& v) {
    // Anything but a number reads as 0, so a caller cannot tell a missing number from a real 0.
    if (!v.is<double>()) return 0;
    double d = v.get<double>();
    // NaN and the infinities become 0, because converting them to int is undefined.
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    // The limits are tested before the cast, since casting a double outside the int range is
    // undefined: 3000000000 gives 2147483647. The lower limit is written as a subtraction because
    // 2147483648 itself does not fit an int.
    if (d > 2147483647.0) return 2147483647;
    if (d < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

// Gives 0 for an answer without a numeric "errcode", so 0 has to be read as no known code.
int errorCode(const picojson::value& answer) { return toInt(member(answer, "errcode")); }

std::string receiptPath() { return engine::FileUtils::getInstance()->getWritablePath() + Constants::RECEIPT_PLIST; }

// The queued texts, oldest first.
std::vector<std::string> receiptQueue() {
    // A missing file, an unreadable plist and a plist without the array all give an empty queue,
    // which the callers treat as nothing to send.
    std::vector<std::string> queue;
    std::string path = receiptPath();
    if (!engine::FileUtils::getInstance()->isFileExist(path)) return queue;
    engine::Dictionary* root = engine::plist::readDictionary(path);
    if (!root) return queue;
    auto* array = engine::as<engine::Array>(root->objectForKey(Constants::RECEIPT_QUEUE_KEY));
    if (!array) return queue;
    for (engine::Ref* object : *array) {
        // Entries that are not strings are skipped, so an index in this vector need not match the
        // index in the stored array. That is why removeQueuedReceipt searches by text.
        if (auto* text = engine::as<engine::String>(object)) queue.push_back(text->getString());
    }
    return queue;
}

// The deck dictionaries hold strings, so the number is turned into text here; a missing value
// becomes "0". The buffer easily holds the longest case, the 11 characters of -2147483648.
std::string deckNumber(const picojson::value& v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", toInt(v));
    return buffer;
}

}  // namespace

// ---- start ----

void TitleLayer::onGotoMypage() {
    // The sound is played before the checks, so a tap that is then ignored is still heard.
    misc::playSe(kTapSe);
    if (m_leaving) return;
    // While a request is running the tap is dropped, which keeps a second login or receipt from
    // starting beside the first.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    if (NetworkManager::credentialsLost()) {
        showCredentialsLost();
        return;
    }
    // These three belong to one tap: each press of the start button may again try one receipt and
    // create one account. A retry from an error dialog enters at loginRequest and so keeps their
    // values.
    m_receiptTried = false;
    m_accountCreated = false;
    m_afterReceipt = AfterReceipt::Nothing;
    std::vector<std::string> queue = receiptQueue();
    // A receipt can only be credited to a known player; before the first
    // login of this run it is posted right after the login answer.
    if (!queue.empty() && !Player::sharedInstance()->getUserId().empty()) {
        // Marks the receipt as tried, so that loginRequestComplete does not post it a second time
        // in the same run.
        m_receiptTried = true;
        m_afterReceipt = AfterReceipt::Login;
        // Sends the newest entry, one per tap. The login follows from respondSendReceiptOGB, which
        // reads the m_afterReceipt set just above.
        sendReceipt(queue.back());
        return;
    }
    loginRequest();
}

// Both answers lead through startNewIdentity and go no further when it returns false: yes
// continues to the transfer layer, no starts over with a new account.
void TitleLayer::showCredentialsLost() {
    engine::log("TitleLayer: the kept account identity cannot be read");
    DialogLayer::showDialog(JP::TXT_CREDENTIALS_LOST, misc::getScreenCenter(), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&TitleLayer::onCredentialsTransfer), this,
                            engine::callfunc_selector(&TitleLayer::onCredentialsNewAccount),
                            engine::String::create(Constants::DIALOG_WINDOW_ERROR));
}

// The transfer binds the old account to this device's new password.
void TitleLayer::onCredentialsTransfer() {
    if (!NetworkManager::startNewIdentity()) return;
    onModelChange();
}

// Goes back through onGotoMypage instead of straight to loginRequest, so its checks run again and
// its per-tap flags are reset. The account itself is made later, when the login is answered with
// ERRCODE_NO_ACCOUNT.
void TitleLayer::onCredentialsNewAccount() {
    if (!NetworkManager::startNewIdentity()) return;
    onGotoMypage();
}

// ---- queued receipts ----

std::string TitleLayer::coinOrderUrl() {
    // A base stored in the settings wins over the one from ServerConfig. All trailing slashes are
    // cut and none is added back, so the separator has to come from COIN_ORDER_PATH.
    std::string base = engine::UserDefault::getInstance()->getStringForKey(Constants::COIN_ORDER_BASE_URL_KEY, "");
    if (base.empty()) base = ServerConfig::baseUrl();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + Constants::COIN_ORDER_PATH;
}

// Splits a queued text into receipt, price and locale and builds the form body from them.
// "a,b,120,ja_JP" gives the receipt "a,b", the price "120" and the locale "ja_JP".
std::string TitleLayer::receiptForm(const std::string& userId, const std::string& queued) {
    std::vector<std::string> parts = Utilities::splitStdString(queued, ",");
    // The price and its locale are the last two fields; a receipt that holds
    // commas itself stays whole.
    std::string receipt, price, locale;
    // The fields are taken from the back, locale first and then price, so whatever remains in
    // parts is the receipt.
    if (parts.size() >= 3) {
        locale = parts.back();
        parts.pop_back();
        price = parts.back();
        parts.pop_back();
    } else if (parts.size() == 2) {
        // With two fields the last is the price and the locale stays empty; a single field is the
        // receipt alone.
        price = parts.back();
        parts.pop_back();
    }
    // Puts back the commas that the split removed from inside the receipt.
    for (std::size_t i = 0; i < parts.size(); ++i) receipt += (i ? "," : "") + parts[i];
    // The version is sent without its dots, so "1.2.3" becomes "123".
    std::string version = Utilities::replaceString(Utilities::getBundleVersion(), ".", "");
    // Each value is encoded on its own, because a raw "&", "=" or "+" inside a receipt would
    // change how the form is split or read.
    return "struserid=" + Utilities::urlEncode(userId) + "&v=" + Utilities::urlEncode(version) +
           "&receipt=" + Utilities::urlEncode(receipt) + "&price=" + Utilities::urlEncode(price) +
           "&priceLocale=" + Utilities::urlEncode(locale);
}

// Reads the plist again instead of using the earlier queue, so entries added while the request was
// running are kept. Returns false when the file, the array or the entry is not found, or when
// writing fails.
bool TitleLayer::removeQueuedReceipt(const std::string& queued) {
    std::string path = receiptPath();
    engine::Dictionary* root = engine::plist::readDictionary(path);
    if (!root) return false;
    auto* array = engine::as<engine::Array>(root->objectForKey(Constants::RECEIPT_QUEUE_KEY));
    if (!array) return false;
    // Walks from the newest entry to the oldest; the test with the decrement lets the unsigned
    // index stop cleanly after 0. Only one match is removed, so an equal second entry stays
    // queued.
    for (std::size_t i = array->count(); i-- > 0;) {
        auto* text = engine::as<engine::String>(array->objectAtIndex(i));
        if (text && text->getString() == queued) {
            array->removeObjectAtIndex(i);
            // The array is still part of root, so writing root stores the shortened queue along
            // with the dictionary's other entries.
            return engine::plist::writeDictionary(root, path);
        }
    }
    return false;
}

// The caller sets m_afterReceipt before calling, since the answer's handler uses it to decide what
// comes next. The user id must be known by then, because it goes into the form.
void TitleLayer::sendReceipt(const std::string& queued) {
    // Which entry the answer is for travels with the request.
    std::string form = receiptForm(Player::sharedInstance()->getUserId(), queued);
    setUserObject(engine::String::create(queued));
    NetworkManager::sharedInstance()->NetworkRequestPostForm(
        coinOrderUrl(), form, "payment", this, engine::network::httpresponse_selector(&TitleLayer::respondSendReceiptOGB));
}

// Takes a receipt off the queue only once the server has accepted it, then continues with the step
// the sender chose. Accepted or not, the player moves on, so a refused receipt does not block the
// login.
void TitleLayer::respondSendReceiptOGB(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    // Accepted means that the request succeeded, the body is a JSON object and it has no numeric
    // "errcode". Even an errcode of 0 counts as not accepted.
    bool accepted = ok && Utilities::httpResponseToJSON(response, answer) && answer.is<picojson::object>() &&
                    !member(answer, "errcode").is<double>();
    auto* queued = engine::as<engine::String>(getUserObject());
    if (accepted && queued) {
        removeQueuedReceipt(queued->getString());
        engine::log("purchaseProductSucceeded");
    } else {
        engine::log("TitleLayer: the queued receipt was not accepted; it stays queued");
    }
    // The kept text is needed up to this point to find the entry in the plist; it is cleared
    // before the next step.
    setUserObject(nullptr);
    AfterReceipt next = m_afterReceipt;
    // Taken and reset before going on, because the login that may follow can queue its own receipt
    // step with AfterReceipt::Route.
    m_afterReceipt = AfterReceipt::Nothing;
    if (next == AfterReceipt::Login) loginRequest();
    else if (next == AfterReceipt::Route) routeAfterLogin();
}

// ---- login ----

void TitleLayer::loginRequest() {
    // The method takes no arguments so that the error dialogs can use it as their retry callback.
    // "load=all" asks for the player data that applyLoginAnswer spreads over the stores.
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + "account/login?load=all", "LOGIN", this,
        engine::network::httpresponse_selector(&TitleLayer::loginRequestComplete));
}

// The flag is set before the request goes out. If the following login still finds no account,
// loginRequestComplete sees it and stops instead of creating another one.
void TitleLayer::createAccount() {
    m_accountCreated = true;
    NetworkManager::sharedInstance()->NetworkRequestPost(
        ServerConfig::domainUrl() + "account", "{}", "CREATE_ACCOUNT", this,
        engine::network::httpresponse_selector(&TitleLayer::createAccountComplete));
}

// The body of the answer is not read: on success the login is simply run again and brings the
// player data. On failure there is no retry callback, and the next tap on the start button begins
// afresh.
void TitleLayer::createAccountComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (network->onNetworkRequestComplete(response)) {
        loginRequest();
        return;
    }
    network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
}

// The ordinary failure of a login: the message is given loginRequest as its callback, so a retry
// repeats the login alone, without the receipt step.
void TitleLayer::showLoginError(engine::network::HttpResponse* response) {
    NetworkManager::sharedInstance()->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                                                    engine::callfunc_selector(&TitleLayer::loginRequest));
}

// Sorts the login's answer: failures by their error code, then answers of the wrong shape, then a
// good answer, which is applied before the player is sent on. The text is parsed for failures too,
// because the error code is in the body.
void TitleLayer::loginRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    // The long lists' rows are made while the text is read (no tree for them).
    PlayerdataRows lists;
    // The routes lead the long lists into lists, which must therefore be passed on together with
    // answer. Checking or applying answer alone would miss those rows.
    bool parsed = Utilities::httpResponseToJSON(response, answer, lists.routes(), PlayerdataRows::kListCount) &&
                  answer.is<picojson::object>();
    if (!ok) {
        // A failure whose body cannot be parsed counts as code 0.
        int code = parsed ? errorCode(answer) : 0;
        // Creates an account only the first time in a tap; the same code after that falls through
        // to the third branch below.
        if (code == Constants::ERRCODE_NO_ACCOUNT && !m_accountCreated) {
            createAccount();
        } else if (code == Constants::ERRCODE_MAINTENANCE) {
            const picojson::value& message = member(answer, "errmsg");
            // A maintenance answer without a text gives an empty message, because get on a value
            // of another type would fail.
            showMaintenanceDialog(message.is<std::string>() ? message.get<std::string>() : std::string());
        } else if (code == Constants::ERRCODE_NO_ACCOUNT) {
            // The account was made and the server still knows none: no
            // endless creating; the player can try again.
            engine::log("TitleLayer: no account after creating one");
            network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        } else {
            showLoginError(response);
        }
        return;
    }
    // Only a whole login answer of the right shape replaces the player state.
    if (!parsed || !acceptLoginAnswer(answer, &lists)) {
        engine::log("TitleLayer: the login answer has the wrong shape");
        network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, this,
                                 engine::callfunc_selector(&TitleLayer::loginRequest));
        return;
    }
    // Has to run before the receipt check below: on a first login it is this call that fills in
    // the player whose user id is needed there.
    applyLoginAnswer(answer, &lists);

    std::vector<std::string> queue = receiptQueue();
    // Catches the receipt that onGotoMypage could not send for want of a user id. One that was
    // already tried before the login is left for the next tap.
    if (!queue.empty() && !m_receiptTried && !Player::sharedInstance()->getUserId().empty()) {
        m_receiptTried = true;
        // Route, not Login: the login is already done, and asking for it again would repeat the
        // whole round.
        m_afterReceipt = AfterReceipt::Route;
        sendReceipt(queue.back());
        return;
    }
    routeAfterLogin();
}

namespace {

// Tells a missing key from a key that holds null, which member cannot do since it gives null for
// both.
bool has(const picojson::value& v, const char* key) {
    return v.is<picojson::object>() && v.get<picojson::object>().count(key) > 0;
}

// The parts of "playerdata" handed to the stores, by the type each must have
// when present (null is no list and no record).
constexpr const char* kLoginLists[] = {
    "playercardcollections", "playerdecks", "friends", "friend_confirmations", "playerrunes",
    "playerpassiveskills", "playercurrencies", "playeritems", "playercards_playerrunes",
    "playercards_playerpassiveskills", "playerfactory", "playerqueststatuses", "playercards", "playertutorials",
};
constexpr const char* kLoginRecords[] = {
    "player", "playeraccount", "playerstatus", "playerprofile", "playerpaymentage_limit", "playercard",
};

}  // namespace

// The shape test runs first, so AnswerRule is asked only about an answer that has passed it.
// Nothing is stored here, and a refusal leaves the player state as it was.
bool TitleLayer::acceptLoginAnswer(const picojson::value& answer, const PlayerdataRows* lists) {
    return isLoginAnswer(answer) && AnswerRule::accept(answer, {}, lists);
}

// Checks the types that applyLoginAnswer and the stores rely on and returns false at the first
// mismatch. Parts that may be missing are tested only when their key is there.
bool TitleLayer::isLoginAnswer(const picojson::value& answer) {
    if (!answer.is<picojson::object>()) return false;
    const picojson::value& data = member(answer, "playerdata");
    if (!data.is<picojson::object>()) return false;
    // An answer without "friends" passes, while "friends" as null or as an object is refused.
    for (const char* key : kLoginLists)
        if (has(data, key) && !member(data, key).is<picojson::array>()) return false;
    for (const char* key : kLoginRecords)
        if (has(data, key) && !member(data, key).is<picojson::object>()) return false;
    // What decides the road must be there: the player and the tutorial progress.
    const picojson::value& id = member(member(data, "player"), "id");
    // The id has to be a non-empty text: "12" passes, the number 12 does not.
    if (!id.is<std::string>() || id.get<std::string>().empty()) return false;
    if (!member(data, "playertutorials").is<picojson::array>()) return false;
    // An empty list is accepted and means no progress yet; one row without both numbers refuses
    // the whole answer.
    for (const picojson::value& row : member(data, "playertutorials").get<picojson::array>()) {
        if (!row.is<picojson::object>() || !member(row, "tutorial_no").is<double>() ||
            !member(row, "progress").is<double>())
            return false;
    }
    // Without a "playeraccount" this is the null value, has then gives false and the invite code
    // is not tested.
    const picojson::value& account = member(data, "playeraccount");
    if (has(account, "invitecode") && !member(account, "invitecode").is<std::string>()) return false;
    // The other parts of the answer.
    if (has(answer, "publicswitches") && !member(answer, "publicswitches").is<picojson::array>()) return false;
    // The same holds for "logindata": when it is missing, the two tests of its members below are
    // passed over.
    const picojson::value& login = member(answer, "logindata");
    if (has(answer, "logindata") && !login.is<picojson::object>()) return false;
    if (has(login, "questrescuebonus") && !member(login, "questrescuebonus").is<picojson::object>()) return false;
    if (has(login, "loginprize") && !member(login, "loginprize").is<picojson::array>()) return false;
    return true;
}

// Spreads an accepted answer over the player and the stores. It does not check the shape again, so
// acceptLoginAnswer must have passed first. Parts missing from the answer reach the stores as a
// null value. lists may be null, and then everything is taken from the JSON tree.
void TitleLayer::applyLoginAnswer(const picojson::value& answer, PlayerdataRows* lists) {
    const picojson::value& data = member(answer, "playerdata");
    PlayerModel* player = Player::sharedInstance();
    // The player comes first, because the steps below read the user id and the invite code from it
    // and add the login bonus, party and units to it.
    player->initWithJson(data);

    const picojson::value& login = member(answer, "logindata");
    if (login.is<picojson::object>()) {
        const picojson::value& rescue = member(login, "questrescuebonus");
        if (rescue.is<picojson::object>()) player->setQuestRescueBonusWithJson(rescue);
        // The prize list is only tested here; the setter receives the whole "logindata" object,
        // unlike the rescue bonus, which is handed over by itself.
        if (member(login, "loginprize").is<picojson::array>()) player->setLoginBonusWithJson(login);
    }
    PublicSwitchManager::sharedInstance()->initWithJson(member(answer, "publicswitches"));

    BaseRoad::restoreCoreTimer(player->getUserId());

    UnitTemplateManager::sharedInstance()->setHaveListjson(member(data, "playercardcollections"));

    // Turns each deck row into a dictionary of strings. A row with deck_no 1, no 2 and no card
    // becomes "1", "2" and "".
    engine::Array* decks = engine::Array::create();
    const picojson::value& deckRows = member(data, "playerdecks");
    if (deckRows.is<picojson::array>()) {
        for (const picojson::value& row : deckRows.get<picojson::array>()) {
            engine::Dictionary* entry = engine::Dictionary::create();
            entry->setObject(engine::String::create(deckNumber(member(row, "deck_no"))), "deck_no");
            entry->setObject(engine::String::create(deckNumber(member(row, "no"))), "no");
            const picojson::value& card = member(row, "playercard_id");
            entry->setObject(engine::String::create(card.is<std::string>() ? card.get<std::string>() : std::string()),
                             "playercard_id");
            decks->addObject(entry);
        }
    }
    // The player and DeckManager receive the same array object. When the answer has no deck list,
    // both get an empty one.
    player->setPartyInfo(decks);
    DeckManager::sharedInstance()->initWithArray(decks);

    FriendManager* friends = FriendManager::sharedInstance();
    // Cleared once, ahead of both additions; clearing between them would drop the friends just
    // added.
    friends->removeFriendList();
    friends->addFriendsWithJson(member(data, "friends"));
    friends->addFriendsWithJson(member(data, "friend_confirmations"));

    ForceChipManager::sharedInstance()->initWithJsonValue(member(data, "playerrunes"), lists ? &lists->chips : nullptr);
    WeaponManager::sharedInstance()->initWithJsonValue(member(data, "playerpassiveskills"),
                                                       lists ? &lists->weapons : nullptr);
    CurrencyManager::sharedInstance()->initWithJsonValue(member(data, "playercurrencies"));

    const picojson::value& items = member(data, "playeritems");
    // An empty list is given as an empty array through initWithArray, while a missing list goes to
    // initWithJson as null.
    if (items.is<picojson::array>() && items.get<picojson::array>().empty())
        ItemManager::sharedInstance()->initWithArray(engine::Array::create());
    else
        ItemManager::sharedInstance()->initWithJson(items);

    ForceChipEquipmentManager::sharedInstance()->initWithJson(member(data, "playercards_playerrunes"),
                                                              lists ? &lists->chipFittings : nullptr);
    WeaponEquipmentManager::sharedInstance()->initWithJson(member(data, "playercards_playerpassiveskills"),
                                                           lists ? &lists->weaponFittings : nullptr);
    PlayerFactory::sharedInstance()->initWithJson(member(data, "playerfactory"));
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(member(data, "playerqueststatuses"));

    // A list with units replaces the held units; an empty one leaves them.
    engine::Array* units = nullptr;
    // Tells whether the unit list was picked up while the text was read. If so its rows are used,
    // otherwise the list in the tree. In both cases an empty list leaves units null, and the block
    // that replaces the units is skipped.
    const bool read = lists && lists->units.found();
    if (read) {
        if (lists->units.itemCount() > 0) units = lists->units.rows();
    } else {
        const picojson::value& cards = member(data, "playercards");
        if (cards.is<picojson::array>() && !cards.get<picojson::array>().empty())
            units = UnitManager::jsonToCcarray(cards);
    }
    if (units) {
        // UnitManager takes the parsed list itself when there is one, otherwise the converted
        // array. The player gets the array either way.
        if (read)
            UnitManager::sharedInstance()->setUnitData(lists->units);
        else
            UnitManager::sharedInstance()->setUnitData(units);
        player->setPlayerUnit(units);
        // Sorting works on the units just set, in the order the player last saved or else the
        // default one.
        player->sortUnit(engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY,
                                                                              Constants::DEFAULT_SORT_UNIT_MODE));
    }

    engine::UserDefault* settings = engine::UserDefault::getInstance();
    std::string invite = player->getInvitecode();
    // Writes to storage only when the code has changed. createButtons shows this stored value on
    // the title.
    if (invite != settings->getStringForKey(Constants::USER_INVITE_CODE_KEY)) {
        settings->setStringForKey(Constants::USER_INVITE_CODE_KEY, invite);
        settings->flush();
    }
    // Comes before the step is read below, so that the comparison uses the progress from this
    // login.
    TutorialLayer::setProgressFromPlayer();
    // The tutorial step the server knows is kept like the step the tutorial
    // saves as it advances, so the next start's content check sees it.
    int step = TutorialDirector::sharedInstance()->getCurrentScene();
    // The stored step only moves forward: with 5 stored, a 3 from the server changes nothing and a
    // 6 is saved. isDownloadNeeded falls back to this value when the director reports scene 0.
    if (step > settings->getIntegerForKey(Constants::TUTORIAL_SCENE_KEY, 0)) {
        settings->setIntegerForKey(Constants::TUTORIAL_SCENE_KEY, step);
        settings->flush();
    }
}

// Picks the first road that fits: an open tutorial, then a saved mission or the mypage, and
// otherwise the dialog for the additional download.
void TitleLayer::routeAfterLogin() {
    PlayerModel* player = Player::sharedInstance();
    int main = player->getTutorialProgress(1, 0);
    int tips = player->getTutorialProgress(2, 0);
    // Both conditions must hold to enter a tutorial: scene 3 with tips 100 does, while scene 8 or
    // tips of 2047 and above goes past it.
    if (TutorialDirector::sharedInstance()->getCurrentScene() != 8 && tips < 2047) {
        if (TutorialLayer::show(kPassiveTipsNone)) return;
        // No script yet: the unfinished main tutorial still opens its screen.
        if (TutorialLayer::replaceSceneToCurrentTutorial()) return;
    }
    // One picture from the downloaded content stands for the whole: if it cannot be loaded, the
    // full content is taken as not there yet.
    bool fullContent = engine::TextureCache::getInstance()->addImage("dlc/help/cell_small.png") != nullptr;
    // Both are needed. A main progress of 7 ends at the download dialog even when the content is
    // complete.
    if (fullContent && main >= 8) {
        MissionReturnManager* resume = MissionReturnManager::sharedManager();
        // The flag is read from the manager only after the saved data has been loaded into it.
        resume->loadMissionReturnData();
        if (resume->missionReturnFlg) {
            onPushedMissionReturn();
        } else {
            SceneRoad::goTo(SceneRoad::kDestinationMypage);
        }
        return;
    }
    DialogLayer::showDialog(JP::TXT_ADDITIONAL_DOWNLOAD, misc::getScreenXY(480, 320), kDialogLayerTypeReDlc, nullptr,
                            nullptr, nullptr, nullptr, engine::String::create(kConfirmationWindow));
}

// ---- resuming a mission ----

void TitleLayer::onPushedMissionReturn() {
    // Asks before resuming: yes goes through onAgree to missionReturn, no through onDisagree to
    // the mypage.
    misc::playSe(kAgreeSe);
    DialogLayer::showDialog(JP::TXT_MISSION_RETURN, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&TitleLayer::onAgree), this,
                            engine::callfunc_selector(&TitleLayer::onDisagree),
                            engine::String::create(kConfirmationWindow));
}

void TitleLayer::onAgree() { missionReturn(); }

// Declining discards the saved mission before leaving the title.
void TitleLayer::onDisagree() {
    MissionReturnManager::sharedManager()->removeMissionReturnData();
    SceneRoad::goTo(SceneRoad::kDestinationMypage);
}

// Copies the saved mission into the quest selection and then opens the battle. The scene change
// carries no mission of its own, so the selection has to be complete before it.
void TitleLayer::missionReturn() {
    MissionReturnManager* save = MissionReturnManager::sharedManager();
    // All six numbers are required. If one of them is 0, nothing is selected and the player stays
    // on the title.
    if (save->questCategoryId == 0 || save->categoryId == 0 || save->areaNo == 0 || save->stageNo == 0 ||
        save->questNo == 0 || save->selectDifficulity == 0)
        return;
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(save->questCategoryId);
    selection->setSelectCategoryId(save->categoryId);
    selection->setSelectAreaNo(save->areaNo);
    selection->setSelectStageNo(save->stageNo);
    selection->setSelectQuestNo(save->questNo);
    selection->setSelectQuestGradeId(save->selectDifficulity);
    // Level and category type come from the quest data, not from the save. When the quest is not
    // found, these two selections are left as they are.
    if (QuestData* quest = QuestManager::sharedInstance()->getQuest(save->questCategoryId, save->categoryId,
                                                                    save->areaNo, save->stageNo, save->questNo)) {
        selection->setSelectQuestLevel(static_cast<int>(quest->getQuestLevel()));
        selection->setSelectCategoryType(quest->getCategoryType());
    }
    // A picojson null serializes to "null", so this asks whether both lists were saved. An empty
    // list gives "[]" and counts as saved.
    if (save->getFriendsJsonValue().serialize() != "null" && save->getOthersJsonValue().serialize() != "null")
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(save->getFriendsJsonValue(),
                                                                    save->getOthersJsonValue());
    SceneRoad::goToWithDoor(SceneRoad::kDestinationBattle, SceneRoad::kDoorBattleStart);
}
