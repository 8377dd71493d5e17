// The weapon list: the equipment list (EquipmentListScene.h) for weapons,
// with the weapon cards, the weapon sort orders stored under
// "sortweaponmode", and the weapon tuning, sale and detail popups.
#pragma once

#include <string>

#include "Equipment/EquipmentListScene.h"

class WeaponTemplate;

class WeaponListTVC : public EquipmentListTVC {
public:
    WeaponListTVC(const engine::Size& cellSize, int mode, EquipmentListLayer* layer)
        : EquipmentListTVC(cellSize, mode, layer) {}
    void refreshDataManager() override;
    EquipmentCardFacts factsOf(const std::string& itemId) const override;
};

class WeaponListLayer : public EquipmentListLayer {
public:
    static constexpr const char* kSortKey = "sortweaponmode";

    static WeaponListLayer* create();
    void onEnter() override;
    void onSort(engine::Ref*, engine::ControlEvent) override;
    void createHeaderFooter() override;
    void showReinforceLayer(int row) override;
    void showSellLayer() override;
    void sortingEquipments(int order) override;
    void reapplyOrder() override;
    void showDetail(const std::string& itemId) override;
    void openTuning(const std::string& itemId) override;
    const char* refusalText() const override;

    // The template of a held weapon, or null.
    static WeaponTemplate* templateOf(const std::string& weaponId);

protected:
    EquipmentListTVC* createController(const engine::Size& cellSize) override;
};
