// The coin shop: packs of the Zelt coin for real money through the store.
// Packs that would take the player over the month's spending limit of the
// player's age band are refused (under 16: 5000 yen, 16 to 19: 20000 yen, 20
// and older: none; no age given counts as under 16). Each pack is bought as
// the store product of its own product id. The purchase itself belongs to
// the purchase service, which keeps and posts the receipt.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class RecordTable;

class PurchaseLayer : public engine::Layer {
public:
    static constexpr int kButtonTagBase = 100;
    static constexpr int kTouchPriority = -128;

    static PurchaseLayer* create();
    // Makes a coin shop and adds it to the running scene.
    static PurchaseLayer* show();
    ~PurchaseLayer() override;
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // The limit of an age in yen; -1 for none.
    static int limitForAge(int age);
    // The index of the first pack refused: the first whose price passes the limit, or the count.
    static int purchaseStage(const std::vector<int>& prices, int age, int spent);
    void setPurchaseStage();

    void onPushedExchangeButton(engine::Ref* sender, engine::ControlEvent event);
    void onAgreePurchase();
    void onDisagreePurchase();
    void onPushedClose();
    // Called (the target held weakly) once, when the player closes the coin shop.
    void setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void onPushedItem();
    void onPushedItemButton(engine::Ref* sender, engine::ControlEvent event);
    void onPushedLaw(engine::Ref* sender, engine::ControlEvent event);
    void onPaymentCredited();
    void onPaymentFailed();
    void respondPaymentLimit(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // ---- inspection ----
    engine::Array* getPacks() const { return m_packs; }
    int getStage() const { return m_stage; }
    int getSpent() const { return m_spent; }
    int getPressedIndex() const { return m_index; }
    engine::TableView* getTableView() const { return m_view; }
    void buildCell(engine::Node* cell, unsigned index);

private:
    engine::Array* m_packs = nullptr;
    int m_index = -1;
    int m_spent = -1;
    int m_stage = 0;
    std::unique_ptr<RecordTable> m_source;
    engine::TableView* m_view = nullptr;
    bool m_closed = false;
    engine::WeakRef<engine::Ref> m_closeTarget;
    engine::SEL_CallFunc m_closeSelector = nullptr;
};
