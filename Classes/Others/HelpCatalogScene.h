// The help screens: the catalogue of categories each followed by its
// articles, and an article with its title and scrolling text; both open the
// inquiry popup.
#pragma once

#include <string>
#include <vector>

#include "Misc/TableViewController.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"
#include "engine/ui/ScrollView.h"

// A forward declaration is enough here because the header only holds a pointer to it.
class ScrollBar;

// The layer is its own table controller: the overrides below answer the table's questions about
// rows and receive its touches.
class HelpCatalogLayer : public engine::Layer, public TableViewController {
public:
    static constexpr int kArticleIds = 1000000;
    static constexpr int kRowTag = 40;
    static HelpCatalogLayer* create();
    bool init() override;
    void onExit() override;

    unsigned numberOfCellsInTableView(engine::TableView* table) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void scrollViewDidScroll(engine::ScrollView* view) override;

    void onPushedInquiry(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack();

    const std::vector<std::string>& getNames() const { return m_names; }
    const std::vector<int>& getIds() const { return m_ids; }
    engine::TableView* getTable() const { return m_table; }

private:
    // Being private, the constructor leaves create() as the way for outside code to get an
    // instance.
    HelpCatalogLayer();
    std::vector<std::string> m_names;
    std::vector<int> m_ids;
    // A plain pointer that does not keep the table alive; it is valid only while the table stays
    // in the node tree.
    engine::TableView* m_table = nullptr;  // child
};

class HelpCatalogScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    static HelpCatalogScene* create();
    // Gives null when no child carries the tag or when that child is of another type, so callers
    // must check the result.
    HelpCatalogLayer* getLayer() const { return dynamic_cast<HelpCatalogLayer*>(getChildByTag(kLayerTag)); }
};

class HelpDetailLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static HelpDetailLayer* create(int helpId);
    // Declaring this overload would hide the init() of the base class. The using declaration in
    // the private section brings it back for use inside the class, while outside callers cannot
    // start the layer without an article id through this type.
    virtual bool init(int helpId);
    void onExit() override;
    void scrollViewDidScroll(engine::ScrollView* view) override;
    // Empty because zooming needs no reaction here.
    void scrollViewDidZoom(engine::ScrollView* view) override {}
    void onPushedInquiry(engine::Ref* sender, engine::ControlEvent event);
    void onPushedHeaderBack();

    const std::string& getName() const { return m_name; }
    const std::string& getText() const { return m_text; }

private:
    using engine::Layer::init;
    std::string m_name;
    std::string m_text;
    engine::ScrollView* m_scrollView = nullptr;  // child
    ScrollBar* m_scrollBar = nullptr;
};

class HelpDetailScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    static HelpDetailScene* create(int helpId);
    HelpDetailLayer* getLayer() const { return dynamic_cast<HelpDetailLayer*>(getChildByTag(kLayerTag)); }
};
