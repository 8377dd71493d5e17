/*
 * Builds the raid variant of the mission preparation screen by overriding a few virtual steps of
 * ReadyToMissionLayer and leaving the rest of the flow to it. The scene's create makes the layer
 * first, then places it over the background under kLayerTag. init settles the raid pass before the
 * base class builds the screen; the base class then calls questEnterBody, apRecoveryBody and
 * openBattle at the points where a raid differs. Going back sends a request of its own, whose
 * parsed answer is handed to the raid events scene.
 */
#include "Mission/RaidReadyToMissionScene.h"

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/LoadingScene.h"
#include "Misc/misc.h"
#include "Network/MissionRequests.h"
#include "Mission/MissionSelectionScene.h"
#include "Mission/RaidEventsMissionScene.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "engine/sprite/Sprite.h"

namespace {
constexpr int kCancelSe = 9001;
}

engine::Sprite* RaidReadyToMissionScene::m_backgroundMapCache = nullptr;

RaidReadyToMissionScene* RaidReadyToMissionScene::create(engine::Sprite* map, int questCategoryId, int categoryId,
                                                         int areaNo, int stageNo, int questNo,
                                                         const std::string& raidPassId) {
    // The layer comes first so that a failed one leaves no scene to free. It is already
    // autoreleased, so the later return on a failed scene needs no cleanup for it.
    RaidReadyToMissionLayer* layer =
        RaidReadyToMissionLayer::create(questCategoryId, categoryId, areaNo, stageNo, questNo, raidPassId);
    if (!layer) return nullptr;
    auto* scene = new RaidReadyToMissionScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // This cache is separate from the one in ReadyToMissionScene; each is released through its own
    // class's clearCache.
    placeMissionBackground(scene, m_backgroundMapCache, map);
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

RaidReadyToMissionLayer* RaidReadyToMissionScene::getLayer() const {
    return dynamic_cast<RaidReadyToMissionLayer*>(getChildByTag(kLayerTag));
}

void RaidReadyToMissionScene::clearCache() { releaseMissionBackground(m_backgroundMapCache); }

RaidReadyToMissionLayer* RaidReadyToMissionLayer::create(int questCategoryId, int categoryId, int areaNo, int stageNo,
                                                         int questNo, const std::string& raidPassId) {
    auto* layer = new RaidReadyToMissionLayer();
    if (!layer->init(questCategoryId, categoryId, areaNo, stageNo, questNo, raidPassId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool RaidReadyToMissionLayer::init(int questCategoryId, int categoryId, int areaNo, int stageNo, int questNo,
                                   const std::string& raidPassId) {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    // A given pass is stored and then read back, so m_raidPassId and the stored selection agree
    // whichever way the screen was opened.
    if (!raidPassId.empty()) selection->setSelectQuestRaidPass(raidPassId);
    m_raidPassId = selection->getSelectQuestRaidPass();
    return ReadyToMissionLayer::init(questCategoryId, categoryId, areaNo, stageNo, questNo);
}

std::string RaidReadyToMissionLayer::questEnterBody() const {
    // The fixed 1 stands where the base class sends m_difficulty, which keeps its starting value
    // of 1 here because init builds no difficulty cells for a raid.
    return MissionRequests::raidQuestEnterBody(m_questCategoryId, m_categoryType, m_categoryId, m_questLevel, 1,
                                               m_raidPassId);
}

std::string RaidReadyToMissionLayer::apRecoveryBody() const {
    return MissionRequests::apRecoveryBody(CurrencyManager::sharedInstance()->getCurrencyUniqueId(1), false);
}

// Never a story before a raid, and no mission-start plate.
void RaidReadyToMissionLayer::openBattle() { SceneRoad::replaceScene(LoadingScene::create(kNextSceneBattleNoPlate)); }

void RaidReadyToMissionLayer::onPushedHeaderBack() {
    if (isBusy()) return;
    misc::playSe(kCancelSe);
    RequestRaidEventPass();
}

void RaidReadyToMissionLayer::RequestRaidEventPass() {
    // m_requesting covers this layer's own request, isRequest() one started elsewhere, such as the
    // AP recovery. A tap during either is dropped, not queued.
    if (m_requesting || NetworkManager::sharedInstance()->isRequest()) return;
    m_requesting = true;
    NetworkManager::sharedInstance()->NetworkRequestGet(
        ServerConfig::domainUrl() + MissionRequests::kPathRaidBosses, MissionRequests::kTagRaidBosses, this,
        engine::network::httpresponse_selector(&RaidReadyToMissionLayer::RequestRaidEventPassCompleted));
}

void RaidReadyToMissionLayer::RequestRaidEventPassCompleted(engine::network::HttpClient*,
                                                            engine::network::HttpResponse* response) {
    // Cleared before the answer is judged, so that a failed request does not leave the back button
    // dead.
    m_requesting = false;
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer)) {
        // One error dialog; the back button can be tapped again (no resend on every OK).
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    SceneRoad::replaceScene(RaidEventsMissionScene::create(answer));
}
