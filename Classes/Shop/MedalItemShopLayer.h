// The right half of the medal tab: the items that can be had for medals, each
// with an exchange button. The server checks the medal balance.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class RecordTable;

class MedalItemShopLayer : public engine::Layer {
public:
    static constexpr int kButtonTagBase = 100;
    static MedalItemShopLayer* create();
    ~MedalItemShopLayer() override;
    bool init() override;

    void onPushedBuyItem(engine::Ref* sender, engine::ControlEvent event);
    void onPushedAgreeBuyItem();
    void onPushedDisAgreeBuyItem();
    void onRespondBuyItem();

    engine::Array* getArticles() const { return m_articles; }
    int getPressedIndex() const { return m_index; }
    engine::TableView* getTableView() const { return m_view; }
    void buildCell(engine::Node* cell, unsigned index);
    // Every thing of the article row `index` belongs to, "name ×quantity", joined by the separator.
    std::string articleText(unsigned index, const std::string& separator) const;

private:
    engine::Array* m_articles = nullptr;
    int m_index = -1;
    std::unique_ptr<RecordTable> m_source;
    engine::TableView* m_view = nullptr;
};
