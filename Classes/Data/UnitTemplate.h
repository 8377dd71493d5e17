// One row of the master table "cards" plus the card's rows of
// "cardattackelements": a unit's identity, rarity, hit points and skills.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class UnitTemplate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static UnitTemplate* createWithDictionary(const engine::Dictionary* row);
    UnitTemplate();
    ~UnitTemplate() override;
    // An empty row leaves every field at its default. The row may carry the
    // card's attack-element rows as an array under "cardattackelements"; the
    // skills are looked up in UnitSkillDataManager by the row's "id".
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row, with the
    // card's attack-element rows given apart (null leaves them as they are).
    bool initWithRow(const MasterRow::Row& row, engine::Array* attackElements);

    virtual int getBaseCardID() const { return m_baseCardID; }
    virtual const std::string& getName() const { return m_name; }
    virtual int getRarity() const { return m_rarity; }
    virtual int getCostVq() const { return m_costVq; }
    virtual int getRaceType() const { return m_raceType; }
    virtual int getElements() const { return m_elements; }
    virtual int getGrowthType() const { return m_growthType; }
    virtual int getBaseHp() const { return m_baseHp; }
    virtual int getCommandSkillId() const { return m_commandSkillId; }
    virtual int getTeamSkillId() const { return m_teamSkillId; }
    virtual int getVqBonus() const { return m_vqBonus; }
    virtual void setVqBonus(int value) { m_vqBonus = value; }
    virtual int getSalePrice() const { return m_salePrice; }
    virtual bool gethaveFlg() const { return m_haveFlg; }
    virtual void sethaveFlg(bool value) { m_haveFlg = value; }
    // Never null: an empty array when the card has no attack-element rows.
    virtual engine::Array* getCardAttackElements() const;
    virtual void setCardAttackElements(engine::Array* rows);
    // The card's attack-element rows as rows begin to end of a table shared
    // by the cards of one load; they become row dictionaries when first asked for.
    void setCardAttackElementRows(std::shared_ptr<const MasterRow::TextTable> table, std::size_t begin,
                                  std::size_t end);

protected:
    int m_baseCardID = 0;
    std::string m_name;
    int m_rarity = 1;
    int m_costVq = 0;
    int m_raceType = 1;
    int m_elements = 1;
    int m_growthType = 0;
    int m_baseHp = 0;
    int m_commandSkillId = 0;
    int m_teamSkillId = 0;
    int m_vqBonus = 0;
    int m_salePrice = 0;
    bool m_haveFlg = false;
    mutable engine::Array* m_cardAttackElements = nullptr;
    // Until the rows are asked for or set: where they are (none: empty).
    mutable bool m_cardAttackElementsMade = false;
    mutable std::shared_ptr<const MasterRow::TextTable> m_elementTable;
    std::size_t m_elementBegin = 0;
    std::size_t m_elementEnd = 0;
};
