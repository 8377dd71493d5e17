/*
 * Turns a typed quest key into the state a battle starts from. parseKey() reads the text into a
 * BattleQuestKey, and prepare() looks that quest up, selects it and replaces the resume save with
 * a fresh one. Both report failure by returning false, and parseKey() fills the key only once the
 * whole text has passed.
 */
#include "Battle/BattleQuestEntry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "Battle/MissionReturnManager.h"
#include "Data/DeckManager.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"

namespace BattleQuestEntry {

bool parseKey(const std::string& text, BattleQuestKey& key) {
    std::vector<int> values;
    std::size_t start = 0;
    // The <= lets a trailing comma produce one more, empty part, so "1,2,3,4,5," is refused, as is
    // an empty text.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // At most nine digits, so the largest value, 999999999, still fits an int and atoi()
        // cannot overflow.
        if (part.empty() || part.size() > 9) return false;
        for (char c : part)
            if (c < '0' || c > '9') return false;
        int value = std::atoi(part.c_str());
        if (value < 1) return false;
        values.push_back(value);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != 5 && values.size() != 6) return false;
    key.questCategoryId = values[0];
    key.categoryId = values[1];
    key.areaNo = values[2];
    key.stageNo = values[3];
    key.questNo = values[4];
    // "1,2,3,4,5" gives quest 5 with grade 1; "1,2,3,4,5,3" gives the same quest with grade 3.
    key.questGradeId = values.size() == 6 ? values[5] : 1;
    return true;
}

bool prepare(const BattleQuestKey& key) {
    // Looked up before anything is written, so an unknown quest leaves selection and save alone.
    // The grade takes no part in the lookup.
    QuestData* quest = QuestManager::sharedInstance()->getQuest(key.questCategoryId, key.categoryId, key.areaNo,
                                                               key.stageNo, key.questNo);
    if (!quest) return false;
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(key.questCategoryId);
    selection->setSelectCategoryId(key.categoryId);
    selection->setSelectAreaNo(key.areaNo);
    selection->setSelectStageNo(key.stageNo);
    selection->setSelectQuestNo(key.questNo);
    selection->setSelectQuestGradeId(key.questGradeId);
    // Level and category type are not in the key; they come from the quest found above.
    selection->setSelectQuestLevel(static_cast<int>(quest->getQuestLevel()));
    selection->setSelectCategoryType(quest->getCategoryType());

    MissionReturnManager* save = MissionReturnManager::sharedManager();
    // The old save is removed before the fields are filled, and saving comes last so that it
    // covers all of them.
    save->removeMissionReturnData();
    save->missionReturnFlg = true;
    save->questCategoryId = key.questCategoryId;
    save->categoryId = key.categoryId;
    save->areaNo = key.areaNo;
    save->stageNo = key.stageNo;
    save->questNo = key.questNo;
    save->selectDifficulity = key.questGradeId;
    save->currentDeckNo = DeckManager::sharedInstance()->getCurrentDeckIndex();
    for (int slot = 0; slot < MissionReturnManager::kSlotCount; ++slot) save->setUnitData(slot, false, 1, 1);
    save->saveMissionReturnData();
    return true;
}

}  // namespace BattleQuestEntry
