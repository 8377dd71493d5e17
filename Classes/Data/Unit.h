// One robot unit held by the player ("playercards" row) with everything the
// client derives for it from master data and its fitted force chips: maximum
// level, hit points, attack and defence of both forms, slots, sale price,
// battle-energy bonus, element damage rates and private copies of its forms.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Data/UnitTransformations.h"
#include "engine/base/Values.h"

class CommandSkillTemplate;
class UnitRarity;
class UnitTemplate;

// What a unit of one card reads of the master data to reckon its status.
struct UnitCardBasis {
    UnitTemplate* card = nullptr;
    UnitRarity* rarity = nullptr;
    CommandSkillTemplate* skill = nullptr;
    // The card's forms as the master data has them.
    UnitTransformations* vehicle = nullptr;
    UnitTransformations* robot = nullptr;
    // The card's element rates (element id, percent), in the master data's order.
    std::vector<std::pair<int, int>> rates;

    // Looked up now (the card's rows read from the master database when
    // they are not held yet).
    static UnitCardBasis of(int cardId);
};

// The bases of the cards met, each looked up once, for units reckoned
// together while the master data does not change.
class UnitCardBases {
public:
    const UnitCardBasis& of(int cardId);

private:
    std::unordered_map<int, UnitCardBasis> m_bases;
};

// What a unit keeps of its "playercards" row, as the unit dictionary's texts
// read back give it: the server id, and the numbers (the lock is any number
// but 0).
struct UnitRow {
    std::string id;
    int cardId = 0;
    int level = 0;
    int skillLevel = 0;
    int vigilityCount = 0;
    int addDate = 0;
    bool lock = false;

    // Of a unit dictionary (texts "id", "card_id", "level", "skill_level",
    // "vigility_count", "created_at", "lock"; a missing one reads as "").
    static UnitRow of(const engine::Dictionary& unitDictionary);
};

class Unit : public engine::Ref {
public:
    // A unit made from a unit dictionary (texts "id", "card_id", "level",
    // "skill_level", "exp", "vigility_count", "created_at", "lock");
    // autoreleased.
    static Unit* createWithDictionary(const engine::Dictionary* unitDictionary);
    Unit();
    ~Unit() override;
    // Reads the dictionary, makes the five default element rates and runs
    // setStatus; true.
    bool initWithDictionary(const engine::Dictionary* unitDictionary);
    // The same, of the row's fields as initWithDictionary reads them; the
    // card's basis taken from `bases` when given.
    bool initWithRow(const UnitRow& row, UnitCardBases* bases = nullptr);
    // Recomputes every derived field from master data and fitted chips.
    void setStatus();
    // The same with the card's basis given (UnitCardBasis::of(getCardId())).
    void setStatus(const UnitCardBasis& basis);

    virtual int getCardId() const { return m_cardId; }
    virtual void setCardId(int cardId) { m_cardId = cardId; }
    virtual std::string getUniqueId() const { return m_uniqueId; }
    virtual void setUniqueId(std::string id) { m_uniqueId = std::move(id); }
    virtual int getbaseCardId() const { return m_baseCardId; }
    virtual int getLevel() const { return m_level; }
    virtual void setLevel(int level) { m_level = level; }
    virtual int getSkillLevel() const { return m_skillLevel; }
    virtual void setSkillLevel(int level) { m_skillLevel = level; }
    virtual int getVigilityCount() const { return m_vigilityCount; }
    virtual void setVigilityCount(int count) { m_vigilityCount = count; }
    virtual int getMaxLevel() const { return m_maxLevel; }
    virtual int getHp() const { return m_hp; }
    virtual int getVehicleAttack() const { return m_vehicleAttack; }
    virtual int getRobotAttack() const { return m_robotAttack; }
    virtual int getVehicleDefense() const { return m_vehicleDefense; }
    virtual int getRobotDefense() const { return m_robotDefense; }
    virtual int getMaxWeaponCount() const { return m_maxWeaponCount; }
    virtual int getMaxChipCount() const { return m_maxChipCount; }
    virtual int getSalePrice() const { return m_salePrice; }
    // Five dictionaries: "element_id" (1..5) and "damage_rate" (percent).
    // Made when first asked for; from then on recomputations write into them.
    virtual engine::Array* getAttackElements() const;
    virtual void setAttackElements(engine::Array* elements);
    // The unit's forms: its own copies of the card's forms (held in the
    // unit, alive as long as it is, rewritten by each recomputation), or
    // records set from outside (held by reference); null when it has none.
    virtual UnitTransformations* getVehicleStatus() const { return m_vehicleStatus; }
    virtual void setVehicleStatus(UnitTransformations* status);
    virtual UnitTransformations* getRobotStatus() const { return m_robotStatus; }
    virtual void setRobotStatus(UnitTransformations* status);
    virtual int getVqBonus() const { return m_vqBonus; }
    virtual void setVqBonus(int bonus) { m_vqBonus = bonus; }
    virtual bool getLock() const { return m_lock; }
    virtual void setLock(bool lock) { m_lock = lock; }
    virtual int getAddDate() const { return m_addDate; }

    // Stats at a level, without chips.
    int getHpCertainLevel(int level) const;
    int getVehicleAttackCertainLevel(int level) const;
    int getRobotAttackCertainLevel(int level) const;
    int getVehicleDefenceCertainLevel(int level) const;
    int getRobotDefenceCertainLevel(int level) const;
    // 1 plus power / 1000 of every fitted chip of that element.
    float getForceChipCorrectionValue(int elementId) const;
    // True when this is the player's leader unit.
    bool isLeader() const;
    // The level limit of the unit's rarity.
    int getRequireLevelForEvolution() const;
    // Rarity of the unit's template (0 when the card is unknown).
    int getRarity() const;

    // value(L) = B + (L - 1) * (B / (R * 9 + 20)) in single precision,
    // truncated toward zero.
    static int levelFormula(int base, int rarity, int level);

protected:
    // The default element rates, then setStatus.
    void startStatus(UnitCardBases* bases = nullptr);
    void applyForceChips();
    // The damage rate of an element (1..5): in the element dictionaries once
    // they exist, else in m_rates. False when there is no such element.
    bool hasRate(int elementId) const;
    int rateOf(int elementId) const;
    void setRateOf(int elementId, int rate);
    int baseAttackOf(const UnitTransformations* form, bool defence) const;

    int m_cardId = 0;
    std::string m_uniqueId;
    int m_baseCardId = 0;
    int m_level = 0;
    int m_skillLevel = 0;
    int m_vigilityCount = 0;
    int m_maxLevel = 0;
    int m_hp = 0;
    int m_vehicleAttack = 0;
    int m_robotAttack = 0;
    int m_vehicleDefense = 0;
    int m_robotDefense = 0;
    int m_maxWeaponCount = 0;
    int m_maxChipCount = 0;
    int m_salePrice = 0;
    mutable engine::Array* m_attackElements = nullptr;
    // Until the element dictionaries are asked for or set, the rates live here.
    mutable bool m_attackElementsMade = false;
    int m_rates[5] = {100, 100, 100, 100, 100};
    UnitTransformations* m_vehicleStatus = nullptr;
    UnitTransformations* m_robotStatus = nullptr;
    // The unit's own form copies, held in the unit (not counted on by reference).
    UnitTransformations m_ownVehicle;
    UnitTransformations m_ownRobot;

private:
    // Points `form` at `own` holding the master record's values, or at
    // nothing without one; a record set from outside is let go.
    void placeForm(UnitTransformations*& form, UnitTransformations& own, const UnitTransformations* master);
    void setForm(UnitTransformations*& form, const UnitTransformations& own, UnitTransformations* status);
    int m_vqBonus = 0;
    bool m_lock = false;
    int m_addDate = 0;
};
