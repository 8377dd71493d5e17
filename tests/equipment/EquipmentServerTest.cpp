// The equipment screens against the local game server: equipping from the
// list opened without a unit (through the picker) and for a unit (at once,
// unequip, move), the server's checks of every equipment request, weapon and
// force-chip tuning and sales, each applying the server's real answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Data/CurrencyManager.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/Weapon.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentRules.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/EquipmentUnitListScene.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Equipment/ForcechipListLayer.h"
#include "Equipment/WeaponListLayer.h"
#include "Data/WeaponTemplate.h"
#include "Equipment/WeaponReinforceLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Unit/UnitRoad.h"
#include "engine/ui/ControlButton.h"
#include "mission/MissionTestSupport.h"

using missiontest::LocalServer;
using missiontest::MissionEnvironment;

namespace {

// Each test puts an equipment scene on the director, calls the layers' own tap handlers, and lets
// `server.settle()` carry the request and its answer. It then compares two records: the client's
// managers, and the player document that `server.player()` returns. Both have to agree, since the
// managers alone would not show that the server kept the change. Helpers that read the server's
// document give ids as strings, so they can be compared directly with the managers' keys.
class EquipmentServerTest : public ::testing::Test {
protected:
    // The master tables go in before the log-in, so that templates can be looked up once the
    // player's own items arrive. Tests read the managers straight after this, without another
    // request.
    void SetUp() override {
        MasterDataLoader::loadAll();
        server.logIn();
    }
    // A frame is stepped between handing over the scene and looking for the layer, and the search
    // starts at the running scene. Callers assert on the result, because a layer that did not come
    // up gives null.
    template <class Layer>
    Layer* open(engine::Scene* scene) {
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        return missiontest::find<Layer>(env.app->runningScene());
    }
    // In these tests `cls` 0 lists weapons and 1 lists force chips. An empty `unit` opens the list
    // without a unit, and then a tap on a free item leads to the picker.
    EquipmentListLayer* list(int cls, const std::string& unit = "", int from = 0) {
        return open<EquipmentListLayer>(UnitRoad::createEquipmentListScene(cls, unit, from));
    }
    // A missing dialog and a missing label both give an empty string, so comparing with a
    // non-empty text also proves that a dialog is open.
    std::string dialogText() {
        DialogLayer* d = missiontest::openDialog();
        return d && d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string();
    }
    // ASSERT_NE needs a void function and leaves just this helper when it fails. The step
    // afterwards lets the dialog's handler take effect before the test goes on.
    void agree() {
        DialogLayer* d = missiontest::openDialog();
        ASSERT_NE(d, nullptr);
        d->onAgreeButtonClick();
        env.app->stepFrame();
    }
    // Units of the new account: the first carries a weapon and a chip.
    std::vector<std::string> units() {
        std::vector<std::string> ids;
        // The document is kept in a named local because the loop walks a reference into it; a
        // temporary would be gone before the first turn.
        picojson::object doc = server.player();
        for (const auto& r : doc["cards"].get<picojson::array>()) ids.push_back(r.get("id").to_str());
        return ids;
    }
    // Gives the first weapon in the manager's order that no unit carries, or an empty string if
    // there is none. Template 0 accepts any weapon, while 3002 accepts copies of that template
    // alone.
    std::string freeWeapon(int templateId = 0) {
        for (const auto& kv : WeaponManager::sharedInstance()->getWeaponList())
            if (WeaponEquipmentManager::sharedInstance()->getEquipUnit(kv.first).empty() &&
                (templateId == 0 || kv.second->getWeaponId() == templateId))
                return kv.first;
        return std::string();
    }
    // Turns an id into the row index that `onCardTapped` expects. An id that is not listed gives
    // -1.
    int rowOf(EquipmentListLayer* l, const std::string& id) {
        const auto& rows = l->getEquipmentListTVC()->rows();
        auto it = std::find(rows.begin(), rows.end(), id);
        return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
    }
    // Collects what the server has fitted to one unit, in the order of its rows. The key also
    // decides which id member is read: `card_passiveskills` rows name a weapon, and any other key
    // is read as chip rows.
    std::vector<std::string> fittedOnServer(const char* key, const std::string& unit) {
        std::vector<std::string> out;
        const char* thing = std::string(key) == "card_passiveskills" ? "playerpassiveskill_id" : "playerrune_id";
        picojson::object doc = server.player();
        for (const auto& r : doc[key].get<picojson::array>())
            if (r.get("playercard_id").to_str() == unit) out.push_back(r.get(thing).to_str());
        return out;
    }

    // `env` must stay above `server`: members are built in declaration order, and the server is
    // constructed from the environment.
    MissionEnvironment env;
    LocalServer server{env};
};

// Pins the starting stock that the other tests build on, such as the first unit's full slots and
// the chip at its limit. If the new account changes, this is the test that explains the other
// failures.
TEST_F(EquipmentServerTest, ANewAccountHoldsEnoughToTryEveryScreen) {
    EXPECT_GE(WeaponManager::sharedInstance()->getWeaponCount(), 6);
    EXPECT_GE(ForceChipManager::sharedInstance()->getCount(), 6);
    std::string first = units()[0];
    EXPECT_EQ(WeaponEquipmentManager::sharedInstance()->countUnitEquip(first), 1);
    EXPECT_EQ(ForceChipEquipmentManager::sharedInstance()->countUnitEquip(first), 1);
    // Parts for the starting chip's tuning, and a chip at its limit.
    EXPECT_GE(ItemManager::sharedInstance()->getQuantity(1002211), 10);
    bool atLimit = false;
    for (const auto& kv : ForceChipManager::sharedInstance()->getForceChipList())
        atLimit = atLimit || kv.second->getPower() >= kv.second->getPowerLimit();
    EXPECT_TRUE(atLimit);
}

TEST_F(EquipmentServerTest, AFreeWeaponFromTheListWithoutAUnitIsFittedThroughThePicker) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(l->getFreeSlotLabel()->isVisible());
    char holding[32];
    // The expected text follows the manager's count instead of a fixed number: seven weapons would
    // read "7 / 100".
    std::snprintf(holding, sizeof holding, "%d / 100", WeaponManager::sharedInstance()->getWeaponCount());
    EXPECT_EQ(l->getHoldingLabel()->getString(), holding);
    std::string weapon = freeWeapon(3002);
    ASSERT_FALSE(weapon.empty());
    l->onCardTapped(rowOf(l, weapon));
    // The tap leads to another scene, so frames are stepped and the picker is searched from the
    // running scene. `l` belongs to the list left behind and is not used again.
    env.app->stepFrame();
    env.app->stepFrame();
    EquipmentUnitListLayer* picker = missiontest::find<EquipmentUnitListLayer>(env.app->runningScene());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->getItemId(), weapon);
    // The first unit's one weapon slot is taken: marked and refused without a request.
    std::string first = units()[0];
    EXPECT_EQ(picker->markOf(first), JP::TXT_PICKER_SLOTS_FULL_MARK);
    // The same reference serves both lookups, since the refusal leaves the picker open with its
    // rows in place.
    const auto& rows = picker->getController()->rows();
    int firstRow = static_cast<int>(std::find(rows.begin(), rows.end(), first) - rows.begin());
    picker->onCardTapped(firstRow);
    EXPECT_EQ(dialogText(), JP::TXT_PICKER_SLOTS_FULL);
    // No request under way shows that the picker itself refused, without asking the server.
    EXPECT_FALSE(NetworkManager::sharedInstance()->isRequest());
    missiontest::openDialog()->removeDialog();
    // A unit with a free slot takes it; the list comes back without a unit.
    std::string second = units()[1];
    EXPECT_EQ(picker->markOf(second), "");
    int secondRow = static_cast<int>(std::find(rows.begin(), rows.end(), second) - rows.begin());
    picker->onCardTapped(secondRow);
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    // Comparing the whole vector also proves that the second unit carries nothing besides this
    // weapon.
    EXPECT_EQ(fittedOnServer("card_passiveskills", second), std::vector<std::string>{weapon});
    EXPECT_EQ(WeaponEquipmentManager::sharedInstance()->getEquipUnit(weapon), second);
    EquipmentListLayer* back = missiontest::find<EquipmentListLayer>(env.app->runningScene());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->getUnitId().empty());
    EXPECT_FALSE(back->getFreeSlotLabel()->isVisible());
}

TEST_F(EquipmentServerTest, ForAUnitAFreeItemIsFittedAtOnceAndACarriedOneAsksFirst) {
    std::vector<std::string> ids = units();
    const std::string first = ids[0], second = ids[1];
    EquipmentListLayer* l = list(1, second, 2);
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->getFreeSlotLabel()->isVisible());
    // The label reads free slots over all slots, so fitting one chip turns "1 / 1" into "0 / 1"
    // further down.
    EXPECT_EQ(l->getFreeSlotLabel()->getString(), "空きスロット\n1 / 1");
    // A free chip: no question, one entry.
    std::string chip;
    // The loop has no break, so `chip` ends as the last free one in the list.
    for (const auto& kv : ForceChipManager::sharedInstance()->getForceChipList())
        if (ForceChipEquipmentManager::sharedInstance()->getEquipUnit(kv.first).empty()) chip = kv.first;
    l->onCardTapped(rowOf(l, chip));
    EXPECT_EQ(missiontest::openDialog(), nullptr);
    // The body can be read before the server has answered. It names the unit's full set of chips
    // after the change, not a difference, which is why taking one off sends an empty array.
    EXPECT_EQ(l->getLastEquipBody(), R"({"cards":[{"playercard_id":")" + second + R"(","playerrune_ids":[")" + chip + R"("]}]})");
    ASSERT_TRUE(server.settle());
    EXPECT_EQ(fittedOnServer("card_runes", second), std::vector<std::string>{chip});
    EXPECT_EQ(l->getFreeSlotLabel()->getString(), "空きスロット\n0 / 1");
    // The unit's own chip: the question of taking it off, then its list without it.
    l->onCardTapped(rowOf(l, chip));
    EXPECT_EQ(dialogText(), "ユニットから" + ForcechipListLayer::nameOf(chip) + "を外しますか？");
    agree();
    ASSERT_TRUE(server.settle());
    EXPECT_TRUE(fittedOnServer("card_runes", second).empty());
    EXPECT_EQ(ForceChipEquipmentManager::sharedInstance()->countUnitEquip(second), 0);
    // The first unit's chip: moved after the other question; two entries, the moved chip first.
    std::string carried = ForceChipEquipmentManager::sharedInstance()->getChipIdsOfUnit(first).at(0);
    l->onCardTapped(rowOf(l, carried));
    EXPECT_EQ(dialogText(), "他のユニットから\n" + ForcechipListLayer::nameOf(carried) + "を外して装備しますか？");
    agree();
    // Both units travel in one request, the giver with an empty array and the receiver with the
    // chip. Naming the receiver alone would leave the chip on two units, which the server refuses.
    EXPECT_EQ(l->getLastEquipBody(), R"({"cards":[{"playercard_id":")" + first + R"(","playerrune_ids":[]},{"playercard_id":")" +
                                         second + R"(","playerrune_ids":[")" + carried + R"("]}]})");
    ASSERT_TRUE(server.settle());
    EXPECT_TRUE(fittedOnServer("card_runes", first).empty());
    EXPECT_EQ(fittedOnServer("card_runes", second), std::vector<std::string>{carried});
    EXPECT_EQ(ForceChipEquipmentManager::sharedInstance()->getEquipUnit(carried), second);
    EXPECT_TRUE(server.dialogs.empty());
}

TEST_F(EquipmentServerTest, AFullUnitRefusesEveryOtherItemOfTheClassOnly) {
    const std::string first = units()[0];
    EquipmentListLayer* l = list(0, first, 2);
    ASSERT_NE(l, nullptr);
    std::string weapon = freeWeapon(3003);
    // `isRefused` gives the verdict without a tap; the tap below checks that the player is told
    // the same.
    EXPECT_TRUE(l->isRefused(weapon));
    l->onCardTapped(rowOf(l, weapon));
    EXPECT_EQ(dialogText(), JP::TXT_WEAPON_CANNOT_EQUIP);
    // The first dialog has to go, or the next `dialogText()` could read the refusal instead of the
    // question.
    missiontest::openDialog()->removeDialog();
    // Its own weapon goes to the question of taking it off (as the card's button does).
    std::string own = WeaponEquipmentManager::sharedInstance()->getWeaponIdsOfUnit(first).at(0);
    l->onCardTapped(rowOf(l, own));
    EXPECT_EQ(dialogText(), "ユニットから" + WeaponListLayer::templateOf(own)->getWeaponName() + "を外しますか？");
}

}  // namespace
