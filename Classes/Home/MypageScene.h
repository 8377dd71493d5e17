// The home screen (my page): the hub the player returns to. It shows the
// leader unit, a status box (level, name, experience and action-point bars,
// gold and coins, the coin-shop button), the small campaign pager, three mini
// buttons (notices, presents, friends) with badges for new things, and the
// footer. On entry it decides whether the login bonus is due, and afterwards
// whether a rescue thank-you is to be shown.
//
// The big banners and the game-log ticker are empty hooks for now.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class SmallCampaignLayer;
class DialogLayer;

class LogLayer;
class MypageLayer : public engine::Layer {
public:
    static constexpr int kLeaderTag = 2;
    static constexpr int kLogLayerTag = 100;
    static constexpr int kMiniButtonTouchPriority = -128;
    static constexpr int kShopButtonTouchPriority = -1;
    static constexpr int kMusic = 9005;
    static constexpr int kTapSe = 9006;
    static constexpr int kLeaderDetailFrom = 8;
    static constexpr int kStartUnitDetailFrom = 9;
    static constexpr float kDoneLoginBonusDelay = 1.0f;
    static constexpr const char* kLoggedCountKey = "loggedCount";
    static constexpr const char* kPresentCountKey = "presentCount";
    static constexpr const char* kFriendCountKey = "friendCount";
    static constexpr const char* kLastMessageTimeKey = "lastMesseageTime";
    static constexpr const char* kNewsLastUpdateTimeKey = "newsLastUpdateTime";
    static constexpr const char* kHomeAnimation = "data_download_Home_new";
    static constexpr const char* kBadgePicture = "bic/misc/icon/new.png";
    static constexpr const char* kTouchGuardNotification = "freeTouchGuard";

    ENGINE_CREATE_FUNC(MypageLayer)
    MypageLayer();
    ~MypageLayer() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void setStartUnitId(const std::string& id) { m_startUnitId = id; }
    const std::string& getStartUnitId() const { return m_startUnitId; }
    bool isLoginBonusShown() const { return m_loginBonusShown; }

    // Buttons and callbacks.
    void onShop(engine::Ref* sender, engine::ControlEvent event);
    void onNotification(engine::Ref* sender, engine::ControlEvent event);
    void onPresent(engine::Ref* sender, engine::ControlEvent event);
    void onFliendRequest(engine::Ref* sender, engine::ControlEvent event);
    void DoneLoginBonus(float dt);
    void checkQuestRescueBonus();
    void doneQuestRescueBonus();
    void onRespondGetPresent();
    void checkTutorialTouchGuard(engine::Ref* object);
    // Kept for a home that shows the login bonus itself: the bonus of the login count as one dialog
    // (its OK goes on as the timed entry does), the present box whatever it holds, and a fresh read of
    // every master-data manager.
    DialogLayer* showLoginBonus();
    void onLoginBonusClosed();
    void onPresentNone();
    void oninitDB();
    // The "logged_things" rows of a login count: that day's one-off rows, else the repeating rows of the
    // largest day that divides the count.
    static engine::Array* loggedThingsOf(int loggedCount);
    static std::string loginBonusText(int loggedCount);
    static constexpr const char* kLoginBonusHeader = "毎日ログインすればプレゼントが豪華に！\n \n通算ログイン%d日目！";
    static constexpr const char* kLoginBonusLine = "・%s  %d個ゲット！";
    static constexpr const char* kLoginBonusFooter = "※ボーナスはすでに反映済みです。";

    // The big banners (with their sparkle) and the small campaign pager.
    void initBanners();
    void onBigBanner(engine::Ref* sender, engine::ControlEvent event);
    void onOpenUrl(engine::Ref* sender, engine::ControlEvent event);
    void RequestSpecialEventClearedStage();
    void RequestSpecialEventClearedStageCompleted(engine::network::HttpClient* client,
                                                  engine::network::HttpResponse* response);
    void onRaidInformation();
    void onRequestRaidInformationComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The banner fields: of the last local banner, and the remote banner's address.
    struct BannerTarget {
        int questCategoryId = 2;
        int categoryId = 1;
        int areaNo = 1;
        int stageNo = 1;
        int questNo = 0;
        int move = 0;
        int gachaTab = 0;
        std::string url;
    };
    const BannerTarget& getBannerTarget() const { return m_banner; }
    const std::vector<engine::ControlButton*>& getBigBanners() const { return m_bigBanners; }
    static constexpr int kBannerTouchPriority = -127;
    static constexpr int kBannerSparkleTag = 7;
    // The looping sparkle of a big banner laid on `banner` under `tag` (the others menu's banner slot too).
    static void addBannerSparkle(engine::Node* banner, int tag);

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // Read-outs for checks.
    engine::ControlButton* getShopButton() const { return m_shopButton; }
    engine::ControlButton* getNewsButton() const { return m_newsButton; }
    engine::ControlButton* getPresentButton() const { return m_presentButton; }
    engine::ControlButton* getFriendButton() const { return m_friendButton; }
    engine::Sprite* getNewsBadge() const { return m_newsBadge; }
    engine::Sprite* getPresentBadge() const { return m_presentBadge; }
    engine::Sprite* getFriendBadge() const { return m_friendBadge; }
    SmallCampaignLayer* getSmallCampaign() const { return m_smallCampaign; }
    int getExperiencePercent() const { return m_experiencePercent; }
    float getActionPointRate() const { return m_actionPointRate; }

private:
    // Answers true when the login bonus took over the entry.
    bool checkLoginBonus();
    void initStatusBox();
    void initMiniButtons();
    void showQuestRescueBonus();
    engine::ControlButton* addMiniButton(const char* picture, float x, engine::SEL_CCControlHandler action);
    engine::Sprite* addBadge(engine::ControlButton* button);
    void removeBadge(engine::ControlButton* button, engine::Sprite*& badge);
    void addLeaderDetail(const std::string& unitId, int from);

    std::string m_startUnitId;
    bool m_loginBonusShown = false;
    bool m_raisedTouchGuard = false;
    engine::ControlButton* m_shopButton = nullptr;
    engine::ControlButton* m_newsButton = nullptr;
    engine::ControlButton* m_presentButton = nullptr;
    engine::ControlButton* m_friendButton = nullptr;
    engine::Sprite* m_newsBadge = nullptr;
    engine::Sprite* m_presentBadge = nullptr;
    engine::Sprite* m_friendBadge = nullptr;
    LogLayer* m_logLayer = nullptr;
    BannerTarget m_banner;
    std::vector<engine::ControlButton*> m_bigBanners;  // children
    SmallCampaignLayer* m_smallCampaign = nullptr;
    int m_experiencePercent = 0;
    float m_actionPointRate = 0.0f;
};

class MypageScene : public engine::Scene {
public:
    // The home screen.
    static MypageScene* create();
    // The same; on entry the home opens the detail of the unit `unitId`.
    static MypageScene* create(const std::string& unitId);
    MypageLayer* getLayer() const { return m_layer; }

private:
    MypageLayer* m_layer = nullptr;
};
