// The others menu, the footer's sixth destination: picture buttons to the
// secondary screens (lists, party editing, shops, picture book, story
// replay, friends, help, inquiry, options, terms, data transfer, codes, the
// title) and a banner slot for events and lotteries. Whole screens replace
// the menu; popups are laid over it.
#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}
// Named ahead of its definition because OthersScene::getLayer needs only a pointer to it. The full
// classes keep this order: OthersLayer's ButtonTag reads OthersScene::kStoryButtonTag, so
// OthersScene must be complete first.
class OthersLayer;

class OthersScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    // The story replay entry (tag of its button on the layer).
    static constexpr int kStoryButtonTag = 20;
    static constexpr const char* kStoryButtonPicture = "dlc/menu/story.png";
    static OthersScene* create();
    OthersLayer* getLayer() const;
    // The story replay list (the menu's entry for it).
    void onPushedStory(engine::Ref* sender, engine::ControlEvent event);
};

class OthersLayer : public engine::Layer {
public:
    static constexpr int kTapSe = 9006;
    static constexpr int kBgm = 9005;
    static constexpr int kPopupZ = 100;
    static constexpr int kInviteSwitch = 7;
    static constexpr int kCampaignSwitch = 8;
    // Both sides of the comparison are in Japan time: SQLite's 'now' is UTC, so at 20:00 UTC the
    // banner is judged as at 05:00 the next day. A null started_at or ended_at is replaced by the
    // current time, which leaves that end of the period open, and both ends count as inside.
    // datetime() returns text, so the stored columns have to use the same year-to-second layout to
    // compare correctly.
    static constexpr const char* kBannerQuery =
        "select * from banners where bannersize = 3 and datetime('now','+9 hours') between "
        "coalesce(started_at, datetime('now','+9 hours')) and coalesce(ended_at, datetime('now','+9 hours')) "
        "order by sort";
    // Tags of the menu's buttons.
    enum ButtonTag {
        // Counting from 10 puts kTagPictureBook at 17; the story entry is then pinned to 20 and
        // counting resumes, so kTagFriend is 21 and kTagBanner 30. Only 18 and 19 are free before
        // the story entry. A third new tag placed there would silently share 20 with it, since an
        // enum accepts equal values.
        kTagItem = 10, kTagForcechip, kTagWeapon, kTagUnitEdit, kTagUnitList, kTagShop, kTagMedalShop,
        kTagPictureBook, kTagStory = OthersScene::kStoryButtonTag, kTagFriend, kTagTitle, kTagHelp, kTagInquiry,
        kTagOption, kTagModelChange, kTagAgreement, kTagInvite, kTagCampaign, kTagBanner,
    };

    static OthersLayer* create();
    bool init() override;
    ~OthersLayer() override;
    void onEnter() override;

    // The action must have the (Ref*, ControlEvent) signature that the button handlers below
    // share.
    engine::ControlButton* createButtonWithSprite(const std::string& picture, const engine::Vec2& point,
                                                  engine::SEL_CCControlHandler action, int tag);
    engine::ControlButton* createButton(const std::string& text, const engine::Vec2& point,
                                        engine::SEL_CCControlHandler action);

    void onPushedItemList(engine::Ref* sender, engine::ControlEvent event);
    void onPushedForcechipList(engine::Ref* sender, engine::ControlEvent event);
    void onPushedWeaponList(engine::Ref* sender, engine::ControlEvent event);
    void onPushedUnitEdit(engine::Ref* sender, engine::ControlEvent event);
    void onPushedUnitList(engine::Ref* sender, engine::ControlEvent event);
    void onPushedItemShop(engine::Ref* sender, engine::ControlEvent event);
    void onPushedMedalShop(engine::Ref* sender, engine::ControlEvent event);
    void onPushedPictureBook(engine::Ref* sender, engine::ControlEvent event);
    void onPushedStory(engine::Ref* sender, engine::ControlEvent event);
    void onPushedFriendMenu(engine::Ref* sender, engine::ControlEvent event);
    void onPushedTitle(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHelpCatalog(engine::Ref* sender, engine::ControlEvent event);
    void onPushedInquiry(engine::Ref* sender, engine::ControlEvent event);
    void onPushedOption(engine::Ref* sender, engine::ControlEvent event);
    void onPushedModelChange(engine::Ref* sender, engine::ControlEvent event);
    void onPushedUserAgreement(engine::Ref* sender, engine::ControlEvent event);
    void onPushedInvite_Campaign(engine::Ref* sender, engine::ControlEvent event);
    void onPushedBunner(engine::Ref* sender, engine::ControlEvent event);
    void onOpenUrl(engine::Ref* sender, engine::ControlEvent event);
    // Takes no arguments, unlike the button handlers, so it can't be passed as the action of
    // createButton or createButtonWithSprite.
    void onPushedHeaderBack();
    void RequestSpecialEventClearedStage();
    // The parameter list is the one an HTTP response callback has, so it must change together with
    // the way the request registers it.
    void RequestSpecialEventClearedStageCompleted(engine::network::HttpClient* client,
                                                  engine::network::HttpResponse* response);

    // Only http and https addresses are opened.
    static bool isOpenableUrl(const std::string& url);

    // ---- banner settings (inspection) ----
    int getMoveKind() const { return m_move; }
    int getQuestCategoryId() const { return m_questCategoryId; }
    int getCategoryId() const { return m_categoryId; }
    int getAreaNo() const { return m_areaNo; }
    int getStageNo() const { return m_stageNo; }
    int getGachaTab() const { return m_gachaTab; }
    const std::string& getBannerUrl() const { return m_url; }
    // The reference is const for the list alone: callers can't add or remove entries, but can
    // still change the buttons themselves.
    const std::vector<engine::ControlButton*>& getBanners() const { return m_banners; }

private:
    void fillBannerSlot();
    void addPopup(engine::Node* popup);
    void leaveTo(engine::Scene* scene);
    int m_move = 0;
    // These starting values are what the getters report until something else is stored: category
    // 1, area 1 and stage 1 under quest category 2, with move kind 0 and lottery tab 0.
    int m_questCategoryId = 2;
    int m_categoryId = 1;
    int m_areaNo = 1;
    int m_stageNo = 1;
    int m_gachaTab = 0;
    std::string m_url;
    // Plain pointers that hold no reference of their own. Taking a banner out of the layer means
    // taking it out of this list too, or the entry dangles.
    std::vector<engine::ControlButton*> m_banners;  // children
};
