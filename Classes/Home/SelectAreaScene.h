// The area map, entry to every mission: one story area as a full-screen
// picture with a pin per stage, arrows to the neighbouring story areas, and
// doors to the current event, today's day-of-week mission and the raid.
// Tapping a pin zooms onto it and opens the stage's mission list.
#pragma once

#include <string>

#include <picojson.h>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
}

class SelectAreaLayer : public engine::Layer {
public:
    static constexpr int kPinLayerTag = 1;
    static constexpr int kAreaPictureTag = 2;
    static constexpr int kMarkerTag = 4;
    static constexpr int kLeftArrowTag = 100;
    static constexpr int kRightArrowTag = 200;
    static constexpr int kEventDoorTag = 300;
    static constexpr int kTodayDoorTag = 301;
    static constexpr int kBottomLeftDoorTag = 302;
    static constexpr int kMissionBgm = 9007;
    static constexpr float kSwipeThreshold = 8.0f;  // design points
    static constexpr const char* kDefaultEventDoor = "dlc/select_area/special_events_btn.png";

    static SelectAreaLayer* create(int areaNo);
    SelectAreaLayer();
    ~SelectAreaLayer() override;
    virtual bool init(int areaNo);
    void onEnter() override;

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // Button handlers.
    void onPushedArea(engine::Ref* sender, engine::ControlEvent event);
    void onPushedLeft(engine::Ref* sender, engine::ControlEvent event);
    void onPushedRight(engine::Ref* sender, engine::ControlEvent event);
    void onPushedSpecialEvents(engine::Ref* sender, engine::ControlEvent event);
    void onPushedtodayEvents(engine::Ref* sender, engine::ControlEvent event);
    void onPushedRaidEvents(engine::Ref* sender, engine::ControlEvent event);
    // The chain-mission door (no button calls it): the event key of the
    // current sort-2 area-map banner; with all four parts above 0 the chain
    // mission screen opens.
    void onPushedChainMission(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack();

    // Requests and their answers.
    void RequestClearedArea();
    void RequestClearedStage();
    void RequestSpecialEventClearedStage();
    void RequestTodayEventsClearedStage();
    void RequestRaidEventPass();
    void RequestClearedAreaCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void RequestClearedStagesCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void RequestSpecialEventClearedStageCompleted(engine::network::HttpClient* client,
                                                  engine::network::HttpResponse* response);
    void RequestTodayEventsClearedStageCompleted(engine::network::HttpClient* client,
                                                 engine::network::HttpResponse* response);
    void RequestRaidEventPassCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    void createUi();
    void onEndZoom();
    // Switches to the area `target` (nothing for 0 or below, or once a switch began).
    void switchArea(int target);

    // ---- inspection ----
    int getAreaNo() const { return m_areaNo; }
    int getSelectStageNo() const { return m_selectStageNo; }
    bool isActive() const { return m_active; }
    engine::Node* getPinLayer() const { return getChildByTag(kPinLayerTag); }
    engine::Sprite* getAreaPicture() const;
    const std::string& getEventDoorPicture() const { return m_eventDoorPicture; }
    int getEventQuestCategoryId() const { return m_eventQuestCategoryId; }
    int getEventCategoryId() const { return m_eventCategoryId; }
    int getEventAreaNo() const { return m_eventAreaNo; }
    int getEventStageNo() const { return m_eventStageNo; }
    bool hasRaidDoor() const { return m_raidDoor; }

    // The answer object of a finished exchange, or false after the error dialog.
    static bool answerOf(engine::network::HttpResponse* response, picojson::value& answer);
    // After the cleared stages of an event: its mission list (categories 2
    // and 5) or the preparation of its single quest (4); false for others.
    static bool openEventMissions(const picojson::value& answer, int questCategoryId, int categoryId, int areaNo,
                                  int stageNo);

private:
    using engine::Layer::init;
    void readEventBanner();
    void readEventKey(const picojson::value& json);
    bool currentRaidEvent();
    void addDoors(engine::Node* pinLayer);

    int m_areaNo = 1;
    int m_prevAreaNo = 0;
    int m_nextAreaNo = 2;
    int m_selectStageNo = 1;
    bool m_active = false;
    bool m_swipeGuard = false;
    bool m_zooming = false;
    int m_eventQuestCategoryId = 0;
    int m_eventCategoryId = 0;
    int m_eventAreaNo = 0;
    int m_eventStageNo = 0;
    std::string m_eventDoorPicture;
    bool m_raidDoor = false;
    std::string m_categoryType = "Commontag";
};

class SelectAreaScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    // The scene of a story area; null when its layer cannot be made.
    static SelectAreaScene* create(int areaNo);

    // The highest story area whose first quest the player has reached
    // (1 without progress; 0 when the master data has no story stages).
    static int getPlayerQuestAreaNo();
    int getAreaNo() const { return m_areaNo; }
    SelectAreaLayer* getLayer() const;

private:
    int m_areaNo = 1;
};
