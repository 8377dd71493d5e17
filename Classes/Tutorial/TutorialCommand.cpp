/*
 * Holds the commands of the tutorial script, one class per kind of line. A command's execute
 * returns true when the script can go on and false while it must wait; a waiting command is run
 * again and reads the events queued for it. m_isFirstRun separates the first pass, which starts
 * something, from later ones, which look for the event that ends it. The highlight, call, speaker
 * and finish commands act at once and return true. The terms command also sends the request that
 * enters the first quest, whose answer is passed on as an event.
 */
#include "Tutorial/TutorialCommand.h"

#include <cmath>
#include <cstdio>

#include <picojson.h>

#include "Data/AnswerRule.h"
#include "Data/Player.h"
#include "Data/QuestData.h"
#include "Data/QuestManager.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Network/MissionRequests.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Others/OthersRoad.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "engine/base/Log.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Hands a new object to the autorelease pool and keeps its concrete type, so the factories can
// return it directly. A caller that keeps a command must retain it.
template <class T>
T* autoreleased(T* command) {
    command->autorelease();
    return command;
}

const picojson::value& memberOf(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

}  // namespace

// ---- base ----

bool TutorialCommand::execute(TutorialLayer*) {
    // Waiting commands call this base version to mark their first pass as done; commands that
    // finish at once do without it.
    m_isFirstRun = false;
    return true;
}

std::string TutorialCommand::toString() const { return "(TutorialCommand;)"; }

void TutorialCommand::sendEvent(const std::string& key) { m_events.push_back(key); }

void TutorialCommand::setScriptInfo(int lineNumber, const std::string& line) {
    m_lineNumber = lineNumber;
    m_line = line;
}

std::string TutorialCommand::toScript() const { return std::to_string(m_lineNumber) + "行目:" + m_line; }

// Puts the command back as if it had not run. Queued keys are dropped as well, so an event from
// the previous run cannot end the new one.
void TutorialCommand::rearm() {
    m_isFirstRun = true;
    m_events.clear();
}

// Takes the newest key first: after "a" and "b" were queued it returns "b", and "a" stays for the
// next call. An empty string means no key was waiting.
std::string TutorialCommand::popEventKey() {
    if (m_events.empty()) return std::string();
    std::string key = m_events.back();
    m_events.pop_back();
    return key;
}

// ---- speech line ----

TutorialSerifCommand* TutorialSerifCommand::create(const std::string& serif) {
    auto* c = new TutorialSerifCommand();
    c->m_serif = serif;
    return autoreleased(c);
}

// The first pass opens the speech window and returns false; a later pass ends the line when the
// popped key is kPushedEvent, and other keys are used up while the wait goes on. The speaker is
// read when the window opens, so a speaker command must come before the line it is meant for.
bool TutorialSerifCommand::execute(TutorialLayer* layer) {
    std::string key = popEventKey();
    if (m_isFirstRun) {
        int speaker = layer ? layer->getSpeakerCardId() : TutorialLayer::kDefaultSpeakerCardId;
        if (TutorialSerifLayer* window = TutorialSerifLayer::show()) {
            window->setSerif(m_serif);
            window->setSpeaker(speaker);
        }
        // A key queued before the window was up is not this window's.
        key.clear();
    }
    if (key == TutorialSerifLayer::kPushedEvent) {
        TutorialSerifLayer::hide();
        return true;
    }
    TutorialLayer::postNotification();
    TutorialCommand::execute(layer);
    return false;
}

std::string TutorialSerifCommand::toString() const { return "(TutorialSerifCommand;" + m_serif + ")"; }

// ---- highlights ----

TutorialModalCommand* TutorialModalCommand::create(const std::string& nodeKey) {
    auto* c = new TutorialModalCommand();
    c->m_nodeKey = nodeKey;
    return autoreleased(c);
}

// The key "all" targets the layer itself instead of a registered node. An unknown key is logged
// and the line counts as done, because returning false would hold the script on a line that has no
// event to end it.
bool TutorialModalCommand::execute(TutorialLayer* layer) {
    if (!layer) return true;
    if (m_nodeKey == "all") {
        layer->showWormhole(layer, true, true, kPi / 2);
        return true;
    }
    engine::Node* node = TutorialLayer::getRegisteredNode(m_nodeKey);
    if (!node) {
        engine::log("TutorialModalCommand: no node under \"%s\", line skipped (%s)", m_nodeKey.c_str(),
                    toScript().c_str());
        return true;
    }
    layer->showWormhole(node, true, true, kPi / 2);
    return true;
}

std::string TutorialModalCommand::toString() const { return "(TutorialModalCommand;" + m_nodeKey + ")"; }

TutorialModalHighlightCommand* TutorialModalHighlightCommand::create(const std::string& nodeKey) {
    auto* c = new TutorialModalHighlightCommand();
    c->m_nodeKey = nodeKey;
    return autoreleased(c);
}

// Knows no "all" key, and passes false as the third argument where TutorialModalCommand passes
// true.
bool TutorialModalHighlightCommand::execute(TutorialLayer* layer) {
    if (!layer) return true;
    engine::Node* node = TutorialLayer::getRegisteredNode(m_nodeKey);
    if (!node) {
        engine::log("TutorialModalHighlightCommand: no node under \"%s\", line skipped (%s)", m_nodeKey.c_str(),
                    toScript().c_str());
        return true;
    }
    layer->showWormhole(node, true, false, kPi / 2);
    return true;
}

std::string TutorialModalHighlightCommand::toString() const {
    return "(TutorialModalHighlightCommand;" + m_nodeKey + ")";
}

TutorialHideModalCommand* TutorialHideModalCommand::create() { return autoreleased(new TutorialHideModalCommand()); }

bool TutorialHideModalCommand::execute(TutorialLayer* layer) {
    if (layer) layer->removeWormhole();
    return true;
}

std::string TutorialHideModalCommand::toString() const { return "(TutorialHideModalCommand;)"; }

TutorialChange* TutorialChange::create() { return autoreleased(new TutorialChange()); }

bool TutorialChange::execute(TutorialLayer* layer) {
    if (layer) layer->changeWormhole();
    return true;
}

std::string TutorialChange::toString() const { return "(TutorialChange;)"; }

// ---- waits ----

TutorialWaitCommand* TutorialWaitCommand::create(const std::string& triggerEventKey) {
    auto* c = new TutorialWaitCommand();
    c->m_triggerEventKey = triggerEventKey;
    return autoreleased(c);
}

// With the trigger "got_unit", the first pass returns false unless claimEarlyEvent finds that the
// event already came. Once "got_unit" is queued, the next pass pops it and returns true. A key
// that differs is popped and lost, and the wait goes on.
bool TutorialWaitCommand::execute(TutorialLayer* layer) {
    std::string key = popEventKey();
    if (!m_isFirstRun && !key.empty() && key == m_triggerEventKey) return true;
    // Its event came before the script reached this line.
    if (m_isFirstRun && layer && layer->claimEarlyEvent(m_triggerEventKey)) {
        // This way out skips the base call, so the flag is cleared here.
        m_isFirstRun = false;
        return true;
    }
    TutorialCommand::execute(layer);
    return false;
}

std::string TutorialWaitCommand::toString() const { return "(TutorialWaitCommand;" + m_triggerEventKey + ")"; }

TutorialDelayCommand* TutorialDelayCommand::create(float seconds) {
    auto* c = new TutorialDelayCommand();
    // NaN, infinite and negative values become 0, so the wait has a usable length: -1 gives 0,
    // while 2.5 stays 2.5.
    c->m_seconds = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    return autoreleased(c);
}

bool TutorialDelayCommand::execute(TutorialLayer* layer) {
    std::string key = popEventKey();
    if (m_isFirstRun) {
        // The event is sent with m_seconds as its delay, and on the first pass alone; sending it
        // on later passes too would start further delays.
        TutorialLayer::sendEvent(TutorialLayer::kDelayDoneEvent, m_seconds);
    } else if (key == TutorialLayer::kDelayDoneEvent) {
        return true;
    }
    TutorialCommand::execute(layer);
    return false;
}

std::string TutorialDelayCommand::toString() const {
    char text[64];
    std::snprintf(text, sizeof text, "(TutorialDelayCommand;%g)", static_cast<double>(m_seconds));
    return text;
}

// ---- calls and settings ----

TutorialCallCommand* TutorialCallCommand::create(const std::string& methodKey) {
    auto* c = new TutorialCallCommand();
    c->m_methodKey = methodKey;
    return autoreleased(c);
}

// Does not wait for what the operation starts, so a script that depends on the outcome needs a
// wait command after this line. An unknown key is logged and passed over.
bool TutorialCallCommand::execute(TutorialLayer*) {
    if (!TutorialLayer::callRegisteredMethod(m_methodKey))
        engine::log("TutorialCallCommand: no operation under \"%s\", line skipped (%s)", m_methodKey.c_str(),
                    toScript().c_str());
    return true;
}

std::string TutorialCallCommand::toString() const { return "(TutorialCallCommand;" + m_methodKey + ")"; }

TutorialSetSpeakerCommand* TutorialSetSpeakerCommand::create(int speakerCardId) {
    auto* c = new TutorialSetSpeakerCommand();
    c->m_speakerCardId = speakerCardId;
    return autoreleased(c);
}

bool TutorialSetSpeakerCommand::execute(TutorialLayer* layer) {
    if (layer) layer->setSpeakerCardId(m_speakerCardId);
    return true;
}

std::string TutorialSetSpeakerCommand::toString() const {
    return "(TutorialSetSpeakerCommand;" + std::to_string(m_speakerCardId) + ")";
}

// ---- terms of use and the first quest ----

TutorialEulaCommand* TutorialEulaCommand::create() { return autoreleased(new TutorialEulaCommand()); }

// The first pass shows the terms and waits; the base call comes first so that the flag is cleared
// with or without a layer. On "ok" the line ends as soon as the quest request has been sent, not
// when it is answered.
bool TutorialEulaCommand::execute(TutorialLayer* layer) {
    std::string key = popEventKey();
    if (m_isFirstRun) {
        TutorialCommand::execute(layer);
        if (!layer) return false;
        engine::Layer* terms = OthersRoad::createUserAgreementLayer();
        if (terms) layer->addChild(terms, 10);
        return false;
    }
    if (key == "ok") return enterFirstQuest();
    if (key == "no") {
        TutorialLayer::hide();
        // After a refusal the next execute counts as a first pass again and shows the terms anew.
        m_isFirstRun = true;
    }
    return false;
}

bool TutorialEulaCommand::enterFirstQuest() {
    QuestData* quest =
        QuestManager::sharedInstance()->getQuest(kQuestCategoryId, kCategoryId, kAreaNo, kStageNo, kQuestNo);
    if (!quest) {
        // Without the quest nothing can be entered: the terms are offered again.
        engine::log("TutorialEulaCommand: the first quest is missing from the master data");
        NetworkManager::sharedInstance()->receivedError(nullptr, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        m_isFirstRun = true;
        return false;
    }
    // The selection is copied from the quest found in the master data, which also supplies the
    // category type and the level that the lookup keys do not contain.
    QuestStatusManager* select = QuestStatusManager::sharedInstance();
    select->setSelectQuestCategoryId(static_cast<int>(quest->getQuestCategoryId()));
    select->setSelectCategoryType(quest->getCategoryType());
    select->setSelectCategoryId(static_cast<int>(quest->getCategoryId()));
    select->setSelectAreaNo(static_cast<int>(quest->getAreaNo()));
    select->setSelectStageNo(static_cast<int>(quest->getStageNo()));
    select->setSelectQuestNo(static_cast<int>(quest->getQuestNo()));
    select->setSelectQuestLevel(static_cast<int>(quest->getQuestLevel()));
    NetworkManager::sharedInstance()->NetworkRequestPost(
        ServerConfig::domainUrl() + MissionRequests::kPathQuestEnter,
        MissionRequests::questEnterBody(static_cast<int>(quest->getQuestCategoryId()), quest->getCategoryType(),
                                        static_cast<int>(quest->getCategoryId()),
                                        static_cast<int>(quest->getQuestLevel()), 1),
        MissionRequests::kTagQuestEnter, this,
        engine::network::httpresponse_selector(&TutorialEulaCommand::onQuestRequestComplete));
    return true;
}

void TutorialEulaCommand::onQuestRequestComplete(engine::network::HttpClient*,
                                                 engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    bool ok = network->onNetworkRequestComplete(response);
    if (!ok || !Utilities::httpResponseToJSON(response, answer) || !AnswerRule::accept(answer)) {
        // The script waits on the next line for the entry: the dialog's OK
        // tries again instead of leaving it waiting for ever.
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                               engine::callfunc_selector(&TutorialEulaCommand::retryQuestEnter));
        return;
    }
    const picojson::value& playerdata = memberOf(answer, "playerdata");
    Player::sharedInstance()->initWithJson(playerdata);
    const picojson::value& statuses = memberOf(playerdata, "playerqueststatuses");
    // If the answer has no status array, the stored quest statuses are left as they were.
    if (statuses.is<picojson::array>()) QuestStatusManager::sharedInstance()->setQuestStatusWithJson(statuses);
    QuestRescueUserManager::sharedInstance()->initWithJsonValue(memberOf(playerdata, "friends"),
                                                                memberOf(answer, "othersdata"));
    QuestStatusManager::sharedInstance()->setSelectQuestGradeId(1);
    // Sent after the managers above are filled, so the script line waiting for it goes on with the
    // new data in place.
    TutorialLayer::sendEvent("onQuestRequestComplete");
}

// The result is not needed: execute has already returned true, so the script is past this line and
// the event from an accepted answer is what moves it on.
void TutorialEulaCommand::retryQuestEnter() { enterFirstQuest(); }

std::string TutorialEulaCommand::toString() const { return "(TutorialEulaCommand;)"; }

// ---- finish ----

TutorialFinishedCommand* TutorialFinishedCommand::create(bool isReplaceScene) {
    auto* c = new TutorialFinishedCommand();
    c->m_isReplaceScene = isReplaceScene;
    return autoreleased(c);
}

bool TutorialFinishedCommand::execute(TutorialLayer* layer) {
    if (layer) layer->finishTutorialInCurrentScene(m_isReplaceScene);
    return true;
}

std::string TutorialFinishedCommand::toString() const {
    // The chain starts with a std::string because two string literals cannot be joined with +.
    return std::string("(TutorialFinishedCommand;") + (m_isReplaceScene ? "replace" : "noreplace") + ")";
}
