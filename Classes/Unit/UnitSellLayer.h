// The confirmation of a unit sale: the chosen units (up to ten), the gold
// before and after, and one request that sells them all; after the answer
// the unit list below is refreshed and the popup closes.
#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
namespace network {
class HttpClient;
}
}  // namespace engine
class ZVLabel;

class UnitSellLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kSlots = 10;
    static constexpr const char* kTag = "SALE_UNIT";
    static constexpr const char* kPath = "sale/update";
    static constexpr const char* kSortKey = "sortunitmode";
    static constexpr int kDefaultSort = 19;

    // Ids no longer held are left out; null when none is left.
    static UnitSellLayer* create(const std::vector<std::string>& ids);
    virtual bool init(const std::vector<std::string>& ids);

    void onSell();
    void onClose();
    void putSell();
    void putSellComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    static std::string saleBody(const std::vector<std::string>& ids);

    // ---- inspection ----
    const std::vector<std::string>& getIds() const { return m_ids; }
    const std::vector<std::string>& getThumbnails() const { return m_thumbnails; }
    int getOwnedGold() const { return m_owned; }
    int getTotal() const { return m_total; }
    std::string getCountText() const;
    std::string getTotalText() const;
    std::string getAfterText() const;

private:
    void showWindow();
    void showContent();
    void onSellButton(engine::Ref*, engine::ControlEvent) { onSell(); }
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClose(); }

    std::vector<std::string> m_ids;
    std::vector<std::string> m_thumbnails;
    int m_owned = 0;
    int m_total = 0;
    ZVLabel* m_count = nullptr;
    ZVLabel* m_totalLabel = nullptr;
    ZVLabel* m_after = nullptr;
};
