/*
 * Loads the quests table into one array and indexes it by full key and by level, so initWithDB
 * must run before a lookup can find anything. The maps hold bare pointers to the quests in that
 * array and have to be cleared along with it. The two setters take JSON clear records and mark
 * those same QuestData objects, so after a reload the records must be applied again. The highest
 * levels come from separate queries and are cached per database generation.
 */
#include "Data/QuestManager.h"

#include <cmath>

#include "Data/QuestStageManager.h"
#include "Data/SQLiteManager.h"

namespace {

// A member of a clear record as an int (truncated, clamped); 0 when absent or
// not a number.
int memberInt(const picojson::object& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->second.is<double>()) return 0;
    double d = it->second.get<double>();
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(d)) return 0;
    // Casting a double outside the int range is undefined, so the limits are handled first; 3e9
    // gives 2147483647, while 2.9 passes through and becomes 2.
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(d);
}

}  // namespace

QuestManager* QuestManager::sharedInstance() {
    static QuestManager* instance = new QuestManager();
    return instance;
}

QuestManager::QuestManager() = default;

QuestManager::~QuestManager() {
    if (m_quests) m_quests->release();
}

bool QuestManager::initWithDB() {
    if (m_quests) {
        // Emptied in place, so an array pointer obtained from getQuestList stays valid across a
        // reload.
        m_quests->removeAllObjects();
    } else {
        m_quests = new engine::Array();
    }
    m_byKey.clear();
    m_byLevel.clear();
    m_maxNormalLevel = m_maxSPLevel = -1;
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from quests", [this](const MasterRow::Row& row) {
        QuestData* quest = MasterRow::create<QuestData>(row);
        if (!quest) return;
        m_quests->addObject(quest);
        // emplace leaves an existing entry alone, which is what makes the first row win for a
        // repeated key; the later quest is still in m_quests.
        m_byKey.emplace(FullKey(quest->getQuestCategoryId(), quest->getCategoryId(), quest->getAreaNo(),
                                quest->getStageNo(), quest->getQuestNo()),
                        quest);
        m_byLevel.emplace(LevelKey(quest->getQuestCategoryId(), quest->getCategoryId(), quest->getQuestLevel()), quest);
    });
    // The query may fail after some rows were delivered, so a partial load is thrown away and the
    // method returns false.
    if (!ok) {
        m_quests->removeAllObjects();
        m_byKey.clear();
        m_byLevel.clear();
    }
    return m_quests->count() > 0;
}

QuestData* QuestManager::getQuest(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const {
    auto it = m_byKey.find(FullKey(static_cast<unsigned>(questCategoryId), static_cast<unsigned>(categoryId),
                                   static_cast<unsigned>(areaNo), static_cast<unsigned>(stageNo),
                                   static_cast<unsigned>(questNo)));
    return it == m_byKey.end() ? nullptr : it->second;
}

int QuestManager::getWaveMax(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const {
    QuestData* quest = getQuest(questCategoryId, categoryId, areaNo, stageNo, questNo);
    return quest ? quest->getWave() : 0;
}

// The cache argument refers to m_maxNormalLevel or m_maxSPLevel, with -1 for not yet known. A new
// generation resets both, whichever was asked for, because they share one generation number. The
// reset is visible through the reference, so the test after it then leads to a fresh query.
int QuestManager::maxQuestLevel(const char* categoryType, int& cache) {
    // The answer only changes with the database file; remember it until then.
    unsigned generation = SQLiteManager::sharedInstance()->generation();
    if (generation != m_maxLevelGeneration) {
        m_maxLevelGeneration = generation;
        m_maxNormalLevel = m_maxSPLevel = -1;
    }
    if (cache >= 0) return cache;
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select max(quest_level) as quest_level from quests where category_type = ? and category_id = 1",
        {categoryType});
    if (!row) return 0;  // a failed query is not remembered
    cache = row->valueForKey("quest_level")->intValue();
    return cache;
}

int QuestManager::getMaxNormalQuestLevel() { return maxQuestLevel("Commontag", m_maxNormalLevel); }

int QuestManager::getMaxSPQuestLevel() { return maxQuestLevel("Event", m_maxSPLevel); }

// The level is lowered before an exact search in m_byLevel. With a highest level of 50, a request
// for 60 in quest category 1 finds level 50, while in quest category 3 it stays 60. A level inside
// the limit that has no quest gives null, not the nearest one.
QuestData* QuestManager::getQuest(int questCategoryId, int categoryId, int questLevel) {
    if (questCategoryId == 1) {
        int max = getMaxNormalQuestLevel();
        if (questLevel > max) questLevel = max;
    } else if (questCategoryId == 2) {
        int max = getMaxSPQuestLevel();
        if (questLevel > max) questLevel = max;
    }
    auto it = m_byLevel.find(LevelKey(static_cast<unsigned>(questCategoryId), static_cast<unsigned>(categoryId),
                                      static_cast<unsigned>(questLevel)));
    return it == m_byLevel.end() ? nullptr : it->second;
}

bool QuestManager::getCleared(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo) const {
    QuestData* quest = getQuest(questCategoryId, categoryId, areaNo, stageNo, questNo);
    if (!quest) return false;
    for (int grade = 1; grade <= 4; ++grade) {
        if (quest->getIsCleared(grade)) return true;
    }
    return false;
}

// Only ever sets marks, so a record with a count of 0 leaves an earlier mark in place. Quests are
// found by level, hence the lowering to the highest level applies to these records too.
bool QuestManager::setQuestClearedCount(const picojson::value& records) {
    if (!records.is<picojson::array>()) return true;
    for (const picojson::value& element : records.get<picojson::array>()) {
        if (!element.is<picojson::object>()) continue;
        const auto& record = element.get<picojson::object>();
        QuestData* quest = getQuest(memberInt(record, "questcategory_id"), memberInt(record, "category_id"),
                                    memberInt(record, "quest_level"));
        if (!quest || memberInt(record, "cleared_count") == 0) continue;
        int grade = memberInt(record, "questgrade_id");
        if (grade >= 1 && grade <= 4) quest->setIsCleared(grade, true);
    }
    return true;
}

// Counts the cleared records in a run of equal stage numbers, so the records of a stage must stand
// together. Each quest can contribute one record for each of four grades: a stage with 3 quests is
// complete at the 12th cleared record, and the quest of that record gets the mark.
bool QuestManager::setStageClearedCount(const picojson::value& records) {
    if (!records.is<picojson::array>()) return true;
    int currentStage = 1;
    int count = 0;
    for (const picojson::value& element : records.get<picojson::array>()) {
        if (!element.is<picojson::object>()) continue;
        const auto& record = element.get<picojson::object>();
        int stageNo = memberInt(record, "stage_no");
        // Runs before the skips below, so a record that is not cleared still starts a new stage.
        if (stageNo != currentStage) {
            currentStage = stageNo;
            count = 0;
        }
        int questCategoryId = memberInt(record, "questcategory_id");
        int categoryId = memberInt(record, "category_id");
        QuestData* quest = getQuest(questCategoryId, categoryId, memberInt(record, "quest_level"));
        if (!quest || memberInt(record, "cleared_count") == 0) continue;
        ++count;
        QuestStage* stage =
            QuestStageManager::getQuestStage(questCategoryId, categoryId, memberInt(record, "area_no"), currentStage);
        // Equality, not "at least", so one record of the run triggers the mark and later ones do
        // not.
        if (stage && count == 4 * static_cast<int>(stage->getQuestTotal())) quest->setIsAllCleared(true);
    }
    return true;
}
