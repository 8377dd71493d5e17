// The base of the sale confirmation popups of the equipment lists: a modal
// window with the icons of the items picked for sale, the price, the gold
// before and after, and Cancel and Sell buttons. Subclasses (one per kind of
// equipment) price and draw each item, send the request and read the answer;
// the base lays the window out and guards the buttons.
//
// The selection is the list screen's own array (not a copy); ids the
// subclass no longer knows (an item used up since it was picked) are dropped
// from it before the window and the request are made.
#pragma once

#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

enum SellLayerType {
    kSellLayerTypeForceChip = 1,
    kSellLayerTypeWeapon = 2,
};

namespace JP {

// Fixed texts of the sale confirmations.
constexpr const char* TXT_SELL_EXCHANGE_CHECK = "%dゼルトゴールドと交換しますか？";
constexpr const char* TXT_SELL_BEFORE = "売却前";
constexpr const char* TXT_SELL_AFTER = "売却後";
constexpr const char* TXT_SELL_COMPLETE = "%ldゴールド→ %ldゴールド";

}  // namespace JP

class SellLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -130;
    static constexpr int kCancelTouchPriority = -131;
    static constexpr int kSellTouchPriority = -132;
    static constexpr int kSellSe = 9006;
    static constexpr int kCancelSe = 9001;
    static constexpr int kIconsPerRow = 5;
    static constexpr const char* kPathSale = "sale/update";

    // A maker of the popup of one type; the equipment lists register theirs.
    using Maker = SellLayer* (*)();
    static void registerType(int type, Maker maker);
    // The popup of `type` for `selection` (null for an unknown type, a null selection or a failed init).
    static SellLayer* createWithArray(int type, engine::Array* selection);

    ~SellLayer() override;
    virtual bool initWithArray(engine::Array* selection);
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onExit() override;

    void onClickSell(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onClickCancel(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);

    // ---- what subclasses supply ----
    // True when the item of `uniqueId` is still held.
    virtual bool isHeld(const std::string& uniqueId) const = 0;
    virtual void createIcons() = 0;
    virtual void close() = 0;
    virtual void sellRequest() = 0;
    virtual void sellRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response) = 0;

    // ---- inspection ----
    bool isBusy() const { return m_busy; }
    engine::Array* getSelection() const { return m_selection; }
    long getGoldBefore() const { return m_goldBefore; }
    long getPriceTotal() const { return m_priceTotal; }
    // Where icon `index` sits in the icon layer (screen-rate units): five a row, rows going down.
    static engine::Vec2 iconPosition(int index);
    // The request body: {"things": {thingKey: [{"id": id, "quantity": 1}, ...]}} in selection order.
    std::string saleBody(const std::string& thingKey) const;

protected:
    void showWindow();
    void createUI();
    // The icon layer, count line, exchange question, arrow and the gold before and after; `countLine` is
    // the subclass's text with the selection count filled in.
    void layOutWindow(const std::string& countLine);
    // Sends the sale when anything is selected (the busy flag stays set until the answer).
    void sendSale(const std::string& thingKey, const std::string& tag);

    bool m_busy = false;
    engine::Array* m_selection = nullptr;  // retained: the list screen's array
    long m_goldBefore = 0;
    long m_priceTotal = 0;
    engine::Node* m_iconLayer = nullptr;   // child

private:
    static std::map<int, Maker>& makers();
    void dropUnheld();
};
