/*
 * Shows the quests of today's weekday category as a table and opens mission preparation for the
 * one tapped. The controller fills its data with the quest numbers of the stage, and both drawing
 * and touch turn a row index into a quest number through that data. The layer works out the
 * category once, uses it for the stage name and the controller alike, and owns the controller
 * while the table is its child. The table therefore has to be gone before the controller is freed.
 */
#include "Mission/TodayEventsMissionLayer.h"

#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/TableViewCell.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/ReadyToMissionScene.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/TableView.h"

TodayEventsTVC::TodayEventsTVC(const engine::Size& cellSize, int categoryId)
    : TableViewController(cellSize), m_categoryId(categoryId) {
    // Data already present is left alone, so numbers are not added twice. A stage total of 3 gives
    // the data 1, 2, 3, which makes row 0 quest 1; without a stage the list stays empty.
    if (getDataManager()->getSize() > 0) return;
    QuestStage* stage = QuestStageManager::getQuestStage(kQuestCategoryId, categoryId, 1, 1);
    int total = stage ? static_cast<int>(stage->getQuestTotal()) : 0;
    for (int questNo = 1; questNo <= total; ++questNo) getDataManager()->AddData(questNo);
}

// Counterpart of the constructor's early return: rows left in a data manager that outlives this
// object would stop the next controller from filling in its own.
TodayEventsTVC::~TodayEventsTVC() { getDataManager()->removeAllData(); }

engine::TableViewCell* TodayEventsTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    // A null or foreign cell from the queue ends in a new one. A recycled cell loses its old
    // background here, since another is added below and they would pile up with every reuse.
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    if (cell) cell->removeChildByTag(kBackgroundTag, true);  // the label stays
    else cell = TableViewCell::create();
    if (!cell) return nullptr;
    const engine::Size& size = getCellSize();
    cell->setContentSize(size);
    if (engine::Sprite* background = engine::Sprite::create("dlc/mission/btnbg.png")) {
        engine::Size picture = background->getContentSize();
        // Guards the divisions. The width is stretched to 95% of the row: a picture 400 wide in a
        // cell of 430 gets 430 / 400 * 0.95, about 1.02. With the anchor at the lower left corner,
        // the remaining gap is at the right.
        if (picture.width > 0 && picture.height > 0) {
            background->setScaleX(size.width / picture.width * 0.95f);
            background->setScaleY(size.height / picture.height);
        }
        background->setAnchorPoint(engine::Vec2(0, 0));
        cell->addChild(background, 0, kBackgroundTag);
    }
    QuestData* quest = QuestManager::sharedInstance()->getQuest(kQuestCategoryId, m_categoryId, 1, 1,
                                                                getDataManager()->getData(static_cast<int>(idx)));
    // The text is set even without a quest, because a recycled label would otherwise still show
    // the name of its former row. The label is lifted to order 1 to stay above the background just
    // added at 0.
    if (engine::LabelTTF* label = cell->getLabel()) {
        label->setString(quest ? quest->getName() : std::string());
        label->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
        label->setFontSize(misc::getScreenRate(24));
        label->setColor(engine::Color3B(255, 0, 0));
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
        if (label->getParent() == cell) cell->reorderChild(label, 1);
    }
    return cell;
}

void TodayEventsTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    int questNo = getDataManager()->getData(static_cast<int>(cell->getIdx()));
    // Quest numbers start at 1, so anything lower is no quest to open.
    if (questNo <= 0) return;
    SceneRoad::replaceScene(ReadyToMissionScene::create(nullptr, kQuestCategoryId, m_categoryId, 1, 1, questNo));
}

TodayEventsMissionLayer* TodayEventsMissionLayer::create() {
    auto* layer = new TodayEventsMissionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Also covers a layer that was built but never shown and so never got onExit: the table goes with
// the children while the controller still exists.
TodayEventsMissionLayer::~TodayEventsMissionLayer() {
    removeAllChildren();
    m_controller.reset();
}

bool TodayEventsMissionLayer::init() {
    if (!engine::Layer::init()) return false;
    // Read once for the whole screen, so title and rows stay on the same category even if midnight
    // passes while it is open.
    int categoryId = Utilities::getDayOfWeek() + 1;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background);

    // The picture and the element mark are children of the pin: they share its 1.5 scale, are
    // placed relative to it, and do not appear when the pin's image cannot be loaded.
    if (engine::Sprite* pin = engine::Sprite::create("dlc/select_area/kradask_pin.png")) {
        pin->setPosition(misc::getScreenXY(260, 360));
        pin->setScale(1.5f);
        addChild(pin, 1);
        if (engine::Sprite* picture = engine::Sprite::create("dlc/select_area/bg/1.png")) {
            picture->setPosition(misc::getScreenXyIgnoredBorder(75, 65));
            pin->addChild(picture, 1);
        }
        if (engine::Sprite* element = engine::Sprite::create("bic/misc/element/element_04.png")) {
            element->setPosition(misc::getScreenXyIgnoredBorder(20, 115));
            pin->addChild(element, 2);
        }
    }
    QuestStage* stage = QuestStageManager::getQuestStage(TodayEventsTVC::kQuestCategoryId, categoryId, 1, 1);
    if (ZVLabel* name = ZVLabel::create(stage ? stage->getName() : std::string(), misc::getScreenRate(32))) {
        name->setPosition(misc::getScreenXY(220, 500));
        addChild(name, 2);
    }
    if (engine::Sprite* plate = engine::Sprite::create("dlc/mission/text.png")) {
        plate->setPosition(misc::getScreenXY(260, 240));
        addChild(plate, 1);
    }

    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(430, 85);
    engine::Vec2 view = misc::getScreenXyIgnoredBorder(430, 425);
    m_controller = std::make_unique<TodayEventsTVC>(engine::Size(cell.x, cell.y), categoryId);
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.position = misc::getScreenXY(480, 130);
    place.z = 2;
    m_tableView = m_controller->attachTable(this, place);

    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "曜日特別ミッション", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&TodayEventsMissionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    return true;
}

// The table is let go before the controller that serves it. Only init builds them, so the list
// does not come back if this layer is entered again.
void TodayEventsMissionLayer::onExit() {
    engine::Layer::onExit();
    if (m_tableView) {
        TableViewController::detachTable(m_tableView);
        m_tableView->removeFromParent();
        m_tableView = nullptr;
    }
    m_controller.reset();
}

void TodayEventsMissionLayer::onPushedHeaderBack() {
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}
