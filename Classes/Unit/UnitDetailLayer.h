// The full-screen detail of one held unit, laid over the screen that opens
// it: picture, rarity, name, parties, the status window, three tabs (stats of
// both forms, the command skill, the element corrections as a radar) and the
// equipment slots. From here the player locks the unit or makes it the
// leader, opens level and skill training and the profile, and goes to the
// weapon or force-chip list.
//
// The layer keeps the unit's id, not the unit: every use looks the unit up
// again, so a replaced unit store never leaves it with a stale unit, and a
// unit that is gone closes the detail with a dialog.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Values.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class DrawNode;
class Sprite;
namespace network {
class HttpClient;
}
}  // namespace engine
class Unit;
class ZVLabel;

class UnitDetailLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr const char* kPathCardUpdate = "card/update";
    static constexpr const char* kTagUnitLock = "UNIT_LOCK";
    enum Tab { kTabStats = 1, kTabSkill = 2, kTabElements = 4 };
    static constexpr int kWeaponBoxTag = 8;
    static constexpr int kChipBoxTag = 16;
    static constexpr int kStatusRows = 9;

    // Null when the id is empty or names no held unit.
    static UnitDetailLayer* create(const std::string& id, int mode);
    ~UnitDetailLayer() override;
    bool init(const std::string& id, int mode);

    void onReinforce();
    void onSkillUp();
    void onIntroduction();
    void onWeaponEquip();
    void onChipEquip();
    void onLock();
    void onLeader();
    void onSkillList();
    void onStory();
    void putUnit();
    void putUnitComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void refresh();
    void updateTabLayer();
    void onBack();

    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // The "from" the equipment list is opened with for an opener mode (0 for none).
    static int equipmentFrom(int mode);
    // The request body of the lock and leader change.
    static std::string lockBody(const std::string& id, bool lock, bool leader);

    // ---- inspection ----
    const std::string& getUnitId() const { return m_id; }
    int getMode() const { return m_mode; }
    int getOpenTab() const { return m_tab; }
    bool getLockFlag() const { return m_lockFlag; }
    bool getLeaderFlag() const { return m_leaderFlag; }
    engine::ControlButton* getReinforceButton() const { return m_reinforceButton; }
    engine::ControlButton* getSkillUpButton() const { return m_skillUpButton; }
    engine::ControlButton* getLockButton() const { return m_lockButton; }
    ZVLabel* getLeaderMark() const { return m_leaderMark; }
    std::string getStatusValue(int row) const;
    engine::Node* getTabArea() const { return m_tabArea; }
    // Texts of the tab area's labels, top-down.
    std::vector<std::string> tabTexts() const;
    // The radar's vertices (radar node space) of the element tab; empty elsewhere.
    const std::vector<engine::Vec2>& getRadarVertices() const { return m_radar; }
    int getWeaponBoxCount() const { return m_weaponBoxes; }
    int getChipBoxCount() const { return m_chipBoxes; }
    std::vector<int> getPartyBadges() const { return m_badges; }
    bool isClosing() const { return m_closing; }

private:
    Unit* unit() const;
    void showContent();
    void buildStatusWindow();
    void buildDetailWindow();
    void buildButtons();
    void buildLockButton();
    void fillStatusValues();
    void updateButtonStates();
    void fillStatsTab(engine::Node* area, const engine::Size& size);
    void fillSkillTab(engine::Node* area, const engine::Size& size);
    void fillElementTab(engine::Node* area, const engine::Size& size);
    void layTabHeaders(engine::Node* area, const engine::Size& size);
    void refreshOpener(bool agree);
    // The unit is no longer held: a dialog, and the detail closes.
    void closeForMissingUnit();
    void closeAfterDialog();
    void removeSelf();

    void onReinforceButton(engine::Ref*, engine::ControlEvent) { onReinforce(); }
    void onSkillUpButton(engine::Ref*, engine::ControlEvent) { onSkillUp(); }
    void onIntroductionButton(engine::Ref*, engine::ControlEvent) { onIntroduction(); }
    void onLockButton(engine::Ref*, engine::ControlEvent) { onLock(); }
    void onLeaderButton(engine::Ref*, engine::ControlEvent) { onLeader(); }

    std::string m_id;
    int m_mode = 0;
    int m_cardId = 0;
    int m_tab = kTabStats;
    bool m_leaderFlag = false;
    bool m_lockFlag = false;
    bool m_closing = false;
    engine::Array* m_touchTargets = nullptr;  // retained
    std::vector<float> m_rates;
    std::vector<engine::Vec2> m_radar;
    std::vector<int> m_badges;
    int m_weaponBoxes = 0;
    int m_chipBoxes = 0;
    ZVLabel* m_values[kStatusRows] = {};
    ZVLabel* m_leaderMark = nullptr;
    engine::ControlButton* m_reinforceButton = nullptr;
    engine::ControlButton* m_skillUpButton = nullptr;
    engine::ControlButton* m_lockButton = nullptr;
    engine::Node* m_detailWindow = nullptr;
    engine::Node* m_tabArea = nullptr;
    engine::Node* m_weaponStrip = nullptr;
    engine::Node* m_chipStrip = nullptr;
};
