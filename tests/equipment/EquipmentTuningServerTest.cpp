// Tuning and sale of weapons and force chips against the local game server:
// the server's refusals of requests a player could not make, the weapon
// tuning window, the force-chip tuning window, the sale popups and the long
// press that opens a detail, each applying the server's real answer.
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
#include "Data/Weapon.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentRules.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Equipment/WeaponReinforceLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitRoad.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"
#include "mission/MissionTestSupport.h"

using missiontest::LocalServer;
using missiontest::MissionEnvironment;

namespace {

// Requests reach the server by two routes here. The refusal test posts hand-written bodies
// straight to it, past the checks of the screens, while the other tests work the list, its tuning
// windows and its sale popup through their handlers. Where a handler sends a request,
// `server.settle()` must run before results are read, and a further frame lets windows close and
// dialogs appear. Expected ids are looked up in the server's document by template, so the tests do
// not depend on fixed row ids.
class EquipmentTuningTest : public ::testing::Test {
protected:
    void SetUp() override {
        MasterDataLoader::loadAll();
        server.logIn();
    }
    // The list is opened without a unit, since tuning and sale work on the player's whole stock.
    EquipmentListLayer* list(int cls) {
        env.app->director()->runWithScene(UnitRoad::createEquipmentListScene(cls, "", 0));
        env.app->stepFrame();
        return missiontest::find<EquipmentListLayer>(env.app->runningScene());
    }
    std::string dialogText() {
        DialogLayer* d = missiontest::openDialog();
        return d && d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string();
    }
    // An answer without a numeric `errcode` counts as 0, so a request that was wrongly accepted
    // shows up as 0 against the expected code. picojson keeps numbers as double, hence the cast.
    int errcode(const picojson::value& answer) {
        return answer.is<picojson::object>() && answer.get("errcode").is<double>()
                   ? static_cast<int>(answer.get("errcode").get<double>())
                   : 0;
    }
    // Each call fetches the document anew and returns it by value. Changing the result does not
    // reach the server; that takes `editPlayer`.
    picojson::object doc() { return server.player(); }
    // Server ids of the player's rows of `key` whose `member` is `value`.
    std::vector<std::string> rowIds(const char* key, const char* member, int value) {
        std::vector<std::string> out;
        picojson::object d = doc();
        for (const auto& r : d[key].get<picojson::array>())
            if (static_cast<int>(r.get(member).get<double>()) == value) out.push_back(r.get("id").to_str());
        return out;
    }
    // Takes the first fitting row whatever its unit, which is enough while the starting account is
    // unchanged. With nothing fitted, `.at(0)` throws.
    std::string fittedWeapon() { return doc()["card_passiveskills"].get<picojson::array>().at(0).get("playerpassiveskill_id").to_str(); }
    std::string fittedChip() { return doc()["card_runes"].get<picojson::array>().at(0).get("playerrune_id").to_str(); }
    std::string firstUnit() { return doc()["cards"].get<picojson::array>().at(0).get("id").to_str(); }
    std::string secondUnit() { return doc()["cards"].get<picojson::array>().at(1).get("id").to_str(); }

    MissionEnvironment env;
    LocalServer server{env};
};

TEST_F(EquipmentTuningTest, TheServerRefusesWhatThePlayerCannotDo) {
    const std::string u1 = firstUnit(), u2 = secondUnit(), w = fittedWeapon(), c = fittedChip();
    const std::string w3002 = rowIds("passiveskills", "passiveskill_id", 3002).at(0);
    // A second copy of the same template, needed as a free weapon for the double sale and as valid
    // material for the level-limit check at the end.
    const std::string w3002b = rowIds("passiveskills", "passiveskill_id", 3002).at(1);
    const std::string chipAtLimit = rowIds("runes", "rune_id", 2007).at(0);
    const std::string c2002 = rowIds("runes", "rune_id", 2002).at(0);
    // Ids travel as JSON strings, so 12 has to appear as "12" in a body; quantities stay bare
    // numbers.
    auto q = [](const std::string& s) { return "\"" + s + "\""; };
    // Each body breaks one rule, and its code tells which. Ids that cannot be found give 1006001,
    // including a chip's id sent as a weapon's, so ids are looked up within their own kind. The
    // unknown target comes with an empty material list and still gets 1006001 rather than the
    // 1000001 for no material, so the target is checked first.
    struct Case {
        const char* what;
        const char* path;
        std::string body;
        int errcode;
    } cases[] = {
        {"unknown unit", "card/equip", R"({"cards":[{"playercard_id":"999999","playerpassiveskill_ids":[]}]})", 1006001},
        {"unknown weapon", "card/equip", "{\"cards\":[{\"playercard_id\":" + q(u2) + ",\"playerpassiveskill_ids\":[\"999999\"]}]}", 1006001},
        {"slots full", "card/equip", "{\"cards\":[{\"playercard_id\":" + q(u1) + ",\"playerpassiveskill_ids\":[" + q(w) + "," + q(w3002) + "]}]}", 1005001},
        {"one weapon on two units", "card/equip", "{\"cards\":[{\"playercard_id\":" + q(u2) + ",\"playerpassiveskill_ids\":[" + q(w) + "]}]}", 1000001},
        {"a chip id as a weapon", "card/equip", "{\"cards\":[{\"playercard_id\":" + q(u2) + ",\"playerpassiveskill_ids\":[" + q(c2002) + "]}]}", 1006001},
        {"no entries", "card/equip", R"({"cards":[]})", 1000001},
        {"the target as material", "passiveskill/strengthen", "{\"playerpassiveskill_id\":" + q(w3002) + ",\"things\":{\"Passiveskill\":[" + q(w3002) + "]}}", 1000001},
        {"a fitted material", "passiveskill/strengthen", "{\"playerpassiveskill_id\":" + q(w3002) + ",\"things\":{\"Passiveskill\":[" + q(w) + "]}}", 1000001},
        {"a fitted chip material", "passiveskill/strengthen", "{\"playerpassiveskill_id\":" + q(w3002) + ",\"things\":{\"Rune\":[" + q(c) + "]}}", 1000001},
        {"no material", "passiveskill/strengthen", "{\"playerpassiveskill_id\":" + q(w3002) + ",\"things\":{}}", 1000001},
        {"unknown target", "passiveskill/strengthen", R"({"playerpassiveskill_id":"999999","things":{"Passiveskill":[]}})", 1006001},
        {"no parts", "rune/strengthen", "{\"playerrune_id\":" + q(c2002) + ",\"quantity\":0}", 1000001},
        {"a chip at its limit", "rune/strengthen", "{\"playerrune_id\":" + q(chipAtLimit) + ",\"quantity\":1}", 1005001},
        {"parts not held", "rune/strengthen", "{\"playerrune_id\":" + q(c2002) + ",\"quantity\":6}", 1002001},
        {"a fitted weapon for sale", "sale/update", "{\"things\":{\"Passiveskill\":[{\"id\":" + q(w) + ",\"quantity\":1}]}}", 1000001},
        {"an unknown chip for sale", "sale/update", R"({"things":{"Rune":[{"id":"999999","quantity":1}]}})", 1006001},
        {"a weapon twice", "sale/update", "{\"things\":{\"Passiveskill\":[{\"id\":" + q(w3002b) + ",\"quantity\":1},{\"id\":" + q(w3002b) + ",\"quantity\":1}]}}", 1000001},
    };
    // The whole document is compared as text, which catches a partial change in any table.
    // picojson objects are sorted maps, so equal contents serialize to equal strings.
    const std::string before = picojson::value(doc()).serialize();
    for (const Case& c : cases) EXPECT_EQ(errcode(server.request(2, c.path, c.body)), c.errcode) << c.what;
    // Nothing of a refused request was kept.
    EXPECT_EQ(picojson::value(doc()).serialize(), before);
    // A weapon at its level limit: its own code.
    server.editPlayer([&](picojson::object& d) {
        for (auto& r : d["passiveskills"].get<picojson::array>())
            if (r.get("id").to_str() == w3002) r.get<picojson::object>()["level"] = picojson::value(15.0);
    });
    EXPECT_EQ(errcode(server.request(2, "passiveskill/strengthen",
                                     "{\"playerpassiveskill_id\":" + q(w3002) + ",\"things\":{\"Passiveskill\":[" + q(w3002b) + "]}}")),
              1006007);
}

TEST_F(EquipmentTuningTest, WeaponTuningUsesUpTheMaterialsAndTheListShowsTheServersAnswer) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    const std::string target = rowIds("passiveskills", "passiveskill_id", 3001).at(1);  // the level-5 one
    // The mode is changed before the window is opened, the order in which a player would get
    // there.
    l->changeMode(kEquipmentListModeTuning);
    l->openTuning(target);
    auto* window = missiontest::find<WeaponReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    WeaponReinforceListLayer* materials = window->getListLayer();
    ASSERT_NE(materials, nullptr);
    // The target and the fitted weapon and chip are no materials.
    for (const auto& m : materials->getMaterials()) {
        EXPECT_NE(m.uniqueId, target);
        // Materials mix weapons and chips, so each one is compared with the fitted item of its own
        // kind.
        EXPECT_NE(m.uniqueId, m.isWeapon ? fittedWeapon() : fittedChip());
    }
    EXPECT_FALSE(window->getReinforceButton()->isEnabled());
    // The rate before any pick is kept, so the check below needs no knowledge of how much each
    // material adds.
    float base = materials->getRate();
    materials->pick(0);
    materials->pick(1);
    EXPECT_EQ(materials->getSelectList().size(), 2u);
    EXPECT_GT(materials->getRate(), base);
    EXPECT_TRUE(window->getReinforceButton()->isEnabled());
    // The ids are copied now because the window and its material list are gone once the answer has
    // been applied.
    std::vector<std::string> used{materials->getMaterials()[0].uniqueId, materials->getMaterials()[1].uniqueId};
    int levelBefore = WeaponManager::sharedInstance()->getWeapon(target)->getLevel();
    window->onClickReinforce();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_EQ(missiontest::find<WeaponReinforceLayer>(l), nullptr);
    // A used material may be a weapon or a chip, so each id is looked up in both managers.
    for (const std::string& id : used) {
        EXPECT_EQ(WeaponManager::sharedInstance()->getWeapon(id), nullptr) << id;
        EXPECT_EQ(ForceChipManager::sharedInstance()->getForceChip(id), nullptr) << id;
    }
    int levelAfter = WeaponManager::sharedInstance()->getWeapon(target)->getLevel();
    // The tuning may or may not raise the level, so no fixed result is expected. The server's own
    // row is the reference: if it says 6, the manager must say 6 as well.
    int onServer = 0;
    picojson::object d = doc();
    for (const auto& r : d["passiveskills"].get<picojson::array>())
        if (r.get("id").to_str() == target) onServer = static_cast<int>(r.get("level").get<double>());
    EXPECT_EQ(levelAfter, onServer);
    // A rise shows the cut-in over the list, else the failure dialog.
    if (levelAfter > levelBefore) EXPECT_NE(l->getChildByTag(CustomResultLayer::kTag), nullptr);
    else EXPECT_EQ(dialogText(), JP::TXT_WEAPON_REINFORCE_FAILED);
    // The list must have dropped the used weapons too: its rows have to match the manager's count
    // after the tuning.
    EXPECT_EQ(l->getEquipmentListTVC()->rows().size(), static_cast<std::size_t>(WeaponManager::sharedInstance()->getWeaponCount()));
}

TEST_F(EquipmentTuningTest, MaterialPicksStopAtTenAndResetOnEveryGroupChange) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->openTuning(rowIds("passiveskills", "passiveskill_id", 3004).at(0));
    WeaponReinforceLayer* window = missiontest::find<WeaponReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    WeaponReinforceListLayer* m = window->getListLayer();
    int all = static_cast<int>(m->getMaterials().size());
    ASSERT_GE(all, 8);
    // Every material is offered once, and picks past a limit must be ignored. The exact number
    // taken depends on how fast the rate fills, so just the bounds of ten picks and 100 percent
    // are checked.
    for (int i = 0; i < all; ++i) m->pick(i);
    int picked = static_cast<int>(m->getSelectList().size());
    EXPECT_LE(picked, 10);
    EXPECT_TRUE(m->getRate() <= 100.0f);
    // The selection holds indices into the materials, and picking an index already in it takes it
    // out again. Nine picks would leave eight.
    m->pick(m->getSelectList().front());
    EXPECT_EQ(static_cast<int>(m->getSelectList().size()), picked - 1);
    // The groups run in a ring, from 0 to 1, 2 and back to 0. The flags say which kinds of
    // material must then be listed: both, weapons alone or chips alone.
    struct Step {
        int group;
        bool weapons, chips;
    } steps[] = {{1, true, false}, {2, false, true}, {0, true, true}};
    for (const Step& s : steps) {
        window->onChangeGroupe();
        EXPECT_EQ(m->getGroup(), s.group);
        EXPECT_TRUE(m->getSelectList().empty());
        EXPECT_FALSE(window->getReinforceButton()->isEnabled());
        bool anyWeapon = false, anyChip = false;
        // The conditional yields one of the two variables itself, so the assignment sets the flag
        // of the material's kind.
        for (const auto& x : m->getMaterials()) (x.isWeapon ? anyWeapon : anyChip) = true;
        EXPECT_EQ(static_cast<int>(m->getMarkers()->count()), m->getPageCount()) << s.group;
        // Pages hold ten materials and are rounded up, with one page even for an empty group: 0
        // gives 1, 10 gives 19 / 10 = 1, and 11 gives 20 / 10 = 2. The markers must match, one for
        // each page.
        EXPECT_EQ(m->getPageCount(), std::max(1, (static_cast<int>(m->getMaterials().size()) + 9) / 10)) << s.group;
        EXPECT_EQ(anyWeapon, s.weapons) << s.group;
        EXPECT_EQ(anyChip, s.chips) << s.group;
    }
}

TEST_F(EquipmentTuningTest, ChipTuningSpendsTheChosenPartsAndRefusesAChipAtItsLimit) {
    EquipmentListLayer* l = list(1);
    ASSERT_NE(l, nullptr);
    // A chip at its limit: the dialog, no window.
    l->openTuning(rowIds("runes", "rune_id", 2007).at(0));
    EXPECT_EQ(dialogText(), JP::TXT_FORCECHIP_REINFORCE_ALLREADY_REINFORCED);
    EXPECT_EQ(missiontest::find<ForceChipReinforceLayer>(l), nullptr);
    missiontest::openDialog()->removeDialog();
    // The starting chip (fire, quality 1): its parts 1002211 are held ten times.
    const std::string chip = fittedChip();
    l->openTuning(chip);
    ForceChipReinforceLayer* window = missiontest::find<ForceChipReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getItemId(), 1002211);
    // With no parts chosen there is nothing to send, and the server would refuse a quantity of 0.
    EXPECT_FALSE(window->getTuneButton()->isEnabled());
    window->onClickPlus();
    window->onClickPlus();
    // The label shows the power in advance, before any request. The same 110 is expected from the
    // manager once the server has answered, so preview and result cannot drift apart.
    EXPECT_EQ(window->getPowerLabel()->getString(), "強化値:110");
    EXPECT_EQ(window->getCountLabel()->getString(), "2個");
    EXPECT_EQ(window->requestBody(), "{\"playerrune_id\":\"" + chip + "\",\"quantity\":2}");
    window->onClickReinforce();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_EQ(ForceChipManager::sharedInstance()->getForceChip(chip)->getPower(), 110);
    // Two of the ten parts were spent, which leaves 8.
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1002211), 8);
    EXPECT_EQ(missiontest::find<ForceChipReinforceLayer>(l), nullptr);
    EXPECT_NE(l->getChildByTag(CustomResultLayer::kTag), nullptr);
}

TEST_F(EquipmentTuningTest, SellingWeaponsPaysTheShownPriceAndGoesBackToTheListMode) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->changeMode(kEquipmentListModeSale);
    EXPECT_FALSE(l->getDecisionButton()->isEnabled());
    // The rows are copied, so the indices stay fixed while taps change the selection.
    const auto rows = l->getEquipmentListTVC()->rows();
    std::vector<std::string> picked;
    // Walks the list until two free weapons are picked. A carried one met on the way is tapped as
    // well, to show that it is not taken, and does not count towards the two.
    for (int r = 0; r < static_cast<int>(rows.size()) && picked.size() < 2; ++r) {
        if (!WeaponEquipmentManager::sharedInstance()->getEquipUnit(rows[r]).empty()) {
            l->onCardTapped(r);  // a carried weapon is never picked
            EXPECT_FALSE(EquipmentRules::contains(l->getsellEquipmentList(), rows[r]));
            continue;
        }
        l->onCardTapped(r);
        picked.push_back(rows[r]);
    }
    ASSERT_EQ(picked.size(), 2u);
    EXPECT_TRUE(l->getDecisionButton()->isEnabled());
    // The prices are added up before the sale, because the manager no longer has these weapons
    // afterwards.
    int expected = 0;
    for (const std::string& id : picked) expected += EquipmentRules::weaponSalePrice(WeaponManager::sharedInstance()->getWeapon(id));
    long goldBefore = CurrencyManager::sharedInstance()->getGoldQuantity();
    // This opens the popup with the total and sells nothing yet; the request goes out with
    // `onClickSell`.
    l->onClickAgree(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* sale = missiontest::find<WeaponSellLayer>(l);
    ASSERT_NE(sale, nullptr);
    EXPECT_EQ(sale->getPriceTotal(), expected);
    sale->onClickSell();
    ASSERT_TRUE(server.settle());
    env.app->stepFrame();
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), goldBefore + expected);
    for (const std::string& id : picked) EXPECT_EQ(WeaponManager::sharedInstance()->getWeapon(id), nullptr);
    // The dialog shows the gold before and after: 1000 with a sale of 300 would read 1000 and then
    // 1300.
    EXPECT_EQ(dialogText(), std::to_string(goldBefore) + "ゴールド→ " + std::to_string(goldBefore + expected) + "ゴールド");
    // The popup and the mode are checked after this dialog is acknowledged, so the list must be
    // back in equip mode with an empty selection by then.
    missiontest::openDialog()->onAgreeButtonClick();
    env.app->stepFrame();
    EXPECT_EQ(missiontest::find<WeaponSellLayer>(l), nullptr);
    EXPECT_EQ(l->getListMode(), kEquipmentListModeEquip);
    EXPECT_EQ(l->getsellEquipmentList()->count(), 0u);
}

TEST_F(EquipmentTuningTest, HoldingACardStillForASecondOpensItsDetailAndAMoveCancels) {
    EquipmentListLayer* l = list(1);
    ASSERT_NE(l, nullptr);
    l->changeMode(kEquipmentListModeSale);  // a tap only picks for sale here
    env.app->stepFrame();
    engine::TableView* table = l->getTableView();
    // Touches are given in world coordinates, so the point is converted from the table's own. In a
    // view of 1000 by 200 it is (80, 100), within the first card at the left.
    engine::Vec2 onCard = table->convertToWorldSpace(engine::Vec2(table->getViewSize().width * 0.08f, table->getViewSize().height * 0.5f));
    // Holding still for 61 frames opens the detail, the same time with a shift of 12 does not, and
    // 30 frames are too few.
    struct Case {
        bool move;
        int frames;
        bool opens;
    } cases[] = {{false, 61, true}, {true, 61, false}, {false, 30, false}};
    for (const Case& c : cases) {
        env.app->touchBegan(0, onCard);
        if (c.move) env.app->touchMoved(0, onCard + engine::Vec2(12, 0));
        // The finger stays down through these frames, since the hold is measured while the touch
        // lasts.
        for (int i = 0; i < c.frames; ++i) env.app->stepFrame();
        // It opens before the finger is lifted.
        EXPECT_EQ(missiontest::find<ForceChipDetailLayer>(l) != nullptr, c.opens) << c.move << " " << c.frames;
        // The finger is lifted where it last was; lifting a moved touch at the old point would add
        // a second move.
        env.app->touchEnded(0, onCard + engine::Vec2(c.move ? 12 : 0, 0));
        env.app->stepFrame();
        if (ForceChipDetailLayer* d = missiontest::find<ForceChipDetailLayer>(l)) {
            // Taps outside its close button leave it open.
            env.app->tap(onCard);
            env.app->stepFrame();
            EXPECT_NE(missiontest::find<ForceChipDetailLayer>(l), nullptr);
            // The detail is closed before the next case, which would otherwise find it still open
            // and take it for its own.
            d->onClose();
            env.app->stepFrame();
        }
        // The long-press flag must be down after every case, opened or not, or it would carry over
        // into the next touch.
        EXPECT_FALSE(l->isLongPress());
    }
}

}  // namespace
