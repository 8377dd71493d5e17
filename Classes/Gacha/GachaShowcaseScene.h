// The units a lottery can give, the rarest first: picture, element, weapon
// type, name, stars and the hit points and attack of both forms.
#pragma once

#include <memory>
#include <vector>

#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace engine {
class TableView;
}
class RecordTable;

class GachaShowcaseLayer : public engine::Layer {
public:
    static GachaShowcaseLayer* create(int gachaId);
    ~GachaShowcaseLayer() override;
    bool init(int gachaId);
    void onExit() override;
    void onPushedHeaderBack();

    // The three-line stat block of one form: title, "HP :%d" and "ATK:%d".
    static void createLabelsByMode(engine::Node* cell, const engine::Vec2& point, const std::string& title, int hp,
                                   int attack);
    const std::vector<int>& getCardIds() const { return m_cardIds; }
    engine::TableView* getTableView() const { return m_view; }
    void buildCell(engine::Node* cell, unsigned index);

private:
    engine::Array* m_rows = nullptr;
    std::vector<int> m_cardIds;
    int m_gachaId = 0;
    std::unique_ptr<RecordTable> m_source;
    engine::TableView* m_view = nullptr;
};

class GachaShowcaseScene : public engine::Scene {
public:
    static GachaShowcaseScene* create(int gachaId);
    GachaShowcaseLayer* getLayer() const { return m_layer; }

private:
    GachaShowcaseLayer* m_layer = nullptr;
};
