// The draw results: one entry per drawn card with its count and its values
// before and after the draw. One distinct card gets the large single view,
// any other draw a scrolling list. The back button returns to the lottery menu.
#pragma once

#include <memory>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class TableView;
}
class RecordTable;

class GachaResultLayer : public engine::Layer {
public:
    static constexpr int kBgm = 9014;
    ~GachaResultLayer() override;
    bool init(engine::Array* entries);
    virtual void createUi() {}
    void onEnter() override;
    void onPushedHeaderBack();
    engine::Array* getEntries() const { return m_entries; }

protected:
    engine::Array* m_entries = nullptr;  // retained
};

class GachaSingleResultLayer : public GachaResultLayer {
public:
    static GachaSingleResultLayer* create(engine::Array* entries);
    void createUi() override;
    // The window the values are on (inspection).
    engine::Node* getWindow() const { return m_window; }

private:
    engine::Node* m_window = nullptr;
};

// The list of the results: one cell per card.
class GachaResultScrollView : public engine::Layer {
public:
    static GachaResultScrollView* create(engine::Array* entries);
    ~GachaResultScrollView() override;
    bool init(engine::Array* entries);
    void onExit() override;
    engine::TableView* getTableView() const { return m_view; }
    // One cell's pictures and texts (shared with tests).
    static void buildCell(engine::Node* cell, engine::Dictionary* entry);

private:
    engine::Array* m_entries = nullptr;
    std::unique_ptr<RecordTable> m_source;
    engine::TableView* m_view = nullptr;
};

class GachaMultiResultLayer : public GachaResultLayer {
public:
    static GachaMultiResultLayer* create(engine::Array* entries);
    void createUi() override;
    GachaResultScrollView* getList() const { return m_list; }

private:
    GachaResultScrollView* m_list = nullptr;
};

class GachaResultScene : public engine::Scene {
public:
    // Null entries: the results of the last draw answer.
    static GachaResultScene* create(engine::Array* entries);
    GachaResultLayer* getLayer() const { return m_layer; }

private:
    GachaResultLayer* m_layer = nullptr;
};
