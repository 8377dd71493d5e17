// One row of the master table "cardtransformations": the stats of one form of one card.
#pragma once

#include <memory>
#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

// The forms of a unit as the master data numbers them.
enum UnitTransformType {
    kUnitTransformVehicle = 1,
    kUnitTransformRobot = 2,
};

class UnitTransformations : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitTransformations* createWithDictionary(const engine::Dictionary* row);
    UnitTransformations();
    ~UnitTransformations() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    // A new record (autoreleased) holding the same values.
    UnitTransformations* copy() const;
    // The same, handing over its one reference instead (not autoreleased).
    UnitTransformations* newCopy() const;
    // Takes every value of `other`.
    void copyValues(const UnitTransformations& other);

    virtual int getCardId() const { return m_cardId; }
    virtual int getTransformationType() const { return m_transformationType; }
    virtual const std::string& getTransFormName() const { return *m_transFormName; }
    virtual int getUnitWeaponId() const { return m_unitWeaponId; }
    virtual int getUnitProtectorId() const { return m_unitProtectorId; }
    virtual int getBaseAttack() const { return m_baseAttack; }
    virtual int getBaseDefense() const { return m_baseDefense; }
    virtual int getAttackLimit() const { return m_attackLimit; }
    virtual void setAttackLimit(int value) { m_attackLimit = value; }
    virtual float getMoveSpeed() const { return m_moveSpeed; }
    virtual void setMoveSpeed(float value) { m_moveSpeed = value; }
    virtual float getAttackSpeed() const { return m_attackSpeed; }
    virtual void setAttackSpeed(float value) { m_attackSpeed = value; }
    virtual int getToughness() const { return m_toughness; }
    virtual void setToughness(int value) { m_toughness = value; }
    virtual float getKnockBack() const { return m_knockBack; }
    virtual void setKnockBack(float value) { m_knockBack = value; }
    virtual float getReach() const { return m_reach; }
    virtual void setReach(float value) { m_reach = value; }
    virtual float getCritical() const { return m_critical; }
    virtual void setCritical(float value) { m_critical = value; }

protected:
    int m_cardId = 0;
    int m_transformationType = 2;
    // Shared by the copies of a record: a name never changes once read.
    static const std::shared_ptr<const std::string>& noName();
    std::shared_ptr<const std::string> m_transFormName = noName();
    int m_unitWeaponId = 0;
    int m_unitProtectorId = 0;
    int m_baseAttack = 0;
    int m_baseDefense = 0;
    int m_attackLimit = 0;
    float m_moveSpeed = 0.0f;
    float m_attackSpeed = 0.0f;
    int m_toughness = 0;
    float m_knockBack = 0.0f;
    float m_reach = 0.0f;
    float m_critical = 0.0f;
};
