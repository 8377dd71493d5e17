// Weapon passive skills of the battle model: the roll at every wave start,
// the raises, markers, drop rates, level-ups and death skills of the weapons
// that fired, and the cut-ins that announce them.
#include <algorithm>

#include "Battle/BattleModel.h"

namespace battle {

namespace {

// Both ends belong to the range, so neighbours such as 1..34 and 35..39 meet without sharing an
// id.
bool inRange(int id, int low, int high) { return id >= low && id <= high; }

// The columns of the element-wide table.
enum Column { kAttack, kDefense, kCritical, kMove, kMulti };

// Raises add up in the shared table: two weapons worth 0.25 each leave an element at +0.5. The
// sums are right because addWeaponSkill clears the table before it applies a new roll.
void raiseElements(const WeaponSkillRecord& weapon, Column column, float value) {
    for (int element : weapon.targetElements) {
        // Elements outside 1..5 have no entry: they raise nothing.
        ElementRaise* raise = WeaponSkillTable::shared().mutableOf(element);
        if (!raise) continue;
        switch (column) {
            case kAttack: raise->attack += value; break;
            case kDefense: raise->defense += value; break;
            case kCritical: raise->critical += value; break;
            case kMove: raise->move += value; break;
            case kMulti: raise->multi += value; break;
        }
    }
}

}  // namespace

// Adds markers and no numbers; the value goes into the element table through raiseElements. A unit
// gets one marker per entry of targetElements equal to its own element, so an element listed twice
// marks it twice.
void BattleModel::setElemBuff(int kind, const WeaponSkillRecord& weapon, BattleUnit* unit) {
    if (!unit || !unit->hasStats()) return;
    for (int element : weapon.targetElements) {
        if (element == unit->m_element) unit->addMarker(buffCode(kind, 0));
    }
}

// The holder must not be null; addWeaponSkill checks it before the call.
void BattleModel::addDropRate(const WeaponSkillRecord& weapon, int level, BattleUnit* holder) {
    float V = levelValue(weapon.effectValue, weapon.effectValueLimit, weapon.levelLimit, level);
    int k = weapon.parameterId;
    // This assignment replaces rather than adds: when two fired weapons share a parameter id, the
    // one applied later sets the bonus, while each of them still passes through the marker choice
    // below.
    holder->m_dropBonus[k] = dropUpInfo{V, 0.0f};
    int code = 0;
    float amount = 0.0f;
    // The test of k == 2 with parameterType 2 has to stand before the plain k == 2, which would
    // otherwise take both. A parameter id without a branch, such as 4, leaves code at 0: the bonus
    // is stored and no marker is added. The ids used as amounts stay below 2^24, so a float holds
    // them exactly.
    if (k == 1) {
        code = kBuffMaterialDrop;
        amount = 1002001.0f;
    } else if (k == 2 && weapon.parameterType == 2) {
        code = kBuffVyDrop;
    } else if (k == 2) {
        code = kBuffMaterialDrop;
        amount = 1002002.0f;
    } else if (k == 3) {
        code = kBuffMaterialDrop;
        amount = 1002003.0f;
    } else if (k == 5) {
        code = kBuffSkillStone;
    } else if (k >= 1006001 && k <= 1006004) {
        code = kBuffItemDrop;
        amount = static_cast<float>(k);
    }
    if (code != 0) holder->addMarker(code, amount);
}

// Works in two passes: the first rolls and records what fired in m_weaponIds, the second applies
// the effects of the weapons left in each tag.
void BattleModel::addWeaponSkill() {
    WeaponSkillTable::shared().clear();
    struct Tag {
        int slot = 0;
        std::vector<const FittedWeapon*> weapons;
    };
    // The tags point into m_stage.party, so the party's weapon lists must not change before the
    // second pass ends.
    std::vector<Tag> tags;
    // The roll: every fitted weapon of every party slot, last fitted first.
    for (int s = 0; s < 5; ++s) {
        const PartyMember& member = m_stage.party[static_cast<std::size_t>(s)];
        if (!member.present) continue;
        Tag tag;
        tag.slot = s;
        for (const FittedWeapon& weapon : member.weapons) tag.weapons.push_back(&weapon);
        // Walking backwards lets the erase below remove entry i while shifting just the entries
        // already rolled. The order also decides which weapon gets which roll, and a weapon
        // without a skill record draws none.
        for (std::size_t i = tag.weapons.size(); i-- > 0;) {
            const FittedWeapon* weapon = tag.weapons[i];
            auto it = m_stage.weaponSkills.find(weapon->weaponId);
            bool fires = false;
            if (it != m_stage.weaponSkills.end()) {
                const WeaponSkillRecord& w = it->second;
                float chance = levelValue(w.triggerRate, w.triggerRateLimit, w.levelLimit, weapon->level);
                // The chance is a fraction and the comparison is strict. With a remainder of
                // 0..99, a chance of 0.25 gives 25 and fires on 0..24, 25 values in 100; a chance
                // of 0 cannot fire and a chance of 1 cannot miss.
                fires = chance * 100.0f > static_cast<float>(rulesRoll() % 100);
            }
            if (fires) {
                int cardId = member.card.cardId;
                // Inserting at the upper bound keeps the list sorted by card id, with equal cards
                // in roll order. A new pair for card 7 goes after the existing pairs of card 7 and
                // before those of card 9.
                auto at = std::upper_bound(m_weaponIds.begin(), m_weaponIds.end(), cardId,
                                           [](int id, const std::pair<int, int>& p) { return id < p.first; });
                m_weaponIds.insert(at, {cardId, weapon->weaponId});
            } else {
                tag.weapons.erase(tag.weapons.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        tags.push_back(tag);
    }

    // The application, slot by slot.
    for (const Tag& tag : tags) {
        BattleUnit* holder = deckUnit(tag.slot);
        // A slot skipped here applies nothing, yet its fired weapons stay in m_weaponIds and still
        // get their cut-ins.
        if (!holder || !holder->hasStats()) continue;
        // The survivors are applied in fitted order, so where a branch plainly assigns, as for
        // m_selfCriticalUp, the last fitted weapon decides.
        for (const FittedWeapon* fitted : tag.weapons) {
            const WeaponSkillRecord& w = m_stage.weaponSkills.at(fitted->weaponId);
            float V = levelValue(w.effectValue, w.effectValueLimit, w.levelLimit, fitted->level);
            int id = w.id;
            auto everyMember = [&](int kind) {
                for (const UnitRef& unit : m_deckUnits) setElemBuff(kind, w, unit.get());
            };
            // The holder's own raise grows with the party units of element k.
            auto partyOfElement = [&](int k) {
                int count = 0;
                for (const PartyMember& member : m_stage.party) {
                    if (member.present && member.card.element == k) ++count;
                }
                // The holder counts too if its card has the element. For id 37, k is 3; with two
                // such members present and V at 0.25, the raise is 0.25 * 3 = 0.75.
                return static_cast<float>(1 + count);
            };
            if (inRange(id, 1, 34)) {
                // The markers go to each matching deck unit, but the table is raised once per
                // weapon; raising it inside the unit loop would multiply the value by the party.
                everyMember(0);
                raiseElements(w, kAttack, V);
            } else if (inRange(id, 35, 39)) {
                holder->addMarker(1);
                holder->setSelfAttackUp(V * partyOfElement(id - 34));
            } else if (inRange(id, 40, 73)) {
                everyMember(1);
                raiseElements(w, kDefense, V);
            } else if (inRange(id, 74, 78)) {
                holder->addMarker(2);
                holder->setSelfDefenseUp(V * partyOfElement(id - 73));
            } else if (inRange(id, 79, 83) || id == 85) {
                everyMember(2);
                raiseElements(w, kCritical, V);
            } else if (id == 84) {
                // One marker for the one weapon (the setter's own marker is not added again).
                holder->addMarker(3);
                holder->m_selfCriticalUp = V;
            } else if (inRange(id, 86, 90) || id == 92) {
                everyMember(3);
                raiseElements(w, kMove, V);
            } else if (id == 91) {
                holder->addMarker(4);
                holder->m_selfMoveUp = V;
            } else if (inRange(id, 93, 97) || id == 99) {
                everyMember(4);
                raiseElements(w, kMulti, V);
            } else if (id == 98) {
                holder->setSelfMultiAtkUp(toInt(V));
            } else if (inRange(id, 100, 126)) {
                addDropRate(w, fitted->level, holder);
            } else if (id == 127) {
                holder->setPowerUp();
            } else if (id == 128) {
                for (const UnitRef& unit : m_deckUnits) {
                    if (unit->hasStats()) unit->setPowerUp();
                }
            } else if (inRange(id, 129, 133)) {
                // Ids 129..133 become indexes 0..4. The base effectValue is passed, not V, so the
                // weapon's level does not change it.
                holder->setDeathUp(id - 129, w.effectValue);
            }
        }
    }
}

void BattleModel::showStartupSkillEffect() {
    m_startupCutIns.clear();
    int n = 0;
    for (const auto& fired : m_weaponIds) {
        // Death skills are left out, since showDeathSkillEffect announces them. Skipped entries
        // use up no order number: fired weapons 12, 130 and 40 give orders 0 and 1.
        if (inRange(fired.second, 129, 133)) continue;
        m_startupCutIns.push_back(SseInfo{static_cast<uint32_t>(fired.first), static_cast<uint32_t>(fired.second), n++});
    }
    if (!m_startupCutIns.empty()) emit(BattleEventType::StartupSkillCutIns, nullptr, n);
}

std::vector<StartupCutInStep> BattleModel::startupCutInPlan(const std::vector<SseInfo>& requests) {
    static const float kY[3] = {320.0f, 480.0f, 160.0f};
    std::vector<StartupCutInStep> plan;
    float at = 0.0f;
    // The last request is shown first. Four requests play as order 3 at 0.0, 2 at 0.5, 1 at 1.0
    // and 0 at 1.5, at heights 320, 160, 480 and 320.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        StartupCutInStep step;
        step.at = at;
        step.info = *it;
        // A negative order is lifted to 0 first, because its remainder could be negative and would
        // become a huge index.
        step.y = kY[static_cast<std::size_t>(std::max(0, it->order) % 3)];
        plan.push_back(step);
        at += 0.5f;
    }
    return plan;
}

void BattleModel::showDeathSkillEffect(int slot) {
    if (slot < 0 || slot >= 5) return;
    const PartyMember& member = m_stage.party[static_cast<std::size_t>(slot)];
    if (!member.present) return;
    m_deathCutIns.clear();
    int n = 0;
    // Reads the weapons fitted in the slot, last fitted first, and not the list of those that
    // fired.
    for (std::size_t i = member.weapons.size(); i-- > 0;) {
        int id = member.weapons[i].weaponId;
        if (!inRange(id, 129, 133)) continue;
        m_deathCutIns.push_back(SseInfo{static_cast<uint32_t>(member.card.cardId), static_cast<uint32_t>(id), n++});
    }
    if (!m_deathCutIns.empty()) emit(BattleEventType::DeathSkillCutIns, deckUnit(slot), n);
}

void BattleModel::useSkillDeath(BattleUnit* dead) {
    if (!dead) return;
    // Bases, the dead unit itself and units without hit points are passed over. The list is being
    // walked here, so deathup must not add or remove field units.
    for (const UnitRef& unit : m_fieldUnits) {
        if (unit->isBase() || unit.get() == dead || unit->m_hp <= 0) continue;
        unit->deathup(dead);
    }
}

}  // namespace battle
