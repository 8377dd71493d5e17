// Reads the drop table of a quest ("questthings").
#pragma once

#include "Data/QuestThing.h"
#include "engine/base/Values.h"

class QuestThingManager {
public:
    // The quest's possible drops in table order (autoreleased; empty when none).
    static engine::Array* getQuestThings(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo);
};
