// The party choice of mission preparation: one page per party (seven),
// showing the page's number and its five units, with arrows to the
// neighbouring pages. It stands where the party pages of the home screen's
// page scroller will go; preparation reads only the page shown.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

class MissionPartyPages {
public:
    virtual ~MissionPartyPages() = default;
    // The index 0..6 of the party page shown.
    virtual int getImageIndex() const = 0;
};

class MissionPartyPicker : public engine::Layer, public MissionPartyPages {
public:
    static constexpr const char* kDeckNoKey = "deck_No";
    static constexpr int kPageCount = 7;
    static constexpr int kButtonPriority = -128;
    static constexpr int kPageSe = 9004;

    // Opens on the page saved under "deck_No" (0 when it holds no valid page).
    static MissionPartyPicker* create();
    bool init() override;

    int getImageIndex() const override { return m_page; }
    // Shows page `page` (clamped into 0..6) and redraws its units.
    void setPage(int page);
    void refresh();
    // The page a stored value opens on: 0 outside 0..6.
    static int validPage(int stored);

    void onPushedPrev(engine::Ref* sender, engine::ControlEvent event);
    void onPushedNext(engine::Ref* sender, engine::ControlEvent event);

private:
    int m_page = 0;
    engine::Node* m_units = nullptr;  // child
};
