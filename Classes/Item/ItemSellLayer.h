// The sale of some of one held item for gold: a quantity picked with arrow
// buttons between 1 and the held quantity, the gold before and after, and one
// request. After the answer (or the error dialog of a failure) the item list
// below rebuilds its rows and the popup closes.
#pragma once

#include <string>

#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}
class ItemTemplate;
class ZVLabel;

class ItemSellLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr const char* kTag = "SALE_UPDATE";
    static constexpr const char* kPath = "sale/update";

    // Null for an item the player does not hold or the master data does not know.
    static ItemSellLayer* create(int itemId);
    ~ItemSellLayer() override;
    virtual bool init(int itemId);
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    void onClickPlus();
    void onClickMinus();
    void update();
    void onClickOK();
    void onClickClose();
    void sellRequest();
    void networkRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The body of a sale of `quantity` of the stack `uniqueId`.
    static std::string saleBody(const std::string& uniqueId, int quantity);

    // ---- inspection ----
    int getQuantity() const { return m_quantity; }
    int getHeldQuantity() const { return m_held; }
    engine::ControlButton* getMinusButton() const { return m_minus; }
    engine::ControlButton* getPlusButton() const { return m_plus; }
    std::string getQuantityText() const;
    std::string getAfterText() const;
    bool isClosed() const { return m_closed; }

private:
    void onPlus(engine::Ref*, engine::ControlEvent) { onClickPlus(); }
    void onMinus(engine::Ref*, engine::ControlEvent) { onClickMinus(); }
    void onOk(engine::Ref*, engine::ControlEvent) { onClickOK(); }
    void onClose(engine::Ref*, engine::ControlEvent) { onClickClose(); }

    int m_itemId = 0;
    ItemTemplate* m_template = nullptr;  // retained
    int m_quantity = 1;
    int m_held = 0;
    engine::ControlButton* m_minus = nullptr;
    engine::ControlButton* m_plus = nullptr;
    ZVLabel* m_after = nullptr;
    ZVLabel* m_quantityLabel = nullptr;
    bool m_closed = false;
};
