// The purchase popup of the shop menu.
#pragma once

#include <string>

#include "Shop/PurchaseList.h"
#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}
class DialogLayer;
class ZVLabel;

// The purchase popup of one thing: a count (1 to 99; always 1 for the place
// extensions), a confirmation, then one request answered to the shop menu.
class PurchasePopup : public engine::Layer {
public:
    static PurchasePopup* create(PurchaseType type);
    bool initWith(PurchaseType type);
    void addBuyCount(engine::Ref* sender, engine::ControlEvent event);
    void reduceBuyCount(engine::Ref* sender, engine::ControlEvent event);
    void showConfirm();
    void onAgreePurchase();
    void onBack();
    void onBackButton(engine::Ref* sender, engine::ControlEvent event) { onBack(); }
    engine::ControlButton* getCloseSpot() const { return m_closeSpot; }
    int getCount() const { return m_count; }
    PurchaseType getType() const { return m_type; }
    // The request of the current count: path, method (1 POST, 2 PUT), body and tag.
    struct Request { std::string path; int method; std::string body; std::string tag; };
    Request request() const;

private:
    void refresh();
    int m_count = 1;
    int m_price = 1;
    ZVLabel* m_totalLabel = nullptr;
    ZVLabel* m_countLabel = nullptr;
    std::string m_name;
    PurchaseType m_type = kPurchaseTypeStorm;
    bool m_done = false;
    engine::ControlButton* m_closeSpot = nullptr;  // the invisible close button on the window
    engine::WeakRef<DialogLayer> m_dialog;  // the count window, closed with the popup
};
