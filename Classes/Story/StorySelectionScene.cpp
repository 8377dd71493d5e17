/*
 * Shows two scrolling lists, the stages the player has reached and the episodes of one stage, and
 * starts the story that is tapped. Both layers build on the same frame: initFrame makes the window
 * and scroll view, the layer then adds its cells to the container, and finishFrame comes last
 * because it scrolls to the top and adds the bar and header. A cell's tag carries what its tap
 * handler needs: a list position, a quest level or the number of an ending. The back button leads
 * from the episodes to the stages, and from there to the others screen.
 */
#include "Story/StorySelectionScene.h"

#include "Data/MasterRow.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatus.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "Story/StoryRoad.h"
#include "Story/StoryScene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr const char* kHeaderTitle = "ストーリー";
constexpr const char* kListTitle = "ストーリーリスト";
constexpr const char* kEndingText = "ENDING";
constexpr float kCellSpacing = 100.0f;  // design units between stage cells
}  // namespace

// Yields null when the button cannot be made, so callers must check. The label and the arrow are
// optional: a cell without them still works. The caller sets the position and adds the cell to its
// parent.
engine::ControlButton* createStoryCell(const std::string& text, int tag, engine::Ref* target,
                                       engine::SEL_CCControlHandler action) {
    engine::ControlButton* cell = misc::createControlButton(StoryListLayer::kCellPicture);
    if (!cell) return nullptr;
    cell->setZoomOnTouchDown(false);
    // The handler gets the cell as its sender and reads this tag back to learn which row was
    // tapped.
    cell->setTag(tag);
    engine::Size size = cell->getContentSize();
    if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(24.0f))) {
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(size.width * 0.5f, size.height * 0.5f);
        label->setColor(engine::Color3B(255, 255, 255));
        cell->addChild(label, 1);
    }
    if (engine::Sprite* arrow = engine::Sprite::create(StoryListLayer::kArrowPicture)) {
        arrow->setPosition(size.width * 0.95f, size.height * 0.5f);
        cell->addChild(arrow, 1);
    }
    cell->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    return cell;
}

// ---- shared frame ----

bool StoryListLayer::initFrame(float containerHeight) {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, 0);
    // The window is required, unlike the background, because the height of the scroll view is
    // taken from it.
    m_window = engine::Sprite::create(kWindowPicture);
    if (!m_window) return false;
    m_window->setPosition(misc::getScreenXY(480.0f, 330.0f));
    addChild(m_window, 1);
    engine::Size viewSize(misc::getScreenWD() * 0.91f, m_window->getContentSize().height * 0.842f);
    engine::Node* container = engine::LayerGradient::create(engine::Color4B(0, 0, 0, 0), engine::Color4B(0, 0, 0, 60));
    // At least as high as the view, so a short list still fills it and the offset set in
    // finishFrame is never above 0.
    container->setContentSize(engine::Size(viewSize.width, std::max(containerHeight, viewSize.height)));
    m_scrollView = engine::ScrollView::create(viewSize, container);
    if (!m_scrollView) return false;
    m_container = container;
    m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
    m_scrollView->setPosition(misc::getScreenXY(100.0f, 113.0f));
    m_scrollView->setDelegate(this);
    addChild(m_scrollView, 2);
    return true;
}

// Call only after initFrame has answered true, since the scroll view and the container are used
// here without a check. The offset is negative for a long list: a view of 500 and a container of
// 800 give -300, which brings the container's upper edge to the top of the view.
void StoryListLayer::finishFrame() {
    // The top of the list first.
    m_scrollView->setContentOffset(
        engine::Vec2(0.0f, m_scrollView->getViewSize().height - m_container->getContentSize().height));
    // The bar places itself in the list.
    m_scrollBar = ScrollBar::create(m_scrollView, 1);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, kHeaderTitle, kButtonTypeBack, kCurrentSceneOthers)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&StoryListLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
}

void StoryListLayer::scrollViewDidScroll(engine::ScrollView*) {
    // The delegate is set in initFrame but the bar is made in finishFrame, so a scroll in between
    // finds no bar.
    if (m_scrollBar) m_scrollBar->Refresh();
}

std::vector<engine::ControlButton*> StoryListLayer::getCells() const {
    std::vector<engine::ControlButton*> cells;
    if (!m_container) return cells;
    // Children that are not buttons are left out by the cast.
    for (engine::Node* child : m_container->getChildren())
        if (auto* cell = dynamic_cast<engine::ControlButton*>(child)) cells.push_back(cell);
    // Sorted from top to bottom by position, as a larger y is higher on the screen, so the result
    // does not depend on the order of the children.
    std::sort(cells.begin(), cells.end(), [](engine::ControlButton* a, engine::ControlButton* b) {
        return a->getPositionY() > b->getPositionY();
    });
    return cells;
}

void StoryListLayer::playStory(const std::string& name) {
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(StoryScene::create(name, 0));
}

// ---- stage list ----

std::vector<StorySelectionLayer::Stage> StorySelectionLayer::reachedStages() {
    std::vector<Stage> stages;
    // Takes quest categories 1, 2 and 6, without category 2 of quest category 1. No order is asked
    // for, so the list shows the rows as the query returns them.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from queststages where (questcategory_id ==1 or  questcategory_id ==2 or  questcategory_id ==6) "
        "and not (questcategory_id == 1 and category_id == 2)");
    if (!rows) return stages;
    QuestStatusManager* statuses = QuestStatusManager::sharedInstance();
    for (engine::Ref* object : *rows) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        Stage stage;
        stage.name = MasterRow::readText(row, "name");
        stage.questCategoryId = MasterRow::readInt(row, "questcategory_id");
        stage.categoryId = MasterRow::readInt(row, "category_id");
        stage.areaNo = MasterRow::readInt(row, "area_no");
        stage.stageNo = MasterRow::readInt(row, "stage_no");
        std::string categoryType = MasterRow::readText(row, "category_type");
        QuestStatus* status = statuses->getQuestStatus(stage.questCategoryId, categoryType, stage.categoryId);
        // The last argument picks quest 1 of the stage, whose level decides whether the stage is
        // listed.
        QuestData* first = QuestManager::sharedInstance()->getQuest(stage.questCategoryId, stage.categoryId,
                                                                    stage.areaNo, stage.stageNo, 1);
        // A stage counts as reached when the player's quest level is at least that of its first
        // quest: with level 12, a first quest of level 10 is listed and one of level 13 is not. A
        // missing status or quest hides the stage.
        if (!status || !first || status->getQuestLevel() < static_cast<int>(first->getQuestLevel())) continue;
        stages.push_back(stage);
    }
    // This function has to release the rows itself, so the loop above skips bad rows with
    // `continue` and must not return early.
    rows->release();
    return stages;
}

bool StorySelectionLayer::init() {
    // Read before the frame is made, because the number of stages sets the height of the
    // container.
    m_stages = reachedStages();
    float unit = misc::getScreenYIgnoredBorder(kCellSpacing);
    // One unit more than there are stages: cell k is centred k units below the top, so with three
    // stages the container is 4 units high and the last cell sits one unit above the bottom.
    if (!initFrame(unit * static_cast<float>(m_stages.size() + 1))) return false;
    if (ZVLabel* title = ZVLabel::create(kListTitle, misc::getScreenRate(20.0f))) {
        engine::Size size = m_window->getContentSize();
        title->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
        title->enableShadow(engine::Size(5.0f, -5.0f), 1.0f, 0.0f);
        title->setPosition(size.width * 0.15f, size.height * 0.94f);
        m_window->addChild(title, 1);
    }
    // Read back from the container, since initFrame may have made it higher than asked.
    float top = m_container->getContentSize().height;
    float centre = m_container->getContentSize().width * 0.5f;
    for (std::size_t k = 1; k <= m_stages.size(); ++k) {
        engine::ControlButton* cell = createStoryCell(m_stages[k - 1].name, static_cast<int>(k), this,
                                                      engine::cccontrol_selector(&StorySelectionLayer::onClickStory));
        // A cell that could not be made leaves a gap, but the other cells keep tags that match
        // their stages.
        if (!cell) continue;
        cell->setPosition(centre, top - static_cast<float>(k) * unit);
        m_container->addChild(cell, 1);
    }
    finishFrame();
    return true;
}

void StorySelectionLayer::onClickStory(engine::Ref* sender, engine::ControlEvent) {
    auto* cell = dynamic_cast<engine::Node*>(sender);
    if (!cell) return;
    int k = cell->getTag();
    // Tags start at 1, so tag 1 stands for m_stages[0]; anything outside the list is ignored.
    if (k < 1 || k > static_cast<int>(m_stages.size())) return;
    const Stage& stage = m_stages[k - 1];
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(
        StoryEpisodeScene::create(stage.questCategoryId, stage.categoryId, stage.areaNo, stage.stageNo));
}

void StorySelectionLayer::onPushedHeaderBack() {
    misc::playSe(kCancelSe);
    SceneRoad::goTo(SceneRoad::kDestinationOthers);
}

// ---- episode list ----

StoryEpisodeLayer* StoryEpisodeLayer::create(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    auto* layer = new StoryEpisodeLayer();
    // The ids must be set before initWithStage, which looks up the stage and its quests with them.
    layer->setEpisodeId(questCategoryId, categoryId, areaNo, stageNo);
    if (layer->initWithStage()) {
        layer->autorelease();
        return layer;
    }
    // Deleted directly because autorelease has not been called yet on this path.
    delete layer;
    return nullptr;
}

void StoryEpisodeLayer::setEpisodeId(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    m_questCategoryId = questCategoryId;
    m_categoryId = categoryId;
    m_areaNo = areaNo;
    m_stageNo = stageNo;
}

bool StoryEpisodeLayer::initWithStage() {
    // The height is fixed here, not taken from the number of quests. Rows are a tenth of it apart,
    // the first at 0.95 and the tenth at 0.05, so ten rows fit, counting the ending.
    if (!initFrame(misc::getScreenHT() * 1.3f)) return false;
    setContentSize(engine::Size(misc::getScreenWD(), misc::getScreenHT() * 1.3f));
    // Without a stage the layer still comes up, with an empty list and no title, so the player can
    // go back.
    QuestStage* stage = QuestStageManager::getQuestStage(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo);
    QuestStatus* status =
        stage ? QuestStatusManager::sharedInstance()->getQuestStatus(m_questCategoryId, stage->getCategoryType(),
                                                                     m_categoryId)
              : nullptr;
    float height = m_container->getContentSize().height;
    float centre = m_container->getContentSize().width * 0.5f;
    if (stage) {
        int total = static_cast<int>(stage->getQuestTotal());
        for (int n = 1; n <= total; ++n) {
            QuestData* quest =
                QuestManager::sharedInstance()->getQuest(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo, n);
            // A quest above the player's level gets no cell. The others keep their place, because
            // the position comes from n and not from a count of cells.
            if (!quest || !status || status->getQuestLevel() < static_cast<int>(quest->getQuestLevel())) continue;
            // The tag is the quest's level rather than n, as onClickEpisode builds the story name
            // from it.
            if (engine::ControlButton* cell =
                    createStoryCell(quest->getName(), static_cast<int>(quest->getQuestLevel()), this,
                                    engine::cccontrol_selector(&StoryEpisodeLayer::onClickEpisode))) {
                cell->setPosition(centre, height * (1.05f - n * 0.1f));
                m_container->addChild(cell, 1);
            }
            // Reached only if the last quest passed the level check above, so the ending stays
            // hidden until that quest is open.
            if (n == total) {
                // The ending's story name travels through the tag as a number and is turned back
                // into text in onClickEnding. It must therefore be a plain number without leading
                // zeros: "1203" comes back unchanged, while a name that does not start with a
                // number would become "0".
                int ending = std::atoi(
                    StoryRoad::stageStoryName(m_questCategoryId, m_categoryId, m_areaNo, m_stageNo).c_str());
                if (engine::ControlButton* cell = createStoryCell(
                        kEndingText, ending, this, engine::cccontrol_selector(&StoryEpisodeLayer::onClickEnding))) {
                    cell->setPosition(centre, height * (1.05f - (n + 1) * 0.1f));
                    m_container->addChild(cell, 1);
                }
            }
        }
        if (ZVLabel* title = ZVLabel::create(stage->getName(), misc::getScreenRate(20.0f))) {
            engine::Size size = m_window->getContentSize();
            title->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            title->setPosition(size.width * 0.1f, size.height * 0.94f);
            m_window->addChild(title, 1);
        }
    }
    finishFrame();
    return true;
}

void StoryEpisodeLayer::onClickEpisode(engine::Ref* sender, engine::ControlEvent) {
    auto* cell = dynamic_cast<engine::Node*>(sender);
    if (!cell) return;
    playStory(StoryRoad::questStoryName(m_questCategoryId, m_categoryId, cell->getTag()));
}

void StoryEpisodeLayer::onClickEnding(engine::Ref* sender, engine::ControlEvent) {
    auto* cell = dynamic_cast<engine::Node*>(sender);
    if (!cell) return;
    playStory(std::to_string(cell->getTag()));
}

void StoryEpisodeLayer::onPushedHeaderBack() {
    misc::playSe(kCancelSe);
    // Builds the stage list anew instead of returning to the earlier scene.
    SceneRoad::replaceScene(StorySelectionScene::create());
}

// ---- scenes ----

StorySelectionScene* StorySelectionScene::create() {
    auto* scene = new StorySelectionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // From here the autorelease pool holds the scene, so the return below, when no layer could be
    // made, needs no delete.
    scene->autorelease();
    StorySelectionLayer* layer = StorySelectionLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

// Null when no child has the tag or the child is of another type.
StorySelectionLayer* StorySelectionScene::getLayer() const {
    return dynamic_cast<StorySelectionLayer*>(getChildByTag(kLayerTag));
}

StoryEpisodeScene* StoryEpisodeScene::create(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    auto* scene = new StoryEpisodeScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // Done before the layer is made, so a failed layer leaves the scene to the autorelease pool.
    scene->autorelease();
    StoryEpisodeLayer* layer = StoryEpisodeLayer::create(questCategoryId, categoryId, areaNo, stageNo);
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

StoryEpisodeLayer* StoryEpisodeScene::getLayer() const {
    return dynamic_cast<StoryEpisodeLayer*>(getChildByTag(kLayerTag));
}
