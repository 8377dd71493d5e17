// The player's quest progress and the quest selected for the next battle,
// which survives the change of scenes between preparation, battle and result.
#pragma once

#include <string>

#include <picojson.h>

#include "Data/QuestStatus.h"
#include "engine/base/Values.h"

class QuestStatusManager {
public:
    static QuestStatusManager* sharedInstance();
    virtual ~QuestStatusManager();

    // Drops the previous rows (making the list when absent) and adds one per
    // row of the "playerqueststatuses" array; a value that is not an array
    // leaves the list empty. True.
    bool setQuestStatusWithJson(const picojson::value& rows);
    // Null before the first progress answer.
    engine::Array* getQuestStatusList() const { return m_questStatusList; }
    // The first row with all three equal, or null.
    QuestStatus* getQuestStatus(int questCategoryId, const std::string& categoryType, int categoryId) const;
    // The first row that opens area (category id 1) or category n, or null.
    QuestStatus* getQuestStatusSelectArea(int questCategoryId, const std::string& categoryType, int number) const;

    virtual int getSelectQuestCategoryId() const { return m_selectQuestCategoryId; }
    virtual void setSelectQuestCategoryId(int value) { m_selectQuestCategoryId = value; }
    virtual std::string getSelectCategoryType() const { return m_selectCategoryType; }
    virtual void setSelectCategoryType(std::string value) { m_selectCategoryType = std::move(value); }
    virtual int getSelectCategoryId() const { return m_selectCategoryId; }
    virtual void setSelectCategoryId(int value) { m_selectCategoryId = value; }
    virtual int getSelectAreaNo() const { return m_selectAreaNo; }
    virtual void setSelectAreaNo(int value) { m_selectAreaNo = value; }
    virtual int getSelectStageNo() const { return m_selectStageNo; }
    virtual void setSelectStageNo(int value) { m_selectStageNo = value; }
    virtual int getSelectQuestNo() const { return m_selectQuestNo; }
    virtual void setSelectQuestNo(int value) { m_selectQuestNo = value; }
    virtual int getSelectQuestGradeId() const { return m_selectQuestGradeId; }
    virtual void setSelectQuestGradeId(int value) { m_selectQuestGradeId = value; }
    virtual int getSelectQuestLevel() const { return m_selectQuestLevel; }
    virtual void setSelectQuestLevel(int value) { m_selectQuestLevel = value; }
    virtual std::string getSelectQuestRaidPass() const { return m_selectQuestRaidPass; }
    virtual void setSelectQuestRaidPass(std::string value) { m_selectQuestRaidPass = std::move(value); }

protected:
    QuestStatusManager() = default;
    engine::Array* m_questStatusList = nullptr;
    int m_selectQuestCategoryId = 0;
    std::string m_selectCategoryType;
    int m_selectCategoryId = 0;
    int m_selectAreaNo = 0;
    int m_selectStageNo = 0;
    int m_selectQuestNo = 0;
    int m_selectQuestGradeId = 0;
    int m_selectQuestLevel = 0;
    std::string m_selectQuestRaidPass;
};
