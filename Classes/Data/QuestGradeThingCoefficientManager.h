// Reads the grade factors of drops ("questgradethingcoefficients").
#pragma once

#include <string>

#include "Data/QuestGradeThingCoefficient.h"

class QuestGradeThingCoefficientManager {
public:
    // Autoreleased record; null when there is no such row.
    static QuestGradeThingCoefficient* getCoefficient(int questGradeId, const std::string& thingType, int thingId);
};
