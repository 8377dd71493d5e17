// Hand-built stages for the battle model tests: small cards, enemies and
// waves whose numbers are easy to work out by hand.
#pragma once

#include <string>
#include <vector>

#include "Battle/BattleModel.h"

namespace battle_test {

// A card with both forms alike: attack 100, defence 50, speed 60, reach 100,
// attack speed 1 s, toughness 10, knock-back 20, rarity cost 500.
battle::CardRecord card(int cardId, int element = 1);
// An enemy row: 1000 hp, attack 80, defence 40, speed 30, reach 100.
battle::EnemyRecord enemy(int enemyId);
// A party member of that card with hp 1000 and the card's stats.
battle::PartyMember member(int cardId, int element = 1);
battle::EnemyPopInfo pop(int cardId, int enemyId, float time, bool boss = false);

// A stage of `waves` waves, each with the given schedule, a party of
// `partySize` units (cards 11, 12, ...), enemy base 3000 hp at 0.9.
battle::BattleStage stage(int waves, const std::vector<battle::EnemyPopInfo>& schedule, int partySize = 2);

// Runs frames until `pred` holds or `limit` frames passed; answers the frames run.
template <class Pred>
int runUntil(battle::BattleModel& model, Pred pred, int limit = 100000) {
    for (int i = 0; i < limit; ++i) {
        if (pred()) return i;
        model.step();
    }
    return limit;
}

}  // namespace battle_test
