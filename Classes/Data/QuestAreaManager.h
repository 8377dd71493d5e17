// Reads areas of the quest tree ("questareas").
#pragma once

#include "Data/QuestArea.h"

class QuestAreaManager {
public:
    // The area's row as an autoreleased record (defaults when there is none).
    static QuestArea* getQuestArea(int questCategoryId, int categoryId, int areaNo);
    // Number of areas of the category; 0 when the query fails.
    static int getQuestAreaCount(int questCategoryId, int categoryId);
    // Sum of the quest totals of the area's stages 1 to its stage total.
    static int getAreaQuestCount(int questCategoryId, int categoryId, int areaNo);
    // Quest level of the last quest of the area's last stage; 0 when that
    // quest is not loaded.
    static int getAreaMaxQuestLevel(int questCategoryId, int categoryId, int areaNo);
    // Quest level of quest 1 of the area's last stage; 0 when that quest is
    // not loaded.
    static int getAreaMinQuestLevel(int questCategoryId, int categoryId, int areaNo);
};
