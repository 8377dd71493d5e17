// Invite and campaign codes: the player's own invite code with the sharing
// buttons and the field for a friend's invite code, and the running
// campaigns, each taking its serial code. The server checks every code.
#pragma once

#include <string>
#include <vector>

#include "Misc/TableViewController.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class EditBox;
class LayerColor;
}  // namespace engine
class Invite_CampaignLayer;

namespace Constants {
constexpr const char* API_INVITECODE_REWARD = "invitecode/create";
constexpr const char* API_SERIALCODE_REWARD = "serialcode/create";
constexpr int SERIALCODE_MAX_LENGTH = 16;
// The short link at the end of the invitation text.
constexpr const char* INVITE_SHARE_LINK = "https://robolane.jp/i";
}  // namespace Constants

constexpr const char* SERIALIZE_KEY_OF_INVITE_CODE = "invitecode";
constexpr const char* SERIALIZE_KEY_OF_EVENT_ID = "event_id";
constexpr const char* SERIALIZE_KEY_OF_SERIAL_CODE = "serialcode";

class CampaignTableViewController : public engine::Ref, public TableViewController {
public:
    struct Campaign {
        int eventId = 0;
        std::string title;
        std::string summary;
    };
    explicit CampaignTableViewController(Invite_CampaignLayer* layer, const engine::Size& cellSize);

    // The campaigns whose serial-code window holds the device's time.
    void loadViewList();
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void createCellContent(engine::TableViewCell* cell, unsigned idx);
    void onSendSerialNumber(engine::Ref* text);

    const std::vector<Campaign>& getCampaigns() const { return m_campaigns; }
    int getChosenEventId() const { return m_chosen; }

private:
    engine::WeakRef<Invite_CampaignLayer> m_layer;
    std::vector<Campaign> m_campaigns;
    int m_chosen = 0;
};

class Invite_CampaignLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr int kCoverPriority = -129;
    static constexpr int kInviteWindowTag = 0;
    static constexpr int kInviteFieldTag = 1;
    static constexpr int kCampaignWindowTag = 2;
    static constexpr int kCoverTag = 666666;

    static Invite_CampaignLayer* create();
    bool init() override;
    ~Invite_CampaignLayer() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // The invitation text shared with the player's own code.
    static std::string shareText(const std::string& code);

    void initLayer();
    void initCampaignTableView();
    void addTouchCover();
    void removeTouchCover();
    void onClickInviteSend(engine::Ref* sender, engine::ControlEvent event);
    void requestCompleteInvitecode(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void requestCompleteSerialcode(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void onClickTwitter(engine::Ref* sender, engine::ControlEvent event);
    void onClickLine(engine::Ref* sender, engine::ControlEvent event);
    void onClickFacebook(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack();

    engine::EditBox* getInviteField() const;
    CampaignTableViewController* getController() const { return m_controller; }
    engine::TableView* getTable() const { return m_table; }
    bool isCovered() const { return getChildByTag(kCoverTag) != nullptr; }

private:
    void showResult(engine::network::HttpResponse* response, const char* successKey);
    CampaignTableViewController* m_controller = nullptr;  // owned
    engine::TableView* m_table = nullptr;                 // child of the campaign window
    std::string m_inviteCode;
};
