// Every store fed with answers whose members are missing, null or of the wrong
// kind: nothing throws and nothing crashes (the sanitizer build checks the
// conversions too).
#include <random>
#include <string>
#include <vector>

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

using player_test::PlayerTest;

namespace {

// Every member name the stores read.
const char* const kKeys[] = {
    "id", "name", "card_id", "level", "skill_level", "exp", "vigility_count", "created_at", "lock", "age",
    "invitecode", "last_logined_at", "logged_count", "playercard_id", "friend_count", "action_point",
    "action_point_limit", "action_point_recovered_at", "tutorial_no", "progress", "rune_id", "power", "power_max",
    "updated_at", "passiveskill_id", "currency_id", "quantity", "item_id", "playerrune_id",
    "playerpassiveskill_id", "deck_no", "no", "questcategory_id", "category_type", "category_id", "quest_level",
    "to_player_id", "request", "player_id", "thing_type", "thing_id", "summary", "factory_id", "publiccategory_id",
    "publictype", "android", "ios", "profile", "amount", "login_prize_id", "day", "loginprize",
    "sender_playeracount_name", "quantities", "friend", "other", "players", "playeraccounts", "playerstatuses",
    "playercards", "othervisitedlogs", "playerdata", "othersdata",
};

// Builds pseudo-random JSON from a single mt19937. The standard fixes that engine's sequence, so
// the values depend on the seed and on the order of calls: adding or moving one call changes
// everything drawn after it.
class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    // Picks one of eight cases with about equal chance: null, bool, a digit, a huge number, a
    // number just outside the int range, a short text, an empty text or a fraction.
    picojson::value scalar() {
        switch (pick(8)) {
            case 0: return picojson::value();
            case 1: return picojson::value(pick(2) == 0);
            case 2: return picojson::value(static_cast<double>(pick(10)));
            // Far outside any integer range, with either sign, so a plain cast to int would be
            // undefined behaviour.
            case 3: return picojson::value(1e300 * (pick(2) ? 1 : -1));
            // One below the smallest 32-bit int.
            case 4: return picojson::value(-2147483649.0);
            // Only "p0" to "p3" can occur, so ids repeat within a list and sometimes match between
            // stores.
            case 5: return picojson::value(std::string("p") + std::to_string(pick(4)));
            case 6: return picojson::value(std::string());
            default: return picojson::value(0.5 + pick(3));
        }
    }

    // Each level down lowers depth by one and zero yields a scalar, which ends the recursion.
    // Cases 2 and 3 both fall to the default, so about half of the values are objects, a quarter
    // arrays and a quarter scalars.
    picojson::value any(int depth) {
        if (depth <= 0) return scalar();
        switch (pick(4)) {
            case 0: return scalar();
            case 1: {
                picojson::array a;
                // The count is drawn once, in the loop's initialiser, and gives 0 to 4 elements.
                for (int i = pick(5); i > 0; --i) a.push_back(any(depth - 1));
                return picojson::value(a);
            }
            default: {
                picojson::object o;
                // Up to 11 members under names the stores look for, so the values get past the key
                // lookup. A name drawn twice overwrites its earlier value, so the object may end
                // up smaller than the count drawn.
                for (int i = pick(12); i > 0; --i) o[kKeys[pick(sizeof kKeys / sizeof kKeys[0])]] = any(depth - 1);
                return picojson::value(o);
            }
        }
    }

    // An array of objects: the shape a list answer has, members still random.
    picojson::value rows(int depth) {
        picojson::array a;
        // One row in five is a plain scalar. The others come from any(), which makes an object
        // about half the time, so roughly 40 percent of the rows are objects and the rest have to
        // be skipped.
        for (int i = pick(6); i > 0; --i) a.push_back(pick(5) ? any(depth) : scalar());
        return picojson::value(a);
    }

private:
    // n must not be zero, as it is the divisor; the result lies in 0 to n - 1.
    int pick(std::size_t n) { return static_cast<int>(m_random() % n); }
    std::mt19937 m_random;
};

// Looks up a member without presuming the kind of v: anything but an object, or a missing key,
// gives a JSON null. The kind is checked first because get() must not be called for a kind the
// value does not hold. The result is a copy.
picojson::value member(const picojson::value& v, const char* key) {
    if (!v.is<picojson::object>()) return picojson::value();
    auto it = v.get<picojson::object>().find(key);
    return it == v.get<picojson::object>().end() ? picojson::value() : it->second;
}

}  // namespace

TEST_F(PlayerTest, RandomMalformedAnswersNeverThrow) {
    // A fixed seed, so a failing round fails again on the next run.
    Generator g(20240601);
    PlayerModel* player = Player::sharedInstance();
    // The alternation by 2 and by 3 below repeats every six rounds, and sortUnit receives each
    // mode from 0 to 21 at least nine times.
    for (int round = 0; round < 200; ++round) {
        // Odd rounds use a value of any shape, even rounds a list.
        picojson::value v = (round % 2) ? g.any(4) : g.rows(3);
        picojson::object pd;
        // In every third round all six parts share v itself; otherwise each gets a value of its
        // own.
        for (const char* part : {"player", "playeraccount", "playerstatus", "playerprofile", "playerpaymentage_limit",
                                 "playercard"})
            pd[part] = (round % 3) ? g.any(2) : v;
        pd["playertutorials"] = g.rows(2);
        picojson::value playerdata(pd);
        ASSERT_NO_THROW({
            player->initWithJson(playerdata);
            player->setLoginBonusWithJson(g.any(3));
            player->setQuestRescueBonusWithJson(g.any(3));
            PlayerModel::getRecoveredAp();
            ForceChipManager::sharedInstance()->initWithJsonValue(g.rows(2));
            WeaponManager::sharedInstance()->initWithJsonValue(g.rows(2));
            CurrencyManager::sharedInstance()->initWithJsonValue(v);
            CurrencyManager::sharedInstance()->getZeltCoinQuantity();
            ItemManager::sharedInstance()->initWithJson(g.rows(2));
            ForceChipEquipmentManager::sharedInstance()->initWithJson(g.rows(2));
            WeaponEquipmentManager::sharedInstance()->initWithJson(g.rows(2));
            ForceChipEquipmentManager::sharedInstance()->isEquip("p1", "p2");
            engine::Array* units = UnitManager::jsonToCcarray(g.rows(2));
            UnitManager::sharedInstance()->setUnitData(units);
            player->setPlayerUnit(units);
            player->sortUnit(round % 22);
            PlayerModel::getLeaderUnit();
            engine::Array* parties = DeckManager::jsonToCcarray(g.rows(2));
            DeckManager::sharedInstance()->initWithArray(parties);
            DeckManager::sharedInstance()->getDeck(0)->setRandomDeck();
            DeckManager::sharedInstance()->getDeck(0)->getBonusVq();
            QuestStatusManager::sharedInstance()->setQuestStatusWithJson(g.rows(2));
            QuestStatusManager::sharedInstance()->getQuestStatusSelectArea(1, "Commontag", 1);
            FriendManager::sharedInstance()->removeFriendList();
            FriendManager::sharedInstance()->addFriendsWithJson(g.rows(2));
            FriendManager::sharedInstance()->addFriendsInfoWithJson(g.any(3));
            FriendManager::sharedInstance()->updateVisitorList(g.any(4));
            QuestRescueUserManager::sharedInstance()->initWithJsonValue(member(v, "friends"), g.any(3));
            QuestRescueUserManager::sharedInstance()->getQuestRescueFriend();
            PresentManager::sharedInstance()->addPresentsWithJson(g.rows(2));
            PlayerFactory::sharedInstance()->initWithJson(g.rows(2));
            PublicSwitchManager::sharedInstance()->initWithJson(g.rows(2));
            PublicSwitchManager::sharedInstance()->isPublic(7);
        });
        // Drains the pool once a round so that temporary engine objects do not pile up over 200
        // rounds. It has to come after the block, since units and parties are still in use there.
        engine::AutoreleasePool::getInstance()->clear();
    }
}
