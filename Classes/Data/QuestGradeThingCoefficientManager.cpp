/*
 * Looks up the factors for one grade and one thing, where type and id must both match.
 */
#include "Data/QuestGradeThingCoefficientManager.h"

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"

QuestGradeThingCoefficient* QuestGradeThingCoefficientManager::getCoefficient(int questGradeId,
                                                                              const std::string& thingType,
                                                                              int thingId) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from questgradethingcoefficients where questgrade_id == ? and thing_type == ? and thing_id == ?",
        {questGradeId, thingType, thingId});
    // Without this test a missing row would become a record with factors of 0, and callers could
    // not tell it from a real one.
    if (MasterRow::isEmpty(row)) return nullptr;
    return QuestGradeThingCoefficient::createWithDictionary(row);
}
