// Wrappers of the server endpoints that several screens share. For each one
// a request builder, an answer handler that applies the answer to the
// player-state stores, and getters for what the answer left behind. A
// caller passes its object and a member function without arguments; in the
// callback it reads the endpoint's error text (empty: success) and results.
// Server code 1000019 (maintenance) in any answer leads to the title scene
// and the caller's callback is not called.
// The tutorial's progress and draw, battle reports, the home's present list,
// and the edits a screen makes under its loading cover (name, comment, visit,
// message) wait in the transport's queue behind any request out; purchases,
// draws and other presses are refused while one is out (the screen tests
// isRequest first).
#pragma once

#include <string>

#include <picojson.h>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"

class PlayerModel;

class ApiManager : public engine::Ref {
public:
    using HttpClient = engine::network::HttpClient;
    using HttpResponse = engine::network::HttpResponse;
    using Sel = engine::SEL_CallFunc;

    static ApiManager* sharedInstance();

    // ---- builders ----
    void putStopeUpdate(const std::string& ownerPlayerId, engine::Ref* target, Sel callback);
    void getPlayerProfile(const std::string& inviteCode, engine::Ref* target, Sel callback);
    void postGachashop(int gachaId, int count, engine::Ref* target, Sel callback);
    void putFriendUpdate(const std::string& playerId, const std::string& playerName, const std::string& resultText,
                         bool accept, engine::Ref* target, Sel callback);
    // `retry` runs on the caller when the player presses OK after an unreadable answer.
    void getAddFriendsData(engine::Ref* target, Sel callback, Sel retry = nullptr);
    void getVisitorLog(engine::Ref* target, Sel callback);
    void getPresent(engine::Ref* target, Sel callback);
    void putPresentUpdate(engine::Array* presentIds, engine::Ref* target, Sel callback);
    void postRareshop(int articleId, int count, engine::Ref* target, Sel callback);
    void putFactoryEstablish(int factoryId, int level, engine::Ref* target, Sel callback);
    void putPlayerUpdateProfile(const std::string& comment, engine::Ref* target, Sel callback);
    void putPlayerUpdateName(const std::string& name, engine::Ref* target, Sel callback);
    void putQuestOut(int questCategoryId, const std::string& categoryType, int categoryId, int questLevel,
                     int questGradeLevel, bool victory, engine::Dictionary* things, engine::Array* playerIds,
                     engine::Ref* target, Sel callback);
    void getMessage(engine::Ref* target, Sel callback);
    void postMessage(const std::string& toPlayerId, const std::string& text, engine::Ref* target, Sel callback);
    void putTutorialUpdate(int tutorialNo, int progress, engine::Ref* target, Sel callback);

    // ---- support ----
    void isMaintenance(const std::string& message);
    std::string IsServerError(HttpResponse* response);
    std::string MakeErrorMessage(HttpResponse* response);
    void noOperation();

    // ---- results ----
    std::string getPutStopeUpdateResult() const { return m_stopeResult; }
    PlayerModel* getGetPlayerProfileResponse() const { return m_profile; }
    int getPlayerProfileErrorCode() const { return m_profileErrorCode; }
    engine::Array* getPostGachashopResultInfo() const { return m_gachaResultInfo; }
    engine::Array* getPostGachashopGetInfo() const { return m_gachaGetInfo; }
    int getPostGachashopGachaId() const { return m_gachaId; }
    bool getPostGachashopIsNetworkError() const { return m_gachaNetworkError; }
    std::string getPutFriendUpdateResponse() const { return m_friendUpdateText; }
    engine::Array* getPutPresentResultArray() const { return m_presentReceipts; }
    int getPutFactoryEstablishOldBaseLevel() const { return m_oldBaseLevel; }
    int getPutFactoryEstablishOldEquipmakerLevel() const { return m_oldEquipmakerLevel; }
    engine::Array* getGetMessageResult() const { return m_messages; }
    void releaseGetMessageResult();
    // The last answer of an endpoint as parsed (null when none was readable).
    const picojson::value& getLastAnswer(const std::string& tag) const;

    std::string getPutStopeUpdateErrorMessage() const { return m_ep[kStope].error; }
    std::string getGetPlayerProfileErrorMessage() const { return m_ep[kProfile].error; }
    std::string getPostGachashopErrorMessage() const { return m_ep[kGacha].error; }
    std::string getPutFriendUpdateErrorMessage() const { return m_ep[kFriendUpdate].error; }
    std::string getGetFriendsDataErrorMessage() const { return m_ep[kFriends].error; }
    std::string getGetVsitorLogErrorMessage() const { return m_ep[kVisitor].error; }
    std::string getGetPresentErrorMessage() const { return m_ep[kPresent].error; }
    std::string getPutPresentUpdateErrorMessage() const { return m_ep[kPresentUpdate].error; }
    std::string getPostRareshopErrorMessage() const { return m_ep[kRareshop].error; }
    std::string getPutFactoryEstablishErrorMessage() const { return m_ep[kFactory].error; }
    std::string getPutPlayerUpdateProfileErrorMessage() const { return m_ep[kProfileUpdate].error; }
    std::string getPutPlayerUpdateNameErrorMessage() const { return m_ep[kNameUpdate].error; }
    std::string getPutQuestOutErrorMessage() const { return m_ep[kQuestOut].error; }
    std::string getGetMessageErrorMessage() const { return m_ep[kMessage].error; }
    std::string getPostMessageErrorMessage() const { return m_ep[kMessagePost].error; }
    std::string getPutTutorialUpdateErrorMessage() const { return m_ep[kTutorial].error; }

    // Forgets every result and callback (tests).
    void resetForTests();
    // Stands in for a draw answer: the lottery and its two result arrays (tests).
    void setGachaResultsForTests(int gachaId, engine::Array* resultInfo, engine::Array* getInfo);
    // Hands an answer to the handler of the endpoint with that transport tag
    // ("rareshop", "present/update", ...), as the transport would (tests and
    // fuzzing). False for a tag of no endpoint.
    bool deliverForTests(const std::string& tag, HttpResponse* response);

private:
    enum Endpoint {
        kStope, kProfile, kGacha, kFriendUpdate, kFriends, kVisitor, kPresent, kPresentUpdate, kRareshop,
        kFactory, kProfileUpdate, kNameUpdate, kQuestOut, kMessage, kMessagePost, kTutorial, kEndpointCount
    };
    struct EndpointState {
        engine::WeakRef<engine::Ref> target;
        Sel callback = nullptr;
        std::string error;
        picojson::value answer;
    };

    ApiManager();
    ~ApiManager() override;
    void remember(Endpoint e, engine::Ref* target, Sel callback);
    void call(Endpoint e);
    void send(int type, const std::string& path, const std::string& body, const std::string& tag,
              engine::network::SEL_HttpResponse handler);
    void sendMustArrive(int type, const std::string& path, const std::string& body, const std::string& tag,
                        engine::network::SEL_HttpResponse handler);
    // Common start of a handler: success and the parsed object; on a server
    // error answer fills `errcode`/`errmsg`. False for maintenance (handled).
    enum class Outcome { Success, ServerError, Unreadable, Maintenance };
    // The answer as the endpoint may use it: Success only for an answer that
    // holds to the reading rule (Data/AnswerRule.h) with the members the
    // endpoint applies whatever they hold; a status-200 answer carrying an
    // "errcode" reads as the server's refusal; one that breaks the rule as
    // unreadable (no store changes).
    Outcome read(Endpoint e, HttpResponse* response, picojson::value& json, int& errcode, std::string& errmsg);
    static bool acceptable(Endpoint e, const picojson::value& answer);
    void applyUnits(const picojson::value& playerdata);
    void replaceFriends(const picojson::value& playerdata);

    void onStopeUpdate(HttpClient*, HttpResponse*);
    void onPlayerProfile(HttpClient*, HttpResponse*);
    void onGachashop(HttpClient*, HttpResponse*);
    void onFriendUpdate(HttpClient*, HttpResponse*);
    void onAddFriendsData(HttpClient*, HttpResponse*);
    void onVisitorLog(HttpClient*, HttpResponse*);
    void onPresent(HttpClient*, HttpResponse*);
    void onPresentUpdate(HttpClient*, HttpResponse*);
    void onRareshop(HttpClient*, HttpResponse*);
    void onFactoryEstablish(HttpClient*, HttpResponse*);
    void onPlayerUpdateProfile(HttpClient*, HttpResponse*);
    void onPlayerUpdateName(HttpClient*, HttpResponse*);
    void onQuestOut(HttpClient*, HttpResponse*);
    void onMessage(HttpClient*, HttpResponse*);
    void onMessagePost(HttpClient*, HttpResponse*);
    void onTutorialUpdate(HttpClient*, HttpResponse*);

    EndpointState m_ep[kEndpointCount];
    static constexpr int kTutorialResendMax = 3;
    int m_tutorialResends = 0;
    std::string m_stopeResult;
    PlayerModel* m_profile = nullptr;
    int m_profileErrorCode = 0;
    engine::Array* m_gachaResultInfo = nullptr;
    engine::Array* m_gachaGetInfo = nullptr;
    int m_gachaId = 0;
    bool m_gachaNetworkError = false;
    std::string m_friendUpdateText;
    std::string m_friendName;
    engine::WeakRef<engine::Ref> m_friendsRetryTarget;
    Sel m_friendsRetry = nullptr;
    engine::Array* m_presentReceipts = nullptr;
    int m_oldBaseLevel = 0;
    int m_oldEquipmakerLevel = 0;
    engine::Array* m_messages = nullptr;
};
