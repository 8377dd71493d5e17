/*
 * Sends the game's server requests and carries the answers into the shared stores for player,
 * units, currencies, items, friends and presents. A request method remembers the screen's target
 * and callback for its endpoint, builds the body and sends it with the matching handler. The
 * handler lets read sort the answer into one of four outcomes, updates stores or the endpoint's
 * error text, and then runs the callback. An empty error text means success, except for
 * friend/update, whose text is meant for display either way. Maintenance ends a handler without a
 * callback. State is kept per endpoint, so a second request replaces the first one's target and
 * callback.
 */
#include "Network/ApiManager.h"

#include <cstdio>
#include <map>
#include <vector>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/DbUtilities.h"
#include "Data/Factory.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/PlayerModel.h"
#include "Data/PresentManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"

using engine::Array;
using engine::Dictionary;
using engine::Integer;
using engine::String;
using engine::network::httpresponse_selector;

namespace {

// Server error codes the wrappers answer with their own texts.
constexpr int ERR_NO_PRESENT = 1000009;
constexpr int ERR_NAME_INVALID = 1000007;
constexpr int ERR_NAME_TOO_LONG = 1000025;
constexpr int ERR_ALREADY_FRIEND = 1009001;
constexpr int ERR_WAITING_APPROVAL = 1009008;
constexpr int ERR_LOGIN_REQUIRED = 1010001;
constexpr int ERR_STOPE_COOLDOWN = 1011001;
constexpr int ERR_PLAYER_NOT_FOUND = 1018003;

// Gives lookups something with a lasting address to refer to when a member is missing; a local
// temporary would leave the caller with a dangling reference.
const picojson::value& nullValue() {
    static const picojson::value v;
    return v;
}

// A missing member reads as a null value, so lookups can be nested, as in at(at(json, "balance"),
// "Card"), and only the final result needs a type check.
const picojson::value& at(const picojson::value& v, const char* key) {
    const picojson::value* m = JsonRead::member(v, key);
    return m ? *m : nullValue();
}

String* str(const std::string& s) { return String::create(s); }
std::string num(int n) { return std::to_string(n); }

// Takes the new reference before dropping the old one, so storing the object already in the slot
// cannot free it in between. Passing null just empties the slot.
template <class T>
void replaceRetained(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace

// Created on first use and not deleted here, so the raw this pointer given to the network manager
// with each request stays valid while answers are out.
ApiManager* ApiManager::sharedInstance() {
    static ApiManager* instance = new ApiManager();
    return instance;
}

ApiManager::ApiManager() = default;

ApiManager::~ApiManager() { resetForTests(); }

// Restores the starting state and drops the retained results. The destructor relies on it for its
// releases, so a new retained member has to be cleared here as well.
void ApiManager::resetForTests() {
    for (auto& e : m_ep) e = EndpointState();
    m_tutorialResends = 0;
    m_stopeResult.clear();
    replaceRetained<PlayerModel>(m_profile, nullptr);
    m_profileErrorCode = 0;
    replaceRetained<Array>(m_gachaResultInfo, nullptr);
    replaceRetained<Array>(m_gachaGetInfo, nullptr);
    m_gachaId = 0;
    m_gachaNetworkError = false;
    m_friendUpdateText.clear();
    m_friendName.clear();
    m_friendsRetryTarget.reset();
    m_friendsRetry = nullptr;
    replaceRetained<Array>(m_presentReceipts, nullptr);
    m_oldBaseLevel = m_oldEquipmakerLevel = 0;
    replaceRetained<Array>(m_messages, nullptr);
}

// The position in this table is used directly as the endpoint's index, so its order has to follow
// the Endpoint enumeration. An unknown tag gives the null value.
const picojson::value& ApiManager::getLastAnswer(const std::string& tag) const {
    static const char* tags[kEndpointCount] = {"stope/update", "player/invitecode_profile", "gachashop",
                                               "friend/update", "friend", "visitedlogs", "present",
                                               "present/update", "rareshop", "factory/establish",
                                               "player/update_profile", "player/update_name", "quest/out",
                                               "message", "message/post", "tutorial/update"};
    for (int i = 0; i < kEndpointCount; ++i)
        if (tag == tags[i]) return m_ep[i].answer;
    return nullValue();
}

// Runs the real handler at once with a prepared response, so stores, error text and callback
// behave as they do for a network answer. The client may be null because the handlers ignore it.
// An unknown tag returns false and does nothing.
bool ApiManager::deliverForTests(const std::string& tag, HttpResponse* response) {
    using Handler = void (ApiManager::*)(HttpClient*, HttpResponse*);
    static const std::pair<const char*, Handler> handlers[] = {
        {"stope/update", &ApiManager::onStopeUpdate},
        {"player/invitecode_profile", &ApiManager::onPlayerProfile},
        {"gachashop", &ApiManager::onGachashop},
        {"friend/update", &ApiManager::onFriendUpdate},
        {"friend", &ApiManager::onAddFriendsData},
        {"visitedlogs", &ApiManager::onVisitorLog},
        {"present", &ApiManager::onPresent},
        {"present/update", &ApiManager::onPresentUpdate},
        {"rareshop", &ApiManager::onRareshop},
        {"factory/establish", &ApiManager::onFactoryEstablish},
        {"player/update_profile", &ApiManager::onPlayerUpdateProfile},
        {"player/update_name", &ApiManager::onPlayerUpdateName},
        {"quest/out", &ApiManager::onQuestOut},
        {"message", &ApiManager::onMessage},
        {"message/post", &ApiManager::onMessagePost},
        {"tutorial/update", &ApiManager::onTutorialUpdate},
    };
    for (const auto& h : handlers) {
        if (tag != h.first) continue;
        (this->*h.second)(nullptr, response);
        return true;
    }
    return false;
}

// Clears the previous answer, so that it cannot be taken for the new one while the request is out.
// The error text is not touched: a method that wants a preset has to set it after this call.
void ApiManager::remember(Endpoint e, engine::Ref* target, Sel callback) {
    m_ep[e].target.reset(target);
    m_ep[e].callback = callback;
    m_ep[e].answer = picojson::value();
}

// The target is looked up when the answer arrives, not when the request was sent. Without a target
// or a callback the answer's effects on the stores remain and nobody is told.
void ApiManager::call(Endpoint e) {
    engine::Ref* t = m_ep[e].target.get();
    Sel sel = m_ep[e].callback;
    if (!t || !sel) return;
    engine::RetainScope keep(t);  // the callback may close its own screen
    (t->*sel)();
}

// The type follows the kind of call: the get methods pass 0, the post methods 1 and the put
// methods 2. The answer comes back to this object, never directly to the screen.
void ApiManager::send(int type, const std::string& path, const std::string& body, const std::string& tag,
                      engine::network::SEL_HttpResponse handler) {
    NetworkManager::sharedInstance()->NetworkRequest(ServerConfig::domainUrl() + path, type, body, tag, this,
                                                     handler, false, Constants::CONTENT_TYPE_JSON);
}

// A request the game needs (progress, results): queued behind the one out.
void ApiManager::sendMustArrive(int type, const std::string& path, const std::string& body, const std::string& tag,
                                engine::network::SEL_HttpResponse handler) {
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(ServerConfig::domainUrl() + path, type, body, tag,
                                                               this, handler, Constants::CONTENT_TYPE_JSON);
}

// ---- support ----

void ApiManager::isMaintenance(const std::string& message) { NetworkManager::showMaintenance(message); }

// Returns a text to show, not a yes or no. A failure the network manager classes as the server's
// gets the master data's message, or the built-in one if that row is missing or empty; other
// failures get the general network text.
std::string ApiManager::IsServerError(HttpResponse* response) {
    if (NetworkManager::sharedInstance()->IsServerError(response)) {
        String* master = DbUtilities::sharedInstance()->getMessage("TXT_CONST_NETWORK_SERVERERROR");
        if (master && !master->getString().empty()) return master->getString();
        return JP::TXT_CONST_NETWORK_SERVERERROR_FALLBACK;
    }
    return JP::TXT_CONST_NETWORK_FAILED;
}

// Prefers the message the server put in the answer and falls back to a general text. Handlers that
// treat refusals and unreadable answers alike use it, because read fills in its message only for
// refusals.
std::string ApiManager::MakeErrorMessage(HttpResponse* response) {
    picojson::value json;
    if (Utilities::httpResponseToJSON(response, json)) {
        std::string msg = JsonRead::toText(JsonRead::member(json, "errmsg"));
        engine::log("ApiManager errmsg: %s", msg.c_str());
        // An empty text would read as success to the caller.
        if (!msg.empty()) return msg;
    }
    return IsServerError(response);
}

void ApiManager::noOperation() { engine::log("ApiManager::noOperation()"); }

// Sorts an answer for the handlers. The errcode and errmsg arguments are written only for a
// refusal or maintenance, so a handler must not use them after Unreadable. The stores are not
// changed here; that is left to the handler's Success branch.
ApiManager::Outcome ApiManager::read(Endpoint e, HttpResponse* response, picojson::value& json, int& errcode,
                                     std::string& errmsg) {
    // Called before the body is looked at, so the network manager gets to see each response,
    // including those that cannot be parsed.
    bool ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
    bool parsed = Utilities::httpResponseToJSON(response, json) && json.is<picojson::object>();
    // Only an answer the rule takes is kept (a refused one may be huge).
    m_ep[e].answer = picojson::value();
    if (!parsed) {
        json = picojson::value();
        return Outcome::Unreadable;
    }
    const picojson::value* refusal = JsonRead::member(json, "errcode");
    // A non-zero numeric errcode is a refusal even when the request itself went through. So
    // {"errcode": 0} or no errcode goes on to the reading rule, while {"errcode": 1011001} goes on
    // to the error part below. A failed request with a readable body lands there too.
    if (ok && !(refusal && JsonRead::isNumber(refusal) && refusal->get<double>() != 0)) {
        if (acceptable(e, json)) {
            m_ep[e].answer = json;
            return Outcome::Success;
        }
        engine::log("ApiManager: an answer that breaks the reading rule is refused");
        return Outcome::Unreadable;
    }
    // A refusal is kept without the reading rule, since the rule asks for success data that a
    // refusal need not carry.
    m_ep[e].answer = json;
    errcode = JsonRead::toInt(JsonRead::member(json, "errcode"));
    errmsg = JsonRead::toText(JsonRead::member(json, "errmsg"));
    engine::log("ApiManager: errcode %d: %s", errcode, errmsg.c_str());
    // The notice is shown from here and the handlers return at once, so the waiting screen's
    // callback does not run. A screen must not depend on it to clean up in this case.
    if (errcode == Constants::ERRCODE_MAINTENANCE) {
        isMaintenance(errmsg);
        return Outcome::Maintenance;
    }
    // A refusal without a message still has to read as a failure.
    if (errmsg.empty()) errmsg = IsServerError(response);
    return Outcome::ServerError;
}

// Dotted names are paths into the answer. When one is missing, read reports Unreadable, so the
// handler never reaches its store updates and the old data stays whole. An endpoint without a case
// of its own needs playerdata.
bool ApiManager::acceptable(Endpoint e, const picojson::value& answer) {
    // What each endpoint applies whatever it holds must be there; what it
    // applies only "when it is an array" may be absent.
    switch (e) {
        // The handlers of these two pass playercurrencies to the currency store without a check of
        // their own, so its presence has to be settled here.
        case kStope:
        case kRareshop: return AnswerRule::accept(answer, {"playerdata.playercurrencies"});
        // Currencies and factories are both applied unchecked by onFactoryEstablish, hence both
        // are required.
        case kFactory: return AnswerRule::accept(answer, {"playerdata.playercurrencies", "playerdata.playerfactory"});
        case kFriendUpdate: return AnswerRule::accept(answer);  // an empty 200 is the request done
        case kPresent: return AnswerRule::accept(answer, {"data.playerpresents"});
        // Currencies, items and units are not listed because onPresentUpdate applies each of them
        // only if it is an array.
        case kPresentUpdate: return AnswerRule::accept(answer, {"playerdata", "balance"});
        // The drawn units and what the presentation shows of them.
        case kGacha: return AnswerRule::accept(answer, {"playerdata.playercards", "balance.Card"});
        // The lists replace the friend store whole.
        case kFriends:
            return AnswerRule::accept(answer, {"playerdata.friends", "playerdata.friend_confirmations"});
        case kMessage: return AnswerRule::accept(answer, {"messages"});
        case kProfile:
        case kMessagePost: return AnswerRule::accept(answer);
        default: return AnswerRule::accept(answer, {"playerdata"});
    }
}

// Leaves the units as they are when the answer has no card array. Otherwise the unit store and the
// player get the same array, so the two cannot end up with different units.
void ApiManager::applyUnits(const picojson::value& playerdata) {
    const picojson::value& cards = at(playerdata, "playercards");
    if (!cards.is<picojson::array>()) return;
    Array* units = UnitManager::jsonToCcarray(cards);
    UnitManager::sharedInstance()->setUnitData(units);
    Player::sharedInstance()->setPlayerUnit(units);
}

// The friendship rows of an answer's "playerdata" replace the friend store.
void ApiManager::replaceFriends(const picojson::value& playerdata) {
    // Without the rows (an empty answer) the store stays as it is.
    if (!JsonRead::isArray(JsonRead::member(playerdata, "friends")) &&
        !JsonRead::isArray(JsonRead::member(playerdata, "friend_confirmations")))
        return;
    // The list is emptied once and then filled from both groups. One group is enough to get here:
    // an answer with only friends still clears the old confirmations as well.
    FriendManager* friends = FriendManager::sharedInstance();
    friends->removeFriendList();
    friends->addFriendsWithJson(at(playerdata, "friends"));
    friends->addFriendsWithJson(at(playerdata, "friend_confirmations"));
}

// ---- power core ----

void ApiManager::putStopeUpdate(const std::string& ownerPlayerId, engine::Ref* target, Sel callback) {
    remember(kStope, target, callback);
    // Needed as a preset: onStopeUpdate leaves the text alone when the answer is unreadable, so
    // without this line an empty text from an earlier success would read as success again.
    m_ep[kStope].error = JP::TXT_CONST_NETWORK_FAILED;
    Dictionary* body = Dictionary::create();
    body->setObject(str(ownerPlayerId), "player_id");
    send(2, "stope/update", Utilities::outputDictionary(body), "stope/update",
         httpresponse_selector(&ApiManager::onStopeUpdate));
}

void ApiManager::onStopeUpdate(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kStope, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: break;  // the preset text stays, the result too
        case Outcome::ServerError:
            // Two codes have a text of their own; any other refusal shows the message that read
            // prepared.
            m_ep[kStope].error = code == ERR_STOPE_COOLDOWN   ? JP::TXT_API_STOPE_COOLDOWN
                                 : code == ERR_LOGIN_REQUIRED ? JP::TXT_API_LOGIN_REQUIRED
                                                              : msg;
            break;
        case Outcome::Success: {
            const picojson::value& pd = at(json, "playerdata");
            CurrencyManager* currencies = CurrencyManager::sharedInstance();
            static const std::pair<int, const char*> lines[] = {{1, "ゼルトコイン: %d -> %d\n"},
                                                                {2, "ゼルトゴールド: %d -> %d\n"},
                                                                {3, "ゼルトメダル: %d -> %d\n"},
                                                                {4, "マテリアル: %d -> %d\n"}};
            // Indexed directly by currency id 1 to 4, so slot 0 stays unused. The quantities have
            // to be taken before the store is loaded with the new ones below, or no gain could be
            // seen.
            int before[5] = {0};
            for (const auto& l : lines)
                if (Currency* c = currencies->getCurrency(l.first)) before[l.first] = c->getQuantity();
            currencies->initWithJsonValue(at(pd, "playercurrencies"));
            std::string summary = std::string(JP::TXT_API_STOPE_DONE) + JP::TXT_API_STOPE_CURRENCIES;
            for (const auto& l : lines) {
                Currency* c = currencies->getCurrency(l.first);
                int after = c ? c->getQuantity() : 0;
                // Only gains are listed. Currency 1 going from 100 to 150 adds a line with "100 ->
                // 150"; an unchanged or lower amount adds nothing.
                if (after > before[l.first]) {
                    char line[128];
                    // The format comes from the table above, so each of its entries must keep
                    // exactly two %d, for the old and the new amount in that order.
                    std::snprintf(line, sizeof line, l.second, before[l.first], after);
                    summary += line;
                }
            }
            const picojson::value& items = at(pd, "playeritems");
            // The item part is written only when the answer brings an item list. The lines
            // themselves come from balance.Item, which maps an item id to the number received,
            // while playeritems is what the store is loaded from.
            if (items.is<picojson::array>()) {
                summary += JP::TXT_API_STOPE_ITEMS;
                const picojson::value& got = at(at(json, "balance"), "Item");
                if (got.is<picojson::object>()) {
                    for (const auto& kv : got.get<picojson::object>()) {
                        // Object keys are text in JSON, so the id is parsed from the key. Text
                        // that is not a number gives 0, and a value too large for an int is
                        // clamped.
                        int id = JsonRead::clampToInt(std::strtod(kv.first.c_str(), nullptr));
                        std::string name = DbUtilities::sharedInstance()->convertThingToName("Item", id);
                        char line[512];
                        std::snprintf(line, sizeof line, "%s を %d 個獲得しました\n", name.c_str(),
                                      JsonRead::toInt(&kv.second));
                        summary += line;
                    }
                }
                ItemManager::sharedInstance()->initWithJson(items);
            }
            // Set only on success, so after a failure the summary still belongs to the last
            // successful run; the error text has to be checked first.
            m_stopeResult = summary;
            m_ep[kStope].error.clear();
            break;
        }
    }
    call(kStope);
}

// ---- profiles ----

void ApiManager::getPlayerProfile(const std::string& inviteCode, engine::Ref* target, Sel callback) {
    remember(kProfile, target, callback);
    m_ep[kProfile].error = JP::TXT_CONST_NETWORK_FAILED;
    // An empty code asks for the player's own profile. Both paths share the tag and the handler,
    // so the result is read the same way. The code goes into a query string and is encoded so that
    // characters such as & cannot split it.
    std::string path = inviteCode.empty() ? std::string("player/profile")
                                          : "player/invitecode_profile?invitecode=" + Utilities::urlEncode(inviteCode);
    sendMustArrive(0, path, std::string(), "player/invitecode_profile", httpresponse_selector(&ApiManager::onPlayerProfile));
}

void ApiManager::onPlayerProfile(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    // Dropped before the answer is sorted, so every outcome except Success leaves no profile, and
    // a screen cannot show the previously found player by mistake.
    replaceRetained<PlayerModel>(m_profile, nullptr);
    switch (read(kProfile, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable:
            // The code is 0 both here and on success; only the error text tells the two apart.
            m_profileErrorCode = 0;
            m_ep[kProfile].error = JP::TXT_CONST_NETWORK_FAILED;
            break;
        case Outcome::ServerError:
            m_profileErrorCode = code;
            // An unknown player is an ordinary result of a search and gets its own text; the other
            // codes show the server's message.
            m_ep[kProfile].error = code == ERR_PLAYER_NOT_FOUND ? JP::TXT_API_FRIEND_NOT_FOUND : msg;
            break;
        case Outcome::Success: {
            PlayerModel* p = PlayerModel::create();
            if (p) p->initWithJson(json);
            replaceRetained<PlayerModel>(m_profile, p);
            m_profileErrorCode = 0;
            m_ep[kProfile].error.clear();
            break;
        }
    }
    call(kProfile);
}

// ---- lottery ----

void ApiManager::setGachaResultsForTests(int gachaId, Array* resultInfo, Array* getInfo) {
    m_gachaId = gachaId;
    replaceRetained<Array>(m_gachaResultInfo, resultInfo);
    replaceRetained<Array>(m_gachaGetInfo, getInfo);
    m_ep[kGacha].error.clear();
}

void ApiManager::postGachashop(int gachaId, int count, engine::Ref* target, Sel callback) {
    remember(kGacha, target, callback);
    m_gachaId = gachaId;
    m_gachaNetworkError = true;
    // For the tutorial's draw the body is an empty object, so count is not sent. Tag and handler
    // are those of a normal draw, and the result arrives in the same form.
    if (gachaId == -1) {
        // The tutorial's draw is the game's step, not a press: it waits its turn.
        sendMustArrive(1, "tutorial/gacha", "{}", "gachashop", httpresponse_selector(&ApiManager::onGachashop));
        return;
    }
    // For id 12 and count 10 the body nests as {"gacha": {"id": "12", "quantity": "10", "options":
    // {"reason": "gacha:12"}}}. The numbers travel as text here.
    Dictionary* options = Dictionary::create();
    options->setObject(str("gacha:" + num(gachaId)), "reason");
    Dictionary* gacha = Dictionary::create();
    gacha->setObject(str(num(gachaId)), "id");
    gacha->setObject(str(num(count)), "quantity");
    gacha->setObject(options, "options");
    Dictionary* body = Dictionary::create();
    body->setObject(gacha, "gacha");
    send(1, "gachashop", Utilities::outputDictionary(body), "gachashop", httpresponse_selector(&ApiManager::onGachashop));
}

namespace {

// Owned units of a card (of several, the last in unique-id order), from a retained copy of the store.
Unit* lastUnitOfCard(const std::map<std::string, Unit*>& units, int cardId) {
    Unit* found = nullptr;
    // The map is ordered by text, so a later key overwrites an earlier match, and the key "9"
    // comes after "10".
    for (const auto& kv : units)
        if (kv.second && kv.second->getCardId() == cardId) found = kv.second;
    return found;
}

// Loading new units may release the old ones, so each unit gets an extra reference that keeps the
// copied pointers usable. Every copy has to be given to releaseAll once.
std::map<std::string, Unit*> retainedCopy(const std::map<std::string, Unit*>& units) {
    std::map<std::string, Unit*> copy = units;
    for (auto& kv : copy)
        if (kv.second) kv.second->retain();
    return copy;
}

void releaseAll(std::map<std::string, Unit*>& units) {
    for (auto& kv : units)
        if (kv.second) kv.second->release();
    units.clear();
}

// Without a unit the same keys are written with 0, so a reader finds the full set for the prefix.
// The prefix "new_" gives new_vigility_count, new_max_level and so on.
void putUnitValues(Dictionary* entry, const char* prefix, Unit* unit) {
    std::string p = prefix;
    entry->setObject(Integer::create(unit ? unit->getVigilityCount() : 0), p + "vigility_count");
    entry->setObject(Integer::create(unit ? unit->getMaxLevel() : 0), p + "max_level");
    entry->setObject(Integer::create(unit ? unit->getVqBonus() : 0), p + "vq_bonus");
    entry->setObject(Integer::create(unit ? unit->getMaxWeaponCount() : 0), p + "max_weapon_count");
    entry->setObject(Integer::create(unit ? unit->getMaxChipCount() : 0), p + "max_chip_count");
}

}  // namespace

void ApiManager::onGachashop(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    // Made before the outcome is known, so that a failed draw replaces the previous results with
    // empty lists. Maintenance returns earlier and leaves the previous ones in place.
    Array* resultInfo = Array::create();
    Array* getInfo = Array::create();
    Outcome outcome = read(kGacha, response, json, code, msg);
    if (outcome == Outcome::Maintenance) return;
    if (outcome == Outcome::Unreadable) {
        m_gachaNetworkError = true;
        m_ep[kGacha].error = IsServerError(response);
    } else if (outcome == Outcome::ServerError) {
        m_gachaNetworkError = false;
        m_ep[kGacha].error = msg;
    } else {
        UnitManager* store = UnitManager::sharedInstance();
        // Taken before applyUnits changes the store. Comparing with this copy is the only way to
        // tell below whether a card was owned before the draw.
        std::map<std::string, Unit*> before = retainedCopy(store->getUnitList());
        const picojson::value& pd = at(json, "playerdata");
        applyUnits(pd);
        std::map<std::string, Unit*> after = retainedCopy(store->getUnitList());
        const picojson::value& currencies = at(pd, "playercurrencies");
        // The reading rule does not ask for currencies in a draw's answer, so they are checked
        // here, and a missing list leaves the store as it is.
        if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
        const picojson::value& cards = at(at(json, "balance"), "Card");
        if (cards.is<picojson::object>()) {
            // balance.Card maps a card id to the number drawn. {"501": 3} gives one summary entry
            // with num 3 in resultInfo and three single entries in getInfo.
            for (const auto& kv : cards.get<picojson::object>()) {
                int cardId = JsonRead::clampToInt(std::strtod(kv.first.c_str(), nullptr));
                int count = JsonRead::toInt(&kv.second);
                UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
                // A card without a template is still listed, with an empty name and rarity 0, so
                // the number of drawn cards stays right.
                int rarity = tpl ? tpl->getRarity() : 0;
                Dictionary* entry = Dictionary::create();
                entry->setObject(str(tpl ? tpl->getName() : std::string()), "name");
                entry->setObject(Integer::create(count), "num");
                entry->setObject(Integer::create(cardId), "card_id");
                entry->setObject(Integer::create(rarity), "rarity");
                Unit* old = lastUnitOfCard(before, cardId);
                Unit* now = lastUnitOfCard(after, cardId);
                putUnitValues(entry, "new_", now);
                // Judged by the card, not by the unit: a further copy of a card already owned is
                // not new and is shown against the values of the owned one.
                bool isNew = old == nullptr;
                if (!isNew) {
                    entry->setObject(engine::Bool::create(false), "is_new");
                    entry->setObject(engine::Bool::create(true), "is_show_old");
                    putUnitValues(entry, "old_", old);
                } else {
                    entry->setObject(engine::Bool::create(true), "is_new");
                    // A new card drawn more than once has no earlier unit to compare with, so a
                    // level 1 unit without exp stands in for the old side. With a single copy no
                    // old values are written and is_show_old is false.
                    if (count > 1) {
                        Dictionary* fresh = Dictionary::create();
                        fresh->setObject(str("none"), "id");
                        fresh->setObject(str(num(cardId)), "card_id");
                        fresh->setObject(str("1"), "level");
                        fresh->setObject(str("1"), "skill_level");
                        fresh->setObject(str("0"), "exp");
                        fresh->setObject(str("0"), "vigility_count");
                        fresh->setObject(str("0"), "created_at");
                        fresh->setObject(str("0"), "lock");
                        putUnitValues(entry, "old_", Unit::createWithDictionary(fresh));
                        entry->setObject(engine::Bool::create(true), "is_show_old");
                    } else {
                        entry->setObject(engine::Bool::create(false), "is_show_old");
                    }
                }
                resultInfo->addObject(entry);
                // Only the first copy of a new card is marked: three copies give true, false,
                // false. At most 1000 entries are made per card, so a huge count cannot flood the
                // list; num in the summary keeps the full count.
                for (int i = 0; i < count && i < 1000; ++i) {
                    Dictionary* g = Dictionary::create();
                    g->setObject(Integer::create(cardId), "card_id");
                    g->setObject(Integer::create(rarity), "rarity");
                    g->setObject(engine::Bool::create(i == 0 && isNew), "is_new");
                    getInfo->addObject(g);
                }
            }
        }
        // Released after the loop because the entries are filled from these units. The values were
        // copied into the entries, which no longer need the units afterwards.
        releaseAll(before);
        releaseAll(after);
        m_ep[kGacha].error.clear();
    }
    replaceRetained<Array>(m_gachaResultInfo, resultInfo);
    replaceRetained<Array>(m_gachaGetInfo, getInfo);
    call(kGacha);
}

// ---- friends ----

void ApiManager::putFriendUpdate(const std::string& playerId, const std::string& playerName,
                                 const std::string& resultText, bool accept, engine::Ref* target, Sel callback) {
    remember(kFriendUpdate, target, callback);
    m_friendName = playerName;
    // The success text is composed now, since the answer does not bring one. onFriendUpdate
    // replaces it only on a failure.
    m_friendUpdateText = playerName + resultText;
    m_ep[kFriendUpdate].error = m_friendUpdateText;
    Dictionary* entry = Dictionary::create();
    entry->setObject(str(playerId), "player_id");
    // The same request serves both decisions; the body is {"friends": [{"player_id": ...,
    // "request": "ok"}]} or the same with "cancel".
    entry->setObject(str(accept ? "ok" : "cancel"), "request");
    Array* friends = Array::create();
    friends->addObject(entry);
    Dictionary* body = Dictionary::create();
    body->setObject(friends, "friends");
    send(2, "friend/update", Utilities::outputDictionary(body), "friend/update",
         httpresponse_selector(&ApiManager::onFriendUpdate));
}

void ApiManager::onFriendUpdate(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kFriendUpdate, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: m_friendUpdateText = JP::TXT_CONST_NETWORK_FAILED; break;
        case Outcome::ServerError:
            // Already being friends and still waiting for approval have their own texts; other
            // refusals show the server's message.
            m_friendUpdateText = code == ERR_ALREADY_FRIEND     ? JP::TXT_API_ALREADY_FRIEND
                                 : code == ERR_WAITING_APPROVAL ? JP::TXT_API_WAITING_APPROVAL
                                                                : msg;
            break;
        case Outcome::Success: {
            replaceFriends(at(json, "playerdata"));
            break;  // the text stays name + result text
        }
    }
    // Holds the text to show for every outcome that gets here, so for this endpoint a filled error
    // does not mean failure.
    m_ep[kFriendUpdate].error = m_friendUpdateText;
    // Three cases: a living target with a callback is called and can show the text itself; if no
    // target or no callback was ever given, a dialog is shown from here; if the target was given
    // but has gone since, nothing appears, because its screen is closed.
    engine::Ref* t = m_ep[kFriendUpdate].target.get();
    if (t && m_ep[kFriendUpdate].callback) {
        call(kFriendUpdate);
    } else if (!m_ep[kFriendUpdate].target.wasSet() || !m_ep[kFriendUpdate].callback) {
        NetworkDialog::Request d;
        d.text = m_friendUpdateText;
        d.kind = NetworkDialog::kOk;
        NetworkDialog::show(d);
    }
}

void ApiManager::getAddFriendsData(engine::Ref* target, Sel callback, Sel retry) {
    remember(kFriends, target, callback);
    // Kept apart from the endpoint's own target and callback, as retry serves only the unreadable
    // case, where it is handed to the network manager's error handling.
    m_friendsRetryTarget.reset(target);
    m_friendsRetry = retry;
    send(0, "friend", std::string(), "friend", httpresponse_selector(&ApiManager::onAddFriendsData));
}

void ApiManager::onAddFriendsData(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kFriends, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable:
            // The normal callback does not run on this path. The failure goes to the network
            // manager together with the retry method, so the screen hears of it through retry, if
            // at all.
            NetworkManager::sharedInstance()->cancellRequest("friend");
            NetworkManager::sharedInstance()->receivedError(json, response, JP::TXT_CONST_NETWORK_FAILED,
                                                            m_friendsRetryTarget.get(), m_friendsRetry);
            return;
        // A refusal leaves the friend store unchanged and is reported through the normal callback,
        // unlike an unreadable answer.
        case Outcome::ServerError: m_ep[kFriends].error = msg; break;
        case Outcome::Success: {
            replaceFriends(at(json, "playerdata"));
            FriendManager::sharedInstance()->addFriendsInfoWithJson(at(json, "othersdata"));
            m_ep[kFriends].error.clear();
            break;
        }
    }
    call(kFriends);
}

void ApiManager::getVisitorLog(engine::Ref* target, Sel callback) {
    remember(kVisitor, target, callback);
    // Asks for the first page of 20 entries only; further pages are not fetched here.
    send(0, "player/visitedlogs?page=1&per=20", std::string(), "visitedlogs",
         httpresponse_selector(&ApiManager::onVisitorLog));
}

void ApiManager::onVisitorLog(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    Outcome o = read(kVisitor, response, json, code, msg);
    if (o == Outcome::Maintenance) return;
    if (o == Outcome::Success) {
        FriendManager::sharedInstance()->updateVisitorList(json);
        m_ep[kVisitor].error.clear();
    } else {
        // Refusals and unreadable answers share this line, so the response is read once more for
        // its message: msg is empty when the answer was unreadable.
        m_ep[kVisitor].error = MakeErrorMessage(response);
    }
    call(kVisitor);
}

// ---- presents ----

void ApiManager::getPresent(engine::Ref* target, Sel callback) {
    remember(kPresent, target, callback);
    // The home asks on its own when it opens, often while the previous
    // screen's progress report is still out: the list waits for it.
    sendMustArrive(0, "present?page=1&per=50", std::string(), "present", httpresponse_selector(&ApiManager::onPresent));
}

void ApiManager::onPresent(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kPresent, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable:
            // Handled like the friend list but without a retry target, so the requesting screen
            // gets no call at all. Its present list stays as it was.
            NetworkManager::sharedInstance()->cancellRequest("present");
            NetworkManager::sharedInstance()->receivedError(json, response, JP::TXT_CONST_NETWORK_FAILED, nullptr,
                                                            nullptr);
            return;
        case Outcome::ServerError: m_ep[kPresent].error = msg; break;
        case Outcome::Success:
            // Removed first because the new rows are added to the list; otherwise each refresh
            // would show the presents again.
            PresentManager::sharedInstance()->removePresentList();
            PresentManager::sharedInstance()->addPresentsWithJson(at(at(json, "data"), "playerpresents"));
            m_ep[kPresent].error.clear();
            break;
    }
    call(kPresent);
}

void ApiManager::putPresentUpdate(engine::Array* presentIds, engine::Ref* target, Sel callback) {
    remember(kPresentUpdate, target, callback);
    Dictionary* body = Dictionary::create();
    // A null list is sent as an empty array, so the field is present in every body.
    body->setObject(presentIds ? static_cast<engine::Ref*>(presentIds) : Array::create(), "playerpresent_ids");
    send(2, "present/update", Utilities::outputDictionary(body), "present/update",
         httpresponse_selector(&ApiManager::onPresentUpdate));
}

void ApiManager::onPresentUpdate(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kPresentUpdate, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: m_ep[kPresentUpdate].error = IsServerError(response); break;
        case Outcome::ServerError:
            // A present that no longer exists has its own text; the other codes use the server's
            // message.
            m_ep[kPresentUpdate].error = code == ERR_NO_PRESENT ? JP::TXT_CONST_NETWORK_PRESENT_NOTEXIST : msg;
            break;
        case Outcome::Success: {
            const picojson::value& pd = at(json, "playerdata");
            Player::sharedInstance()->initWithJson(pd);
            const picojson::value& currencies = at(pd, "playercurrencies");
            if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
            // What was received is kept for the screen to show after the callback. It is replaced
            // only on success, so after a failure the receipts of the last success are still there
            // and the error has to be checked first.
            replaceRetained<Array>(m_presentReceipts,
                                   DbUtilities::sharedInstance()->convertBalanceJsonToCcarray(at(json, "balance")));
            const picojson::value& items = at(pd, "playeritems");
            if (items.is<picojson::array>()) ItemManager::sharedInstance()->initWithJson(items);
            // Presents can hold cards, so the units are refreshed too; without a card list in the
            // answer this does nothing.
            applyUnits(pd);
            m_ep[kPresentUpdate].error.clear();
            break;
        }
    }
    call(kPresentUpdate);
}

// ---- exchange and facilities ----

void ApiManager::postRareshop(int articleId, int count, engine::Ref* target, Sel callback) {
    remember(kRareshop, target, callback);
    // Article 7 taken twice gives {"rare": {"id": "7", "quantity": "2"}}, with both numbers as
    // text.
    Dictionary* rare = Dictionary::create();
    rare->setObject(str(num(articleId)), "id");
    rare->setObject(str(num(count)), "quantity");
    Dictionary* body = Dictionary::create();
    body->setObject(rare, "rare");
    send(1, "rareshop", Utilities::outputDictionary(body), "rareshop", httpresponse_selector(&ApiManager::onRareshop));
}

void ApiManager::onRareshop(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kRareshop, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: m_ep[kRareshop].error = JP::TXT_CONST_NETWORK_FAILED; break;
        case Outcome::ServerError: m_ep[kRareshop].error = msg; break;
        case Outcome::Success: {
            const picojson::value& pd = at(json, "playerdata");
            Player::sharedInstance()->initWithJson(pd);
            // Applied without a check because acceptable has already required the currencies for
            // this endpoint. Items and cards are optional and therefore tested.
            CurrencyManager::sharedInstance()->initWithJsonValue(at(pd, "playercurrencies"));
            const picojson::value& items = at(pd, "playeritems");
            if (items.is<picojson::array>()) ItemManager::sharedInstance()->initWithJson(items);
            applyUnits(pd);
            m_ep[kRareshop].error.clear();
            break;
        }
    }
    call(kRareshop);
}

void ApiManager::putFactoryEstablish(int factoryId, int level, engine::Ref* target, Sel callback) {
    remember(kFactory, target, callback);
    Dictionary* body = Dictionary::create();
    // Level and id are sent as numbers here, not as text like the ids of the exchange and the
    // lottery.
    body->setObject(Integer::create(level), "level");
    body->setObject(Integer::create(factoryId), "factory_id");
    send(2, "factory/establish", Utilities::outputDictionary(body), "factory/establish",
         httpresponse_selector(&ApiManager::onFactoryEstablish));
}

void ApiManager::onFactoryEstablish(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kFactory, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: m_ep[kFactory].error = JP::TXT_CONST_NETWORK_FAILED; break;
        case Outcome::ServerError: m_ep[kFactory].error = msg; break;
        case Outcome::Success: {
            // The levels have to be read before initWithJson replaces them. After raising factory
            // 1 from 3 to 4, m_oldBaseLevel is 3 while the store says 4, so a screen can show the
            // change. A factory not there yet counts as level 0.
            PlayerFactory* factories = PlayerFactory::sharedInstance();
            Factory* base = factories->getFactoryWithId(1);
            Factory* maker = factories->getFactoryWithId(2);
            m_oldBaseLevel = base ? base->getLevel() : 0;
            m_oldEquipmakerLevel = maker ? maker->getLevel() : 0;
            const picojson::value& pd = at(json, "playerdata");
            Player::sharedInstance()->initWithJson(pd);
            CurrencyManager::sharedInstance()->initWithJsonValue(at(pd, "playercurrencies"));
            factories->initWithJson(at(pd, "playerfactory"));
            m_ep[kFactory].error.clear();
            break;
        }
    }
    call(kFactory);
}

// ---- profile comment and name ----

void ApiManager::putPlayerUpdateProfile(const std::string& comment, engine::Ref* target, Sel callback) {
    remember(kProfileUpdate, target, callback);
    Dictionary* body = Dictionary::create();
    body->setObject(str(comment), "profile");
    sendMustArrive(2, "player/update_profile", Utilities::outputDictionary(body), "player/update_profile",
                   httpresponse_selector(&ApiManager::onPlayerUpdateProfile));
}

void ApiManager::onPlayerUpdateProfile(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kProfileUpdate, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        case Outcome::Unreadable: m_ep[kProfileUpdate].error = JP::TXT_CONST_NETWORK_FAILED; break;
        case Outcome::ServerError: m_ep[kProfileUpdate].error = msg; break;
        case Outcome::Success:
            // The player changes only from the server's answer, so a refused comment never appears
            // as if it had been saved.
            Player::sharedInstance()->initWithJson(at(json, "playerdata"));
            m_ep[kProfileUpdate].error.clear();
            break;
    }
    call(kProfileUpdate);
}

void ApiManager::putPlayerUpdateName(const std::string& name, engine::Ref* target, Sel callback) {
    remember(kNameUpdate, target, callback);
    Dictionary* body = Dictionary::create();
    body->setObject(str(name), "name");
    sendMustArrive(2, "player/update_name", Utilities::outputDictionary(body), "player/update_name",
                   httpresponse_selector(&ApiManager::onPlayerUpdateName));
}

void ApiManager::onPlayerUpdateName(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    switch (read(kNameUpdate, response, json, code, msg)) {
        case Outcome::Maintenance: return;
        // This endpoint's text ends in a line break, so comparing it with the plain constant will
        // not match.
        case Outcome::Unreadable: m_ep[kNameUpdate].error = std::string(JP::TXT_CONST_NETWORK_FAILED) + "\n"; break;
        case Outcome::ServerError: m_ep[kNameUpdate].error = msg; break;  // 1000025, 1000007 and the rest
        case Outcome::Success:
            // The new name is taken from the answer and not from what was sent, so the client
            // shows what the server stored.
            Player::sharedInstance()->initWithJson(at(json, "playerdata"));
            m_ep[kNameUpdate].error.clear();
            break;
    }
    (void)ERR_NAME_INVALID;
    (void)ERR_NAME_TOO_LONG;
    call(kNameUpdate);
}

// ---- mission end ----

void ApiManager::putQuestOut(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                             int questGradeLevel, bool victory, engine::Dictionary* things, engine::Array* playerIds,
                             engine::Ref* target, Sel callback) {
    remember(kQuestOut, target, callback);
    Dictionary* body = Dictionary::create();
    body->setObject(Integer::create(questCategoryId), "questcategory_id");
    body->setObject(str(categoryType), "category_type");
    body->setObject(Integer::create(categoryId), "category_id");
    body->setObject(Integer::create(questLevel), "quest_level");
    body->setObject(Integer::create(questGradeLevel), "questgrade_level");
    // The result travels as a word, not as a boolean.
    body->setObject(str(victory ? "win" : "lose"), "victory");
    // Null arguments become an empty object and an empty array, so both keys are in every body,
    // for example after a battle that gave nothing.
    body->setObject(things ? static_cast<engine::Ref*>(things) : Dictionary::create(), "things");
    body->setObject(playerIds ? static_cast<engine::Ref*>(playerIds) : Array::create(), "player_ids");
    sendMustArrive(2, "quest/out", Utilities::outputDictionary(body), "quest/out",
                   httpresponse_selector(&ApiManager::onQuestOut));
}

void ApiManager::onQuestOut(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    Outcome o = read(kQuestOut, response, json, code, msg);
    if (o == Outcome::Maintenance) return;
    if (o == Outcome::Success) {
        const picojson::value& pd = at(json, "playerdata");
        Player::sharedInstance()->initWithJson(pd);
        // Quest progress is taken from the answer and not worked out here, so on a failure the old
        // progress stays until a later answer brings the new one.
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(at(pd, "playerqueststatuses"));
        m_ep[kQuestOut].error.clear();
    } else {
        m_ep[kQuestOut].error = MakeErrorMessage(response);
    }
    call(kQuestOut);
}

// ---- messages ----

void ApiManager::getMessage(engine::Ref* target, Sel callback) {
    remember(kMessage, target, callback);
    send(0, "message?page=0&per=100", std::string(), "message", httpresponse_selector(&ApiManager::onMessage));
}

// Lets a screen give the list back once it is done with it; onMessage also uses it before building
// a new one.
void ApiManager::releaseGetMessageResult() { replaceRetained<Array>(m_messages, nullptr); }

void ApiManager::onMessage(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    Outcome o = read(kMessage, response, json, code, msg);
    if (o == Outcome::Maintenance) return;
    // Leaves before the old list is released, so after a failure the messages loaded earlier are
    // still there.
    if (o != Outcome::Success) {
        m_ep[kMessage].error = MakeErrorMessage(response);
        call(kMessage);
        return;
    }
    releaseGetMessageResult();
    Array* list = Array::create();
    const picojson::value& messages = at(json, "messages");
    // Without messages the joins are skipped and an empty list is stored, so a successful answer
    // always leaves a list and not null.
    if (messages.is<picojson::array>() && !messages.get<picojson::array>().empty()) {
        const picojson::value& others = at(json, "othersdata");
        // Three lookups give each message its sender's name and leader card. For sender 7 the name
        // comes from playeraccounts; the card goes through playerstatuses (7 to playercard 55) and
        // then playercards (55 to card_id 1203), so leader_card_id becomes "1203".
        std::map<std::string, std::string> names, statusCards;
        std::map<std::string, int> cardIds;
        // Ids may arrive as text or as numbers; both become text, so that 7 and "7" meet in the
        // maps. The 64-bit read keeps ids that would not fit an int.
        auto key = [](const picojson::value* v) {
            if (JsonRead::isText(v)) return v->get<std::string>();
            return std::to_string(JsonRead::toInt64(v));
        };
        if (const picojson::array* rows = JsonRead::asArray(JsonRead::member(others, "playeraccounts")))
            for (const auto& r : *rows) names[key(JsonRead::member(r, "player_id"))] = JsonRead::toText(JsonRead::member(r, "name"));
        if (const picojson::array* rows = JsonRead::asArray(JsonRead::member(others, "playerstatuses")))
            for (const auto& r : *rows)
                statusCards[key(JsonRead::member(r, "player_id"))] = key(JsonRead::member(r, "playercard_id"));
        if (const picojson::array* rows = JsonRead::asArray(JsonRead::member(others, "playercards")))
            for (const auto& r : *rows) cardIds[key(JsonRead::member(r, "id"))] = JsonRead::toInt(JsonRead::member(r, "card_id"));
        // The rows as engine values read straight from the answer's text by
        // the engine's reader (the tree above serves the reading rule and
        // the joins only); the tree's rows are converted only if the text
        // cannot be read again.
        const picojson::array& tree = messages.get<picojson::array>();
        // Owned by this block and released at its end. The rows are part of it, so it has to live
        // until the loop is done.
        engine::Ref* whole = nullptr;
        if (const std::vector<char>* body = response->getResponseData())
            whole = engine::Ref::createWithJsonText(body->data(), body->size());
        Dictionary* top = engine::as<Dictionary>(whole);
        Array* rows = top ? engine::as<Array>(top->objectForKey("messages")) : nullptr;
        // Rows of the two readings are paired by index, so they are used together only if their
        // counts agree; otherwise each row is converted from the tree.
        const bool readAgain = rows && rows->count() == tree.size();
        for (std::size_t i = 0; i < tree.size(); ++i) {
            const picojson::value& m = tree[i];
            engine::Ref* made = readAgain ? rows->objectAtIndex(i) : engine::Ref::createWithJsonValue(m);
            // A row from the array is borrowed while a converted one is owned. The extra reference
            // puts both in the same state, so the single release at the end of the loop body fits
            // either way.
            if (readAgain && made) made->retain();
            Dictionary* d = engine::as<Dictionary>(made);
            // A row that is not an object is left out of the list, but its reference is still
            // released below.
            if (d) {
                std::string from = key(JsonRead::member(m, "from_player_id"));
                d->setObject(str(names.count(from) ? names[from] : std::string()), "name");
                // Stays 0 when either link is missing, that is, when the sender has no status row
                // or its card is not among the playercards. An unknown sender likewise gets an
                // empty name, and the message is still listed.
                int card = 0;
                auto sc = statusCards.find(from);
                if (sc != statusCards.end() && cardIds.count(sc->second)) card = cardIds[sc->second];
                d->setObject(String::createWithFormat("%d", card), "leader_card_id");
                list->addObject(d);
            }
            if (made) made->release();
        }
        if (whole) whole->release();
    }
    replaceRetained<Array>(m_messages, list);
    m_ep[kMessage].error.clear();
    call(kMessage);
}

void ApiManager::postMessage(const std::string& toPlayerId, const std::string& text, engine::Ref* target, Sel callback) {
    remember(kMessagePost, target, callback);
    Dictionary* body = Dictionary::create();
    body->setObject(str(toPlayerId), "to_player_id");
    body->setObject(str(text), "summary");
    // Shares path and tag with getMessage; the request type and the handler tell the two apart.
    sendMustArrive(1, "message", Utilities::outputDictionary(body), "message", httpresponse_selector(&ApiManager::onMessagePost));
}

void ApiManager::onMessagePost(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    Outcome o = read(kMessagePost, response, json, code, msg);
    if (o == Outcome::Maintenance) return;
    // Only the error text is set. The sent message is not added to the loaded list, so a screen
    // that wants to show it has to fetch the messages again.
    m_ep[kMessagePost].error = o == Outcome::Success ? std::string() : MakeErrorMessage(response);
    call(kMessagePost);
}

// ---- tutorial ----

void ApiManager::putTutorialUpdate(int tutorialNo, int progress, engine::Ref* target, Sel callback) {
    remember(kTutorial, target, callback);
    Dictionary* body = Dictionary::create();
    // Both numbers are sent as text.
    body->setObject(String::createWithFormat("%d", tutorialNo), "tutorial_no");
    body->setObject(String::createWithFormat("%d", progress), "progress");
    sendMustArrive(2, "tutorial/update", Utilities::outputDictionary(body), "tutorial/update",
                   httpresponse_selector(&ApiManager::onTutorialUpdate));
}

void ApiManager::onTutorialUpdate(HttpClient*, HttpResponse* response) {
    picojson::value json;
    int code = 0;
    std::string msg;
    Outcome o = read(kTutorial, response, json, code, msg);
    if (o == Outcome::Maintenance) return;
    // Progress the server never heard of is sent again (it only sets a value,
    // so a repeat is harmless); a refusal is not.
    engine::network::HttpRequest* sent = response ? response->getHttpRequest() : nullptr;
    // The repeat needs an unreadable answer with response code -1 and the original request at
    // hand. The counter bounds it: without a connection the progress is sent kTutorialResendMax
    // more times, and then the failure goes to the screen.
    if (o == Outcome::Unreadable && sent && response->getResponseCode() == -1 &&
        m_tutorialResends < kTutorialResendMax) {
        ++m_tutorialResends;
        engine::log("ApiManager: tutorial progress unanswered; sent again (%d)", m_tutorialResends);
        // Address, body and tag are copied from the request that failed, and remember is not
        // called again, so the stored target and callback still wait for the final answer. The
        // return below keeps them from running before that.
        NetworkManager::sharedInstance()->NetworkRequestMustArrive(
            sent->getUrl(), 2, sent->getRequestDataText(), sent->getTag(), this,
            httpresponse_selector(&ApiManager::onTutorialUpdate), Constants::CONTENT_TYPE_JSON);
        return;
    }
    // Reset on any final outcome, refusals included, so the next progress report starts with its
    // full number of repeats.
    m_tutorialResends = 0;
    if (o == Outcome::Success) {
        Player::sharedInstance()->initWithJson(at(json, "playerdata"));
        m_ep[kTutorial].error.clear();
    } else {
        m_ep[kTutorial].error = MakeErrorMessage(response);
    }
    call(kTutorial);
}
