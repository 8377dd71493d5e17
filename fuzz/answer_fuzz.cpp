// Fuzz target of the answers the stores apply, beside the login answer's: the
// first byte picks the flow, the rest is the answer's text, delivered with
// status 200. Flow 0 is the login as the title reads it (the long lists made
// while the text is read, the reading rule, then every store); the others are
// the wrappers' handlers (draw, medal exchange, present list and receipt,
// friend list and update, quest result, power core, base reinforcement,
// messages, visits). Whatever the bytes, nothing faults, and an answer the
// rule refuses changes no store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerdataRows.h"
#include "Data/PresentManager.h"
#include "Data/UnitManager.h"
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
    const std::size_t flow = data[0] % (kTagCount + 1);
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
    } else {
        auto* response = new engine::network::HttpResponse();
        response->setResponseCode(200);
        response->setSucceed(true);
        response->setResponseData(std::vector<char>(text.begin(), text.end()));
        refused = !(Utilities::readIntoJSON(text, answer) && AnswerRule::accept(answer));
        ApiManager::sharedInstance()->deliverForTests(kTags[flow - 1], response);
        response->release();
    }
    if (refused && storesSum() != before) std::abort();  // a refused answer changed a store
    engine::AutoreleasePool::getInstance()->clear();
    env.host.clearCalls();
    return 0;
}
