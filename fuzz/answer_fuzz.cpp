// Fuzz target of the answers the stores apply, beside the login answer's: the
// first byte picks the flow, the rest is the answer's text, delivered with
// status 200. Flow 0 is the login as the title reads it (the long lists made
// while the text is read, the reading rule, then every store); the others are
// the wrappers' handlers (draw, medal exchange, present list and receipt,
// friend list and update, quest result, power core, base reinforcement,
// messages, visits), then the shapes the screens read themselves (a party,
// units with holdings, tuning, a quest entry, cleared stages, the lottery's
// give-back of lent units): the rule with
// the members the screen requires, then the stores the screen fills.
// Whatever the bytes, nothing faults, an answer the rule refuses changes no
// store, and what an accepted one (of a wrapper or a screen) leaves holds no
// negative holding or present and no unit above its maximum level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipManager.h"
#include "Data/FriendManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerdataRows.h"
#include "Data/Present.h"
#include "Data/PresentManager.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/WeaponManager.h"
#include "FuzzSupport.h"
#include "Network/ApiManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Platform/Utilities.h"
#include "Title/TitleScene.h"
#include "engine/base/Ref.h"
#include "engine/network/HttpResponse.h"

namespace {

const char* const kTags[] = {"gachashop",   "rareshop",          "present",      "present/update",
                             "friend",      "friend/update",     "quest/out",    "stope/update",
                             "factory/establish", "message",     "visitedlogs",  "tutorial/update"};
constexpr std::size_t kTagCount = sizeof kTags / sizeof kTags[0];

const picojson::value& part(const picojson::value& v, const char* key) {
    static const picojson::value none;
    return v.is<picojson::object>() && v.contains(key) ? v.get(key) : none;
}

// A screen's reading: the members it requires, then what it fills.
struct ScreenFlow {
    std::vector<const char*> required;
    void (*apply)(const picojson::value& answer);
};

void applyParty(const picojson::value& answer) {
    engine::Array* decks = DeckManager::jsonToCcarray(part(part(answer, "playerdata"), "playerdecks"));
    Player::sharedInstance()->setPartyInfo(decks);
    DeckManager::sharedInstance()->initWithArray(decks);
}
void applyUnits(const picojson::value& answer) {
    const picojson::value& data = part(answer, "playerdata");
    if (part(data, "playercurrencies").is<picojson::array>())
        CurrencyManager::sharedInstance()->initWithJsonValue(part(data, "playercurrencies"));
    if (part(data, "playercards").is<picojson::array>()) {
        UnitManager::sharedInstance()->setUnitDataWithJson(part(data, "playercards"));
        Player::sharedInstance()->setPlayerUnit(UnitManager::jsonToCcarray(part(data, "playercards")));
    }
    Player::sharedInstance()->initWithJson(data);
}
void applyTuning(const picojson::value& answer) {
    const picojson::value& data = part(answer, "playerdata");
    ItemManager::sharedInstance()->initWithJson(part(data, "playeritems"));
    ForceChipManager::sharedInstance()->initWithJsonValue(part(data, "playerrunes"));
    if (part(data, "playerpassiveskills").is<picojson::array>())
        WeaponManager::sharedInstance()->initWithJsonValue(part(data, "playerpassiveskills"));
}
void applyQuestEntry(const picojson::value& answer) {
    const picojson::value& data = part(answer, "playerdata");
    Player::sharedInstance()->initWithJson(data);
    if (part(data, "playerqueststatuses").is<picojson::array>())
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(part(data, "playerqueststatuses"));
    QuestRescueUserManager::sharedInstance()->initWithJsonValue(part(data, "friends"), part(answer, "othersdata"));
}
// The lottery's give-back of the tutorial's lent units: the held units and the parties.
void applyGiveBack(const picojson::value& answer) {
    const picojson::value& data = part(answer, "playerdata");
    if (part(data, "playercards").is<picojson::array>() && !part(data, "playercards").get<picojson::array>().empty()) {
        engine::Array* units = UnitManager::jsonToCcarray(part(data, "playercards"));
        UnitManager::sharedInstance()->setUnitData(units);
        Player::sharedInstance()->setPlayerUnit(units);
    }
    if (part(data, "playerdecks").is<picojson::array>()) {
        engine::Array* rows = UnitManager::jsonToCcarray(part(data, "playerdecks"));
        Player::sharedInstance()->setPartyInfo(rows);
        DeckManager::sharedInstance()->initWithArray(rows);
    }
}
void applyClearedStages(const picojson::value& answer) {
    QuestManager::sharedInstance()->setQuestClearedCount(part(answer, "cleared_stages"));
}

const ScreenFlow kScreens[] = {
    {{"playerdata.playerdecks"}, applyParty},
    {{"playerdata"}, applyUnits},
    {{"playerdata.playeritems", "playerdata.playerrunes"}, applyTuning},
    {{"playerdata"}, applyQuestEntry},
    {{}, applyClearedStages},
    {{"playerdata"}, applyGiveBack},
};
constexpr std::size_t kScreenCount = sizeof kScreens / sizeof kScreens[0];

bool acceptedBy(const ScreenFlow& flow, const picojson::value& answer) {
    switch (flow.required.size()) {
        case 0: return AnswerRule::accept(answer);
        case 1: return AnswerRule::accept(answer, {flow.required[0]});
        default: return AnswerRule::accept(answer, {flow.required[0], flow.required[1]});
    }
}

// No holding below 0 and no unit above its maximum level.
bool holdingsSound() {
    for (int type = 1; type <= 5; ++type)
        if (CurrencyManager::sharedInstance()->getCurrencyQuantity(type) < 0) return false;
    for (Item* item : ItemManager::sharedInstance()->getItemList())
        if (item->getQuantity() < 0) return false;
    for (const auto& present : PresentManager::sharedInstance()->getPresentList())
        if (!present.second || present.second->getQuantity() < 0) return false;
    for (const auto& held : UnitManager::sharedInstance()->getUnitList()) {
        const Unit* unit = held.second;
        if (unit->getLevel() < 0 || (unit->getMaxLevel() > 0 && unit->getLevel() > unit->getMaxLevel())) return false;
    }
    return true;
}

// What the stores hold, in short.
unsigned long storesSum() {
    unsigned long sum = static_cast<unsigned long>(UnitManager::sharedInstance()->getUnitCount());
    for (int type = 1; type <= 5; ++type)
        sum = sum * 31 + static_cast<unsigned>(CurrencyManager::sharedInstance()->getCurrencyQuantity(type));
    sum = sum * 31 + ItemManager::sharedInstance()->getItemList().size();
    sum = sum * 31 + PresentManager::sharedInstance()->getPresentList().size();
    sum = sum * 31 + FriendManager::sharedInstance()->getFriendList().size();
    sum = sum * 31 + static_cast<unsigned>(Player::sharedInstance()->getLevel());
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Environment& env = fuzzsupport::environment();
    static bool quiet = [] {
        NetworkDialog::setPresenter([](const NetworkDialog::Request&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::size_t flow = data[0] % (kTagCount + 1 + kScreenCount);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    picojson::value answer;
    // The maintenance road replaces the scene; it is the transport's, not the stores'.
    if (Utilities::readIntoJSON(text, answer) && JsonRead::toInt(JsonRead::member(answer, "errcode")) ==
                                                             Constants::ERRCODE_MAINTENANCE)
        return 0;
    const unsigned long before = storesSum();
    bool refused = false;
    if (flow == 0) {
        PlayerdataRows lists;
        picojson::value tree;
        bool parsed = Utilities::readIntoJSON(text, tree, lists.routes(), PlayerdataRows::kListCount);
        if (parsed && TitleLayer::acceptLoginAnswer(tree, &lists))
            TitleLayer::applyLoginAnswer(tree, &lists);
        else
            refused = true;
    } else if (flow > kTagCount) {
        const ScreenFlow& screen = kScreens[flow - kTagCount - 1];
        picojson::value tree;
        refused = !(Utilities::readIntoJSON(text, tree) && acceptedBy(screen, tree));
        if (!refused) {
            screen.apply(tree);
            if (!holdingsSound()) std::abort();  // an accepted answer left a holding out of bounds
        }
    } else {
        auto* response = new engine::network::HttpResponse();
        response->setResponseCode(200);
        response->setSucceed(true);
        response->setResponseData(std::vector<char>(text.begin(), text.end()));
        refused = !(Utilities::readIntoJSON(text, answer) && AnswerRule::accept(answer));
        ApiManager::sharedInstance()->deliverForTests(kTags[flow - 1], response);
        response->release();
        if (!refused && !holdingsSound()) std::abort();  // an accepted answer left a holding out of bounds
    }
    if (refused && storesSum() != before) std::abort();  // a refused answer changed a store
    engine::AutoreleasePool::getInstance()->clear();
    env.host.clearCalls();
    return 0;
}
