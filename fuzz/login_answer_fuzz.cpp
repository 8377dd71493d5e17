// Fuzz target of the login answer: any bytes are read as JSON; an answer the
// title accepts is handed to every store, and one whose "playerdata" is an
// object is handed over even when the title would refuse it, so the stores
// themselves must take any shape without a fault. Afterwards the stores are
// read as the screens read them.
#include <cstddef>
#include <cstdint>
#include <string>

#include <picojson.h>

#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/UnitManager.h"
#include "FuzzSupport.h"
#include "Platform/Utilities.h"
#include "Title/TitleScene.h"
#include "engine/base/Ref.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Environment& env = fuzzsupport::environment();
    picojson::value answer;
    if (!Utilities::readIntoJSON(reinterpret_cast<const char*>(data), size, answer)) return 0;
    bool accepted = TitleLayer::isLoginAnswer(answer);
    if (accepted || (answer.is<picojson::object>() && answer.contains("playerdata") &&
                     answer.get("playerdata").is<picojson::object>())) {
        TitleLayer::applyLoginAnswer(answer);
        PlayerModel* player = Player::sharedInstance();
        unsigned sum = static_cast<unsigned>(player->getUserId().size());
        sum += static_cast<unsigned>(player->getTutorialProgress(1, 0)) + static_cast<unsigned>(player->getTutorialProgress(2, 0));
        sum += static_cast<unsigned>(UnitManager::sharedInstance()->getUnitCount());
        sum += static_cast<unsigned>(CurrencyManager::sharedInstance()->getGoldQuantity());
        sum += static_cast<unsigned>(ItemManager::sharedInstance()->getItemList().size());
        sum += static_cast<unsigned>(DeckManager::sharedInstance() != nullptr);
        sum += static_cast<unsigned>(FriendManager::sharedInstance() != nullptr);
        if (sum == 0xdeadbeef) std::abort();  // keeps the reads
    }
    engine::AutoreleasePool::getInstance()->clear();
    env.host.clearCalls();
    return 0;
}
