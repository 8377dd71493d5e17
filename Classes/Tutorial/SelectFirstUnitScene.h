// Step 4 of the main tutorial: the new player picks a first unit out of
// six, three of each faction, in a carousel. The script opens the window
// ("showWindow") and waits for "got_unit", sent once the server has granted
// the unit and made it party leader.
#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class LabelTTF;
class Sprite;
}  // namespace engine

class SelectFirstUnitLayer : public engine::Layer {
public:
    static constexpr int kTitleLabelTag = 100;
    static constexpr int kStatusLabelTag = 150;
    static constexpr int kIntroductionTag = 200;
    static constexpr float kMoveSeconds = 0.5f;
    static constexpr float kDragDistance = 30.0f;
    // The server's answer when the first unit was granted already.
    static constexpr int kErrorAlreadyGranted = 1020001;
    static constexpr const char* kPathTutorialCard = "tutorial/card";
    static constexpr const char* kTagTutorialCard = "tutorial/card";
    static constexpr const char* kPathCardUnit = "card/unit";
    static constexpr const char* kTagUnitLock = "UNIT_LOCK";

    // The candidates in carousel order.
    static const std::vector<int>& halvornCards();
    static const std::vector<int>& kradaskCards();

    static SelectFirstUnitLayer* create();
    SelectFirstUnitLayer();
    ~SelectFirstUnitLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    void showWindow();
    void showHalvornIcons();
    void showKradaskIcons();
    void onClickLeftButton();
    void onClickRightButton();
    void showUnitIntroduction(int cardId);
    void closeUnitIntroduction();
    void onClickIntroductionDecide();
    void onClickBackButton();

    // "ATK:%d\nDEF:%d\n属性:%s" of the card's robot form.
    static std::string statusText(int cardId);
    static std::string elementName(int element);

    engine::Layer* getWindowLayer() const { return m_windowLayer; }
    int getFaction() const { return m_faction; }
    int getFrontCardId() const { return m_frontCardId; }
    // The current faction's card ids in carousel order.
    std::vector<int> carouselOrder() const;
    bool isIntroductionOpen() const;
    bool isCarouselMoving() const;

private:
    void createWindow();
    void createHalvornIcons();
    void createKradaskIcons();
    void createIcons(const std::vector<int>& cards, std::vector<engine::Sprite*>& icons);
    void showIcons(int faction);
    void setUnitPosition();
    void changeUnitStatus(int cardId);
    void turn(int direction);
    void onLeft(engine::Ref*, engine::ControlEvent);
    void onRight(engine::Ref*, engine::ControlEvent);
    void onHalvorn(engine::Ref*, engine::ControlEvent);
    void onKradask(engine::Ref*, engine::ControlEvent);
    void onDecide(engine::Ref*, engine::ControlEvent);
    void onCardRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response);
    void onLockRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response);
    void sendLockRequest();
    void sendCardRequest(float dt);

    std::vector<engine::Sprite*> m_halvornIcons;  // retained
    std::vector<engine::Sprite*> m_kradaskIcons;  // retained
    engine::Layer* m_windowLayer = nullptr;
    int m_faction = 0;
    int m_frontCardId = 0;
    int m_lastTurn = 0;
    engine::Vec2 m_touchStart;
    bool m_busy = false;
};

class SelectFirstUnitScene : public engine::Scene {
public:
    static SelectFirstUnitScene* create();
};
