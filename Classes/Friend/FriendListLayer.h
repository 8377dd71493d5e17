// An early friends list with placeholder rows: choose one (mode 1) or the
// requests not yet approved (mode 2, whose buttons only log).
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "engine/ui/TableView.h"

// Open it through the show functions: create alone neither attaches the layer to a scene nor
// stores callbacks.
class FriendListLayer : public engine::Layer, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    enum Mode { kModeSelectOne = 1, kModeNotAccepted = 2 };
    // Both modes have this many rows; at 140 units each they come to 1400 in a table 420 high, so
    // the list has to scroll.
    static constexpr int kRows = 10;
    static constexpr int kTouchPriority = -129;

    static FriendListLayer* create(Mode mode, const std::string& caption);
    // The base class's init without arguments is made private below, so outside code has to give a
    // mode.
    virtual bool init(Mode mode, const std::string& caption);
    void onExit() override;
    // Either pair may be null; the list then closes without calling anyone. Returns null when no
    // scene is running.
    static FriendListLayer* showSelectOne(const std::string& caption, engine::Ref* target, engine::SEL_CallFuncO select,
                                          engine::Ref* cancelTarget, engine::SEL_CallFunc cancel);
    static FriendListLayer* showNotAccepted();

    engine::Size cellSizeForTable(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override { return kRows; }
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrollViewDidScroll(engine::ScrollView* view) override {}
    void scrollViewDidZoom(engine::ScrollView* view) override {}

    void onPushedBack(engine::Ref* sender, engine::ControlEvent event);
    void onPushedAccept(engine::Ref* sender, engine::ControlEvent event);
    void onPushedReject(engine::Ref* sender, engine::ControlEvent event);
    Mode getMode() const { return m_mode; }
    engine::TableView* getTable() const { return m_table; }

private:
    using engine::Layer::init;
    Mode m_mode = kModeSelectOne;
    // Kept alive by the node tree, not by this pointer; null until init has made the table.
    engine::TableView* m_table = nullptr;
    // Held weakly so that an open list does not keep its caller alive; the pointer is tested
    // before the call.
    engine::WeakRef<engine::Ref> m_selectTarget;
    engine::SEL_CallFuncO m_select = nullptr;
    engine::WeakRef<engine::Ref> m_cancelTarget;
    engine::SEL_CallFunc m_cancel = nullptr;
};
