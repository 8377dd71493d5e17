// Every quest ("quests") in table order, with the player's cleared marks.
#pragma once

#include <map>
#include <tuple>

#include <picojson.h>

#include "Data/QuestData.h"
#include "engine/base/Values.h"

class QuestManager {
public:
    static QuestManager* sharedInstance();
    virtual ~QuestManager();

    // Reloads every quest (the cleared marks start empty again); true exactly
    // when at least one quest was loaded.
    virtual bool initWithDB();

    // Lookups answer the first quest in table order that matches.
    QuestData* getQuest(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const;
    // Quest levels above the highest story ('Commontag') or special ('Event')
    // level of category 1 are lowered to it for quest categories 1 and 2.
    QuestData* getQuest(int questCategoryId, int categoryId, int questLevel);
    int getWaveMax(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const;
    int getMaxNormalQuestLevel();
    int getMaxSPQuestLevel();
    // True when the quest is cleared in any grade.
    bool getCleared(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const;

    // Apply the player's clear records; malformed elements are skipped.
    bool setQuestClearedCount(const picojson::value& records);
    bool setStageClearedCount(const picojson::value& records);

    engine::Array* getQuestList() const { return m_quests; }

protected:
    QuestManager();
    int maxQuestLevel(const char* categoryType, int& cache);

    engine::Array* m_quests = nullptr;
    using FullKey = std::tuple<unsigned, unsigned, unsigned, unsigned, unsigned>;
    using LevelKey = std::tuple<unsigned, unsigned, unsigned>;
    std::map<FullKey, QuestData*> m_byKey;      // first quest of each key
    std::map<LevelKey, QuestData*> m_byLevel;   // first quest of each level
    unsigned m_maxLevelGeneration = 0;
    int m_maxNormalLevel = -1;
    int m_maxSPLevel = -1;
};
