/*
 * Builds the rows of a friend table on demand from whatever the data stores hold at that moment.
 * The list kind is fixed in init and decides the source array, the cell class and the height of
 * the view. The table asks for the row count and then for single rows; both answers read the
 * source again through sourceOf, so no copy of the list is kept here. Each row asks createCase for
 * its entries and leaves a gap where it returns null.
 */
#include "Friend/FriendCaseListLayer.h"

#include "Data/FriendManager.h"
#include "Data/QuestRescueUser.h"
#include "Data/QuestRescueUserManager.h"
#include "Friend/FriendCase.h"
#include "Misc/misc.h"
#include "engine/ui/TableView.h"

namespace {

constexpr int kRowTag = 40;

// Turns a null list into an empty array so that callers can use count() directly. An empty source
// still gives rowCount(0) = 0 / 2 + 1 = 1 row, with no cells in it.
engine::Array* orEmpty(engine::Array* list) { return list ? list : engine::Array::create(); }

bool isRescueKind(kFriendCaseList kind) {
    return kind == kFriendCaseListRescuedFriend || kind == kFriendCaseListRescuedNotFriend;
}

}  // namespace

// A table row measures 900 by 130 design units, which leaves 450 for each of the two cells placed
// side by side in tableCellAtIndex.
FriendCaseListLayer::FriendCaseListLayer()
    : TableViewController(engine::Size(misc::getScreenRate(900), misc::getScreenRate(130))) {}

FriendCaseListLayer* FriendCaseListLayer::create(kFriendCaseList kind) {
    auto* layer = new FriendCaseListLayer();
    if (!layer->init(kind)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendCaseListLayer::init(kFriendCaseList kind) {
    if (!engine::Layer::init()) return false;
    // Set before attachTable, because the table's callbacks pick their source by m_kind.
    m_kind = kind;
    // Visitor, search and rescue lists also get kFriendStatusFriend, so the status alone does not
    // identify the list; sourceOf goes by the kind.
    m_status = kind == kFriendCaseListRequesting  ? kFriendStatusRequestSent
               : kind == kFriendCaseListAccept ? kFriendStatusRequestReceived
                                               : kFriendStatusFriend;
    float height = 370;
    if (kind == kFriendCaseListVisitor) height = 380;
    if (isRescueKind(kind)) {
        int device = misc::getDeviceType();
        // With rows 130 high, 270 shows two whole rows and 135 shows one.
        height = device == 0 || device == 3 ? 270 : 135;
    }
    TablePlace place;
    place.viewSize = engine::Size(misc::getScreenRate(910), misc::getScreenRate(height));
    // The rescue lists lie at (16, 60) of the rescue window; their table sits just above that.
    place.position = misc::getScreenXyIgnoredBorder(27, isRescueKind(kind) ? 5 : 0);
    place.scrollBarZ = kScrollBarDepth;
    m_table = attachTable(this, place);
    return m_table != nullptr;
}

void FriendCaseListLayer::onExit() {
    detachTable(m_table);
    engine::Layer::onExit();
}

// Search has no source of its own and shares the friend list. The rescue kinds yield
// QuestRescueUser entries where createCase expects them, so a new kind must be matched in both
// methods.
engine::Array* FriendCaseListLayer::sourceOf(kFriendCaseList kind) {
    FriendManager* friends = FriendManager::sharedInstance();
    QuestRescueUserManager* rescuers = QuestRescueUserManager::sharedInstance();
    switch (kind) {
        case kFriendCaseListRequesting: return orEmpty(friends->getFriendListAsCcarray(kFriendStatusRequestSent));
        case kFriendCaseListAccept: return orEmpty(friends->getFriendListAsCcarray(kFriendStatusRequestReceived));
        case kFriendCaseListVisitor: return orEmpty(friends->getVisitorListAsCcarray());
        case kFriendCaseListRescuedFriend: return orEmpty(rescuers->getQuestRescuedFriend());
        case kFriendCaseListRescuedNotFriend: return orEmpty(rescuers->getQuestRescuedNotFriend());
        case kFriendCaseListFriend:
        case kFriendCaseListSearch:
        default: return orEmpty(friends->getFriendListAsCcarray(kFriendStatusFriend));
    }
}

// An index past the end gives null rather than an error, which lets a row ask for both its slots
// when the count is odd. An entry of an unexpected class also gives null. Rescue entries are first
// turned into a Friend record, since the cells accept nothing else.
FriendCase* FriendCaseListLayer::createCase(kFriendCaseList kind, engine::Array* source, unsigned index) {
    if (!source || index >= source->count()) return nullptr;
    engine::Ref* entry = source->objectAtIndex(index);
    if (isRescueKind(kind)) {
        auto* user = dynamic_cast<QuestRescueUser*>(entry);
        Friend* record = user ? Friend::createWithRescueUser(user) : nullptr;
        if (!record) return nullptr;
        if (kind == kFriendCaseListRescuedFriend) return FriendRescueCase::create(record, record->getId());
        return NotFriendRescueCase::create(record);
    }
    auto* record = dynamic_cast<Friend*>(entry);
    if (!record) return nullptr;
    switch (kind) {
        case kFriendCaseListFriend: return FriendVisitCase::create(record, true, true);
        case kFriendCaseListRequesting: return FriendRequestingCase::create(record);
        case kFriendCaseListAccept: return FriendAcceptCase::create(record);
        case kFriendCaseListVisitor: return FriendVisitCase::create(record, false, true);
        case kFriendCaseListSearch: return FriendRequestCase::create(record);
        default: return nullptr;
    }
}

unsigned FriendCaseListLayer::numberOfCellsInTableView(engine::TableView*) {
    // Three entries give 3 / 2 + 1 = 2 rows, the second half filled; four give 3 rows, and the
    // last asks for entries 4 and 5 and finds neither.
    return rowCount(sourceOf(m_kind)->count());
}

engine::TableViewCell* FriendCaseListLayer::tableCellAtIndex(engine::TableView*, unsigned idx) {
    // Rows are built anew from the current source every time.
    engine::TableViewCell* cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    engine::Node* row = engine::Node::create();
    cell->addChild(row, 0, kRowTag);
    engine::Array* source = sourceOf(m_kind);
    for (unsigned n = 0; n < kCellsPerRow; ++n) {
        // Row 1 asks for entries 2 and 3 and puts them at x 0 and 450. A missing entry is skipped
        // without moving the other one.
        FriendCase* friendCase = createCase(m_kind, source, idx * kCellsPerRow + n);
        if (!friendCase) continue;
        friendCase->setPosition(misc::getScreenXyIgnoredBorder(450.0f * n, 0));
        row->addChild(friendCase, 0, static_cast<int>(n));
    }
    return cell;
}

void FriendCaseListLayer::scrollViewDidScroll(engine::ScrollView* view) { TableViewController::scrollViewDidScroll(view); }
