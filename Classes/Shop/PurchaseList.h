// The shop menu: four things for the Zelt coin (the two battle items, five
// more friend places, five more unit places), the way to the coin shop and
// the legal notice. While the player's age is not given, the birth-month
// entry comes first and continues to the coin shop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class TableView;
}
class RecordTable;
class ZVLabel;

enum PurchaseType {
    kPurchaseTypeStorm = 0,
    kPurchaseTypeCharge = 1,
    kPurchaseTypeFriend = 2,
    kPurchaseTypeUnit = 3,
};

class PurchaseList : public engine::Layer {
public:
    static constexpr int kTouchPriority = -127;
    static constexpr int kCoinTabTag = 7101;  // the tab that opens the coin shop

    struct PurchaseData {
        std::string title;
        std::string description;
        std::string icon;
        PurchaseType type;
        int holdingsCategory;  // item category type counted, 0 for none
    };

    static PurchaseList* create();
    ~PurchaseList() override;
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    void showList();
    void onPushedCoin();
    void onPushedCoinButton(engine::Ref* sender, engine::ControlEvent event) { onPushedCoin(); }
    void onPushedHeaderBack();
    void onPushedLaw(engine::Ref* sender, engine::ControlEvent event);
    void onPushedDetails(engine::Ref* sender, engine::ControlEvent event);
    void respondPurchase(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void respondAddFriendPurchase(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void respondAddUnitPurchase(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    // The quantity of the last held item whose template has the category type; 0 when none.
    static int holdingsOf(int categoryType);
    // The "rareshop" article of a type.
    static int articleOf(PurchaseType type);
    static const char* nameOf(PurchaseType type);
    static const char* iconOf(PurchaseType type);
    void refreshHoldings();

    const std::vector<PurchaseData>& getEntries() const { return m_entries; }
    engine::TableView* getTableView() const { return m_view; }

private:
    void buildCell(engine::Node* cell, unsigned index);
    void respondLimit(engine::network::HttpResponse* response, bool friends);

    std::vector<PurchaseData> m_entries;
    std::unique_ptr<RecordTable> m_source;
    engine::TableView* m_view = nullptr;
    ZVLabel* m_stormLabel = nullptr;   // retained
    ZVLabel* m_chargeLabel = nullptr;  // retained
    bool m_closed = false;
};
