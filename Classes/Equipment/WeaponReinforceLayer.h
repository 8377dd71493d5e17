// Weapon tuning: the window for one target weapon, with the free weapons and
// force chips as materials on pages of ten, the success rate growing with
// every material picked, the material group and sort, and the request to the
// server, which decides the outcome.
#pragma once

#include <string>
#include <vector>

#include "Misc/SpriteScrollViewLayer.h"
#include "Equipment/EquipmentRules.h"
#include "Misc/SortLayer.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class LabelTTF;
}  // namespace engine
class WeaponReinforceLayer;

class WeaponReinforceListLayer : public SpriteScrollViewLayer {
public:
    enum SELECT_STATE { kSelectAll = 0, kSelectWeapons = 1, kSelectForceChips = 2 };
    static constexpr int kIconTag = 1000;  // + material index
    static constexpr int kPageTag = 200;   // + page
    static constexpr int kPerPage = 10;

    static WeaponReinforceListLayer* create(WeaponReinforceLayer* owner);
    bool init(WeaponReinforceLayer* owner);
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void createOverlay() override {}
    engine::Sprite* createBackground() override;
    engine::Array* createImages() override;

    void resetItemList(int group);
    void changeGroupe();
    void sortList(int order);
    void deselectAll();
    void onClickItemIcons(engine::Ref* sender, engine::ControlEvent);
    // Picks or unpicks material `index` (the icon's tint follows).
    void pick(int index);
    void updateProbability();
    void setTouchActive(bool on);

    const std::vector<EquipmentRules::Material>& getMaterials() const { return m_materials; }
    const std::vector<int>& getSelectList() const { return m_selection; }
    int getGroup() const { return m_group; }
    int getPageCountOfMaterials() const { return m_pageCount; }
    float getCorrection() const { return m_correction; }
    float getRate() const { return m_rate; }

private:
    void sortReflect();
    engine::ControlButton* iconAt(int index) const;
    void decorateIcon(engine::ControlButton* icon, const EquipmentRules::Material& m);

    int m_group = kSelectAll;
    int m_pageCount = 1;
    engine::WeakRef<WeaponReinforceLayer> m_owner;
    std::vector<EquipmentRules::Material> m_materials;
    std::vector<int> m_selection;  // material indices, in picking order
    std::vector<engine::ControlButton*> m_icons;  // children of the pages
    float m_correction = 0.0f;
    float m_rate = 0.0f;
};

class WeaponReinforceLayer : public engine::Layer, public SortedInterface {
public:
    static constexpr int kTouchPriority = -130;
    static constexpr const char* kSortKey = "sortreinforcemode";
    static constexpr const char* kPath = "passiveskill/strengthen";
    static constexpr const char* kTag = "PASSIVESKILL_STRENGTHEN";
    static constexpr int kMaxLevelCode = 1006007;

    static WeaponReinforceLayer* create(const std::string& uniqueId);
    bool init(const std::string& uniqueId);
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onExit() override;

    virtual const std::string& getWeaponId() const { return m_uniqueId; }
    virtual engine::LabelTTF* getSelectedLabel() const { return m_selectedLabel; }
    virtual engine::LabelTTF* getProbabilityLabel() const { return m_rateLabel; }
    virtual engine::LabelTTF* getCorrectLabel() const { return m_correctLabel; }
    virtual engine::ControlButton* getReinforceButton() const { return m_tuneButton; }
    void onReturn() override { setTouchActive(true); }
    bool sortingItems(int order) override;

    void onSortButton(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onChangeGroupe(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onClickReinforce(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onClickCancel(engine::Ref* = nullptr, engine::ControlEvent = engine::ControlEvent::TOUCH_UP_INSIDE);
    void requestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void setTouchActive(bool on);
    // True when the answer shows the target at a higher level than `levelBefore`.
    bool checkLevelUp(const picojson::value& answer, int levelBefore) const;
    // The request body of the current selection.
    std::string requestBody() const;

    // Read by the materials.
    int getTargetLevel() const { return m_level; }
    int getTargetRarity() const { return m_rarity; }
    WeaponReinforceListLayer* getListLayer() const { return m_list; }
    engine::Node* getBackground() const { return m_background; }
    // The labels and the Tune button after a change of the selection.
    void refreshSelection(int count, float rate, float correction);

private:
    void showWindow();
    void showContent();

    engine::Node* m_background = nullptr;
    WeaponReinforceListLayer* m_list = nullptr;
    std::string m_uniqueId;
    float m_rate = 0.0f;
    float m_correctionAtOpen = 0.0f;
    engine::LabelTTF* m_selectedLabel = nullptr;
    engine::LabelTTF* m_rateLabel = nullptr;
    engine::LabelTTF* m_correctLabel = nullptr;
    engine::ControlButton* m_tuneButton = nullptr;
    int m_level = 0;
    int m_rarity = 0;
    int m_weaponId = 0;
    bool m_busy = false;
    bool m_closing = false;
};
