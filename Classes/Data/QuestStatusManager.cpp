/*
 * Keeps the player's progress rows in one list and searches it from front to back, so the first
 * match wins. setQuestStatusWithJson must have run before a lookup can find anything. Lookups
 * return borrowed pointers, which a caller has to retain to keep them across a refill.
 */
#include "Data/QuestStatusManager.h"

#include <climits>

#include "Data/DbUtilities.h"
#include "Data/JsonRead.h"

namespace {
// Progress rows of this category id never open an area.
constexpr int kSkippedCategoryId = 2;
// Progress rows of this category id count areas.
constexpr int kAreaCategoryId = 1;
}  // namespace

QuestStatusManager* QuestStatusManager::sharedInstance() {
    static QuestStatusManager* instance = new QuestStatusManager();
    return instance;
}

QuestStatusManager::~QuestStatusManager() {
    if (m_questStatusList) m_questStatusList->release();
}

bool QuestStatusManager::setQuestStatusWithJson(const picojson::value& rows) {
    if (!m_questStatusList) {
        m_questStatusList = new engine::Array();
    } else {
        // The same array object is reused, so a pointer from getQuestStatusList stays valid and
        // shows the new rows.
        m_questStatusList->removeAllObjects();
    }
    const picojson::array* list = JsonRead::asArray(&rows);
    if (!list) return true;
    for (const picojson::value& row : *list) {
        if (!row.is<picojson::object>()) continue;
        m_questStatusList->addObject(QuestStatus::createWithJsonValue(row));
    }
    return true;
}

QuestStatus* QuestStatusManager::getQuestStatus(int questCategoryId, const std::string& categoryType,
                                                int categoryId) const {
    if (!m_questStatusList) return nullptr;
    for (engine::Ref* object : *m_questStatusList) {
        auto* status = static_cast<QuestStatus*>(object);
        if (status->getQuestCategoryId() == questCategoryId && status->getCategoryType() == categoryType &&
            status->getCategoryId() == categoryId)
            return status;
    }
    return nullptr;
}

QuestStatus* QuestStatusManager::getQuestStatusSelectArea(int questCategoryId, const std::string& categoryType,
                                                          int number) const {
    if (!m_questStatusList) return nullptr;
    for (engine::Ref* object : *m_questStatusList) {
        auto* status = static_cast<QuestStatus*>(object);
        // This comes before the comparison with number, so asking for 2 never matches a row of
        // category id 2; only an area row can answer it.
        if (status->getCategoryId() == kSkippedCategoryId) continue;
        if (status->getQuestCategoryId() != questCategoryId || status->getCategoryType() != categoryType) continue;
        if (status->getCategoryId() == kAreaCategoryId) {
            int level = status->getQuestLevel();
            // The area is that of the level after the stored one: a row at level 9 is judged by
            // the area of level 10. INT_MAX is passed unchanged because adding one would overflow.
            // A row whose area is too low does not end the search.
            int area = DbUtilities::sharedInstance()->getAreaNo(level == INT_MAX ? level : level + 1);
            if (area >= number) return status;
        } else if (status->getCategoryId() == number) {
            return status;
        }
    }
    return nullptr;
}
