// Steady combat shared by the battle benchmarks (model alone and with its
// scene): cards and an enemy that never die, a one-wave stage, and the
// set-up that fields `players` player-side units (the base, five party units,
// rescue units for the rest) against `enemies` enemies (the base and popped
// enemies), every unit in reach of the other side.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "Battle/BattleModel.h"

namespace battlebench {

inline battle::CardRecord card(int cardId, bool mirroredMotions) {
    battle::CardRecord c;
    c.cardId = cardId;
    c.baseCardId = cardId;
    c.name = "bench";
    c.rarityCost = 10;
    c.costVq = 10;
    c.baseHp = 100000;
    c.element = 1 + cardId % 5;
    c.reverseFlag = mirroredMotions;
    for (battle::FormRecord* f : {&c.vehicle, &c.robot}) {
        f->weaponType = 1 + cardId % 3;
        f->protectorType = 1 + cardId % 3;
        f->baseAttack = 300;
        f->baseDefense = 50;
        f->attackLimit = 3;
        f->moveSpeed = 60.0f;
        f->attackSpeed = 0.5f;
        f->toughness = 100000;
        f->knockBack = 1.0f;
        f->reach = 200.0f;
        f->critical = 20.0f;
    }
    return c;
}

inline battle::EnemyRecord enemy() {
    battle::EnemyRecord e;
    e.enemyId = 1;
    e.name = "bench";
    e.lifePoint = 100000;
    e.attack = 200;
    e.defense = 30;
    e.attackLimit = 3;
    e.moveSpeed = 40;
    e.attackSpeed = 0.5f;
    e.toughness = 100000;
    e.knockBack = 1;
    e.reach = 200;
    e.critical = 20.0f;
    return e;
}

// A one-wave stage with two enemy looks (plain and mirrored motions) and a
// party of the given cards.
inline battle::BattleStage stage(int plainLook, int mirroredLook, const std::array<int, 5>& party) {
    battle::BattleStage s;
    s.waveMax = 1;
    s.waves.resize(1);
    s.cards[plainLook] = card(plainLook, false);
    s.cards[mirroredLook] = card(mirroredLook, true);
    s.enemies[1] = enemy();
    for (std::size_t i = 0; i < party.size(); ++i) {
        battle::PartyMember& m = s.party[i];
        m.present = true;
        m.card = card(party[i], false);
        m.hp = 100000;
        m.robotAttack = m.vehicleAttack = 300;
        m.robotDefense = m.vehicleDefense = 50;
    }
    s.playerSp = 99999;
    s.enemyBaseHp = 1000000;
    return s;
}

// Fields the units of a model that is in its fight phase, then runs
// `settle` 120 times. `lookOf(i)` is the card look of the i-th popped enemy.
inline void fieldCombat(battle::BattleModel& model, int players, int enemies, int rescueCardId,
                        const std::function<int(int)>& lookOf, std::vector<battle::UnitRef>& rescues,
                        const std::function<void()>& settle) {
    for (int slot = 0; slot < 5; ++slot) model.tapUnitPanel(slot);
    battle::CardRecord rescueCard = card(rescueCardId, false);
    for (int i = 6; i < players; ++i) {
        battle::UnitRef r = battle::UnitRef::adopt(new battle::BattleUnit());
        r->setRescueParameter(rescueCard, i, 10, "", false, true);
        r->m_rescueTime = 1e9f;
        model.calcVq(99999);
        model.sorTieChara(r.get());
        rescues.push_back(r);
    }
    for (int i = 1; i < enemies; ++i) model.createEnemy(lookOf(i), 1, 1 + i % 5, 1 + i % 3, 1 + i % 3, 1, 10, false);
    const auto& g = model.geometry();
    for (std::size_t i = 1; i < model.m_fieldUnits.size(); ++i) {
        battle::BattleUnit* u = model.m_fieldUnits[i].get();
        u->m_x = g.wd(0.40f);
        u->m_form = 0;
        u->m_isInvincible = 1;
    }
    for (std::size_t i = 1; i < model.m_enemies.size(); ++i) {
        battle::BattleUnit* e = model.m_enemies[i].get();
        e->m_x = g.wd(0.50f) + static_cast<float>(i % 7);
        e->m_isInvincible = 1;
    }
    for (int i = 0; i < 120; ++i) settle();
}

}  // namespace battlebench
