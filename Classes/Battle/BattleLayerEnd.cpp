// The battle layer at the end of a battle: the report of the battle items
// used, the quest result, the hand-over to the result screens, the continue
// offer and its restart, and the pause menu's side of the battle.
//
// One end of battle sends the item report at most once and the quest result
// at most once: a second trigger of the same end does nothing, and only the
// error dialog's OK sends a failed report again.
#include <cstdio>

#include "Data/AnswerRule.h"
#include "Battle/BattleContinueLayer.h"
#include "Battle/BattleLayer.h"
#include "Battle/BattlePauseLayer.h"
#include "Battle/BattleResultRoad.h"
#include "Battle/MissionReturnManager.h"
#include "Battle/SkillEffectLayer.h"
#include "Data/CurrencyManager.h"
#include "Data/JsonRead.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/QuestStage.h"
#include "Data/QuestStageManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SsbaCache.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kSeDefeat = 9009;
constexpr int kSeVictory = 9010;
constexpr int kSePause = 2037;

}  // namespace

// ---- what the battle reports ----

battle::EndReport BattleLayer::collectEndReport() const {
    const battle::BattleModel& model = *m_model;
    battle::EndReport report;
    report.gotItems = model.m_gotItems;
    report.dropPool = model.m_dropPool;
    report.cardPool = model.m_cardPool;
    report.weaponPool = model.m_weaponPool;
    report.chipPool = model.m_chipPool;
    report.cubesLeft = model.m_cubeCount;
    report.tornadosLeft = model.m_tornadoCount;
    report.rescuerIds = model.setFriendIds();
    return report;
}

battle::QuestKeys BattleLayer::questKeys() const {
    const battle::BattleStage& stage = m_model->stage();
    battle::QuestKeys keys;
    keys.questCategoryId = stage.questCategoryId;
    keys.categoryType = stage.categoryType;
    keys.categoryId = stage.categoryId;
    keys.questLevel = stage.questLevel;
    keys.questGradeId = stage.questGradeId;
    return keys;
}

engine::Dictionary* BattleLayer::setGetItems() {
    engine::Dictionary* things = BattleEnd::makeThings(
        collectEndReport(), [](int id) { return ItemTemplateManager::sharedInstance()->getItemCategory(id); });
    things->retain();
    if (m_things) m_things->release();
    m_things = things;
    return m_things;
}

engine::Array* BattleLayer::setFriendIds() { return BattleEnd::makeFriendIds(collectEndReport()); }

BattleContinueScene* BattleLayer::continueScene() const {
    return dynamic_cast<BattleContinueScene*>(getChildByTag(BattleEnd::kContinueTag));
}

// ---- the ending ----

// The model's end of battle (won, lost or given up) starts the reports once.
void BattleLayer::endBattle() {
    if (m_endStarted) return;
    m_endStarted = true;
    m_endShown = true;
    // Nothing below the reports and the screens laid over the battle takes a
    // touch: neither the battle layer nor the HUD's buttons, which would
    // otherwise see a touch before a result screen over them does.
    setTouchEnabled(false);
    setHudTouchable(false);
    finishBtnMove();
    useItemRequest();
}

void BattleLayer::setHudTouchable(bool touchable) {
    for (engine::ControlButton* button :
         {m_pauseButton, m_dashButton, m_vqButton, m_cubeButton, m_tornadoButton, m_rescueButton})
        if (button) button->setTouchEnabled(touchable);
}

void BattleLayer::useItemRequest() {
    if (m_itemReportPending) return;
    if (m_itemReportDone) {
        afterItemReport();
        return;
    }
    ItemManager* items = ItemManager::sharedInstance();
    const battle::EndReport report = collectEndReport();
    Item* cube = items->getItemData(BattleEnd::kCubeItemId);
    Item* tornado = items->getItemData(BattleEnd::kTornadoItemId);
    std::string body = BattleEnd::itemReportBody(
        items->getQuantity(BattleEnd::kCubeItemId), items->getQuantity(BattleEnd::kTornadoItemId), report.cubesLeft,
        report.tornadosLeft, cube ? cube->getUniqueId() : std::string(), tornado ? tornado->getUniqueId() : std::string());
    if (body.empty()) {
        m_itemReportDone = true;
        afterItemReport();
        return;
    }
    m_itemReportPending = true;
    ++m_itemReportsSent;
    // The reports must reach the server: they wait for any request out.
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + "player/thinguse", 2, body, "THINGUSE", this,
        engine::network::httpresponse_selector(&BattleLayer::useItemRequestComplete));
}

void BattleLayer::useItemRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value json;
    const bool accepted = network->onNetworkRequestComplete(response);
    m_itemReportPending = false;
    if (!accepted || !Utilities::httpResponseToJSON(response, json) || !AnswerRule::accept(json)) {
        // OK sends the report again; the battle stays frozen meanwhile.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&BattleLayer::useItemRequest));
        return;
    }
    const picojson::value& playerData = json.contains("playerdata") ? json.get("playerdata") : picojson::value();
    if (playerData.is<picojson::object>() && playerData.contains("playeritems") &&
        playerData.get("playeritems").is<picojson::array>())
        ItemManager::sharedInstance()->initWithJson(playerData.get("playeritems"));
    m_itemReportDone = true;
    afterItemReport();
}

void BattleLayer::afterItemReport() {
    if (m_model->m_isVictory && !m_model->m_isGiveUp)
        gameWin();
    else
        gameLose();
}

void BattleLayer::gameWin() {
    getScheduler()->setTimeScale(1.0f);
    m_model->freezeForEnd();
    if (m_dashButton) m_dashButton->setSelected(false);
    questOutRequest();
}

void BattleLayer::gameLose() {
    if (continueScene()) return;
    getScheduler()->setTimeScale(1.0f);
    m_model->freezeForEnd();
    if (m_dashButton) m_dashButton->setSelected(false);
    setTouchEnabled(false);
    int vq = m_model->prepareContinue();
    const battle::EndReport report = collectEndReport();
    BattleContinueScene* scene =
        BattleContinueScene::create(vq, report.gotItems, setGetItems(), setFriendIds(), m_model->m_isGiveUp);
    if (!scene) return;
    addChild(scene, BattleEnd::kOverlayZ, BattleEnd::kContinueTag);
    misc::pauseBgm(true);
    m_display.showVqGetupSprite(false);
    misc::playSe(kSeDefeat);
}

// The pause menu's give-up: frozen first (the fight cannot turn into a win
// while the report is on its way), then ended as a defeat.
void BattleLayer::giveup() {
    resume();
    getScheduler()->setTimeScale(1.0f);
    m_model->giveUp();
    m_model->freezeForEnd();
    endBattle();
}

// ---- the quest result ----

void BattleLayer::questOutRequest() {
    if (m_questOutPending || m_questOutDone) return;
    m_questOutPending = true;
    ++m_questOutsSent;
    // What the battle drew is not needed any more.
    SsbaCache::getInstance()->clearCache();
    UniteSkillEffectLayer::clearCache();
    engine::TextureCache::getInstance()->removeUnusedTextures();
    const battle::QuestKeys quest = questKeys();
    const bool raid = quest.questCategoryId == BattleEnd::kRaidCategory;
    BattleEnd::RaidReport raidReport;
    raidReport.passId = QuestStatusManager::sharedInstance()->getSelectQuestRaidPass();
    raidReport.points = m_model->m_raidPoints;
    int encounter = 0;
    if (!raid && m_model->m_isVictory)
        encounter = BattleEnd::encounterEventId(quest.questCategoryId, quest.categoryId, quest.questLevel,
                                                quest.questGradeId, [](int n) { return misc::randInt(n); });
    if (!m_things) setGetItems();
    std::string body = BattleEnd::questOutBody(quest, m_model->m_isVictory, m_things, setFriendIds(),
                                               raid ? &raidReport : nullptr, encounter);
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(
        ServerConfig::domainUrl() + "quest/out", 2, body, "quest/out", this,
        engine::network::httpresponse_selector(&BattleLayer::questOutRequestCompleted));
}

void BattleLayer::questOutRequestCompleted(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value json;
    const bool accepted = network->onNetworkRequestComplete(response);
    m_questOutPending = false;
    const bool readable = Utilities::httpResponseToJSON(response, json) && json.is<picojson::object>();
    if (!accepted && readable &&
        JsonRead::toInt(JsonRead::member(json, "errcode")) == Constants::ERRCODE_QUEST_NOT_OPEN) {
        // The server holds no open entry for this battle: its report was
        // taken already (the answer was lost, the game closed). The resume
        // save ends here and is never offered again.
        m_questOutDone = true;
        MissionReturnManager::sharedManager()->removeMissionReturnData();
        NetworkDialog::Request d;
        d.text = BattleEnd::kAlreadyReportedText;
        d.kind = NetworkDialog::kMission;
        d.window = Constants::DIALOG_WINDOW_ERROR;
        NetworkDialog::show(d);
        return;
    }
    if (!accepted && readable && json.contains("errcode") &&
        JsonRead::toInt(JsonRead::member(json, "errcode")) != Constants::ERRCODE_MAINTENANCE) {
        // Refused with a reason: the same report would be refused again, so
        // the server's message leads back to the missions and the resume
        // save ends (it could only be refused once more).
        engine::log("BattleLayer: the report was refused; back to the missions");
        m_questOutDone = true;
        MissionReturnManager::sharedManager()->removeMissionReturnData();
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&BattleLayer::leaveAfterRefusedReport));
        return;
    }
    if (!accepted || !readable || !AnswerRule::accept(json, {"playerdata"})) {
        // No usable answer: OK sends the same report again.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&BattleLayer::questOutRequest));
        return;
    }
    m_questOutDone = true;
    MissionReturnManager::sharedManager()->removeMissionReturnData();
    const picojson::value& playerData = json.contains("playerdata") ? json.get("playerdata") : picojson::value();
    if (playerData.is<picojson::object>()) {
        if (playerData.contains("playerqueststatuses"))
            QuestStatusManager::sharedInstance()->setQuestStatusWithJson(playerData.get("playerqueststatuses"));
        if (playerData.contains("playercurrencies") && playerData.get("playercurrencies").is<picojson::array>())
            CurrencyManager::sharedInstance()->initWithJsonValue(playerData.get("playercurrencies"));
    }
    const battle::BattleStage& stage = m_model->stage();
    QuestStage* questStage =
        QuestStageManager::getQuestStage(stage.questCategoryId, stage.categoryId, stage.areaNo, stage.stageNo);
    const int element = BattleEnd::elementCode(questStage ? static_cast<int>(questStage->getelementId()) : 0);
    if (!m_model->m_isVictory) return;
    engine::UserDefault::getInstance()->setIntegerForKey("haveSeenFlg", 0);
    engine::UserDefault::getInstance()->flush();
    BattleResultInput input;
    input.answer = json;
    input.things = m_things;
    input.elementId = element;
    input.raidEncount = json.contains("event") && json.get("event").is<picojson::object>();
    for (int i = 0; i < 4; ++i) input.rewards[i] = m_display.getRewardLabelText(i);
    input.raidPoints = m_model->m_raidPoints;
    input.continueCount = m_model->m_continueCount;
    input.rescueCount = m_model->m_rescueCount;
    input.transitTime = m_model->m_transitTime;
    engine::Scene* result = stage.questCategoryId == BattleEnd::kRaidCategory
                                ? BattleResultRoad::createRaidBattleResultScene(input)
                                : BattleResultRoad::createBattleResultScene(input);
    if (!result) {
        engine::log("BattleLayer: no result screen");
        SceneRoad::replaceScene(BattleEnd::returnMissionScene());
        return;
    }
    addChild(result, BattleEnd::kOverlayZ);
    m_display.showVqGetupSprite(false);
    misc::playSe(kSeVictory);
    TutorialLayer::sendEvent("questOutRequestCompleted");
}

void BattleLayer::leaveAfterRefusedReport() { SceneRoad::replaceScene(BattleEnd::returnMissionScene()); }

// ---- the continue ----

void BattleLayer::fromContinue() { gameContinue(); }

void BattleLayer::gameContinue() {
    if (!m_model->gameContinue()) return;
    // A new end of battle may follow.
    m_endStarted = false;
    m_endShown = false;
    m_itemReportDone = false;
    m_questOutDone = false;
    // The things of the defeat are not those of the next end: what is picked
    // up from here on belongs to it, so they are collected again then.
    if (m_things) {
        m_things->release();
        m_things = nullptr;
    }
    setTouchEnabled(true);
    setHudTouchable(true);
    misc::pauseBgm(false);
    buildPlayerBaseHpBar();
    m_display.showVqGetupSprite(true);
    if (BattleContinueScene* scene = continueScene()) scene->removeFromParentAndCleanup(true);
    syncViews();
    syncPanels();
}

// ---- the pause menu ----

bool BattleLayer::isPaused() const { return m_model->m_isStopped; }

void BattleLayer::resume() {
    if (!m_model->m_isPaused) return;
    m_model->setPaused(false);
    misc::pauseBgm(false);
    engine::Director::getInstance()->resume();
}

void BattleLayer::showPauseDialog() {
    if (engine::UserDefault::getInstance()->getBoolForKey("video_record", false)) Utilities::onPauseRecording();
    BattlePauseLayer* menu = BattlePauseLayer::show(m_display.getRewardLabelText(0), m_display.getRewardLabelText(1),
                                                    m_display.getRewardLabelText(2), m_display.getRewardLabelText(3));
    if (menu) menu->init2(this);
}

void BattleLayer::onClickPause(engine::Ref*, engine::ControlEvent) {
    if (m_errorShown || m_endShown || m_model->m_isStopped || m_model->isOver()) return;
    m_model->setPaused(true);
    engine::Director::getInstance()->pause();
    showPauseDialog();
    misc::pauseBgm(true);
    misc::playSe(kSePause);
}

void BattleLayer::keyBackClicked() { onClickPause(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }
