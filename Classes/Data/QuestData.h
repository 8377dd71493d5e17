// One row of the master table "quests", with the player's cleared marks.
#pragma once

#include <string>

#include "Data/QuestKeyedRecord.h"
#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class QuestData : public QuestKeyedRecord {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static QuestData* createWithDictionary(const engine::Dictionary* row);
    QuestData();
    ~QuestData() override;
    // An empty row leaves every field at its default.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual unsigned getQuestLevel() const { return m_questLevel; }
    virtual const std::string& getName() const { return m_name; }
    virtual int getBgName() const { return m_bgName; }
    virtual int getWave() const { return m_wave; }
    virtual int getCost() const { return m_cost; }

    // The player's marks: cleared per grade (1 to 4) and the stage-complete flag.
    bool getIsCleared(int grade) const { return grade >= 1 && grade <= 4 && m_isCleared[grade - 1]; }
    void setIsCleared(int grade, bool cleared) {
        if (grade >= 1 && grade <= 4) m_isCleared[grade - 1] = cleared;
    }
    bool getIsAllCleared() const { return m_isAllCleared; }
    void setIsAllCleared(bool cleared) { m_isAllCleared = cleared; }

protected:
    unsigned m_questLevel = 0;
    std::string m_name;
    int m_bgName = 0;
    int m_wave = 0;
    int m_cost = 0;
    bool m_isCleared[4] = {false, false, false, false};
    bool m_isAllCleared = false;
};
