// The sort popup of the unit lists: 21 orders; a click sorts the player's
// unit list (which stores the order under "sortunitmode") and refreshes the
// list that opened the popup.
#pragma once

#include "Misc/SortLayer.h"

class UnitSortLayer : public SortLayer {
public:
    enum Opener {
        kOpenerUnitList = 0,
        kOpenerEquipTarget = 1,
        kOpenerItemUnitList = 2,
    };
    static constexpr int kOrderCount = 21;

    static UnitSortLayer* create(int opener);
    void setOpener(int opener) { m_opener = opener; }
    int getOpener() const { return m_opener; }

    void CreateButtonTitle() override;
    void onClick(engine::Ref* sender, engine::ControlEvent event) override;

    // The title of order `order` (0..20), or null.
    static const char* titleOf(int order);

private:
    int m_opener = kOpenerUnitList;
};
