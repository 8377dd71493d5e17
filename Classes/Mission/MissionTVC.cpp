/*
 * Supplies the rows of a stage's quest list and opens the preparation of the quest touched. The
 * constructor asks questNumbersFor which quests to list and stores their numbers in the data
 * manager. From then on a row index is turned into a quest number through that manager, both when
 * a cell is drawn and when it is touched. Cells are recycled, so tableCellAtIndex removes the old
 * pictures before adding those of the new row.
 */
#include "Mission/MissionTVC.h"

#include <cstdio>

#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatus.h"
#include "Data/QuestStatusManager.h"
#include "Misc/TableViewCell.h"
#include "Misc/misc.h"
#include "Data/MissionRules.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/ReadyToMissionScene.h"
#include "Platform/Constants.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/sprite/Sprite.h"

MissionTVC::MissionTVC(const engine::Size& cellSize, int questCategoryId, int areaNo, int stageNo)
    : MissionTVC(cellSize, questCategoryId, 1, areaNo, stageNo) {}

MissionTVC::MissionTVC(const engine::Size& cellSize, int questCategoryId, int categoryId, int areaNo, int stageNo)
    : TableViewController(cellSize),
      m_questCategoryId(questCategoryId),
      m_categoryId(categoryId),
      m_areaNo(areaNo),
      m_stageNo(stageNo) {
    // Only an empty manager is filled, so numbers are not added on top of existing ones. The order
    // of adding is the row order.
    if (getDataManager()->getSize() == 0)
        for (int questNo : questNumbersFor(questCategoryId, categoryId, areaNo, stageNo))
            getDataManager()->AddData(questNo);
}

engine::Sprite* MissionTVC::mapForPreparation() const { return MissionSelectionScene::m_backgroundMapCache; }

MissionTVC::~MissionTVC() { getDataManager()->removeAllData(); }

std::vector<int> MissionTVC::questNumbersFor(int questCategoryId, int areaNo, int stageNo) {
    return questNumbersFor(questCategoryId, 1, areaNo, stageNo);
}

// Collects number and level of the stage's quests and lets MissionRules choose which to list from
// the player's progress in the area. Progress is looked up by the stage's category type, not by
// the categoryId passed in. Having no progress record is passed on as false with level 0, so the
// rules can tell it from a record at level 0. An unknown stage gives an empty list, and quest
// numbers without data are left out.
std::vector<int> MissionTVC::questNumbersFor(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, stageNo);
    if (!stage) return {};
    QuestStatus* progress =
        QuestStatusManager::sharedInstance()->getQuestStatusSelectArea(questCategoryId, stage->getCategoryType(), areaNo);
    std::vector<MissionRules::QuestEntry> quests;
    for (int questNo = 1; questNo <= static_cast<int>(stage->getQuestTotal()); ++questNo) {
        QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo, stageNo, questNo);
        if (!quest) continue;
        quests.push_back({static_cast<int>(quest->getQuestNo()), static_cast<int>(quest->getQuestLevel())});
    }
    return MissionRules::listedQuests(quests, progress != nullptr, progress ? progress->getQuestLevel() : 0);
}

std::vector<int> MissionTVC::listedQuestNumbers() const { return getDataManager()->ids(); }

engine::TableViewCell* MissionTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    // Up to four marks use the tags from kMarkTag on, and the single completion picture uses
    // kMarkTag itself, so this one loop clears either kind.
    if (cell) {
        // Drop the pictures of the row shown before; the label stays.
        for (int tag = kMarkTag; tag < kMarkTag + 4; ++tag) cell->removeChildByTag(tag, true);
        cell->removeChildByTag(kBackgroundTag, true);
    } else {
        cell = TableViewCell::create();
    }
    if (!cell) return nullptr;
    const engine::Size& size = getCellSize();
    cell->setContentSize(size);
    // The quest can be null; the row then shows an empty name and four marks for uncleared grades.
    QuestData* quest = QuestManager::sharedInstance()->getQuest(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo,
                                                                getDataManager()->getData(static_cast<int>(idx)));
    if (engine::Sprite* background = engine::Sprite::create("dlc/mission/btnbg.png")) {
        background->setAnchorPoint(engine::Vec2(0, 0));
        cell->addChild(background, 0, kBackgroundTag);
        // The flag is shared by the whole class, so clearing it here leaves only the first
        // background built registered, and cells made later while scrolling do not replace it.
        if (marksForTutorial() && MissionSelectionLayer::m_canMarkButtonForTutorial) {
            TutorialLayer::registerNode("MissonSelection_Mission1", background);
            MissionSelectionLayer::m_canMarkButtonForTutorial = false;
        }
    }
    if (engine::LabelTTF* label = cell->getLabel()) {
        label->setString(quest ? quest->getName() : std::string());
        label->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
        label->setFontSize(misc::getScreenRate(24));
        label->setColor(engine::Color3B(255, 255, 255));
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setDimensions(engine::Size(misc::getScreenXIgnoredBorder(288), 0));
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setPosition(engine::Vec2(size.height * 0.25f, size.height * 0.5f));
        // Level 1 puts the label over the background at 0 and under the marks at 2. A recycled
        // cell needs this too, since its background has just been added anew.
        if (label->getParent() == cell) cell->reorderChild(label, 1);
    }
    bool all = quest && quest->getIsCleared(1) && quest->getIsCleared(2) && quest->getIsCleared(3) &&
               quest->getIsCleared(4);
    // With all four grades cleared, one completion picture stands in for the separate marks, and
    // the early return skips the loop below.
    if (all) {
        if (engine::Sprite* complete = engine::Sprite::create("dlc/mission/mission_complete.png")) {
            complete->setPosition(engine::Vec2(misc::getScreenXIgnoredBorder(345),
                                               misc::getScreenYIgnoredBorder(55) - misc::getScreenYIgnoredBorder(10)));
            cell->addChild(complete, 2, kMarkTag);
        }
        return cell;
    }
    for (int g = 1; g <= 4; ++g) {
        char picture[48];
        std::snprintf(picture, sizeof picture, quest && quest->getIsCleared(g) ? "dlc/mission/clear_%d.png"
                                                                               : "dlc/mission/notclear_%d.png",
                      g);
        engine::Sprite* mark = engine::Sprite::create(picture);
        if (!mark) continue;
        // Places the marks two by two. In design units grade 1 stands at (335, 55), grade 2 at
        // (365, 55), grade 3 at (335, 30) and grade 4 at (365, 30).
        mark->setPosition(engine::Vec2(
            misc::getScreenXIgnoredBorder(335) + misc::getScreenXIgnoredBorder(30) * ((g - 1) % 2),
            misc::getScreenYIgnoredBorder(55) - misc::getScreenYIgnoredBorder(25) * ((g - 1) / 2)));
        cell->addChild(mark, 2, kMarkTag + g - 1);
    }
    return cell;
}

void MissionTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    // The tap sound plays for the first touch only, as the flag is not reset here.
    if (!m_playedSe) {
        m_playedSe = true;
        misc::playSe(kTapSe);
    }
    int questNo = getDataManager()->getData(static_cast<int>(cell->getIdx()));
    // Hands on the cached map picture so that the preparation can show the same background; it is
    // null when no map has been cached.
    SceneRoad::replaceScene(
        ReadyToMissionScene::create(mapForPreparation(), m_questCategoryId, m_categoryId, m_areaNo, m_stageNo, questNo));
}
