/*
 * Turns tutorial script files into command lists and tracks both the position in the list being
 * run and the player's progress. Script text passes through parse and scriptToCommand into a cache
 * keyed by file name; use then copies one cached list into m_commands and rewinds it. From there
 * getCommand answers the current command and forwardCommand steps past it. The cache owns the
 * command references and m_commands only borrows them, so the two must be cleared together.
 * Progress comes in through setProgressFromPlayer, is saved locally by forwardScene and goes out
 * through sendProgressToServer.
 */
#include "Tutorial/TutorialDirector.h"

#include "Data/Player.h"
#include "Network/ApiManager.h"
#include "Platform/TitleConstants.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialScriptReader.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

// Indexed by the step number, so the order must match TutorialScenes: step 4 gives
// "bic/script/tutorial_scenes/unit_selection.txt". The finished step, 10, has no word and so no
// script.
const char* const kStepWords[] = {"title",      "story_prologue", "battle",    "story_epilogue", "unit_selection",
                                  "gacha_menu", "gacha_get",      "name_input", "ReDLC",         "mypage"};
// Indexed by PassiveTips in the same way. The index is also the tip's bit in the progress mask, so
// moving a word would attach the wrong script to a saved bit.
const char* const kTipWords[] = {"base",           "another_base",      "friend",          "gacha_and_medal_shop",
                                 "unit",           "weapon_list",       "forcechip_list",  "select_area",
                                 "mission_selection", "ready_to_mission", "battle"};

}  // namespace

TutorialDirector* TutorialDirector::sharedInstance() {
    // The initializer runs init before the pointer is handed out, so a caller gets a director
    // whose existing scripts are already read. The instance is not deleted.
    static TutorialDirector* instance = [] {
        auto* director = new TutorialDirector();
        director->init();
        return director;
    }();
    return instance;
}

TutorialDirector::~TutorialDirector() { forgetScripts(); }

std::string TutorialDirector::scriptFileOfStep(int step) {
    if (step < 0 || step >= kStepCount) return std::string();
    return std::string("bic/script/tutorial_scenes/") + kStepWords[step] + ".txt";
}

std::string TutorialDirector::scriptFileOfTip(int tip) {
    if (tip < 0 || tip >= kTipCount) return std::string();
    return std::string("bic/script/passive_tips/") + kTipWords[tip] + ".txt";
}

// The results of script are ignored here because the calls only fill the cache; a missing file
// leaves no entry. Scripts already cached are kept, not read again.
bool TutorialDirector::init() {
    m_commands.clear();
    m_position = 0;
    m_doneTips.clear();
    m_currentScene = 0;
    for (int step = 0; step < kStepCount; ++step) script(scriptFileOfStep(step));
    for (int tip = 0; tip < kTipCount; ++tip) script(scriptFileOfTip(tip));
    return true;
}

void TutorialDirector::forgetScripts() {
    // This list holds the same pointers as the cache without references of its own, so it is
    // emptied before the releases below can destroy the commands.
    m_commands.clear();
    m_position = 0;
    for (auto& entry : m_scripts)
        for (TutorialCommand* c : entry.second) c->release();
    m_scripts.clear();
}

std::vector<TutorialCommand*> TutorialDirector::parse(TutorialScenes step) {
    std::string file = scriptFileOfStep(static_cast<int>(step));
    return file.empty() ? std::vector<TutorialCommand*>() : parse(file);
}

std::vector<TutorialCommand*> TutorialDirector::parse(PassiveTips tip) {
    std::string file = scriptFileOfTip(static_cast<int>(tip));
    return file.empty() ? std::vector<TutorialCommand*>() : parse(file);
}

// Each command in the result carries one reference that passes to the caller. The script method
// stores it in the cache, where forgetScripts releases it; another caller has to release it
// itself.
std::vector<TutorialCommand*> TutorialDirector::parse(const std::string& fileName) {
    std::vector<TutorialCommand*> out;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (fileName.empty() || !files->isFileExist(fileName)) return out;
    for (const tutorial::TutorialLine& line : tutorial::readTutorialScript(files->getStringFromFile(fileName)))
        out.push_back(scriptToCommand(line.lineNumber, line.text));
    debugLog();
    return out;
}

TutorialCommand* TutorialDirector::scriptToCommand(int lineNumber, const std::string& text) {
    tutorial::TutorialLine line = tutorial::readTutorialLine(lineNumber, text);
    TutorialCommand* command = nullptr;
    // Every line kind needs a case, since the command is used right after the switch without a
    // null check. Only some kinds carry data: WaitSecond uses the seconds, SetSpeaker the card id,
    // Finish the replace flag.
    switch (line.kind) {
        case tutorial::TutorialLineKind::Highlight: command = TutorialModalCommand::create(line.argument); break;
        case tutorial::TutorialLineKind::ChangeThumbnail: command = TutorialChange::create(); break;
        case tutorial::TutorialLineKind::GuardedHighlight:
            command = TutorialModalHighlightCommand::create(line.argument);
            break;
        case tutorial::TutorialLineKind::Eula: command = TutorialEulaCommand::create(); break;
        case tutorial::TutorialLineKind::HideFinger: command = TutorialHideModalCommand::create(); break;
        case tutorial::TutorialLineKind::WaitFor: command = TutorialWaitCommand::create(line.argument); break;
        case tutorial::TutorialLineKind::WaitSecond: command = TutorialDelayCommand::create(line.seconds); break;
        case tutorial::TutorialLineKind::CallMethod: command = TutorialCallCommand::create(line.argument); break;
        case tutorial::TutorialLineKind::SetSpeaker: command = TutorialSetSpeakerCommand::create(line.speaker); break;
        case tutorial::TutorialLineKind::Finish: command = TutorialFinishedCommand::create(line.replace); break;
        case tutorial::TutorialLineKind::Serif: command = TutorialSerifCommand::create(line.argument); break;
    }
    command->setScriptInfo(lineNumber, text);
    // This is the reference handed to the caller, which keeps the command alive between runs of
    // the script.
    command->retain();
    return command;
}

std::string TutorialDirector::getArgument(const std::string& word, const std::string& line) {
    return tutorial::getArgument(word, line);
}

// The pointer returned leads into the map. Adding other scripts does not move map entries, so it
// stays valid until forgetScripts.
const std::vector<TutorialCommand*>* TutorialDirector::script(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    auto it = m_scripts.find(fileName);
    if (it != m_scripts.end()) return &it->second;
    std::vector<TutorialCommand*> commands = parse(fileName);
    // A script that is not there is looked for again next time.
    if (commands.empty()) return nullptr;
    return &(m_scripts[fileName] = std::move(commands));
}

void TutorialDirector::use(const std::vector<TutorialCommand*>& commands, bool sceneMode) {
    m_commands = commands;
    m_position = 0;
    m_isTutorialScenes = sceneMode;
    // The command objects are shared with the cache, so they still hold the first-run flag and
    // queued keys of an earlier run. Without rearm a wait could be over as soon as the script
    // starts again.
    for (TutorialCommand* c : m_commands) c->rearm();
}

bool TutorialDirector::refreshTcv(TutorialScenes step) {
    // The finished step is a legal value without a script; the list in use stays as it was.
    if (step == kTutorialScenesFinished) return false;
    const std::vector<TutorialCommand*>* commands = script(scriptFileOfStep(step));
    if (!commands) return false;
    use(*commands, true);
    return true;
}

bool TutorialDirector::refreshTcv(PassiveTips tip) {
    const std::vector<TutorialCommand*>* commands = script(scriptFileOfTip(tip));
    if (!commands) return false;
    use(*commands, false);
    return true;
}

TutorialCommand* TutorialDirector::getCommand() {
    return m_position < m_commands.size() ? m_commands[m_position] : nullptr;
}

void TutorialDirector::forwardCommand() {
    // The position stops at the list's size, so further calls past the end change nothing.
    if (m_position < m_commands.size()) ++m_position;
}

// Asking may read the file and cache it, but leaves the command list and position alone. That
// makes it usable while another script is running.
bool TutorialDirector::hasScript(PassiveTips tip) {
    if (m_currentScene != kFinishedScene) return script(scriptFileOfStep(m_currentScene)) != nullptr;
    return script(scriptFileOfTip(tip)) != nullptr;
}

bool TutorialDirector::prepareScript(PassiveTips tip) {
    if (m_currentScene != kFinishedScene) {
        if (!refreshTcv(static_cast<TutorialScenes>(m_currentScene))) return false;
        // With no current tip, donePassiveTips(kPassiveTipsNone) resolves to 11, fails its range
        // check and marks nothing while a main step is running.
        m_currentTip = kPassiveTipsNone;
        return true;
    }
    if (tip < 0 || tip >= kTipCount || !refreshTcv(tip)) return false;
    // Set only once the tip's script is loaded, because finishing the script marks this tip as
    // seen.
    m_currentTip = tip;
    return true;
}

void TutorialDirector::forwardScene() {
    // From step 9 this reaches 10, the finished state, and stays there; the value is written and
    // flushed even when it did not change.
    if (m_currentScene < kFinishedScene) ++m_currentScene;
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey(Constants::TUTORIAL_SCENE_KEY, m_currentScene);
    settings->flush();
}

bool TutorialDirector::isDonePassiveTips(PassiveTips tip) const {
    if (tip == kPassiveTipsNone) return true;
    return m_doneTips.count(static_cast<int>(tip)) != 0;
}

void TutorialDirector::donePassiveTips(PassiveTips tip) {
    if (tip == kPassiveTipsNone) tip = m_currentTip;
    if (tip < 0 || tip >= kTipCount) return;
    m_doneTips.insert(static_cast<int>(tip));
}

bool TutorialDirector::isTutorialDone(PassiveTips tip) const {
    return m_currentScene == kFinishedScene && isDonePassiveTips(tip);
}

// Tip n becomes bit n: tips 0 and 3 give 1 + 8 = 9, and all eleven give 2047.
int TutorialDirector::getTipsMask() const {
    int mask = 0;
    for (int tip : m_doneTips)
        if (tip >= 0 && tip < kTipCount) mask |= 1 << tip;
    return mask;
}

void TutorialDirector::sendProgressToServer() {
    // The mask is taken before the first request because sendProgressToServer2 sends the stored
    // m_tipsMask and does not compute it again.
    m_tipsMask = getTipsMask();
    sendProgressToServer1();
}

// Both reports must reach the server: the transport queues them, in order,
// behind whatever request is out, and sends the scene before the tips.
void TutorialDirector::sendProgressToServer1() {
    ApiManager::sharedInstance()->putTutorialUpdate(1, m_currentScene, nullptr, nullptr);
    sendProgressToServer2();
}

void TutorialDirector::sendProgressToServer2() {
    ApiManager::sharedInstance()->putTutorialUpdate(2, m_tipsMask, nullptr, nullptr);
}

// Key 1 holds the step and key 2 the tips mask, matching the numbers used when reporting. A
// missing key keeps the present value, and a step outside 0 to 10 becomes 0. For example, {1: 2,
// 2: 9} gives step 0, since 2 is the battle, with tips 0 and 3 seen.
void TutorialDirector::setProgressFromPlayer() {
    PlayerModel* player = Player::sharedInstance();
    const std::map<int, int>& progress = player->getTutorialProgressMap();
    auto step = progress.find(1);
    if (step != progress.end()) m_currentScene = step->second;
    if (m_currentScene < 0 || m_currentScene > kFinishedScene) m_currentScene = 0;
    // An interrupted battle starts the main tutorial again at the title.
    if (m_currentScene == kTutorialScenesBattle) m_currentScene = kTutorialScenesTitle;
    auto tips = progress.find(2);
    if (tips != progress.end()) setProgress(m_currentScene, tips->second);
}

// Replaces the seen tips instead of adding to them. Bits above tip 10 are dropped, so a mask of
// 2049 leaves only tip 0 and m_tipsMask becomes 1. The step is taken unchecked;
// setProgressFromPlayer limits it first.
void TutorialDirector::setProgress(int mainScene, int tipsMask) {
    m_currentScene = mainScene;
    m_doneTips.clear();
    for (int tip = 0; tip < kTipCount; ++tip)
        if (tipsMask & (1 << tip)) m_doneTips.insert(tip);
    m_tipsMask = getTipsMask();
}

void TutorialDirector::debugLog() const {
    for (int tip : m_doneTips) (void)tip;
}

// The command list in use is not touched; the new step's script is loaded by the next
// prepareScript.
void TutorialDirector::skipTutorial(int step) { m_currentScene = step; }
