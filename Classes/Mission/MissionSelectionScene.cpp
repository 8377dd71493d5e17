/*
 * Shows one story stage beside the table of its quests, over a map picture that outlives the
 * scene. MissionSelectionScene::create builds the layer, puts the cached map behind it and adds
 * the layer under a tag for getLayer. The layer's init builds the stage panel, has a MissionTVC
 * fill the table, and slides both in from opposite sides. The map is a retained static sprite
 * moved from scene to scene, so it stays in memory until clearCache. Leaving the screen detaches
 * the table before its controller is destroyed.
 */
#include "Mission/MissionSelectionScene.h"

#include <cstdio>

#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Data/MissionRules.h"
#include "Mission/MissionTVC.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/TableView.h"

namespace {
constexpr PassiveTips kMissionListTips = static_cast<PassiveTips>(8);
}

bool MissionSelectionLayer::m_canMarkButtonForTutorial = false;
engine::Sprite* MissionSelectionScene::m_backgroundMapCache = nullptr;

// The cache owns one reference to its sprite. Passing the sprite already cached skips the swap, so
// it is not retained twice; passing null keeps the old picture. With neither a map nor a cached
// picture the scene simply gets no background.
void placeMissionBackground(engine::Scene* scene, engine::Sprite*& cache, engine::Sprite* map) {
    if (map && map != cache) {
        map->retain();
        if (cache) cache->release();
        cache = map;
    }
    if (!cache) return;
    // A node can have only one parent, so the picture must leave the previous scene before it
    // joins this one. The cache's own reference keeps it alive in between.
    if (cache->getParent()) cache->removeFromParentAndCleanup(false);
    scene->addChild(cache, -1);
}

// Gives up the cache's reference after taking the sprite out of its parent. The pointer is nulled,
// so a second call does nothing and a later placeMissionBackground starts afresh.
void releaseMissionBackground(engine::Sprite*& cache) {
    if (!cache) return;
    if (cache->getParent()) cache->removeFromParentAndCleanup(true);
    cache->release();
    cache = nullptr;
}

engine::Sprite* addStageArt(engine::Node* pin, int stageNo, int elementId) {
    char picture[64];
    std::snprintf(picture, sizeof picture, "dlc/select_area/bg/%d.png", stageNo);
    // A stage without a picture of its own borrows that of stage 1.
    engine::Sprite* stagePicture = engine::FileUtils::getInstance()->isFileExist(picture)
                                       ? engine::Sprite::create(picture)
                                       : engine::Sprite::create("dlc/select_area/bg/1.png");
    if (stagePicture) {
        stagePicture->setPosition(misc::getScreenXyIgnoredBorder(75, 65));
        pin->addChild(stagePicture, 1);
    }
    // The id is padded to two digits: element 3 loads element_03.png. If the sprite cannot be
    // made, the function answers null, which callers must check.
    std::snprintf(picture, sizeof picture, "bic/misc/element/element_%02d.png", elementId);
    engine::Sprite* element = engine::Sprite::create(picture);
    if (element) {
        element->setPosition(misc::getScreenXyIgnoredBorder(20, 115));
        pin->addChild(element, 2);
    }
    return element;
}

MissionSelectionScene* MissionSelectionScene::create(engine::Sprite* map, int questCategoryId, int areaNo,
                                                     int stageNo) {
    // The layer is made before the scene and the background, so when it fails the cached map stays
    // where it is and keeps its old value.
    MissionSelectionLayer* layer = MissionSelectionLayer::create(questCategoryId, areaNo, stageNo);
    if (!layer) return nullptr;
    auto* scene = new MissionSelectionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    placeMissionBackground(scene, m_backgroundMapCache, map);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

MissionSelectionLayer* MissionSelectionScene::getLayer() const {
    return dynamic_cast<MissionSelectionLayer*>(getChildByTag(kLayerTag));
}

void MissionSelectionScene::clearCache() { releaseMissionBackground(m_backgroundMapCache); }

MissionSelectionLayer* MissionSelectionLayer::create(int questCategoryId, int areaNo, int stageNo) {
    auto* layer = new MissionSelectionLayer();
    if (!layer->init(questCategoryId, areaNo, stageNo)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Clears the tutorial's nodes in the constructor because init registers this screen's own nodes
// afterwards; clearing later would drop them as well.
MissionSelectionLayer::MissionSelectionLayer() { TutorialLayer::unregisterAllNodes(); }

// The children, the table view among them, go before the controller that supplies the table's
// cells. After onExit the controller is already gone, and resetting an empty pointer does no harm.
MissionSelectionLayer::~MissionSelectionLayer() {
    removeAllChildren();
    m_controller.reset();
}

void MissionSelectionLayer::addStagePlate(engine::Node* panel, const std::string& stageName, int clearRate) {
    engine::Sprite* plate = engine::Sprite::create("dlc/mission/text.png");
    if (!plate) return;
    plate->setPosition(misc::getScreenXY(260, 240));
    panel->addChild(plate);
    engine::Size size = plate->getContentSize();
    if (ZVLabel* name = ZVLabel::create(stageName, misc::getScreenRate(36))) {
        name->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        name->setDimensions(engine::Size(misc::getScreenXIgnoredBorder(360), 0));
        name->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        name->setPosition(engine::Vec2(size.width * 0.05f, misc::getScreenYIgnoredBorder(95)));
        plate->addChild(name);
    }
    char rate[48];
    std::snprintf(rate, sizeof rate, "クリア率:%d%%", clearRate);
    if (ZVLabel* label = ZVLabel::create(rate, misc::getScreenRate(20))) {
        label->setPosition(engine::Vec2(misc::getScreenXIgnoredBorder(340), misc::getScreenYIgnoredBorder(25)));
        plate->addChild(label);
    }
}

int MissionSelectionLayer::stageClearRate(int questCategoryId, int areaNo, int stageNo) {
    return stageClearRate(questCategoryId, 1, areaNo, stageNo);
}

// Counts cleared pairs of quest and grade, four grades to a quest, and leaves the rate itself to
// MissionRules. For a stage of 5 quests, cleared can reach 20 while total is passed as 5. A quest
// number without data still counts in total but adds nothing to cleared; an unknown stage gives 0.
int MissionSelectionLayer::stageClearRate(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, stageNo);
    if (!stage) return 0;
    int total = static_cast<int>(stage->getQuestTotal());
    int cleared = 0;
    for (int questNo = 1; questNo <= total; ++questNo) {
        QuestData* quest = QuestManager::sharedInstance()->getQuest(questCategoryId, categoryId, areaNo, stageNo, questNo);
        if (!quest) continue;
        for (int grade = 1; grade <= 4; ++grade)
            if (quest->getIsCleared(grade)) ++cleared;
    }
    return MissionRules::clearRate(total, cleared);
}

bool MissionSelectionLayer::init(int questCategoryId, int areaNo, int stageNo) {
    if (!engine::Layer::init()) return false;
    m_questCategoryId = questCategoryId;
    m_areaNo = areaNo;
    m_stageNo = stageNo;

    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background);
    engine::Layer* panel = engine::Layer::create();
    addChild(panel, 1);

    QuestArea* area = QuestAreaManager::getQuestArea(questCategoryId, 1, areaNo);
    if (ZVLabel* name = ZVLabel::create(area ? area->getName() : std::string(), misc::getScreenRate(36))) {
        name->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        name->setPosition(misc::getScreenXY(100, 550));
        addChild(name, 2);
    }

    // A stage that is not found does not stop the screen: the pin is still drawn with element 0,
    // the name is empty and the clear rate is 0.
    QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, 1, areaNo, stageNo);
    engine::Sprite* pin = engine::Sprite::create(MissionRules::isHeroesStage(stageNo) ? "dlc/select_area/halvorn_pin.png"
                                                                                    : "dlc/select_area/kradask_pin.png");
    if (pin) {
        pin->setPosition(misc::getScreenXY(260, 360));
        pin->setScale(1.5f);
        panel->addChild(pin);
        if (engine::Sprite* element = addStageArt(pin, stageNo, stage ? static_cast<int>(stage->getelementId()) : 0))
            TutorialLayer::registerNode("MissonSelection_element", element);
    }

    m_clearRate = stageClearRate(questCategoryId, areaNo, stageNo);
    addStagePlate(panel, stage ? stage->getName() : std::string(), m_clearRate);

    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(430, 85);
    engine::Vec2 view = misc::getScreenXyIgnoredBorder(430, 425);
    // The controller's constructor collects the quest numbers, so it has to run before attachTable
    // asks for rows. The layer owns the controller, while the table is a child of the layer.
    m_controller = std::make_unique<MissionTVC>(engine::Size(cell.x, cell.y), questCategoryId, areaNo, stageNo);
    m_canMarkButtonForTutorial = true;
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.position = misc::getScreenXY(540, 130);
    place.z = 2;
    place.scrollBarKind = 0;
    m_tableView = m_controller->attachTable(this, place);

    // Entrance movement: the panel starts 640 design units to the left of its place and the table
    // as far to the right. Each then moves back by the same distance in half a second, so both end
    // exactly where they were laid out. A change to one distance must be made in its opposite move
    // too.
    float distance = misc::getScreenRate(640);
    panel->setPosition(panel->getPosition() + engine::Vec2(-distance, 0));
    panel->runAction(engine::MoveBy::create(0.5f, engine::Vec2(distance, 0)));
    if (m_tableView) {
        m_tableView->setPosition(m_tableView->getPosition() + engine::Vec2(distance, 0));
        m_tableView->runAction(engine::MoveBy::create(0.5f, engine::Vec2(-distance, 0)));
    }

    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "ミッション選択", kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&MissionSelectionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    return true;
}

void MissionSelectionLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kMissionBgm, true);
    TutorialLayer::show(kMissionListTips);
}

// The table is detached while its controller still exists; the other order would leave it pointing
// at a destroyed object. onEnter does not build a new controller, so a layer that has exited
// cannot show its list again. The texture purge spares pictures still in use, such as the cached
// map.
void MissionSelectionLayer::onExit() {
    engine::Layer::onExit();
    TableViewController::detachTable(m_tableView);
    m_controller.reset();
    engine::TextureCache::getInstance()->removeUnusedTextures();
}

// Sends the area number along, so that the area selection knows which area the player came from.
void MissionSelectionLayer::onPushedHeaderBack() {
    misc::playSe(kCancelSe);
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea, m_areaNo);
}
