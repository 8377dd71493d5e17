// Mission preparation, the last screen before a battle: the quest's name,
// four difficulty cells with their action-point cost, the party pages, the
// two battle items held, a shop button and the start button. Starting checks
// the party (one random fill when it is short), the action points (a full
// recovery for one coin is offered), enters the quest on the server and
// then plays the quest's opening story or loads the battle.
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
class PartySelectionLayer;

class ReadyToMissionLayer : public engine::Layer {
public:
    // Tags on the window; the difficulty cells carry their grade 1..4.
    static constexpr int kPartyTag = 100;
    static constexpr int kWindowTag = 1;
    static constexpr int kCursorTag = 102;
    static constexpr int kStartButtonTag = 103;
    static constexpr int kShopButtonTag = 104;
    static constexpr int kNameTag = 105;
    static constexpr int kCellPriority = -128;
    static constexpr int kStormItemId = 1003001;
    static constexpr int kChargeItemId = 1004001;
    static constexpr int kMissionBgm = 9007;
    static constexpr const char* kConfirmationWindow = "bic/dialog/window/confirmation.png";

    static ReadyToMissionLayer* create(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo);
    ReadyToMissionLayer();
    ~ReadyToMissionLayer() override;
    virtual bool init(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo);
    void onEnter() override;
    void onExit() override;

    // Handlers.
    void onPushedDifficultyButton(engine::Ref* sender, engine::ControlEvent event);
    void onPushedStartMission(engine::Ref* sender, engine::ControlEvent event);
    void onPushedShop(engine::Ref* sender, engine::ControlEvent event);
    virtual void onPushedHeaderBack();
    // The agree action of the recovery offer.
    void useZeltCoin();
    void openShop();

    // Requests and their answers.
    void putRandomDeck();
    void putRandomDeckRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void useZeltCoinComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void questRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // Builders.
    void createDifficultyCell(const engine::Vec2& point, int gradeLevel, int negatedCost, bool cleared);
    void createItemInfo();
    // The party pages (tag 100), built again after a party answer.
    void createPartyPages();

    // The start from its first step.
    void startMission();
    // Action points of the quest at a difficulty.
    int costAt(int gradeLevel) const;

    // ---- inspection ----
    int getDifficulty() const { return m_difficulty; }
    bool isBusy() const { return m_busy; }
    int getStartedCount() const { return m_startedCount; }
    bool wasRandomFillTried() const { return m_randomFillTried; }
    engine::Sprite* getWindow() const { return m_window; }
    PartySelectionLayer* getPartyPages() const;
    int getQuestCategoryId() const { return m_questCategoryId; }
    int getAreaNo() const { return m_areaNo; }
    int getStageNo() const { return m_stageNo; }
    int getQuestNo() const { return m_questNo; }

protected:
    // The raid twin (RaidReadyToMissionLayer) answers true: no difficulty
    // choice, no tutorial hooks, the boss pass sent with the entry, the
    // battle without its plate, and back to the raid boss list.
    virtual bool isRaid() const { return false; }
    virtual std::string questEnterBody() const;
    virtual std::string apRecoveryBody() const;
    virtual void openBattle();

private:
    using engine::Layer::init;
    void showDialog(const std::string& text, int kind, engine::SEL_CallFunc agree);
    void fillResumeStore(const picojson::value& answer);

protected:
    int m_questCategoryId = 1;
    int m_categoryId = 1;
    int m_areaNo = 1;
    int m_stageNo = 1;
    int m_questNo = 1;
    int m_questLevel = 0;
    int m_baseCost = 0;
    std::string m_categoryType;
    int m_difficulty = 1;
    int m_startedCount = 0;
    int m_deckIndex = 0;
    bool m_busy = false;
    bool m_startWaits = false;  // a start tap waits for the request out
    void startWhenFree() {
        m_startWaits = false;
        startMission();
    }
    bool m_randomFillTried = false;
    engine::Sprite* m_window = nullptr;  // child
    engine::Sprite* m_cursor = nullptr;  // child of the window
};

class ReadyToMissionScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static engine::Sprite* m_backgroundMapCache;  // retained

    static ReadyToMissionScene* create(engine::Sprite* map, int questCategoryId, int categoryId, int areaNo,
                                       int stageNo, int questNo);
    ReadyToMissionLayer* getLayer() const;
    static void clearCache();
};
