// The greetings of the friend menu: the short messages exchanged with other
// players, newest at the top, each in a balloon with the sender's leader
// unit, name and time; the player's own messages are mirrored to the right
// and the others carry a reply button.
#pragma once

#include "Misc/TableViewController.h"
#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

class FriendGreetingScrollView : public engine::Layer, public TableViewController {
public:
    static constexpr const char* kReplyWindow = "bic/dialog/window/message_exchange.png";
    static constexpr int kReplyMaxLength = 45;
    static constexpr int kRowTag = 40;
    static constexpr int kReplyButtonTag = 41;

    // From `messages`, or with null the result of the last message request.
    static FriendGreetingScrollView* create(engine::Array* messages);
    virtual bool init(engine::Array* messages);
    ~FriendGreetingScrollView() override;
    void onExit() override;

    // True when the first message's "created_at" is smaller.
    static bool timeSort(engine::Ref* first, engine::Ref* second);

    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;

    void onPushedReply(engine::Ref* sender, engine::ControlEvent event);
    void onPushedReplyOk(engine::Ref* text);
    void onRespondSendMessage();
    void onRespondSendMessageOk();

    // ---- inspection ----
    engine::Array* getMessages() const { return m_messages; }
    engine::TableView* getTable() const { return m_table; }
    engine::Dictionary* getReplyTarget() const { return m_replyTarget; }

private:
    using engine::Layer::init;
    FriendGreetingScrollView();
    void releaseMessages();
    engine::Array* m_messages = nullptr;           // retained, ascending by time
    engine::Dictionary* m_replyTarget = nullptr;   // retained
    engine::TableView* m_table = nullptr;          // child
};
