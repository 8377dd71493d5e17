/*
 * Makes one progress record from a JSON row and hands it out autoreleased, so whoever keeps it
 * must hold a reference.
 */
#include "Data/QuestStatus.h"

#include "Data/JsonRead.h"

QuestStatus* QuestStatus::createWithJsonValue(const picojson::value& row) {
    QuestStatus* status = new QuestStatus();
    status->m_questCategoryId = JsonRead::intOf(row, "questcategory_id");
    status->m_categoryType = JsonRead::textOf(row, "category_type");
    status->m_categoryId = JsonRead::intOf(row, "category_id");
    status->m_questLevel = JsonRead::intOf(row, "quest_level");
    status->autorelease();
    return status;
}
