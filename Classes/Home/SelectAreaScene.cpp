/*
 * Shows one area's map with its stage pins, arrows to the neighbouring areas and doors to event,
 * daily and raid quests. The layer's init() requests the cleared counts, and only the answer
 * builds the pins and turns touches on. The pins and the event, daily and raid doors send a
 * further request first and change the scene in its completion handler. m_active stops work after
 * an area switch, m_zooming while the map zooms into a stage, and m_swipeGuard after a swipe. The
 * four m_event numbers, read from a banner, say what the event door opens.
 */
#include "Home/SelectAreaScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Data/AnswerRule.h"
#include "Data/DbUtilities.h"
#include "Data/QuestArea.h"
#include "Data/QuestAreaManager.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatus.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Home/MypageScene.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/MissionRequests.h"
#include "Mission/MissionRoad.h"
#include "Data/MissionRules.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kCancelSe = 9001;
constexpr int kPinPriority = -1;
constexpr PassiveTips kAreaMapTips = static_cast<PassiveTips>(7);

using engine::network::httpresponse_selector;

int textInt(const engine::Dictionary* row, const char* key) {
    if (!row) return 0;
    return std::atoi(row->valueForKey(key)->getCString());
}

// Reads a whole number from JSON and reports through present whether it was usable, since 0 alone
// cannot tell a missing key from a real 0. Values beyond plus or minus 1000000 and texts with no
// leading number are refused. Trailing characters are ignored, so both 2.5 and "2nd" give 2.
int jsonInt(const picojson::value& object, const char* key, bool& present) {
    present = false;
    if (!object.is<picojson::object>()) return 0;
    const picojson::object& o = object.get<picojson::object>();
    auto it = o.find(key);
    if (it == o.end()) return 0;
    // Numbers may come as numbers or as texts.
    std::string text = it->second.is<double>() ? it->second.to_str()
                       : it->second.is<std::string>() ? it->second.get<std::string>()
                                                     : std::string();
    if (text.empty()) return 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value < -1000000 || value > 1000000) return 0;
    present = true;
    return static_cast<int>(value);
}

// Without a target or a handler the button is still drawn but triggers nothing; addDoors() uses
// this for the bottom-left door when no raid is running.
engine::ControlButton* pictureButton(const std::string& picture, engine::Ref* target,
                                     engine::SEL_CCControlHandler handler) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    button->setTouchPriority(kPinPriority);
    if (target && handler)
        button->addTargetWithActionForControlEvents(target, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    return button;
}

// Both sizes come from the marker's scale at the time of the call, so any other scaling must be
// done first: a marker at 1.3 grows to 1.43 in half a second, shrinks back to 1.3 in the next, and
// repeats.
void pulse(engine::Node* marker) {
    auto* grow = engine::EaseIn::create(engine::ScaleTo::create(0.5f, marker->getScale() * 1.1f), 2.0f);
    auto* shrink = engine::EaseOut::create(engine::ScaleTo::create(0.5f, marker->getScale()), 2.0f);
    marker->runAction(engine::RepeatForever::create(engine::Sequence::create(grow, shrink)));
}

}  // namespace

// ---------------------------------------------------------------- scene

SelectAreaScene* SelectAreaScene::create(int areaNo) {
    SelectAreaLayer* layer = SelectAreaLayer::create(areaNo);
    if (!layer) return nullptr;
    auto* scene = new SelectAreaScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_areaNo = areaNo;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

SelectAreaLayer* SelectAreaScene::getLayer() const { return dynamic_cast<SelectAreaLayer*>(getChildByTag(kLayerTag)); }

// Finds the highest area whose first quest the player has reached. The number of stage rows only
// bounds the loop, which also ends at the first area without a quest. With first quests at levels
// 1, 16 and 31 and progress at 20, n = 1 and n = 2 pass, n = 3 stops the loop, and the result is
// 2. It returns 0 only when there are no stage rows, and 1 when no progress record exists.
int SelectAreaScene::getPlayerQuestAreaNo() {
    engine::Array* stages = SQLiteManager::sharedInstance()->selectRows(
        "select * from queststages where questcategory_id == 1 and category_id == 1");
    if (!stages) return 0;
    int steps = static_cast<int>(stages->count());
    stages->release();
    if (steps == 0) return 0;
    int result = 0;
    for (int n = 1; n <= steps; ++n) {
        QuestData* quest = QuestManager::sharedInstance()->getQuest(1, 1, n, 1, 1);
        if (!quest) break;
        QuestStatus* progress = QuestStatusManager::sharedInstance()->getQuestStatus(1, quest->getCategoryType(), 1);
        if (!progress) return 1;
        if (static_cast<long long>(quest->getQuestLevel()) > progress->getQuestLevel()) break;
        result = n;
    }
    // A progress record below the first quest still opens the first area.
    return result > 0 ? result : 1;
}

// ---------------------------------------------------------------- layer

SelectAreaLayer* SelectAreaLayer::create(int areaNo) {
    auto* layer = new SelectAreaLayer();
    if (!layer->init(areaNo)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Clears the tutorial's node names before createUi() and addDoors() register this screen's own. On
// an area switch the new layer is created while the earlier one is still up, so that one's names
// go here too.
SelectAreaLayer::SelectAreaLayer() { TutorialLayer::unregisterAllNodes(); }

SelectAreaLayer::~SelectAreaLayer() { removeAllChildren(); }

bool SelectAreaLayer::init(int areaNo) {
    if (!engine::Layer::init()) return false;
    m_areaNo = areaNo;
    m_prevAreaNo = areaNo - 1;
    m_nextAreaNo = areaNo + 1;
    m_eventQuestCategoryId = m_eventCategoryId = m_eventAreaNo = m_eventStageNo = 0;
    m_selectStageNo = 1;
    m_swipeGuard = false;

    // Has to be set before RequestClearedArea() below, which puts the category type in its path.
    if (QuestArea* area = QuestAreaManager::getQuestArea(1, 1, areaNo)) m_categoryType = area->getCategoryType();

    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background);
    char picture[64];
    std::snprintf(picture, sizeof picture, "dlc/select_area/bg/area%d.png", areaNo);
    engine::Sprite* map = engine::Sprite::create(picture);
    if (!map) map = engine::Sprite::create();
    map->setPosition(misc::getScreenXY(480, 320));
    map->setScale(1.15f);
    addChild(map, 0, kAreaPictureTag);
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "エリア選択", kButtonTypeBack, kCurrentSceneArea)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&SelectAreaLayer::onPushedHeaderBack));
        addChild(header, 10);
    }

    RequestClearedArea();
    // Touches stay off until RequestClearedAreaCompleted() has built the pins and arrows that the
    // touch handlers depend on.
    setTouchEnabled(false);
    m_active = true;
    return true;
}

void SelectAreaLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kMissionBgm, true);
    TutorialLayer::show(kAreaMapTips);
}

engine::Sprite* SelectAreaLayer::getAreaPicture() const {
    return dynamic_cast<engine::Sprite*>(getChildByTag(kAreaPictureTag));
}

// Common gate for the answers, apart from the raid one. A failed transfer goes to receivedError(),
// while a body that cannot be read or that AnswerRule refuses goes to showErrorDialog(). Handlers
// go on only when this returns true, with answer filled.
bool SelectAreaLayer::answerOf(engine::network::HttpResponse* response, picojson::value& answer) {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (!network->onNetworkRequestComplete(response)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return false;
    }
    if (!Utilities::httpResponseToJSON(response, answer) || !AnswerRule::accept(answer)) {
        network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- requests

void SelectAreaLayer::RequestClearedArea() {
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::clearedAreasPath(1, m_categoryType, 1, m_areaNo),
        MissionRequests::kTagClearedAreas, this, engine::network::httpresponse_selector(&SelectAreaLayer::RequestClearedAreaCompleted));
}

void SelectAreaLayer::RequestClearedAreaCompleted(engine::network::HttpClient*,
                                                  engine::network::HttpResponse* response) {
    picojson::value answer;
    // answerOf() is called first so that a failure is still reported. After switchArea() m_active
    // is false, and a late answer must not build pins on a layer that is being replaced.
    if (!answerOf(response, answer) || !m_active) return;
    QuestManager::sharedInstance()->setStageClearedCount(answer.get("cleared_areas"));
    createUi();
    setTouchEnabled(true);
}

void SelectAreaLayer::RequestClearedStage() {
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() +
            MissionRequests::clearedStagesPath(1, m_categoryType, 1, m_areaNo, m_selectStageNo),
        MissionRequests::kTagClearedStages, this,
        engine::network::httpresponse_selector(&SelectAreaLayer::RequestClearedStagesCompleted));
}

void SelectAreaLayer::RequestClearedStagesCompleted(engine::network::HttpClient*,
                                                    engine::network::HttpResponse* response) {
    picojson::value answer;
    // An answer that comes while the zoom is running is dropped, or a second zoom would start on
    // the same map.
    if (!answerOf(response, answer) || m_zooming) return;
    QuestManager::sharedInstance()->setQuestClearedCount(answer.get("cleared_stages"));
    engine::Node* pins = getPinLayer();
    engine::Node* pin = pins ? pins->getChildByTag(m_selectStageNo) : nullptr;
    engine::Sprite* map = getAreaPicture();
    if (!pin || !map) return;
    m_zooming = true;
    // The pins are not children of the map and would stay in place while it grows, so they are
    // hidden.
    pins->setVisible(false);
    engine::Vec2 centre = misc::getScreenXY(480, 320);
    // Scaling by 4 around the map's centre moves the pin's spot four times as far from it, so the
    // opposite shift is multiplied too: a spot 100 units left of the centre ends 400 left, and
    // moving the map 400 right brings it to the middle of the screen.
    engine::Vec2 shift = (centre - pin->getPosition()) * 4.0f;
    map->runAction(engine::Sequence::create(
        engine::Spawn::create(engine::ScaleBy::create(1.0f, 4.0f), engine::MoveBy::create(1.0f, shift)),
        engine::CallFunc::create(this, engine::callfunc_selector(&SelectAreaLayer::onEndZoom))));
}

// Passes the zoomed map node itself on to the next scene. The retain keeps it alive between
// leaving this layer and being handed over, and the release gives up just that one reference. If
// there is no map, null is passed on.
void SelectAreaLayer::onEndZoom() {
    engine::Sprite* map = getAreaPicture();
    if (map) {
        map->retain();
        map->stopAllActions();
        map->removeFromParentAndCleanup(false);
    }
    SceneRoad::replaceScene(MissionRoad::missionSelectionScene(1, m_areaNo, m_selectStageNo, map));
    if (map) map->release();
}

void SelectAreaLayer::RequestSpecialEventClearedStage() {
    std::string type = "Event";
    if (QuestArea* area = QuestAreaManager::getQuestArea(m_eventQuestCategoryId, m_eventCategoryId, m_eventAreaNo))
        type = area->getCategoryType();
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::clearedStagesPath(m_eventQuestCategoryId, type, m_eventCategoryId,
                                                                       m_eventAreaNo, m_eventStageNo),
        MissionRequests::kTagClearedStages, this,
        engine::network::httpresponse_selector(&SelectAreaLayer::RequestSpecialEventClearedStageCompleted));
}

void SelectAreaLayer::RequestSpecialEventClearedStageCompleted(engine::network::HttpClient*,
                                                               engine::network::HttpResponse* response) {
    picojson::value answer;
    if (!answerOf(response, answer)) return;
    openEventMissions(answer, m_eventQuestCategoryId, m_eventCategoryId, m_eventAreaNo, m_eventStageNo);
}

// Stores the cleared counts, then picks the scene by quest category: 2 and 5 go to the special
// events scene, 4 goes straight to the ready scene for quest 1. For other categories no scene
// changes and the result is false.
bool SelectAreaLayer::openEventMissions(const picojson::value& answer, int questCategoryId, int categoryId, int areaNo,
                                        int stageNo) {
    QuestManager::sharedInstance()->setQuestClearedCount(answer.get("cleared_stages"));
    switch (questCategoryId) {
        case 2:
        case 5:
            SceneRoad::replaceScene(
                MissionRoad::specialEventsMissionScene(questCategoryId, categoryId, areaNo, stageNo));
            return true;
        case 4:
            SceneRoad::replaceScene(MissionRoad::readyToMissionScene(4, categoryId, areaNo, stageNo, 1));
            return true;
        default:
            return false;
    }
}

void SelectAreaLayer::RequestTodayEventsClearedStage() {
    // The category is the weekday plus one, so day 0 asks for category 1. The area and stage come
    // from that day's row, and 3 is the quest category used for daily quests throughout.
    int category = Utilities::getDayOfWeek() + 1;
    engine::Dictionary* row = DbUtilities::sharedInstance()->getQuestFromDayOfWeek(category);
    int areaNo = textInt(row, "area_no"), stageNo = textInt(row, "stage_no");
    std::string type = "Commontag";
    if (QuestArea* area = QuestAreaManager::getQuestArea(3, category, areaNo)) type = area->getCategoryType();
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::clearedStagesPath(3, type, category, areaNo, stageNo),
        MissionRequests::kTagClearedStages, this,
        engine::network::httpresponse_selector(&SelectAreaLayer::RequestTodayEventsClearedStageCompleted));
}

void SelectAreaLayer::RequestTodayEventsClearedStageCompleted(engine::network::HttpClient*,
                                                              engine::network::HttpResponse* response) {
    picojson::value answer;
    if (!answerOf(response, answer)) return;
    QuestManager::sharedInstance()->setQuestClearedCount(answer.get("cleared_stages"));
    int category = Utilities::getDayOfWeek() + 1;
    engine::Dictionary* row = DbUtilities::sharedInstance()->getQuestFromDayOfWeek(category);
    int areaNo = textInt(row, "area_no"), stageNo = textInt(row, "stage_no"), questNo = textInt(row, "quest_no");
    // A missing row also ends here, because textInt() turns it into zeros.
    if (areaNo <= 0 || stageNo <= 0 || questNo <= 0) return;  // no quest for today
    SceneRoad::replaceScene(MissionRoad::readyToMissionScene(3, category, areaNo, stageNo, questNo));
}

void SelectAreaLayer::RequestRaidEventPass() {
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::kPathRaidBosses, MissionRequests::kTagRaidBosses, this,
        engine::network::httpresponse_selector(&SelectAreaLayer::RequestRaidEventPassCompleted));
}

void SelectAreaLayer::RequestRaidEventPassCompleted(engine::network::HttpClient*,
                                                    engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        // One dialog, no automatic resend: the door can be tapped again.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    SceneRoad::replaceScene(MissionRoad::raidEventsMissionScene(answer));
}

// ---------------------------------------------------------------- building

void SelectAreaLayer::createUi() {
    QuestArea* area = QuestAreaManager::getQuestArea(1, 1, m_areaNo);
    QuestManager* quests = QuestManager::sharedInstance();
    QuestStatus* progress =
        area ? QuestStatusManager::sharedInstance()->getQuestStatusSelectArea(1, area->getCategoryType(), m_areaNo)
             : nullptr;
    // The reference quest decides which stage counts as current. With progress it is the quest one
    // level above it, capped at the area's highest level: with a highest level of 30, progress 12
    // gives 13 and progress 30 gives 30. Without progress it is the first quest of the area's
    // first stage.
    QuestData* reference = nullptr;
    if (area) {
        if (progress) {
            int maxLevel = QuestAreaManager::getAreaMaxQuestLevel(1, 1, m_areaNo);
            int level = progress->getQuestLevel() < maxLevel ? progress->getQuestLevel() + 1 : maxLevel;
            reference = quests->getQuest(1, area->getCategoryId(), level);
        } else {
            reference = quests->getQuest(1, area->getCategoryId(), m_areaNo, 1, 1);
        }
    }

    if (ZVLabel* name = ZVLabel::create(area ? area->getName() : std::string(), misc::getScreenRate(36))) {
        name->setPosition(misc::getScreenXY(100, 550));
        name->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        addChild(name, 1);
    }
    // Stops before the pins, arrows and doors. Swipes then do nothing either, because
    // ccTouchMoved() needs the pin layer.
    if (!MissionRules::hasPinLayout(m_areaNo) || !area) return;

    engine::Layer* pins = engine::Layer::create();
    // Pins, arrows and doors share this parent and are found by tag, so the stage numbers used as
    // pin tags must not overlap the arrow and door tags.
    addChild(pins, 2, kPinLayerTag);

    int referenceStage = reference ? static_cast<int>(reference->getStageNo()) : 1;
    int nextQuestArea = progress ? DbUtilities::sharedInstance()->getAreaNo(progress->getQuestLevel() + 1) : 0;
    int maxNormal = quests->getMaxNormalQuestLevel();
    int stageTotal = static_cast<int>(area->getStageTotal());
    for (int s = 1; s <= stageTotal && s <= MissionRules::kLayoutStages; ++s) {
        QuestStage* stage = QuestStageManager::getQuestStage(1, 1, m_areaNo, s);
        MissionRules::PinPlace place;
        if (!stage || !MissionRules::pinPlace(m_areaNo, s, place)) continue;
        engine::Vec2 at = misc::getScreenXY(place.x, place.y);
        MissionRules::PinFacts facts;
        facts.stageNo = s;
        facts.hasProgress = progress != nullptr;
        facts.progressLevel = progress ? progress->getQuestLevel() : 0;
        facts.maxNormalLevel = maxNormal;
        facts.referenceStageNo = referenceStage;
        facts.areaNo = m_areaNo;
        facts.nextQuestAreaNo = nextQuestArea;
        // Quests count from 1, so the stage's quest total is also the number of its last quest.
        QuestData* last = quests->getQuest(1, 1, m_areaNo, s, static_cast<int>(stage->getQuestTotal()));
        facts.lastQuestAllCleared = last && last->getIsAllCleared();
        MissionRules::StageMarker marker = MissionRules::stageMarker(facts);
        // A locked stage is a plain sprite with no handler and no stage tag, so it can be neither
        // tapped nor found as a pin.
        if (marker == MissionRules::StageMarker::Lock) {
            if (engine::Sprite* lock = engine::Sprite::create("dlc/select_area/lock_pin.png")) {
                lock->setPosition(at);
                pins->addChild(lock);
            }
            continue;
        }
        engine::ControlButton* pin =
            pictureButton(place.heroes ? "dlc/select_area/halvorn_pin.png" : "dlc/select_area/kradask_pin.png", this,
                          engine::cccontrol_selector(&SelectAreaLayer::onPushedArea));
        if (!pin) continue;
        pin->setPosition(at);
        // onPushedArea() reads the stage back from this tag, and RequestClearedStagesCompleted()
        // uses it to find the pin the zoom aims at.
        pin->setTag(static_cast<int>(stage->getStageNo()));
        pins->addChild(pin);
        engine::Size size = pin->getContentSize();
        if (engine::Sprite* mark = engine::Sprite::create(MissionRules::markerPicture(marker))) {
            mark->setPosition(engine::Vec2(size.width * 0.5f, size.height * 1.1f));
            if (marker == MissionRules::StageMarker::Complete) mark->setScale(1.3f);
            pin->addChild(mark, 3, kMarkerTag);
            pulse(mark);
        }
        engine::Sprite* element =
            MissionRoad::addStageArt(pin, static_cast<int>(stage->getStageNo()), static_cast<int>(stage->getelementId()));
        // A locked first stage does not get this far, so these names are registered only when its
        // pin exists. The empty node draws nothing; it marks a region 80% of the screen wide and
        // 66% high that the tutorial can find by name.
        if (s == 1) {
            engine::Node* selectArea = engine::Node::create();
            selectArea->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            selectArea->setPosition(engine::Vec2(misc::getScreenX(480), misc::getScreenY(400)));
            selectArea->setContentSize(engine::Size(misc::getScreenWD() * 0.8f, misc::getScreenHT() * 0.66f));
            addChild(selectArea);
            TutorialLayer::registerNode("SelectArea_StageSelectArea", selectArea);
            TutorialLayer::registerNode("SelectArea_Stage1Button", pin);
            if (element) TutorialLayer::registerNode("SelectArea_Stage1Element", element);
        }
    }

    if (m_prevAreaNo > 0) {
        if (engine::ControlButton* left = pictureButton("bic/misc/button/arrow_L.png", this,
                                                        engine::cccontrol_selector(&SelectAreaLayer::onPushedLeft))) {
            // getScreenXY() takes design units, so half the arrow's width is divided by the rate:
            // a width of 60 at a rate of 1.5 gives 30 / 1.5 = 20. That sets the arrow's outer side
            // flush with the edge, and the right arrow mirrors it with 960 - 20 = 940.
            left->setPosition(misc::getScreenXY(left->getContentSize().width * 0.5f / misc::getScreenRate(1), 320));
            pins->addChild(left, 5, kLeftArrowTag);
        }
    }
    // With progress, the next area opens once the player's next quest lies in it or beyond: from
    // area 2, a next quest in area 3 gives 3 <= 3 and shows the arrow. Without progress, reference
    // is this area's first quest, and the arrow appears only if the next area starts at most one
    // level above it.
    bool rightOpen = false;
    if (m_nextAreaNo <= QuestAreaManager::getQuestAreaCount(1, 1)) {
        if (progress)
            rightOpen = m_nextAreaNo <= nextQuestArea;
        else
            rightOpen = reference && static_cast<int>(reference->getQuestLevel()) + 1 >=
                                         QuestAreaManager::getAreaMinQuestLevel(1, area->getCategoryId(), m_nextAreaNo);
    }
    if (rightOpen) {
        if (engine::ControlButton* right = pictureButton("bic/misc/button/arrow_R.png", this,
                                                         engine::cccontrol_selector(&SelectAreaLayer::onPushedRight))) {
            right->setPosition(
                misc::getScreenXY(960 - right->getContentSize().width * 0.5f / misc::getScreenRate(1), 320));
            pins->addChild(right, 5, kRightArrowTag);
        }
    }
    addDoors(pins);
}

// The "json" object of the first current area-map banner (bannersize 2) of
// the sort, when it has one.
static bool readAreaMapBanner(int sort, picojson::value& json) {
    // The dates are compared in Japan time, nine hours ahead of UTC. coalesce() replaces a missing
    // start or end with the present moment, so such a banner is open on that side.
    engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
        "select * from banners where bannersize = 2 and  sort = ? and datetime('now','+9 hours') between "
        "coalesce(started_at, datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours')) "
        "order by sort",
        {sort});
    if (!rows) return false;
    auto* row = rows->count() > 0 ? dynamic_cast<engine::Dictionary*>(rows->objectAtIndex(0)) : nullptr;
    bool found = row &&
                 Utilities::readIntoJSON(row->valueForKey("json")->getCString(),
                                         std::strlen(row->valueForKey("json")->getCString()), json) &&
                 json.is<picojson::object>();
    rows->release();
    return found;
}

// Overwrites only the numbers the JSON really holds; for absent or unusable ones the members keep
// what they had, which is 0 after init(). That is why the handlers test all four for being
// positive before they use them.
void SelectAreaLayer::readEventKey(const picojson::value& json) {
    bool present = false;
    int value = jsonInt(json, "questcategory_id", present);
    if (present) m_eventQuestCategoryId = value;
    value = jsonInt(json, "category_id", present);
    if (present) m_eventCategoryId = value;
    value = jsonInt(json, "area_no", present);
    if (present) m_eventAreaNo = value;
    value = jsonInt(json, "stage_no", present);
    if (present) m_eventStageNo = value;
}

void SelectAreaLayer::readEventBanner() {
    // Set first, so that an early return or a refused picture name leaves the door with its
    // default picture.
    m_eventDoorPicture = kDefaultEventDoor;
    picojson::value json;
    if (!readAreaMapBanner(1, json)) return;
    readEventKey(json);
    const picojson::value& picture = json.get("selectarea");
    // A picture named by downloaded data stays inside the content folder.
    if (picture.is<std::string>() && MissionRules::isSafeContentName(picture.get<std::string>())) {
        std::string path = "dlc/select_area/" + picture.get<std::string>();
        if (engine::FileUtils::getInstance()->isFileExist(path)) m_eventDoorPicture = path;
    }
}

void SelectAreaLayer::onPushedChainMission(engine::Ref*, engine::ControlEvent) {
    picojson::value json;
    if (!readAreaMapBanner(2, json)) return;
    readEventKey(json);
    if (m_eventQuestCategoryId <= 0 || m_eventCategoryId <= 0 || m_eventAreaNo <= 0 || m_eventStageNo <= 0) return;
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(MissionRoad::chainMissionSelectionScene());
}

// An event running now counts as a raid only if quests of category 6 exist under its id. The loop
// stops at the first match and releases each inner result as it goes; events is released last
// because event points into it.
bool SelectAreaLayer::currentRaidEvent() {
    engine::Array* events = SQLiteManager::sharedInstance()->selectRows(
        "select * from events where datetime('now','+9 hours') between coalesce(started_at, "
        "datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours'))");
    if (!events) return false;
    bool found = false;
    for (unsigned i = 0; i < events->count() && !found; ++i) {
        auto* event = dynamic_cast<engine::Dictionary*>(events->objectAtIndex(i));
        if (!event) continue;
        engine::Array* raids = SQLiteManager::sharedInstance()->selectRows(
            "select * from quests where questcategory_id = 6 and category_type = 'Event' and category_id = ?1",
            {textInt(event, "id")});
        if (raids) {
            found = raids->count() > 0;
            raids->release();
        }
    }
    events->release();
    return found;
}

void SelectAreaLayer::addDoors(engine::Node* pins) {
    // Has to run before the door is made, since it chooses m_eventDoorPicture and fills the
    // numbers that onPushedSpecialEvents() tests.
    readEventBanner();
    if (engine::ControlButton* door = pictureButton(
            m_eventDoorPicture, this, engine::cccontrol_selector(&SelectAreaLayer::onPushedSpecialEvents))) {
        door->setAnchorPoint(engine::Vec2(1.0f, 0.0f));
        door->setPosition(misc::getScreenXY(960, 100));
        pins->addChild(door, 5, kEventDoorTag);
        TutorialLayer::registerNode("SelectArea_SpecialEvent", door);
    }
    char picture[64];
    // The pictures are numbered from 01 with two digits, so weekday 0 loads todayevent_01.png and
    // weekday 6 loads todayevent_07.png.
    std::snprintf(picture, sizeof picture, "dlc/select_area/today_events/todayevent_%02d.png",
                  Utilities::getDayOfWeek() + 1);
    if (engine::ControlButton* door =
            pictureButton(picture, this, engine::cccontrol_selector(&SelectAreaLayer::onPushedtodayEvents))) {
        door->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        door->setPosition(misc::getScreenXY(480, 100));
        pins->addChild(door, 5, kTodayDoorTag);
        TutorialLayer::registerNode("SelectArea_TodayEvent", door);
    }
    // One place serves two purposes: a raid door with a handler while a raid event runs, otherwise
    // a picture that reacts to nothing. Both carry the same tag and tutorial name, so only
    // m_raidDoor tells them apart.
    m_raidDoor = currentRaidEvent();
    engine::ControlButton* door =
        m_raidDoor ? pictureButton("dlc/raid/raid_start_btn.png", this,
                                   engine::cccontrol_selector(&SelectAreaLayer::onPushedRaidEvents))
                   : pictureButton("dlc/select_area/unit_story_btn.png", nullptr, nullptr);
    if (door) {
        door->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        door->setPosition(misc::getScreenXY(0, 100));
        pins->addChild(door, 5, kBottomLeftDoorTag);
        TutorialLayer::registerNode("SelectArea_UnitStory", door);
    }
}

// ---------------------------------------------------------------- handlers

void SelectAreaLayer::onPushedArea(engine::Ref* sender, engine::ControlEvent) {
    auto* pin = dynamic_cast<engine::Node*>(sender);
    // Once the zoom has begun the chosen stage must not change, because onEndZoom() opens
    // m_selectStageNo.
    if (!pin || m_zooming) return;
    misc::playSe(kTapSe);
    m_selectStageNo = pin->getTag();
    RequestClearedStage();
    TutorialLayer::sendEvent("on_pushed_SelectArea_Stage1Button");
}

// Clearing m_active makes a second tap or swipe and a late cleared-areas answer do nothing while
// the scene is being replaced. Targets of 0 or less are refused, as for the area before area 1. No
// upper limit is tested here; callers rely on the right arrow existing only when the next area is
// open.
void SelectAreaLayer::switchArea(int target) {
    if (target <= 0 || !m_active) return;
    m_active = false;
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(SelectAreaScene::create(target));
}

void SelectAreaLayer::onPushedLeft(engine::Ref*, engine::ControlEvent) { switchArea(m_prevAreaNo); }

void SelectAreaLayer::onPushedRight(engine::Ref*, engine::ControlEvent) { switchArea(m_nextAreaNo); }

void SelectAreaLayer::onPushedSpecialEvents(engine::Ref*, engine::ControlEvent) {
    // The banner may be absent or hold only some of the numbers; the door is then shown but does
    // not respond.
    if (m_eventQuestCategoryId <= 0 || m_eventCategoryId <= 0 || m_eventAreaNo <= 0 || m_eventStageNo <= 0) return;
    misc::playSe(kTapSe);
    RequestSpecialEventClearedStage();
}

void SelectAreaLayer::onPushedtodayEvents(engine::Ref*, engine::ControlEvent) {
    if (TutorialLayer::isFound()) return;
    misc::playSe(kTapSe);
    RequestTodayEventsClearedStage();
}

void SelectAreaLayer::onPushedRaidEvents(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    RequestRaidEventPass();
}

void SelectAreaLayer::onPushedHeaderBack() {
    misc::playSe(kCancelSe);
    SceneRoad::replaceScene(MypageScene::create());
}

// ---------------------------------------------------------------- swipe

bool SelectAreaLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

// Swipes switch areas, and the arrows act as permission: without an arrow there is no switch in
// that direction. Dragging right goes to the previous area, dragging left to the next. Only the
// movement of a single event is measured, not the whole drag, so a slow drag does not count.
void SelectAreaLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    engine::Sprite* map = getAreaPicture();
    engine::Node* pins = getPinLayer();
    if (!touch || !map || !pins || m_swipeGuard || m_zooming) return;
    // In the map's own space its scale is undone, so the unscaled content size is the right bound.
    engine::Vec2 local = map->convertToNodeSpace(touch->getLocation());
    engine::Size size = map->getContentSize();
    if (local.x < 0 || local.y < 0 || local.x > size.width || local.y > size.height) return;
    // Stays set once a swipe has been taken, so the rest of the drag is ignored; a movement that
    // triggers no switch clears it again.
    m_swipeGuard = true;
    // Dividing by the rate measures the step in design units: 45 pixels at a rate of 1.5 count as
    // 30.
    float step = touch->getDelta().x / misc::getScreenRate(1.0f);
    if (pins->getChildByTag(kLeftArrowTag) && step > kSwipeThreshold)
        switchArea(m_prevAreaNo);
    else if (pins->getChildByTag(kRightArrowTag) && step < -kSwipeThreshold)
        switchArea(m_nextAreaNo);
    else
        m_swipeGuard = false;
}

void SelectAreaLayer::ccTouchEnded(engine::Touch*, engine::Event*) {}
