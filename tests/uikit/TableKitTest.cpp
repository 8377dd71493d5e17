// The game's table-view kit: row stores per controller, the default cell, the
// lists' table set-up, and the scroll bar.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Misc/DataManager.h"
#include "Misc/ScrollBar.h"
#include "Misc/TableViewCell.h"
#include "Misc/TableViewController.h"
#include "UiKitTestSupport.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TableView.h"

namespace {

// Puts engine tables and scroll views on the fixture's scene and checks what the kit makes of
// them. Ids added to a controller's store turn into rows when the table reloads, with the
// controller as data source; as delegate it also passes scrolling on to its bar. Controllers are
// plain C++ objects owned by the test, while tables, cells and bars are reference counted, so
// several tests check what happens when one side goes first. The scroll bar tests then move the
// content offset by hand, or let virtual time run, and compare the thumb's length, place and scale
// with worked numbers.
class TableKitTest : public uikittest::UiKitTest {};

TEST_F(TableKitTest, TwoListsKeepTheirOwnRows) {
    auto battleResult = std::make_unique<TableViewController>(engine::Size(300, 60));
    auto dialogList = std::make_unique<TableViewController>(engine::Size(200, 40));
    ASSERT_NE(battleResult->getDataManager(), dialogList->getDataManager());
    // The ids differ from the row indexes on purpose: a cell's text can then show whether it came
    // from the stored id or from the position in the list.
    for (int id : {11, 12, 13}) battleResult->getDataManager()->AddData(id);
    dialogList->getDataManager()->AddData(99);

    engine::TableView* first = engine::TableView::create(battleResult.get(), engine::Size(300, 200));
    engine::TableView* second = engine::TableView::create(dialogList.get(), engine::Size(200, 200));
    // Only the first table gets a delegate. Counting and filling rows needs just the data source
    // given to create.
    first->setDelegate(battleResult.get());
    scene->addChild(first);
    scene->addChild(second);
    first->reloadData();
    second->reloadData();
    EXPECT_EQ(first->getNumberOfCells(), 3u);
    EXPECT_EQ(second->getNumberOfCells(), 1u);

    // The dialog's list goes first; the result list keeps its rows.
    second->removeFromParentAndCleanup(true);
    dialogList.reset();
    first->reloadData();
    EXPECT_EQ(first->getNumberOfCells(), 3u);
    // Three rows of 60 make 180, which fits in the 200-high view, so row 2 has a live cell. Its
    // text carries the stored id 13, not the index 2.
    auto* cell = dynamic_cast<TableViewCell*>(first->cellAtIndex(2));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->getLabel()->getString(), "Cell 13");
    EXPECT_EQ(cell->getContentSize(), engine::Size(300, 60));

    // The controller gone, the table asks nobody.
    battleResult.reset();
    first->reloadData();
    EXPECT_EQ(first->getNumberOfCells(), 0u);
}

TEST_F(TableKitTest, RemoveAllDataReleasesTheTexts) {
    DataManager store;
    engine::String* text = engine::String::create("ロボ");
    // The test's own reference keeps the string alive after the store lets go, so its count can
    // still be read. Counts are compared with the value taken here, because create may leave a
    // reference of its own pending.
    text->retain();
    unsigned before = text->getReferenceCount();
    store.AddText(text);
    store.AddText(nullptr);
    store.AddData(7);
    // The store takes exactly one reference for each text it is given, and removeAllData gives it
    // back.
    EXPECT_EQ(text->getReferenceCount(), before + 1);
    EXPECT_EQ(store.getText(0), text);
    EXPECT_EQ(store.getText(1), nullptr);
    // Only one id is stored, so index 5 is out of range. It yields 0 instead of reading past the
    // end.
    EXPECT_EQ(store.getData(5), 0);
    // One call empties both the ids and the texts.
    store.removeAllData();
    EXPECT_EQ(store.getSize(), 0);
    EXPECT_EQ(store.getTextCount(), 0);
    EXPECT_EQ(text->getReferenceCount(), before);
    text->release();
}

TEST_F(TableKitTest, DefaultCellAndUnhighlight) {
    TableViewCell* cell = TableViewCell::create();
    ASSERT_NE(cell->getLabel(), nullptr);
    EXPECT_EQ(cell->getLabel()->getString(), "");
    EXPECT_FLOAT_EQ(cell->getLabel()->getFontSize(), 20.0f);
    // The highlight is an ordinary child known only by its tag. Unhighlighting looks it up by that
    // tag and removes it, and does not need the table, which is null here.
    cell->addChild(engine::Node::create(), 0, TableViewController::kHighlightTag);
    TableViewController controller(engine::Size(10, 10));
    controller.tableCellUnhighlight(nullptr, cell);
    EXPECT_EQ(cell->getChildByTag(TableViewController::kHighlightTag), nullptr);
    controller.tableCellUnhighlight(nullptr, nullptr);  // no cell: nothing

    // A list that cleared the cell's children leaves no dangling label behind.
    engine::RetainScope keep(cell);
    cell->removeAllChildrenWithCleanup(true);
    // Draining the pool drops references still waiting there, so the label is asked for when
    // nothing pending keeps it alive. The cell itself outlives the drain through keep.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(cell->getLabel(), nullptr);
}

// A list's table as the screens lay it out: fed and driven by its controller, placed, its rows loaded and
// its scroll bar held by the controller; unhooked, it asks nobody.
TEST_F(TableKitTest, AttachedTableIsPlacedLoadedAndUnhooked) {
    TableViewController controller(engine::Size(100, 300));
    for (int id : {1, 2, 3, 4, 5}) controller.getDataManager()->AddData(id);
    engine::Node* window = engine::Node::create();
    scene->addChild(window);
    // A filled-in place is all attachTable needs: it creates the table, sets these values, adds it
    // to the window and loads the rows, so no reloadData follows here.
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(250, 300);
    place.position = engine::Vec2(10, 175);
    place.z = 2;
    place.direction = engine::ScrollViewDirection::HORIZONTAL;
    place.fillOrder = engine::TableViewVerticalFillOrder::BOTTOM_UP;
    place.touchPriority = -129;
    place.scrollBarKind = 3;
    place.scrollBarZ = 5;
    engine::TableView* table = controller.attachTable(window, place);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getParent(), window);
    EXPECT_EQ(table->getZOrder(), 2);
    EXPECT_EQ(table->getPosition(), engine::Vec2(10, 175));
    EXPECT_EQ(table->getViewSize(), engine::Size(250, 300));
    EXPECT_EQ(table->getDirection(), engine::ScrollViewDirection::HORIZONTAL);
    EXPECT_EQ(table->getVerticalFillOrder(), engine::TableViewVerticalFillOrder::BOTTOM_UP);
    EXPECT_EQ(table->getTouchPriority(), -129);
    // All five stored rows are counted, although columns 100 wide cannot all fit in a view 250
    // wide.
    EXPECT_EQ(table->getNumberOfCells(), 5u);
    EXPECT_NE(table->cellAtIndex(0), nullptr);  // rows loaded: the first cells are shown
    ScrollBar* bar = controller.getScrollBar();
    ASSERT_NE(bar, nullptr);
    // The bar sits somewhere below the table, not necessarily as its direct child, so the walk
    // goes up parent by parent. It ends at null when the table is not an ancestor, and the check
    // then fails instead of looping.
    engine::Node* holder = bar->getParent();
    while (holder && holder != table) holder = holder->getParent();
    EXPECT_EQ(holder, table);
    EXPECT_EQ(bar->getKind(), 3);
    EXPECT_EQ(bar->getZOrder(), 5);

    // Detaching leaves the table on the window and the controller alive. The count of 0 after the
    // next reload therefore comes from the cut link, not from an emptied store.
    TableViewController::detachTable(table);
    TableViewController::detachTable(nullptr);  // no table: nothing
    table->reloadData();
    EXPECT_EQ(table->getNumberOfCells(), 0u);

    // Unplaced and without a bar, a list keeps the table's own defaults.
    TableViewController plain(engine::Size(100, 40));
    TableViewController::TablePlace bare;
    bare.viewSize = engine::Size(100, 200);
    // Kind 0 asks for no bar, so the controller's bar stays null.
    bare.scrollBarKind = 0;
    engine::TableView* list = plain.attachTable(window, bare);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), engine::ScrollViewDirection::VERTICAL);
    EXPECT_EQ(list->getVerticalFillOrder(), engine::TableViewVerticalFillOrder::TOP_DOWN);
    // Compared with a freshly created table, so the test does not depend on the value of the
    // engine's default priority.
    EXPECT_EQ(list->getTouchPriority(), engine::TableView::create(&plain, engine::Size(1, 1))->getTouchPriority());
    EXPECT_EQ(plain.getScrollBar(), nullptr);
    // Without a parent there is nowhere to put the table, and the result is null.
    EXPECT_EQ(plain.attachTable(nullptr, bare), nullptr);
    TableViewController::detachTable(list);
}

// ---- scroll bar ----

class ScrollBarTest : public uikittest::UiKitTest {
protected:
    // Adds a 300 x 200 view with the given content size to the scene, which keeps it alive for the
    // test.
    engine::ScrollView* view(const engine::Size& content, engine::ScrollViewDirection direction =
                                                               engine::ScrollViewDirection::VERTICAL) {
        engine::ScrollView* v = engine::ScrollView::create(engine::Size(300, 200));
        v->setDirection(direction);
        v->setContentSize(content);
        scene->addChild(v);
        return v;
    }
    // Catches the infinities and NaNs that a division by a zero content length or a zero scroll
    // range would leave in a node's geometry.
    static bool finite(engine::Node* node) {
        const engine::Vec2& p = node->getPosition();
        const engine::Size& s = node->getContentSize();
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(s.width) && std::isfinite(s.height);
    }
};

TEST_F(ScrollBarTest, ShownOnlyWhenTheContentIsAtLeastTheViewAndAlwaysFinite) {
    struct Case {
        float content;
        bool shown;
    } cases[] = {{0, false}, {100, false}, {200, true}, {800, true}};
    // Content 0 would divide by zero in the thumb length, and content 200 equals the view, so its
    // scroll range is 200 - 200 = 0. The equal case counts as shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        engine::ScrollView* v = view(engine::Size(300, c.content));
        ScrollBar* bar = ScrollBar::create(v, 1);
        ASSERT_NE(bar, nullptr);
        // Thumb and track live in the scrolled container, so they move with the content and the
        // thumb must be placed again after each scroll to stay in view.
        EXPECT_EQ(bar->getParent(), v->getContainer());
        EXPECT_EQ(v->getContainer()->getChildByTag(ScrollBar::kThumbTag), bar);
        EXPECT_EQ(v->getContainer()->getChildByTag(ScrollBar::kTrackTag), bar->getTrack());
        EXPECT_EQ(bar->isVisible(), c.shown);
        EXPECT_EQ(bar->getTrack()->isVisible(), c.shown);
        // Scrolls even where the content is too short to scroll, so that a hidden bar's numbers
        // are checked too.
        v->setContentOffset(engine::Vec2(0, -50));
        bar->Refresh();
        EXPECT_TRUE(finite(bar));
        EXPECT_TRUE(finite(bar->getTrack()));
        EXPECT_TRUE(std::isfinite(bar->getRatio()));
        EXPECT_TRUE(std::isfinite(bar->getThumbLength()));
    }
}

TEST_F(ScrollBarTest, ThumbFollowsTheOffset) {
    engine::ScrollView* v = view(engine::Size(300, 800));
    ScrollBar* bar = ScrollBar::create(v, 1);
    EXPECT_FLOAT_EQ(bar->getThumbLength(), 50.0f);  // 200 * 200 / 800
    const float w = misc::getScreenRate(40.5f);
    EXPECT_EQ(bar->getContentSize(), engine::Size(w * 0.5f, 50.0f));
    // The track spans the whole content, 800, and not just the visible 200.
    EXPECT_EQ(bar->getTrack()->getContentSize(), engine::Size(w / 1.5f, 800.0f));
    v->setContentOffset(engine::Vec2(0, -600));  // top end
    bar->Refresh();
    // At offset -600 the view starts at container y 600. The thumb of 50 can travel 200 - 50 = 150
    // within it, and 25 is half its length, so its upper edge meets the content's top at 800.
    EXPECT_FLOAT_EQ(bar->getPositionY(), 600.0f + 150.0f + 25.0f);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 300.0f - w * 0.5f);
}

TEST_F(ScrollBarTest, PulledPastTheEndShortensTheThumb) {
    engine::ScrollView* tall = view(engine::Size(300, 1200));
    ScrollBar* vertical = ScrollBar::create(tall, 1);
    // The vertical range is 1200 - 200 = 1000, so 1100 gives t = 1.1, past the end, and a ratio of
    // 0.989. The horizontal range is 1300 - 300 = 1000 as well, but there the same t gives 0.9.
    tall->setContentOffset(engine::Vec2(0, -1100));  // t = 1.1
    vertical->RefreshPosition();
    EXPECT_NEAR(vertical->getRatio(), 1.0f - 1.1f / 100.0f, 1e-5);

    engine::ScrollView* wide = view(engine::Size(1300, 200), engine::ScrollViewDirection::HORIZONTAL);
    ScrollBar* horizontal = ScrollBar::create(wide, 3);
    wide->setContentOffset(engine::Vec2(-1100, 0));  // t = 1.1
    horizontal->RefreshPosition();
    EXPECT_NEAR(horizontal->getRatio(), 0.9f, 1e-5);
    // RefreshPosition works out the ratio and RefreshScale applies it to the thumb's length, so
    // the position has to be refreshed first.
    horizontal->RefreshScale();
    EXPECT_NEAR(horizontal->getContentSize().width, horizontal->getThumbLength() * 0.9f, 1e-3);
}

TEST_F(ScrollBarTest, FadesOutAfterASecondAndComesBackOnScroll) {
    engine::ScrollView* v = view(engine::Size(300, 800));
    ScrollBar* bar = ScrollBar::create(v, 1);
    app.runFor(0.9f);
    EXPECT_FLOAT_EQ(bar->getScaleX(), 1.0f);
    // At 1.2 seconds the bar has shrunk to nothing across its width. Its length scale stays 1, so
    // hiding does not disturb the thumb length.
    app.runFor(0.3f);
    EXPECT_FLOAT_EQ(bar->getScaleX(), 0.0f);
    EXPECT_FLOAT_EQ(bar->getScaleY(), 1.0f);
    bar->Refresh();
    app.runFor(0.2f);
    EXPECT_FLOAT_EQ(bar->getScaleX(), 1.0f);
    // Two more seconds without scrolling do not hide it again.
    app.runFor(2.0f);
    EXPECT_FLOAT_EQ(bar->getScaleX(), 1.0f);
}

TEST_F(ScrollBarTest, ControllerRefreshesItsBarOnScroll) {
    TableViewController controller(engine::Size(300, 100));
    for (int i = 0; i < 10; ++i) controller.getDataManager()->AddData(i);
    engine::TableView* table = engine::TableView::create(&controller, engine::Size(300, 200));
    table->setDelegate(&controller);
    scene->addChild(table);
    table->reloadData();
    // Created after the reload, when the table already knows its content height of 10 x 100 =
    // 1000.
    ScrollBar* bar = ScrollBar::create(table, 1);
    controller.setScrollBar(bar);
    float before = bar->getPositionY();
    // Refresh is not called here: the table tells its delegate, the controller, which refreshes
    // the bar set on it. The offset moves from the top end, -800, to the middle of the range.
    table->setContentOffset(engine::Vec2(0, -400));
    EXPECT_NE(bar->getPositionY(), before);
}

}  // namespace
