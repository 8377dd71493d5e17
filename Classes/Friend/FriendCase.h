// One entry of a friends list: a panel with another player's leader unit,
// name and time since the last login, and the buttons of the list it stands
// in. Each list kind has its own cell class; the cells send the friend
// updates (accept, reject, cancel, end), friend requests, greetings and base
// visits of the game.
#pragma once

#include <ctime>
#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class Friend;

class FriendCase : public engine::Layer {
public:
    static constexpr const char* kCellPicture = "dlc/friend/friend_cell.png";
    static constexpr const char* kButtonPicture = "bic/misc/button/sub_btn.png";
    static constexpr const char* kConfirmWindow = "bic/dialog/window/confirmation.png";
    static constexpr float kButtonFontSize = 24.0f;

    // "%d日前", "%d時間前", "%d分前" or "さっき" for a last login at `last`
    // seen at `now` (whole seconds; a login in the future reads "さっき").
    static std::string lastLoginText(std::time_t now, std::time_t last);

    ~FriendCase() override;
    virtual bool init(Friend* record);
    virtual void createOverlay() = 0;
    // Answer of a friend update: the result dialog, whose button rebuilds the friend menu.
    virtual void onRespond();
    virtual void onClosedDialog();

    Friend* getFriend() const { return m_friend; }
    engine::Sprite* getBackground() const { return m_background; }

protected:
    using engine::Layer::init;
    // A button of the cell at a design point from its lower left corner.
    engine::ControlButton* addButton(const std::string& title, float x, float y, engine::SEL_CCControlHandler action);
    // The confirmation before an update; `agree` sends it.
    void confirm(const std::string& text, engine::SEL_CallFunc agree, engine::SEL_CallFunc disagree);
    // Sends the friend update for `playerId` with the busy overlay shown.
    void sendUpdate(const std::string& playerId, const char* resultText, bool accept, engine::SEL_CallFunc answer);

    Friend* m_friend = nullptr;              // retained
    engine::Sprite* m_background = nullptr;  // child
};

// Friends (removable and visitable) and visitors (visitable only).
class FriendVisitCase : public FriendCase {
public:
    static FriendVisitCase* create(Friend* record, bool removable, bool visitable);
    void createOverlay() override;
    void onPushedRemove(engine::Ref* sender, engine::ControlEvent event);
    void onAgree();
    void onDisagree();
    void onPushedVisit(engine::Ref* sender, engine::ControlEvent event);
    void onRespondGetProfile();

private:
    bool m_removable = false;
    bool m_visitable = false;
};

// Requests the player sent.
class FriendRequestingCase : public FriendCase {
public:
    static FriendRequestingCase* create(Friend* record);
    void createOverlay() override;
    void onPushedCancel(engine::Ref* sender, engine::ControlEvent event);
    void onAgree();
    void onDisagree();
};

// Requests waiting for the player's approval.
class FriendAcceptCase : public FriendCase {
public:
    static FriendAcceptCase* create(Friend* record);
    void createOverlay() override;
    void onPushedAccept(engine::Ref* sender, engine::ControlEvent event);
    void onPushedReject(engine::Ref* sender, engine::ControlEvent event);
    void onAcceptAgree();
    void onRejectAgree();
    void onDisagree();
};

// A search hit: request and visit buttons that do nothing (no screen lists search hits).
class FriendRequestCase : public FriendCase {
public:
    static FriendRequestCase* create(Friend* record);
    void createOverlay() override;
};

// A rescuer of the last quest who is a friend: a greeting.
class FriendRescueCase : public FriendCase {
public:
    static constexpr const char* kMessageWindow = "bic/dialog/window/message_exchange.png";
    static constexpr int kMessageMaxLength = 30;
    static FriendRescueCase* create(Friend* record, const std::string& recipientId);
    void createOverlay() override;
    void onPushedSendMessage(engine::Ref* sender, engine::ControlEvent event);
    void onPushedSendMessageOk(engine::Ref* text);
    void onRespondPostMessage();
    const std::string& getRecipientId() const { return m_recipientId; }

private:
    std::string m_recipientId;
};

// A rescuer of the last quest who is not a friend: a friend request.
class NotFriendRescueCase : public FriendCase {
public:
    static NotFriendRescueCase* create(Friend* record);
    void createOverlay() override;
    virtual void onPushedRequestFriend(engine::Ref* sender, engine::ControlEvent event);
    virtual void onRepsondRequestFriend();
    virtual void onPushedOk();
};
