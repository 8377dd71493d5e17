/*
 * Takes the title from its entry animation through the version check, the content download and the
 * master data to the buttons. update drives it: it starts the check when the entry animation has
 * ended, redraws the progress and calls initDB while the state asks for master data. Network
 * answers, dialogs and the hooks given to DownloadManager move the state through changeState,
 * which also shows or hides the progress widgets. The buttons are made last, so the start button
 * cannot be pressed before the master data is loaded.
 */
#include "Title/TitleScene.h"

#include <cstdio>

#include "Data/JsonRead.h"
#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Others/OthersRoad.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "SSPlayer/SSPlayer.h"
#include "Story/StoryRoad.h"
#include "Title/DeveloperScenes.h"
#include "Platform/TitleConstants.h"
#include "Title/TitleTexts.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

constexpr int kTitleBgm = 9002;
constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
constexpr const char* kConfirmationWindow = "bic/dialog/window/confirmation.png";

// The pattern must take exactly two ints; longer results are cut at 63 characters.
std::string formatted(const char* pattern, int a, int b) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// Gives a shared null value for a missing key or a non-object, so nested lookups such as
// "dlcversion" and then "version" need no test at each level.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value none;
    if (!v.is<picojson::object>()) return none;
    const picojson::object& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? none : it->second;
}

// The title scene's hooks of the content download.
void installDownloadHooks() {
    // The hooks capture no layer but look up the running title at each call. They can thus outlive
    // the layer that installed them, and they do nothing while another scene is running.
    DownloadManager::TitleHooks hooks;
    hooks.titleRunning = [] { return TitleLayer::runningInstance() != nullptr; };
    hooks.changeState = [](int state) {
        if (TitleLayer* title = TitleLayer::runningInstance()) title->changeState(state);
    };
    hooks.showMoreSpaceDialog = [](int megabytes) {
        if (TitleLayer* title = TitleLayer::runningInstance()) title->showMoreSpaceDialog(megabytes);
    };
    DownloadManager::setTitleHooks(hooks);
}

}  // namespace

// ---- scene ----

TitleScene* TitleScene::create() {
    // Until autorelease is called the scene belongs to this function, so a failed init has to
    // delete it. Afterwards the caller must run or retain it before the pool is drained.
    auto* scene = new TitleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // If the layer cannot be made the scene is still returned; getTitleLayer then gives null.
    if (TitleLayer* layer = TitleLayer::create()) scene->addChild(layer, 0, kTitleLayerTag);
    return scene;
}

TitleLayer* TitleScene::getTitleLayer() const { return dynamic_cast<TitleLayer*>(getChildByTag(kTitleLayerTag)); }

// Null unless the title is the director's running scene, so a title that has been created but not
// yet shown is not found either.
TitleLayer* TitleLayer::runningInstance() {
    auto* scene = dynamic_cast<TitleScene*>(engine::Director::getInstance()->getRunningScene());
    return scene ? scene->getTitleLayer() : nullptr;
}

// ---- layer ----

TitleLayer::TitleLayer() { TutorialLayer::setIsTutorialEnabled(true); }

TitleLayer::~TitleLayer() { engine::TextureCache::getInstance()->removeUnusedTextures(); }

bool TitleLayer::init() {
    if (!engine::Layer::init()) return false;
    // Seeds the shared generator from the clock, so its numbers differ from start to start; every
    // new title layer seeds it again.
    engine::Random::shared().seed(static_cast<long>(engine::Clock::current()->now()));
    installDownloadHooks();
    return true;
}

// Loads an animation, centres it and adds it under the given tag, by which update and
// changeAnimation find it later. Returns null when it cannot be loaded, and the callers go on
// without it.
engine::Node* TitleLayer::makeAnimation(const std::string& file, int tag, int z) {
    SSPlayer* player = nullptr;
    SSPlayerHelper::createFromFile(nullptr, &player, nullptr, file, "bic/ssba/download/");
    if (!player) return nullptr;
    player->setPosition(misc::getScreenCenter());
    // Screens narrower than 1136 get the smaller scale. Device type 3 is tested afterwards and
    // replaces it, so there 0.52 holds whatever the width.
    if (misc::getScreenWD() < 1136) player->setScale(0.46f);
    if (misc::getDeviceType() == 3) {
        player->setScaleX(0.52f);
        player->setScaleY(0.52f);
    }
    addChild(player, z, tag);
    return player;
}

void TitleLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kTitleBgm, true);
    // The entry animation plays once while the waiting one is loaded hidden behind it;
    // changeAnimation swaps them when the first has finished.
    if (auto* entry = dynamic_cast<SSPlayer*>(makeAnimation("data_download_entry.ssba", kTagEntryAnimation, 0)))
        entry->playAtOnce();
    if (engine::Node* wait = makeAnimation("data_download_wait_tmp.ssba", kTagWaitAnimation, 0)) wait->setVisible(false);
    scheduleUpdate();
    // The title's own back-key entry, under whatever opens above it.
    if (BackKeyLayer* stack = BackKeyLayer::instanceFor(this)) {
        // The stack is remembered so that onExit can take this layer's entry off the same one.
        m_backKeyStack.reset(stack);
        stack->pushDelegateFor(this, this, engine::callfunc_selector(&TitleLayer::onBackKey), __FILE__, __LINE__);
    }
}

void TitleLayer::onBackKey() {
    // The question has a close button, so the back key closes it again.
    DialogLayer::showDialog(JP::TXT_CONST_APP_END, misc::getScreenCenter(), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&TitleLayer::onQuit), nullptr, nullptr,
                            engine::String::create(Constants::DIALOG_WINDOW_ERROR), true);
}

void TitleLayer::onQuit() { Utilities::exitApp(); }

void TitleLayer::onExit() {
    // Removed first, so the back key can no longer call a layer that is leaving the screen.
    if (BackKeyLayer* stack = m_backKeyStack.get()) stack->removeDelegatesOf(this);
    engine::Layer::onExit();
    LightLoadingLayer::forceHide();
    unscheduleUpdate();
}

void TitleLayer::update(float) {
    // The numbers are fetched from DownloadManager anew on every frame. The widgets are looked up
    // by tag and may be missing.
    if (m_state == kLoadingStateDownloading || m_state == kLoadingStateUnpacking) {
        DownloadManager* download = DownloadManager::sharedManager();
        if (engine::Node* background = getChildByTag(kTagProgressBackground)) {
            if (engine::Node* bar = background->getChildByTag(kTagProgressBar)) bar->setScaleX(download->getProgress());
        }
        if (auto* count = dynamic_cast<ZVLabel*>(getChildByTag(kTagCountLabel))) {
            // Every file counts twice, once for loading and once for unpacking. With 5 files,
            // download index 2 shows "3 / 10"; while unpacking, download index 4 and unzip index 2
            // show "7 / 10".
            int done = download->getDownloadIndex() + 1;
            if (m_state == kLoadingStateUnpacking) done += download->getUnzipIndex();
            count->setString(formatted("%d / %d", done, download->getFilesNum() * 2));
        }
    } else if (m_state == kLoadingStateMasterData) {
        // One call per frame, each doing at most one loading step, so the screen is still drawn
        // between the steps.
        initDB();
    }
    // The flag lets the version check start once; without it every later frame would send another
    // request.
    if (!m_entryStarted) {
        // Without its entry animation (content not there yet) the title goes
        // straight on to the version check.
        auto* entry = dynamic_cast<SSPlayer*>(getChildByTag(kTagEntryAnimation));
        if (!entry || !entry->isPlaying()) changeAnimation();
    }
}

// Sets the flag before anything else, then swaps the entry animation for the looping one and
// begins the version check.
void TitleLayer::changeAnimation() {
    m_entryStarted = true;
    if (engine::Node* entry = getChildByTag(kTagEntryAnimation)) entry->removeFromParentAndCleanup(true);
    if (auto* wait = dynamic_cast<SSPlayer*>(getChildByTag(kTagWaitAnimation))) {
        wait->playAtLoop();
        wait->setVisible(true);
    }
    dlcCheck();
}

// ---- version check ----

void TitleLayer::dlcCheck() {
    // Also the callback of the maintenance dialog, so reloading there asks for the version again.
    NetworkManager::sharedInstance()->NetworkRequestGet(
        DownloadManager::sharedManager()->versionRequestUrl(false), "DLC_CHECK", this,
        engine::network::httpresponse_selector(&TitleLayer::dlcCheckComplete));
}

// Decides by tutorial scene whether content must be loaded. Above 7 every version difference
// counts; from 1 to 7 only the tutorial content does. At 0 the local version decides: a real one
// is compared with the server's, while one of the two default values again asks only for the
// tutorial content.
bool TitleLayer::isDownloadNeeded(const picojson::value& answer) {
    const picojson::value& server = member(member(answer, "dlcversion"), "version");
    // Without a version text from the server there is nothing to compare, and no download is asked
    // for.
    if (!server.is<std::string>()) return false;
    const std::string& serverVersion = server.get<std::string>();
    std::string local = Utilities::getDlcVersion();
    auto* settings = engine::UserDefault::getInstance();
    int scene = TutorialDirector::sharedInstance()->getCurrentScene();
    // The director gives 0 when it knows no scene; the step kept in the settings, which
    // applyLoginAnswer also writes, then stands in for it.
    if (scene == 0) scene = settings->getIntegerForKey(Constants::TUTORIAL_SCENE_KEY, 0);
    // True when the server offers the tutorial version and the settings do not yet mark it as
    // "complete".
    bool tutorialPending = serverVersion == Constants::DLC_TUTORIAL_DEFAULT_VALUE &&
                           settings->getStringForKey(Constants::TUTORIAL_DLC_KEY) != "complete";
    // Compares for difference, not for order, so a server version older than the local one also
    // leads to a download.
    if (scene > 7) return serverVersion != local;
    if (scene >= 1) return tutorialPending;
    if (local != Constants::DLC_VERSION_DEFAULT_VALUE && local != Constants::DLC_TUTORIAL_DEFAULT_VALUE)
        return serverVersion != local;
    return tutorialPending;
}

// Works through the answer in a fixed order: failures and maintenance, an outdated application,
// and then whether to download or go straight to the master data.
void TitleLayer::dlcCheckComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    NetworkManager* network = NetworkManager::sharedInstance();
    bool ok = network->onNetworkRequestComplete(response);
    picojson::value answer;
    bool parsed = Utilities::httpResponseToJSON(response, answer) && answer.is<picojson::object>();
    // An update of the application comes first, whatever else the answer holds.
    bool outdated = ok && parsed && member(member(answer, "appversion"), "version").is<std::string>();
    // Otherwise a success answer decides the road only when it is a version document.
    if (ok && parsed && !outdated && !DownloadManager::isVersionDocument(answer)) {
        engine::log("TitleLayer: the version answer has the wrong shape");
        // Sends a well-formed answer of the wrong kind into the failure branch below, where ok is
        // still true and selects showErrorDialog.
        parsed = false;
    }
    if (!ok || !parsed) {
        // Any number is taken, clamped to the int range.
        int code = JsonRead::toInt(JsonRead::member(answer, "errcode"));
        // Maintenance is recognised only on a failed request with a readable body; its dialog
        // leads back to dlcCheck.
        if (!ok && parsed && code == Constants::ERRCODE_MAINTENANCE) {
            const picojson::value& message = member(answer, "errmsg");
            showMaintenanceDialog(message.is<std::string>() ? message.get<std::string>() : std::string());
            return;
        }
        // A failed check, or an answer that is not a version document.
        if (ok)
            network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, this,
                                     engine::callfunc_selector(&TitleLayer::requestDownload));
        else
            network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                                   engine::callfunc_selector(&TitleLayer::requestDownload));
        return;
    }
    // The road ends here: the dialog has no callback into this layer, and neither download nor
    // master data is started.
    if (outdated) {
        misc::playSe(kAgreeSe);
        DialogLayer::showDialog(JP::TXT_APPLICATION_UPDATED, misc::getScreenCenter(), kDialogLayerTypeUpdate, nullptr,
                                nullptr, nullptr, nullptr, engine::String::create(kConfirmationWindow));
        return;
    }
    bool needed = isDownloadNeeded(answer);
    // A file name under "gameversion" leads to the download even when isDownloadNeeded says no.
    // Only when both are absent does the master data follow at once.
    if (!member(member(answer, "gameversion"), "filename").is<std::string>() && !needed) {
        changeState(kLoadingStateMasterData);
        return;
    }
    if (Utilities::getNetworkStatus() == 2) {
        // The director stays paused while the question is open; requestDownload, the dialog's
        // callback, resumes it.
        engine::Director::getInstance()->pause();
        DialogLayer::showDialog(JP::TXT_DONWLOAD_MOBILE_WARNING, misc::getScreenCenter(), kDialogLayerTypeOk, this,
                                engine::callfunc_selector(&TitleLayer::requestDownload), nullptr, nullptr,
                                engine::String::create(kConfirmationWindow));
        return;
    }
    requestDownload();
}

// Shared by the version check and the login. After either of them the reload starts again from the
// version check, so a layer that already has its buttons can pass through the master data once
// more.
void TitleLayer::showMaintenanceDialog(const std::string& message) {
    DialogLayer::showDialog(message, misc::getScreenCenter(), kDialogLayerTypeReloadNews, this,
                            engine::callfunc_selector(&TitleLayer::dlcCheck), nullptr, nullptr,
                            engine::String::create(Constants::DIALOG_WINDOW_MAINTENANCE));
}

// The widgets are made before the state changes, because changeState shows them by tag, and the
// state changes before the request, so update already draws progress when the first data arrives.
void TitleLayer::requestDownload() {
    engine::Director* director = engine::Director::getInstance();
    if (director->isPaused()) director->resume();
    createProgressBar();
    changeState(kLoadingStateDownloading);
    DownloadManager::sharedManager()->RequestForDLCData(false);
}

// The text must hold one integer placeholder; the result is cut at 255 characters.
void TitleLayer::showMoreSpaceDialog(int megabytes) {
    char text[256];
    std::snprintf(text, sizeof text, JP::TXT_DOWNLOAD_NEED_MORE_SPACE, megabytes);
    DialogLayer::showDialog(text, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
}

// ---- progress widgets ----

void TitleLayer::createProgressBar() {
    // The background serves as the mark that the widgets exist, so a repeated request reuses them.
    if (getChildByTag(kTagProgressBackground)) return;
    float rate = misc::getScreenRate(1.0f);
    engine::Node* background = engine::Sprite::create("bic/download/bar_bg.png");
    // Without its picture an empty node takes the place, because the bar and the test above depend
    // on it.
    if (!background) background = engine::Node::create();
    background->setPosition(misc::getScreenWD(0.5f), misc::getScreenHT(0.2f));
    addChild(background, kTagProgressBackground, kTagProgressBackground);

    engine::Size barSize = misc::getDeviceType() == 2 ? engine::Size(1192, 54) : engine::Size(559, 27);
    engine::Node* bar = engine::Scale9Sprite::create("bic/download/bar.png");
    if (bar) {
        static_cast<engine::Scale9Sprite*>(bar)->setPreferredSize(barSize);
    } else {
        bar = engine::Node::create();
        bar->setContentSize(barSize);
    }
    // The anchor at the left edge makes the bar grow to the right as update sets its horizontal
    // scale; it starts at 0.
    bar->setAnchorPoint(engine::Vec2(0, 0.5f));
    engine::Size bgSize = background->getContentSize();
    // Centres the unscaled bar on the background, one unit lower. If the background is the empty
    // node, a 559 wide bar starts at -279.5 and is still centred.
    bar->setPosition((bgSize.width - barSize.width) / 2, (bgSize.height - barSize.height) / 2 - 1);
    bar->setScaleX(0);
    background->addChild(bar, kTagProgressBar, kTagProgressBar);

    if (ZVLabel* count = ZVLabel::create("0 / 0", 20 * rate)) {
        count->setPosition(misc::getScreenWD(0.7f),
                           background->getPositionY() - count->getContentSize().height / 2 - 3 * rate);
        addChild(count, 103, kTagCountLabel);
    }
    if (ZVLabel* notice = ZVLabel::create(JP::TXT_DOWNLOAD_NOTICE, 20 * rate)) {
        notice->setPosition(misc::getScreenWD(0.5f),
                            background->getPositionY() - notice->getContentSize().height / 2 - 35 * rate);
        addChild(notice, 103, kTagNoticeLabel);
    }
}

void TitleLayer::changeState(int state) {
    // The state is always stored, but values outside 1 to 7 change neither the widgets nor the
    // loading counters.
    m_state = state;
    if (state < 1 || state > 7) return;
    bool shown = state == kLoadingStateDownloading || state == kLoadingStateUnpacking;
    for (int tag : {kTagProgressBackground, kTagCountLabel, kTagNoticeLabel}) {
        if (engine::Node* node = getChildByTag(tag)) node->setVisible(shown);
    }
    // The opening movie is played as the download starts, as long as the tutorial is not done.
    // onOp plays its tap sound only in the ready state, so it is silent here.
    if (state == kLoadingStateDownloading && !TutorialDirector::sharedInstance()->isTutorialDone(kPassiveTipsNone))
        onOp();
    if (state == kLoadingStateMasterData) {
        // Each entry into this state loads everything from the first step with a fresh failure
        // count.
        m_masterDataStep = 0;
        m_masterDataFailures = 0;
        m_masterDataFailed = false;
    }
}

// ---- master data ----

bool TitleLayer::loadMasterDataStep(int step) { return MasterDataLoader::loadStep(step); }

// Called on every frame of the master data state: checks the database once, loads one step per
// call and, when all are done, makes the title ready.
void TitleLayer::initDB() {
    // After a failure the state stays the same and update keeps calling, so this stops the error
    // dialog from opening again every frame.
    if (m_masterDataFailed) return;
    // True only before the first attempt; a retry of step 0 has a failure counted and skips the
    // check.
    if (m_masterDataStep == 0 && m_masterDataFailures == 0) {
        // The content download may just have chosen the download folder or
        // replaced the database: read the one that is there now, and only a
        // sound one.
        SQLiteManager* sql = SQLiteManager::sharedInstance();
        std::string root = Utilities::getDeviceDLCWriteablePath();
        if (!root.empty()) {
            if (root.back() != '/') root += '/';
            std::string path = root + Constants::DB_PATH;
            // The path is set only when it differs from the current one. With no download folder
            // the manager keeps the path it has.
            if (path != sql->getDatabasePath()) sql->setDatabasePath(path);
        }
        if (!SQLiteManager::isSoundDatabaseFile(sql->getDatabasePath())) {
            engine::log("TitleLayer::initDB: no sound master database at %s", sql->getDatabasePath().c_str());
            // An unsound file fails at once, without using up the retries.
            onMasterDataFailed();
            return;
        }
    }
    if (m_masterDataStep < kMasterDataSteps) {
        // A failed step is tried again on the next frame. The failures are counted over all steps
        // together: with a limit of 3, one in step 2 and two in step 5 end the loading.
        if (loadMasterDataStep(m_masterDataStep)) {
            ++m_masterDataStep;
        } else if (++m_masterDataFailures >= Constants::MASTER_DATA_RETRY_LIMIT) {
            engine::log("TitleLayer::initDB: master data %d failed %d times", m_masterDataStep, m_masterDataFailures);
            onMasterDataFailed();
        }
        return;
    }
    // Reached on the frame after the last step. Leaving the master data state also ends the calls
    // from update.
    changeState(kLoadingStateReady);
    createButtons();
}

void TitleLayer::onMasterDataFailed() {
    m_masterDataFailed = true;
    DialogLayer::showDialog(JP::TXT_MASTER_DATA_FAILED, misc::getScreenCenter(), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&TitleLayer::backToTitle), nullptr, nullptr,
                            engine::String::create(Constants::DIALOG_WINDOW_ERROR));
}

// Recovers by replacing the whole scene, so the animation, the version check and all counters
// begin anew.
void TitleLayer::backToTitle() {
    if (TitleScene* title = TitleScene::create()) engine::Director::getInstance()->replaceScene(title);
}

// ---- buttons ----

void TitleLayer::createButtons() {
    // The master data can be loaded a second time on the same layer, for instance after a
    // maintenance reload; the buttons are then kept.
    if (m_startButton) return;
    auto place = [this](engine::Node* node, float x, float y, int z) {
        node->setPosition(misc::getScreenXY(x, y));
        addChild(node, z);
    };
    m_startButton = misc::createControlButton("bic/title/btn_bg.png");
    if (!m_startButton) {
        // Without its picture the start button is a plain touch area.
        m_startButton = misc::createControlButton(engine::Size(misc::getScreenRate(354), misc::getScreenRate(82)));
    }
    if (m_startButton) {
        m_startButton->addTargetWithActionForControlEvents(this, cccontrol_selector(&TitleLayer::onPushedStart),
                                                           engine::ControlEvent::TOUCH_UP_INSIDE);
        place(m_startButton, 480, 145, 1);
        auto addChildPicture = [this](const char* file) -> engine::Sprite* {
            engine::Sprite* sprite = engine::Sprite::create(file);
            if (!sprite) return nullptr;
            sprite->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            // The point is the middle of a 354 by 82 button, the unscaled size of the plain touch
            // area above, so the pictures lie centred on it.
            sprite->setPosition(177, 41);
            m_startButton->addChild(sprite);
            return sprite;
        };
        auto fadeForever = [](engine::Sprite* light) {
            if (!light) return;
            // One round lasts 3.2 seconds: 0.6 fading out, 0.6 dark, 1.5 fading in and 0.5 at full
            // light. Both lights start together and so stay in step.
            light->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::FadeTo::create(0.6f, 0), engine::DelayTime::create(0.6f), engine::FadeTo::create(1.5f, 255),
                engine::DelayTime::create(0.5f), nullptr)));
        };
        m_backLight = addChildPicture("bic/title/back_light.png");
        addChildPicture("bic/title/btn_lbl.png");
        m_frontLight = addChildPicture("bic/title/front_light.png");
        fadeForever(m_backLight);
        fadeForever(m_frontLight);
    }
    struct Small {
        const char* picture;
        float x;
        engine::SEL_CCControlHandler handler;
    } smalls[] = {
        {"bic/title/op_btn.png", 105, cccontrol_selector(&TitleLayer::onPushedOp)},
        {"bic/title/modelchange_btn.png", 285, cccontrol_selector(&TitleLayer::onPushedModelChange)},
        {"bic/title/useragreement_btn.png", 465, cccontrol_selector(&TitleLayer::onPushedUserAgreement)},
        {"bic/title/inquiry_btn.png", 645, cccontrol_selector(&TitleLayer::onPushedInquiry)},
    };
    // Each button has a fixed place, 180 apart, so one without its picture leaves a gap and does
    // not shift the others.
    for (const Small& s : smalls) {
        if (engine::ControlButton* button = misc::createControlButton(s.picture)) {
            button->addTargetWithActionForControlEvents(this, s.handler, engine::ControlEvent::TOUCH_UP_INSIDE);
            place(button, s.x, 65, 1);
        }
    }
    if (DeveloperScenes::isMenuEnabled()) {
        if (engine::ControlButton* button = misc::createControlButton("開発", misc::getScreenRate(24))) {
            button->addTargetWithActionForControlEvents(this, cccontrol_selector(&TitleLayer::onPushedDeveloperMenu),
                                                       engine::ControlEvent::TOUCH_UP_INSIDE);
            place(button, 910, 610, 1);
        }
    }
    // Shows the invite code kept from an earlier login, since this runs before the login of the
    // present start; without one the code is empty.
    char id[256];
    std::snprintf(id, sizeof id, JP::TXT_TITLE_PLAYER_ID,
                  engine::UserDefault::getInstance()->getStringForKey(Constants::USER_INVITE_CODE_KEY).c_str());
    if (ZVLabel* label = ZVLabel::create(id, misc::getScreenRate(14))) place(label, 105, 25, 0);
}

void TitleLayer::onOp() {
    // The sound belongs to the button; when changeState starts the movie during the download, no
    // tap has been made.
    if (m_state == kLoadingStateReady) misc::playSe(kTapSe);
    std::string base =
        engine::UserDefault::getInstance()->getStringForKey(Constants::MOVIE_BASE_URL_KEY, Constants::MOVIE_BASE_URL_DEFAULT);
    // Adds the slash that joins base and path when the stored base lacks it.
    if (!base.empty() && base.back() != '/') base += '/';
    Utilities::playVideoUrl(base + Constants::MOVIE_OPENING_PATH);
}

void TitleLayer::replaceStory(const std::string& name) {
    SceneRoad::replaceScene(StoryRoad::createStoryScene(name, 2));
}

// Reached from the button and also from onCredentialsTransfer. The layer goes in at depth 2, above
// the buttons at 1 and the player label at 0.
void TitleLayer::onModelChange() {
    misc::playSe(kTapSe);
    if (engine::Layer* layer = OthersRoad::createModelChangeLayer(0)) addChild(layer, 2);  // to this device
}

// The agreement opens as a child of the title, which stays the running scene underneath; if no
// layer is made, the title is unchanged.
void TitleLayer::onUserAgreement() {
    misc::playSe(kTapSe);
    if (engine::Layer* layer = OthersRoad::createUserAgreementLayer()) addChild(layer, 2);
}

void TitleLayer::onInquiry() {
    misc::playSe(kTapSe);
    if (engine::Layer* layer = OthersRoad::createInquiryLayer()) addChild(layer, 2);
}
