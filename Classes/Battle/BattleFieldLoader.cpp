// The battlefield's extras gathered for a battle: the quest's drop rows with
// their grade coefficients, the battle items held, the rescuers offered by
// the quest entry's answer, the player's own units for the free rescue of a
// wave, and what a resumed battle restores of the drops and items.
#include <algorithm>

#include "Battle/BattleStageLoader.h"
#include "Battle/MissionReturnManager.h"
#include "Data/ItemEvolution.h"
#include "Data/ItemEvolutionManager.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/QuestGradeThingCoefficient.h"
#include "Data/QuestGradeThingCoefficientManager.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestThing.h"
#include "Data/QuestThingManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"

namespace battle {

namespace {
constexpr int kCubeItemId = 1004001;
constexpr int kTornadoItemId = 1003001;

int clampCount(int n) { return std::clamp(n, 0, 99999); }
}  // namespace

void BattleStageLoader::loadField(BattleStage& stage) {
    BattleFieldStage& field = stage.field;
    field = BattleFieldStage();

    if (engine::Array* things = QuestThingManager::getQuestThings(stage.questCategoryId, stage.categoryId,
                                                                   stage.areaNo, stage.stageNo, stage.questNo)) {
        for (engine::Ref* object : things->data()) {
            auto* thing = dynamic_cast<QuestThing*>(object);
            if (!thing) continue;
            QuestThingRow row;
            row.thingType = thing->getThingType();
            row.thingId = static_cast<int>(thing->getThingId());
            row.quantityMin = static_cast<int>(thing->getQuantityMin());
            row.quantityMax = static_cast<int>(thing->getQuantityMax());
            row.dropRateMin = static_cast<int>(thing->getDropRateMin());
            row.dropRateMax = static_cast<int>(thing->getDropRateMax());
            if (QuestGradeThingCoefficient* c =
                    QuestGradeThingCoefficientManager::getCoefficient(stage.questGradeId, row.thingType, row.thingId)) {
                row.hasCoefficient = true;
                row.quantityCoefficient = static_cast<int>(c->getQuantityCoefficient());
                row.dropRateCoefficient = static_cast<int>(c->getDropRateCoefficient());
            }
            if (row.thingType == "Item") {
                row.itemCategory = ItemTemplateManager::sharedInstance()->getItemCategory(row.thingId);
                if (ItemEvolution* evolution = ItemEvolutionManager::getItemEvolution(row.thingId))
                    row.evolutionQuality = static_cast<int>(evolution->getItemQualityId());
            }
            field.questThings.push_back(row);
        }
    }

    field.cubeCount = clampCount(ItemManager::sharedInstance()->getQuantity(kCubeItemId));
    field.tornadoCount = clampCount(ItemManager::sharedInstance()->getQuantity(kTornadoItemId));

    // Rescuers: the candidates of the quest entry's answer whose card the
    // master data knows (a card it lacks cannot be fought with).
    if (engine::Array* users = QuestRescueUserManager::sharedInstance()->getQuestRescueUsers()) {
        for (engine::Ref* object : users->data()) {
            auto* user = dynamic_cast<QuestRescueUser*>(object);
            if (!user) continue;
            RescueCandidateRecord record;
            record.playerId = user->getPlayerId();
            record.name = user->getName();
            record.cardId = user->getCardId();
            record.level = std::clamp(user->getCardLevel(), 1, 99);
            record.isFriend = user->getIsFriend();
            if (!stage.cards.count(record.cardId)) {
                CardRecord card;
                if (!loadCard(record.cardId, card)) continue;
                stage.cards[record.cardId] = card;
            }
            field.rescueCandidates.push_back(record);
        }
    }

    // The own units outside the party, for the free rescue of each wave.
    UnitManager* units = UnitManager::sharedInstance();
    field.ownUnitCount = units->getUnitCount();
    for (const auto& entry : units->getUnitList()) {
        Unit* unit = entry.second;
        if (!unit) continue;
        bool inParty = std::any_of(stage.party.begin(), stage.party.end(), [&](const PartyMember& m) {
            return m.present && m.uniqueId == unit->getUniqueId();
        });
        if (inParty) continue;
        OwnUnitRecord record;
        record.cardId = unit->getCardId();
        record.level = std::clamp(unit->getLevel(), 1, 99);
        record.rarity = unit->getRarity();
        if (!stage.cards.count(record.cardId)) {
            CardRecord card;
            if (!loadCard(record.cardId, card)) continue;
            stage.cards[record.cardId] = card;
        }
        field.ownUnits.push_back(record);
    }

    // A battle resumed past wave 1 takes its pools, got items and item
    // counts back from the store (quantities below 0 are dropped).
    if (stage.resume.present) {
        MissionReturnManager* store = MissionReturnManager::sharedManager();
        field.poolsRestored = true;
        for (const auto& e : store->getDropItems())
            if (e.second > 0.0f && e.second < 1e7f) field.dropPool[e.first] = e.second;
        auto copy = [](const std::map<int, int>& from, std::map<int, int>& to) {
            for (const auto& e : from)
                if (e.second > 0) to[e.first] = e.second;
        };
        copy(store->getUnitDrops(), field.cardPool);
        copy(store->getWeaponDrops(), field.weaponPool);
        copy(store->getChipDrops(), field.chipPool);
        copy(store->getGotItems(), field.gotItems);
        // An item fired before the interruption: the store's count, never
        // more than the player holds.
        if (!store->vyriumCubeFlg) field.cubeCount = std::min(field.cubeCount, clampCount(store->vyriumCubeNum));
        if (!store->tornadoFlg) field.tornadoCount = std::min(field.tornadoCount, clampCount(store->tornadoNum));
        field.cubeUsable = store->vyriumCubeFlg;
        field.tornadoUsable = store->tornadoFlg;
    }
}

}  // namespace battle
