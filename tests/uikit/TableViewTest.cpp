// Engine table view: cell reuse, fill order, touches, long tap, deceleration
// and clipping.
#include <gtest/gtest.h>

#include <set>

#include "UiKitTestSupport.h"
#include "engine/render/RecordingRenderer.h"
#include "engine/ui/TableView.h"

namespace {

// Rows of 50 units; records what the table asks and tells.
class Rows : public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    explicit Rows(unsigned count) : count(count) {}
    engine::Size cellSizeForTable(engine::TableView*) override { return engine::Size(200, 50); }
    // Asks for a recycled cell first and makes one only when there is none. The created counter
    // thus counts real allocations, which is how the reuse test tells recycling from making new
    // cells.
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override {
        engine::TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = engine::TableViewCell::create();
            ++created;
        }
        cell->setContentSize(engine::Size(200, 50));
        return cell;
    }
    unsigned numberOfCellsInTableView(engine::TableView*) override { return count; }
    void scrollViewDidScroll(engine::ScrollView*) override { ++scrolls; }
    void tableCellTouched(engine::TableView*, engine::TableViewCell* cell) override { note("touched", cell); }
    void tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) override { note("highlight", cell); }
    void tableCellUnhighlight(engine::TableView*, engine::TableViewCell* cell) override { note("unhighlight", cell); }
    // Writes one event such as "touched:0". A null cell becomes "none", since a long tap without a
    // touched row still calls the handlers.
    void note(const std::string& what, engine::TableViewCell* cell) {
        events.push_back(what + ":" + (cell ? std::to_string(cell->getIdx()) : std::string("none")));
    }

    // Tests change this between reloads to shrink or empty the list under a live table.
    unsigned count;
    int created = 0;
    int scrolls = 0;
    std::vector<std::string> events;
};

class TableViewTest : public uikittest::UiKitTest {
protected:
    // A 200 x 200 table at (100, 100) on the scene.
    engine::TableView* makeTable(Rows& rows) {
        // Four rows of 50 fill the 200-high view exactly, which is why the tests below expect sets
        // of four when the offset lies on a row edge.
        engine::TableView* table = engine::TableView::create(&rows, engine::Size(200, 200));
        table->setDelegate(&rows);
        table->setPosition(engine::Vec2(100, 100));
        scene->addChild(table);
        table->reloadData();
        return table;
    }
    // Collects the indexes that have a live cell. cellAtIndex gives null for a row that is
    // scrolled out and recycled, so the set shows what the table currently holds.
    static std::set<unsigned> shown(engine::TableView* table, unsigned count) {
        std::set<unsigned> out;
        for (unsigned i = 0; i < count; ++i)
            if (table->cellAtIndex(i)) out.insert(i);
        return out;
    }
};

TEST_F(TableViewTest, TopDownFillShowsTheFirstRowsAtTheTop) {
    Rows rows(20);
    engine::TableView* table = makeTable(rows);
    EXPECT_EQ(table->getContentSize(), engine::Size(200, 1000));
    // The content is 20 x 50 = 1000 high and y grows upwards, so showing its top needs an offset
    // of 200 - 1000 = -800. Row 0 then sits at y 1000 - 50 = 950.
    EXPECT_EQ(table->getContentOffset(), engine::Vec2(0, -800));
    EXPECT_EQ(shown(table, 20), (std::set<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), engine::Vec2(0, 950));
    EXPECT_EQ(table->indexFromOffset(engine::Vec2(10, 960)), 0u);
    EXPECT_EQ(table->indexFromOffset(engine::Vec2(10, 10)), 19u);
    // One unit beyond the content's height of 1000 belongs to no row.
    EXPECT_EQ(table->indexFromOffset(engine::Vec2(10, 1001)), engine::TableViewCell::kInvalidIndex);
}

TEST_F(TableViewTest, BottomUpFillAndHorizontalLists) {
    Rows rows(20);
    engine::TableView* table = makeTable(rows);
    // At offset -800 the view covers container y 800 to 1000. Counted from the bottom, those are
    // rows 16 to 19, and the cells are laid out again without a reload.
    table->setVerticalFillOrder(engine::TableViewVerticalFillOrder::BOTTOM_UP);
    // The offset stays: the lower end of the container now holds the last rows.
    EXPECT_EQ(shown(table, 20), (std::set<unsigned>{16, 17, 18, 19}));
    table->setContentOffset(engine::Vec2(0, 0));
    EXPECT_EQ(shown(table, 20), (std::set<unsigned>{0, 1, 2, 3}));
    EXPECT_EQ(table->cellAtIndex(0)->getPosition(), engine::Vec2(0, 0));

    Rows columns(10);
    engine::TableView* across = engine::TableView::create(&columns, engine::Size(300, 50));
    // Set before the reload, so the cells are laid out along x from the start: 10 x 200 = 2000
    // wide.
    across->setDirection(engine::ScrollViewDirection::HORIZONTAL);
    scene->addChild(across);
    across->reloadData();
    EXPECT_EQ(across->getContentSize(), engine::Size(2000, 50));
    EXPECT_EQ(across->getContentOffset(), engine::Vec2(0, 0));
    // The view is 300 wide and the columns 200, so column 1 is only half visible but still gets a
    // cell.
    EXPECT_EQ(shown(across, 10), (std::set<unsigned>{0, 1}));
    EXPECT_EQ(across->cellAtIndex(1)->getPosition(), engine::Vec2(200, 0));
}

TEST_F(TableViewTest, ScrolledOutCellsAreReusedWhenSavingMemory) {
    Rows rows(100);
    engine::TableView* table = makeTable(rows);
    // Scrolls from the top, 200 - 5000 = -4800, to the bottom in half-row steps. Between row edges
    // five rows overlap the view, so five cells are in use at most, and a sixth may be made before
    // one is freed.
    for (float y = -4800; y <= 0; y += 25) table->setContentOffset(engine::Vec2(0, y));
    EXPECT_LE(rows.created, 6);
    EXPECT_LE(table->usedCellCount(), 5u);
    EXPECT_EQ(shown(table, 100), (std::set<unsigned>{96, 97, 98, 99}));

    Rows kept(30);
    engine::TableView* all = makeTable(kept);
    // With saving off, cells that scroll out stay in use. Passing over all 30 rows leaves 30 used
    // cells and an empty free list.
    all->setIsSavingMemory(false);
    EXPECT_FALSE(all->getIsSavingMemory());
    for (float y = -1300; y <= 0; y += 25) all->setContentOffset(engine::Vec2(0, y));
    EXPECT_EQ(all->usedCellCount(), 30u);
    EXPECT_EQ(all->freedCellCount(), 0u);
}

TEST_F(TableViewTest, ReloadRecyclesAndKeepsTheOffsetInRange) {
    Rows rows(20);
    engine::TableView* table = makeTable(rows);
    table->setContentOffset(engine::Vec2(0, -100));
    // Three rows are only 150 high. The old offset of -100 no longer fits, and 200 - 150 = 50
    // lifts the short list to the upper edge of the view.
    rows.count = 3;
    table->reloadData();
    // Three rows in a 200-high view: the list stays at its top.
    EXPECT_EQ(table->getContentOffset(), engine::Vec2(0, 50));
    EXPECT_EQ(shown(table, 20), (std::set<unsigned>{0, 1, 2}));
    rows.count = 0;
    table->reloadData();
    EXPECT_EQ(table->usedCellCount(), 0u);
}

TEST_F(TableViewTest, TapHighlightsThenTouchesAndADragOnlyUnhighlights) {
    Rows rows(20);
    makeTable(rows);
    // Row 0 spans y 250..300 in the world.
    app.touchBegan(0, engine::Vec2(150, 280));
    app.touchEnded(0, engine::Vec2(150, 280));
    // The highlight is taken off before the touch is reported, so a handler that reacts to the
    // touch finds the row already plain.
    EXPECT_EQ(rows.events, std::vector<std::string>({"highlight:0", "unhighlight:0", "touched:0"}));

    rows.events.clear();
    app.touchBegan(0, engine::Vec2(150, 230));
    // A move of 30 turns the touch into a drag. The finger lifts over row 0, but only row 1, where
    // it went down, gets an event, and no row is touched.
    app.touchMoved(0, engine::Vec2(150, 260));
    app.touchEnded(0, engine::Vec2(150, 260));
    EXPECT_EQ(rows.events, std::vector<std::string>({"highlight:1", "unhighlight:1"}));

    rows.events.clear();
    app.tap(engine::Vec2(50, 280));  // outside the view
    EXPECT_TRUE(rows.events.empty());
}

TEST_F(TableViewTest, LongTapDeliversOnceAndTheLiftNothing) {
    Rows rows(20);
    engine::TableView* table = makeTable(rows);
    app.touchBegan(0, engine::Vec2(150, 280));
    // Called directly instead of waiting for the hold time. It delivers the touch and forgets the
    // cell, so the lift that follows has nothing left to report.
    table->LongTapAction();
    app.touchEnded(0, engine::Vec2(150, 280));
    EXPECT_EQ(rows.events, std::vector<std::string>({"highlight:0", "unhighlight:0", "touched:0"}));

    rows.events.clear();
    // With no finger down both handlers still run, with a null cell. Delegates have to accept
    // that.
    table->LongTapAction();
    EXPECT_EQ(rows.events, std::vector<std::string>({"unhighlight:none", "touched:none"}));
}

// A long tap whose first handler closes the list still reaches the second.
TEST_F(TableViewTest, LongTapMayCloseTheList) {
    struct Closing : Rows {
        Closing() : Rows(20) {}
        void tableCellUnhighlight(engine::TableView* table, engine::TableViewCell* cell) override {
            // Records the event first, because removing the table below may destroy the cell whose
            // index is read.
            Rows::tableCellUnhighlight(table, cell);
            table->removeFromParentAndCleanup(true);  // the scene held the table
            // Drops pending references in the middle of the call, so LongTapAction must itself
            // keep the table alive until the second handler has run.
            engine::AutoreleasePool::getInstance()->clear();
        }
    } rows;
    engine::TableView* table = makeTable(rows);
    // Clears the reference pending since create, leaving the scene as the table's holder.
    // Otherwise removing it would not put its lifetime to the test.
    engine::AutoreleasePool::getInstance()->clear();
    app.touchBegan(0, engine::Vec2(150, 280));
    table->LongTapAction();
    EXPECT_EQ(rows.events, std::vector<std::string>({"highlight:0", "unhighlight:0", "touched:0"}));
    // The finger lifts after the table has been closed, and the touch must not reach it any more.
    app.touchEnded(0, engine::Vec2(150, 280));
}

TEST_F(TableViewTest, FlingSlowsDownByTheSchedulerAndComesBackIntoRange) {
    Rows rows(20);
    engine::TableView* table = makeTable(rows);
    app.touchBegan(0, engine::Vec2(150, 200));
    app.touchMoved(0, engine::Vec2(150, 220));
    app.touchMoved(0, engine::Vec2(150, 260));
    app.touchEnded(0, engine::Vec2(150, 260));
    // The finger travels 60 units but the offset gains only 40, from -800 to -760: the first 20 do
    // not shift the content.
    EXPECT_EQ(table->getContentOffset().y, -760.0f);
    EXPECT_TRUE(table->isDecelerating());
    app.stepFrame();
    float afterOne = table->getContentOffset().y;
    // The first frame after the lift carries on by the last move's 40 units, and later frames slow
    // down.
    EXPECT_FLOAT_EQ(afterOne, -720.0f);
    app.runFor(2.0f);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_FALSE(table->isAnimating());
    float end = table->getContentOffset().y;
    EXPECT_GT(end, -800.0f);
    EXPECT_LE(end, 0.0f);

    // Pulled past the top end and let go without speed: put back.
    table->setContentOffset(engine::Vec2(0, -900));
    // A touch without a move leaves no speed. The lift only brings the list back to the nearest
    // limit, -800, within half a second.
    app.touchBegan(0, engine::Vec2(150, 200));
    app.touchEnded(0, engine::Vec2(150, 200));
    app.runFor(0.5f);
    EXPECT_EQ(table->getContentOffset(), engine::Vec2(0, -800));
}

TEST_F(TableViewTest, DrawingIsClippedToTheView) {
    Rows rows(5);
    makeTable(rows);
    app.stepFrame();
    bool found = false;
    for (const auto& command : app.renderer().commands()) {
        if (command.kind == engine::RecordedCommand::Kind::PushScissor) {
            // The clip is in world coordinates, so it starts at the table's position and has the
            // size of the view, not of the 250-high content.
            EXPECT_EQ(command.scissor, engine::Rect(100, 100, 200, 200));
            found = true;
        }
    }
    // Without this the test would pass when no scissor is pushed at all.
    EXPECT_TRUE(found);
}

TEST_F(TableViewTest, GoneDataSourceAndDelegateAreNotAsked) {
    engine::TableView* table = nullptr;
    {
        Rows rows(20);
        table = makeTable(rows);
    }
    // The rows are destroyed but the table is still on the scene. Scrolling, reloading and tapping
    // would each normally call them, so all three are tried.
    table->setContentOffset(engine::Vec2(0, -500));
    table->reloadData();
    app.tap(engine::Vec2(150, 280));
    EXPECT_EQ(table->usedCellCount(), 0u);
}

}  // namespace
