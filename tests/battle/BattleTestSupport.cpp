/*
 * Builds battle records in memory from fixed round numbers, so a test can work out results by
 * hand. stage() derives its card and enemy tables from the spawn schedule through card() and
 * enemy(), and fills the party through member(), which embeds a card of its own. The builders
 * return fresh values and share no state, so a test may change fields before passing them on.
 */
#include "battle/BattleTestSupport.h"

namespace battle_test {

battle::CardRecord card(int cardId, int element) {
    battle::CardRecord c;
    c.cardId = cardId;
    c.baseCardId = cardId;
    c.name = "unit" + std::to_string(cardId);
    c.rarity = 1;
    c.costVq = 400;
    c.race = 1;
    c.element = element;
    c.baseHp = 1000;
    c.vqBonus = 10;
    c.rarityCost = 500;
    c.attackType = 1;
    for (battle::FormRecord* f : {&c.vehicle, &c.robot}) {
        f->weaponType = 1;
        f->protectorType = 1;
        f->baseAttack = 100;
        f->baseDefense = 50;
        f->attackLimit = 1;
        f->moveSpeed = 60.0f;
        f->attackSpeed = 1.0f;
        f->toughness = 10;
        f->knockBack = 20.0f;
        f->reach = 100.0f;
        f->critical = 0.0f;
    }
    c.vehicle.transformationType = 1;
    c.robot.transformationType = 2;
    return c;
}

battle::EnemyRecord enemy(int enemyId) {
    battle::EnemyRecord e;
    e.enemyId = enemyId;
    e.name = "enemy" + std::to_string(enemyId);
    e.sp = 20;
    e.lifePoint = 1000;
    e.attack = 80;
    e.defense = 40;
    e.attackLimit = 1;
    e.moveSpeed = 30;
    e.attackSpeed = 1.0f;
    e.toughness = 10;
    e.knockBack = 20;
    e.reach = 100;
    e.critical = 0.0f;
    return e;
}

battle::PartyMember member(int cardId, int element) {
    battle::PartyMember m;
    m.present = true;
    m.uniqueId = "u" + std::to_string(cardId);
    m.card = card(cardId, element);
    m.hp = 1000;
    m.vqBonus = 10;
    m.robotAttack = m.vehicleAttack = 100;
    m.robotDefense = m.vehicleDefense = 50;
    return m;
}

battle::EnemyPopInfo pop(int cardId, int enemyId, float time, bool boss) {
    battle::EnemyPopInfo p;
    p.cardId = cardId;
    p.enemyId = enemyId;
    p.sortieTime = time;
    p.isBoss = boss;
    p.level = 1;
    p.transformType = 1;
    return p;
}

battle::BattleStage stage(int waves, const std::vector<battle::EnemyPopInfo>& schedule, int partySize) {
    battle::BattleStage s;
    s.waveMax = waves;
    // Each wave gets its own copy of the schedule. `waves` must not be negative, as the cast would
    // turn -1 into a huge count.
    s.waves.assign(static_cast<std::size_t>(waves), schedule);
    // An id that appears twice just overwrites an equal record: two pops of card 901 leave one
    // card entry.
    for (const auto& p : schedule) {
        s.cards[p.cardId] = card(p.cardId);
        s.enemies[p.enemyId] = enemy(p.enemyId);
    }
    // A partySize of 2 puts cards 11 and 12 in slots 0 and 1; sizes above 5 are cut to 5.
    for (int i = 0; i < partySize && i < 5; ++i) s.party[static_cast<std::size_t>(i)] = member(11 + i);
    s.playerSp = 2000;
    s.playerBaseHp = 5000;
    s.enemyBaseId = 2;
    s.enemyBaseHp = 3000;
    s.enemyBaseDistance = 0.9f;
    return s;
}

}  // namespace battle_test
