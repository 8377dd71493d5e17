// Customisation of a unit at its maximum level into its customised form, for
// custom parts: the popup shows the level needed and each part with the
// quantity held and needed, sends the request when every requirement is met,
// lays the customisation cut-in over the unit list and closes.
#pragma once

#include <string>
#include <vector>

#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"
#include "Unit/UnitGrowthRules.h"

namespace engine {
class ControlButton;
class Sprite;
namespace network {
class HttpClient;
}
}  // namespace engine
class Unit;
class ZVLabel;

class UnitEvolutionLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonPriority = -200;
    static constexpr const char* kTag = "EVO_UNIT";
    static constexpr const char* kPath = "card/evolve";

    // Null when the id names no held unit.
    static UnitEvolutionLayer* create(const std::string& id);
    virtual bool init(const std::string& id);

    void onOk();
    void onClose();
    void putUnit();
    void putUnitComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void updateWindow();

    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    // The requirements of a unit from the master data and the player's items.
    static UnitGrowthRules::Evolution requirementsOf(const Unit* unit);
    static std::string evolveBody(int resultCardId, const std::string& unitId);

    // ---- inspection ----
    const UnitGrowthRules::Evolution& getRequirements() const { return m_requirements; }
    int getResultCardId() const { return m_resultCardId; }
    engine::ControlButton* getOkButton() const { return m_ok; }
    std::string getMessage() const;
    std::string getLevelText() const;
    engine::Color3B getLevelColour() const;
    std::size_t getPartCount() const { return m_columns.size(); }
    std::string getHeldText(std::size_t part) const;
    engine::Color3B getHeldColour(std::size_t part) const;
    engine::Color3B getThumbnailColour(std::size_t part) const;
    float getColumnX(std::size_t part) const;  // fraction of the screen width

private:
    struct Column {
        engine::Sprite* thumbnail = nullptr;
        ZVLabel* name = nullptr;
        ZVLabel* held = nullptr;
        ZVLabel* needed = nullptr;
        float x = 0.0f;
    };
    Unit* unit() const;
    void showWindow();
    void showContent();
    void closeWindow();

    void onOkButton(engine::Ref*, engine::ControlEvent) { onOk(); }
    void onCloseButton(engine::Ref*, engine::ControlEvent) { onClose(); }

    std::string m_id;
    int m_cardId = 0;
    int m_resultCardId = 0;
    UnitGrowthRules::Evolution m_requirements;
    std::vector<Column> m_columns;
    ZVLabel* m_level = nullptr;
    ZVLabel* m_requiredLevel = nullptr;
    ZVLabel* m_message = nullptr;
    engine::ControlButton* m_ok = nullptr;
};
