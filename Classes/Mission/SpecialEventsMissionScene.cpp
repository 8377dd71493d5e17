/*
 * Builds the screen that lists the missions of one event stage. The scene's create makes the layer
 * first, then places the map background and adds the layer under a fixed tag, by which getLayer
 * finds it again. The layer's init puts the event picture and the stage plate on a panel at the
 * left and the mission table at the right, then slides both halves in. Row behaviour lives in a
 * controller that the layer owns, while the table is a child node, so leaving the screen takes the
 * table down before the controller.
 */
#include "Mission/SpecialEventsMissionScene.h"

#include <cstdio>

#include <picojson.h>

#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionSelectionScene.h"
#include "SSPlayer/SsbaData.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/TableView.h"

engine::Sprite* SpecialEventsMissionScene::m_backgroundMapCache = nullptr;

SpecialEventsMissionScene* SpecialEventsMissionScene::create(engine::Sprite* map, int questCategoryId, int categoryId,
                                                             int areaNo, int stageNo) {
    // The layer comes before the scene because its init can fail: nothing has to be undone then,
    // and the caller gets null. If the scene's own init fails instead, the autoreleased layer is
    // left to the pool.
    SpecialEventsMissionLayer* layer = SpecialEventsMissionLayer::create(questCategoryId, categoryId, areaNo, stageNo);
    if (!layer) return nullptr;
    auto* scene = new SpecialEventsMissionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    placeMissionBackground(scene, m_backgroundMapCache, map);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

SpecialEventsMissionLayer* SpecialEventsMissionScene::getLayer() const {
    return dynamic_cast<SpecialEventsMissionLayer*>(getChildByTag(kLayerTag));
}

void SpecialEventsMissionScene::clearCache() { releaseMissionBackground(m_backgroundMapCache); }

SpecialEventsMissionLayer* SpecialEventsMissionLayer::create(int questCategoryId, int categoryId, int areaNo,
                                                             int stageNo) {
    auto* layer = new SpecialEventsMissionLayer();
    if (!layer->init(questCategoryId, categoryId, areaNo, stageNo)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

std::string SpecialEventsMissionLayer::eventPicture() {
    const std::string fallback = "dlc/mypage/banner_main.png";
    // SQLite's 'now' is UTC, so nine hours are added before comparing with the banner's dates. A
    // missing start or end is replaced by the current time itself, so a banner with neither date
    // counts as current.
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "select * from banners where bannersize = 2 and  sort = 1 and datetime('now','+9 hours') between "
        "coalesce(started_at, datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours')) "
        "order by sort");
    const engine::String* json = row ? row->valueForKey("json") : nullptr;
    picojson::value value;
    // picojson::parse returns an error text, so empty means it worked. The tests must stay in this
    // order, since value holds nothing to inspect until the parse has run.
    if (!json || !picojson::parse(value, json->getString()).empty() || !value.is<picojson::object>()) return fallback;
    // One branch makes a temporary, so the whole expression yields a copy; binding it to a const
    // reference keeps that copy alive to the end of the function.
    const picojson::value& pin = value.get<picojson::object>().count("eventpin")
                                     ? value.get<picojson::object>().at("eventpin")
                                     : picojson::value();
    // The name is joined to a directory below, so it has to pass the image name check first. A pin
    // that is missing or not text ends in the default banner too.
    if (!pin.is<std::string>() || !ssba::isSafeImageName(pin.get<std::string>())) return fallback;
    std::string path = "dlc/select_area/" + pin.get<std::string>();
    return engine::FileUtils::getInstance()->isFileExist(path) ? path : fallback;
}

bool SpecialEventsMissionLayer::init(int questCategoryId, int categoryId, int areaNo, int stageNo) {
    if (!engine::Layer::init()) return false;
    m_areaNo = areaNo;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background);
    engine::Layer* panel = engine::Layer::create();
    addChild(panel, 1);

    QuestArea* area = QuestAreaManager::getQuestArea(questCategoryId, categoryId, areaNo);
    if (ZVLabel* name = ZVLabel::create(area ? area->getName() : std::string(), misc::getScreenRate(36))) {
        name->setPosition(misc::getScreenXY(200, 550));
        addChild(name, 2);
    }
    m_picture = eventPicture();
    if (engine::Sprite* picture = engine::Sprite::create(m_picture)) {
        picture->setPosition(misc::getScreenXY(260, 400));
        panel->addChild(picture);
    }
    QuestStage* stage = QuestStageManager::getQuestStage(questCategoryId, categoryId, areaNo, stageNo);
    // The rate comes from the selection screen's own calculation, so the plate shows the same
    // figure there and here.
    m_clearRate = MissionSelectionLayer::stageClearRate(questCategoryId, categoryId, areaNo, stageNo);
    MissionSelectionLayer::addStagePlate(panel, stage ? stage->getName() : std::string(), m_clearRate);

    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(430, 85);
    engine::Vec2 view = misc::getScreenXyIgnoredBorder(430, 425);
    m_controller =
        std::make_unique<SpecialEventsTVC>(engine::Size(cell.x, cell.y), questCategoryId, categoryId, areaNo, stageNo);
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.position = misc::getScreenXY(540, 130);
    place.z = 2;
    place.scrollBarKind = 0;
    m_table = m_controller->attachTable(this, place);

    float distance = misc::getScreenRate(640);
    // Both halves are laid out at their final place, shifted outwards by one distance and moved
    // back by the same distance in half a second. A panel laid out at x 0 starts at -distance and
    // ends at 0; changing only one of the two amounts would leave it off its place.
    panel->setPosition(panel->getPosition() + engine::Vec2(-distance, 0));
    panel->runAction(engine::MoveBy::create(0.5f, engine::Vec2(distance, 0)));
    if (m_table) {
        m_table->setPosition(m_table->getPosition() + engine::Vec2(distance, 0));
        m_table->runAction(engine::MoveBy::create(0.5f, engine::Vec2(-distance, 0)));
    }

    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeExpAp, "イベントミッション",
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&SpecialEventsMissionLayer::onPushedHeaderBack));
        addChild(header, 10);
    }
    return true;
}

// The table is detached and removed while its controller still exists, and only then is the
// controller freed. Clearing the pointer makes a second exit harmless. Since only init builds the
// list, a layer that has left the stage does not get it back on entering again.
void SpecialEventsMissionLayer::onExit() {
    if (m_table) {
        TableViewController::detachTable(m_table);
        m_table->removeFromParent();
        m_table = nullptr;
    }
    m_controller.reset();
    engine::Layer::onExit();
}

void SpecialEventsMissionLayer::onPushedHeaderBack() {
    SceneRoad::goTo(SceneRoad::kDestinationSelectArea);
}
