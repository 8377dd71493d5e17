// The table of friend cells of one list kind, two cells a row: the friend
// menu's lists and the rescuer lists after a quest.
#pragma once

#include "Data/Friend.h"
#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"

enum kFriendCaseList {
    kFriendCaseListFriend = 0,
    kFriendCaseListRequesting = 1,
    kFriendCaseListAccept = 2,
    kFriendCaseListVisitor = 3,
    kFriendCaseListSearch = 4,
    kFriendCaseListRescuedFriend = 5,
    kFriendCaseListRescuedNotFriend = 6,
};

class FriendCase;

class FriendCaseListLayer : public engine::Layer, public TableViewController {
public:
    static constexpr int kCellsPerRow = 2;
    static constexpr int kScrollBarDepth = 5;

    static FriendCaseListLayer* create(kFriendCaseList kind);
    virtual bool init(kFriendCaseList kind);
    void onExit() override;

    // Rows for `entries` entries: one more than half of them (an even count ends with an empty row).
    static unsigned rowCount(unsigned entries) { return entries / kCellsPerRow + 1; }
    // The source array of a kind, fresh from its store (autoreleased, never null).
    static engine::Array* sourceOf(kFriendCaseList kind);
    // The cell of entry `index` of `source` for a kind; null past the end.
    static FriendCase* createCase(kFriendCaseList kind, engine::Array* source, unsigned index);

    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;

    kFriendCaseList getKind() const { return m_kind; }
    FriendStatus getStatus() const { return m_status; }
    engine::TableView* getTable() const { return m_table; }

private:
    using engine::Layer::init;
    FriendCaseListLayer();
    kFriendCaseList m_kind = kFriendCaseListFriend;
    FriendStatus m_status = kFriendStatusFriend;
    engine::TableView* m_table = nullptr;  // child
};
