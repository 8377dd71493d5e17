// Replacing a store with the same answer again leaves exactly as many engine
// objects alive as the first time: every replaced record is released.
#include <gtest/gtest.h>

#include "Data/CurrencyManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/FriendManager.h"
#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Data/PresentManager.h"
#include "Data/PublicSwitchManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/UnitManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "PlayerTestSupport.h"

using player_test::json;
using player_test::PlayerTest;

namespace {

// The rows refer to each other: the deck and f1 name unit u1, f1 names chip c1, g1 joins u2 with
// w1, and friend r1 names player p1. The ids u1 and c1 each appear twice, so records dropped
// within a single answer are covered as well as those replaced by the next one.
const char* const kAnswer = R"({
  "playercards": [{"id": "u1", "card_id": 5001, "level": 3}, {"id": "u2", "card_id": 5002, "level": 1},
                  {"id": "u1", "card_id": 5003, "level": 1}],
  "playerdecks": [{"deck_no": 1, "no": 1, "playercard_id": "u1"}],
  "playerrunes": [{"id": "c1", "rune_id": 3001, "power": 100}, {"id": "c1", "rune_id": 3002, "power": 100}],
  "playerpassiveskills": [{"id": "w1", "passiveskill_id": 1, "level": 1}],
  "playercurrencies": [{"id": "m1", "currency_id": 1, "quantity": 5}],
  "playeritems": [{"id": "i1", "item_id": 4001, "quantity": 2}],
  "playercards_playerrunes": [{"id": "f1", "playercard_id": "u1", "playerrune_id": "c1"}],
  "playercards_playerpassiveskills": [{"id": "g1", "playercard_id": "u2", "playerpassiveskill_id": "w1"}],
  "playerqueststatuses": [{"questcategory_id": 1, "category_type": "Commontag", "category_id": 1, "quest_level": 3}],
  "friends": [{"id": "r1", "to_player_id": "p1"}],
  "playerfactory": [{"id": "a", "factory_id": 1, "level": 2}],
  "playerpresents": [{"id": "9", "thing_type": "Card", "thing_id": 5001, "quantity": 1}],
  "publicswitches": [{"id": "s", "publiccategory_id": 7, "publictype": "public"}],
  "logindata": {"loginprize": [{"login_prize_id": 1, "day": 1}]},
  "othersdata": {"players": [{"id": "p1"}], "playeraccounts": [{"player_id": "p1", "name": "x"}]}
})";

// The reference points into v, so v must outlive it. A missing key throws std::out_of_range, which
// makes a misspelt name fail loudly instead of reading as null.
const picojson::value& at(const picojson::value& v, const char* key) { return v.get<picojson::object>().at(key); }

// Loads one whole answer into the stores. Chips, weapons and their equipment go in before the
// units, so that they are there whenever a unit's values are computed.
void applyOnce(const picojson::value& a) {
    PlayerModel* player = Player::sharedInstance();
    ForceChipManager::sharedInstance()->initWithJsonValue(at(a, "playerrunes"));
    WeaponManager::sharedInstance()->initWithJsonValue(at(a, "playerpassiveskills"));
    CurrencyManager::sharedInstance()->initWithJsonValue(at(a, "playercurrencies"));
    ItemManager::sharedInstance()->initWithJson(at(a, "playeritems"));
    ForceChipEquipmentManager::sharedInstance()->initWithJson(at(a, "playercards_playerrunes"));
    WeaponEquipmentManager::sharedInstance()->initWithJson(at(a, "playercards_playerpassiveskills"));
    // One array goes to both the player and the deck manager, as the units array below goes to the
    // unit manager and the player. Nothing here releases either array by hand, so a holder that
    // keeps a reference too many shows in the live count.
    engine::Array* parties = DeckManager::jsonToCcarray(at(a, "playerdecks"));
    player->setPartyInfo(parties);
    DeckManager::sharedInstance()->initWithArray(parties);
    engine::Array* units = UnitManager::jsonToCcarray(at(a, "playercards"));
    UnitManager::sharedInstance()->setUnitData(units);
    player->setPlayerUnit(units);
    // Sorting needs both the unit manager's units and the player's list, so it follows the two
    // calls that set them.
    player->sortUnit(19);
    player->setLoginBonusWithJson(at(a, "logindata"));
    QuestStatusManager::sharedInstance()->setQuestStatusWithJson(at(a, "playerqueststatuses"));
    // The add calls extend what is there, so the list is emptied first to make this a replacement.
    FriendManager::sharedInstance()->removeFriendList();
    FriendManager::sharedInstance()->addFriendsWithJson(at(a, "friends"));
    FriendManager::sharedInstance()->addFriendsInfoWithJson(at(a, "othersdata"));
    QuestRescueUserManager::sharedInstance()->initWithJsonValue(at(a, "friends"), at(a, "othersdata"));
    PlayerFactory::sharedInstance()->initWithJson(at(a, "playerfactory"));
    // A present whose id is already stored is kept and the new row ignored. Without this removal,
    // later rounds would replace no present and the test would say nothing about their release.
    PresentManager::sharedInstance()->removePresentList();
    PresentManager::sharedInstance()->addPresentsWithJson(at(a, "playerpresents"));
    PublicSwitchManager::sharedInstance()->initWithJson(at(a, "publicswitches"));
    // Objects waiting in the pool still count as alive. Clearing it at the end of each round
    // leaves only what the stores really hold, so the counts can be compared.
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace

// The first round fills empty stores and sets the number to compare with. Later rounds load the
// same parsed answer, so the number must stay equal: a higher count means that a replaced record
// was kept, a lower one that something was released too often. Three rounds show whether a
// difference grows.
TEST_F(PlayerTest, ReplacingStoresReleasesTheReplacedRecords) {
    picojson::value answer = json(kAnswer);
    applyOnce(answer);
    std::size_t alive = engine::Ref::liveCount();
    for (int i = 0; i < 3; ++i) {
        applyOnce(answer);
        EXPECT_EQ(engine::Ref::liveCount(), alive) << "round " << i;
    }
    // Three unit rows give two units, because the second u1 is ignored and the card stays 5001,
    // not 5003. Chip c1, equipped through f1, raises the HP: 1042 times 1.1 is 1146.2, which is
    // stored as 1146.
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), 2);
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData("u1")->getCardId(), 5001);
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData("u1")->getHp(), 1146);  // 1042 at level 3, times 1.1
}
