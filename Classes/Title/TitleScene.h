// The title screen: the first screen after start-up and the place every
// restart leads back to. It plays the entry animation, checks the content
// version with the server, runs the content download with a progress bar,
// loads the master data one manager per frame, shows the start button, and
// logs the player in.
#pragma once

#include <picojson.h>

#include <string>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

class PlayerdataRows;

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ZVLabel;
class BackKeyLayer;

enum LoadingState {
    kLoadingStateStart = 0,
    kLoadingStateDownloading = 4,
    kLoadingStateUnpacking = 5,
    kLoadingStateMasterData = 6,
    kLoadingStateReady = 7,
};

class TitleLayer : public engine::Layer {
public:
    static constexpr int kTagProgressBackground = 101;
    static constexpr int kTagProgressBar = 102;
    static constexpr int kTagEntryAnimation = 103;
    static constexpr int kTagWaitAnimation = 104;
    static constexpr int kTagCountLabel = 105;
    static constexpr int kTagNoticeLabel = 106;
    static constexpr int kMasterDataSteps = 12;

    ENGINE_CREATE_FUNC(TitleLayer)
    TitleLayer();
    ~TitleLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // The title layer of the running scene, or null.
    static TitleLayer* runningInstance();

    void changeState(int state);
    int getState() const { return m_state; }
    void requestDownload();
    void showMoreSpaceDialog(int megabytes);
    void dlcCheck();
    void dlcCheckComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    // Whether the version answer asks for a download (the content version
    // rules by tutorial progress).
    static bool isDownloadNeeded(const picojson::value& answer);
    void initDB();
    void createProgressBar();
    void createButtons();
    void changeAnimation();

    // ---- buttons ----
    void onGotoMypage();
    // The kept account identity cannot be read: says so and offers the
    // device transfer (yes) or a new account (no).
    void showCredentialsLost();
    void onCredentialsTransfer();
    void onCredentialsNewAccount();
    void onOp();
    // Plays the story `name`; its end leads back to the title (developer entry).
    void replaceStory(const std::string& name);
    void onModelChange();
    void onUserAgreement();
    void onInquiry();
    // The back key on the title: asks whether to end the game.
    void onBackKey();
    void onQuit();

    // ---- login ----
    void sendReceipt(const std::string& queued);
    void respondSendReceiptOGB(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void loginRequest();
    void createAccount();
    void loginRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void createAccountComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    // Hands every part of a login answer to its store (the answer's
    // "playerdata" must be an object). `lists`: the long lists read with the
    // answer's text (its tree then holds empty lists in their place).
    static void applyLoginAnswer(const picojson::value& answer, PlayerdataRows* lists = nullptr);
    // True when a login answer has the shape the stores and the road after
    // the login need: "playerdata" an object holding the player (with its
    // id) and the tutorial progress, and every part that is there of its
    // type (lists arrays, records objects; null is neither).
    static bool isLoginAnswer(const picojson::value& answer);
    // isLoginAnswer, and the reading rule of every answer (Data/AnswerRule.h)
    // over the whole answer, the lists read with its text included.
    static bool acceptLoginAnswer(const picojson::value& answer, const PlayerdataRows* lists = nullptr);
    // Where the player goes after the login.
    void routeAfterLogin();
    void onPushedMissionReturn();
    void onAgree();
    void onDisagree();
    void missionReturn();
    // The form of one queued receipt ("receipt,price,locale"), every value
    // form-encoded.
    static std::string receiptForm(const std::string& userId, const std::string& queued);
    // Removes one entry equal to `queued` from the receipt queue file.
    static bool removeQueuedReceipt(const std::string& queued);
    static std::string coinOrderUrl();

    // ---- developer entries (reached from the developer menu of a
    // development build; each scene change sets the leaving flag) ----
    void onBattle();
    void onUnitEdit();
    void onUnitAutoFormation();
    void onPushedGotoSsbaTestScene();
    void onPushedGotoCommandSkillTestScene();
    void onPushedGotoUniteSkillTestScene();
    void onPushedGotoBaseBgTestScene();
    void onPushedGotoMotionCheckScene();
    void onClickGotoFirstUnit();
    // All twelve master-data loads at once.
    void oninitDB();
    // Forgets the device's account: "gameCenterId", "sessionID", "user_password".
    void oninitGameCenterId();
    void onPushedSwitchTutorial();
    void onPushedSelectStory();
    void onPushedGotoTodayEventsMission();
    void onPushedGotoDifficultySelection();
    void onPushedGotoChainMission();
    void onPushedGotoFriendPrototypes();
    void showDeveloperMenu();
    ZVLabel* getTutorialSwitchLabel() const { return m_tutorialSwitchLabel; }

    // ---- inspection ----
    int getMasterDataStep() const { return m_masterDataStep; }
    int getMasterDataFailures() const { return m_masterDataFailures; }
    engine::ControlButton* getStartButton() const { return m_startButton; }
    bool isLeaving() const { return m_leaving; }

private:
    void onPushedStart(engine::Ref*, engine::ControlEvent) { onGotoMypage(); }
    void onPushedOp(engine::Ref*, engine::ControlEvent) { onOp(); }
    void onPushedModelChange(engine::Ref*, engine::ControlEvent) { onModelChange(); }
    void onPushedUserAgreement(engine::Ref*, engine::ControlEvent) { onUserAgreement(); }
    void onPushedInquiry(engine::Ref*, engine::ControlEvent) { onInquiry(); }
    void onPushedDeveloperMenu(engine::Ref*, engine::ControlEvent) { showDeveloperMenu(); }
    void onStoryNameEntered(engine::Ref* text);
    // Sets the leaving flag and replaces the scene (nothing for a null scene).
    void leaveTo(engine::Scene* scene);
    void showMaintenanceDialog(const std::string& message);
    void showLoginError(engine::network::HttpResponse* response);
    void onMasterDataFailed();
    void backToTitle();
    bool loadMasterDataStep(int step);
    engine::Node* makeAnimation(const std::string& file, int tag, int z);

    engine::ControlButton* m_startButton = nullptr;
    engine::Sprite* m_backLight = nullptr;
    engine::Sprite* m_frontLight = nullptr;
    bool m_leaving = false;
    int m_state = kLoadingStateStart;
    int m_masterDataStep = 0;
    int m_masterDataFailures = 0;
    ZVLabel* m_tutorialSwitchLabel = nullptr;

    // What follows a receipt post: the login, or the routing after it.
    enum class AfterReceipt { Nothing, Login, Route };
    AfterReceipt m_afterReceipt = AfterReceipt::Nothing;
    bool m_receiptTried = false;
    bool m_accountCreated = false;
    bool m_entryStarted = false;
    bool m_masterDataFailed = false;
    engine::WeakRef<BackKeyLayer> m_backKeyStack;
};

class TitleScene : public engine::Scene {
public:
    // Tag of the title layer inside the scene.
    static constexpr int kTitleLayerTag = 100;

    // The scene with its title layer at tag 100 (without it when the layer
    // cannot be made).
    static TitleScene* create();
    TitleLayer* getTitleLayer() const;
};
