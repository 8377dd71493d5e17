// The present box: the presents the server holds for the player (the first
// 50), each received alone or all at once; a popup lists what a receipt
// credited, then the box loads again. Back leads home.
#pragma once

#include <string>

#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class Sprite;
class TableView;
}  // namespace engine

// The list of the held presents, one cell each with its receive button.
class PresentboxScrollView : public engine::Layer, public TableViewController {
public:
    static constexpr int kButtonTagBase = 100;
    static constexpr int kCellTag = 30;

    static PresentboxScrollView* create();
    bool init() override;
    void onExit() override;

    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    // The present id of a row; empty out of range.
    std::string rowId(int row) const;

    void onPushedReceive(engine::Ref* sender, engine::ControlEvent event);
    void onRespondReceive();
    void onPushedOk();

    engine::TableView* getTableView() const { return m_table; }

private:
    PresentboxScrollView();
    engine::TableView* m_table = nullptr;  // child
};

// The receipt popup: what the last receipt credited.
class PresentboxResultScrollView : public engine::Layer, public TableViewController {
public:
    static PresentboxResultScrollView* create();
    bool init() override;
    void onExit() override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    engine::TableView* getTableView() const { return m_table; }

private:
    PresentboxResultScrollView();
    engine::Array* m_rows = nullptr;  // retained while on the stage
    engine::TableView* m_table = nullptr;
};

class PresentboxResultLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    // Made and laid on the running scene.
    static PresentboxResultLayer* show();
    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    void setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    // Runs the close callback, then removes the popup.
    void close();
    void onPushedOk(engine::Ref* sender, engine::ControlEvent event);

    engine::Node* getOkButton() const { return m_ok; }
    PresentboxResultScrollView* getList() const { return m_list; }

private:
    ENGINE_CREATE_FUNC(PresentboxResultLayer)
    engine::WeakRef<engine::Ref> m_target;
    engine::SEL_CallFunc m_selector = nullptr;
    engine::Node* m_ok = nullptr;
    PresentboxResultScrollView* m_list = nullptr;
    bool m_closed = false;
};

class PresentboxLayer : public engine::Layer {
public:
    static constexpr const char* kPresentCountKey = "presentCount";
    static constexpr int kListTag = 20;

    static PresentboxLayer* create();
    bool init() override;
    void onExit() override;

    void onRespondGetPresent();
    void onPushedReceiveAll();
    void onRespondReceiveAll();
    void onPushedOk();
    void onPushedHeaderBack();
    void goHome();

    PresentboxScrollView* getList() const;

    // The receipt's answer, for both ways of receiving: the error dialog, or
    // the popup whose close reloads the box.
    static void showReceipt(engine::Ref* reloader, engine::SEL_CallFunc reload);
    // A new box (it asks for the list again).
    static void reload();
};

class PresentboxScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 10;
    static PresentboxScene* create();
    PresentboxLayer* getLayer() const;
};
