// The force-chip list: the equipment list (EquipmentListScene.h) for force
// chips, with the chip cards, the chip sort orders stored under
// "sortforcechipmode", and the chip tuning, sale and detail popups.
#pragma once

#include <string>

#include "Equipment/EquipmentListScene.h"

class ForcechipListTVC : public EquipmentListTVC {
public:
    ForcechipListTVC(const engine::Size& cellSize, int mode, EquipmentListLayer* layer)
        : EquipmentListTVC(cellSize, mode, layer) {}
    void refreshDataManager() override;
    EquipmentCardFacts factsOf(const std::string& itemId) const override;
};

class ForcechipListLayer : public EquipmentListLayer {
public:
    static constexpr const char* kSortKey = "sortforcechipmode";

    static ForcechipListLayer* create();
    void onEnter() override;
    void onSort(engine::Ref*, engine::ControlEvent) override;
    void createHeaderFooter() override;
    void showReinforceLayer(int row) override;
    void showSellLayer() override;
    void sortingEquipments(int order) override;
    void reapplyOrder() override;
    void showDetail(const std::string& itemId) override;
    void openTuning(const std::string& itemId) override;
    bool mayTune(const std::string& itemId) override;
    const char* refusalText() const override;

    // The name of a held chip's template ("" when unknown).
    static std::string nameOf(const std::string& chipId);

protected:
    EquipmentListTVC* createController(const engine::Size& cellSize) override;
};
