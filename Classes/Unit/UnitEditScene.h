// Party editing: the seven parties as seven pages of five slots, swiped
// sideways or turned with the arrows. A tap on a slot opens the unit list in
// its party mode for that party; holding a filled slot for a second opens
// the unit's detail; the recommend button opens auto formation. The parties
// shown are the stored ones: this screen never changes them.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ZVLabel;

class UnitEditLayer : public engine::Layer {
public:
    static constexpr int kLayerTag = 100;
    static constexpr int kContainerTag = 400;
    static constexpr int kPageTagBase = 101;   // + party index
    static constexpr int kMarkerTagBase = 201; // + party index
    static constexpr int kStatusTagBase = 1600;
    static constexpr int kSlotTagBase = 3200;
    static constexpr int kMoreTagBase = 800;
    static constexpr int kPageCount = 7;
    static constexpr int kSlots = 5;
    static constexpr float kSwipeStep = 30.0f;
    static constexpr float kDragLimit = 1156.0f;
    static constexpr float kSettleSeconds = 0.3f;
    static constexpr float kLongPressSeconds = 1.0f;
    static constexpr int kTouchPriority = -128;

    static UnitEditLayer* create(int page, int fromOthers, int flag, const std::string& unitId);
    UnitEditLayer();
    ~UnitEditLayer() override;
    bool init(int page, int fromOthers, int flag, const std::string& unitId);
    void onEnter() override;
    void onExit() override;

    // Rebuilds the pages, markers and status panels from the stored parties.
    void refreshPartySelectionUI();

    // ---- buttons ----
    void onSwitchList(engine::Ref*, engine::ControlEvent);
    void onRecommend(engine::Ref*, engine::ControlEvent);
    void onMission(engine::Ref*, engine::ControlEvent);
    void onBack(engine::Ref*, engine::ControlEvent);
    void onLeftArrow(engine::Ref*, engine::ControlEvent);
    void onRightArrow(engine::Ref*, engine::ControlEvent);
    void onTapUnit(engine::Ref* sender, engine::ControlEvent);
    void onDragUnit(engine::Ref* sender, engine::ControlEvent);
    void onChooseUnit(engine::Ref* sender, engine::ControlEvent);
    void onMore(engine::Ref* sender, engine::ControlEvent);

    // ---- touches (the swipe) ----
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;

    // ---- inspection ----
    int getPage() const { return m_page; }
    bool isMoving() const { return m_moving; }
    bool isFromOthers() const { return m_fromOthers == 1; }
    int getVqBonus() const { return m_vqBonus; }
    engine::Node* getContainer() const { return m_container; }
    engine::ControlButton* getLeftArrow() const { return m_leftArrow; }
    engine::ControlButton* getRightArrow() const { return m_rightArrow; }
    engine::ControlButton* getNextButton() const { return m_nextButton; }
    engine::ControlButton* slotButton(int partyIndex, int slot) const;
    bool isRobotForm() const { return m_robotForm; }
    // The unit whose detail was opened last ("" before any).
    const std::string& getLastDetailId() const { return m_lastDetailId; }
    // The page's x that puts page `page` in the middle.
    float restingX(int page) const;

    // The energy bonus of party `partyIndex` (0..6) of the stored parties.
    static int partyVqBonus(int partyIndex);

private:
    using engine::Layer::init;
    void createUI();
    void registerAfterSlots();
    void createPartySelectionUI();
    void createPartySelectionContents(engine::Node* page, int partyIndex);
    void updateModeStatus();
    void updateVqBonus();
    void adjustArrow();
    void adjustPartySelectionLayer();
    void settle();
    void turnTo(int page);
    void longPressStep(float dt);
    void stopLongPress();
    void openDetail(const std::string& unitId, int opener);
    engine::Scene* missionPreparation() const;
    std::string unitAtTag(int tag, int base) const;

    int m_page = 1;
    int m_previousPage = 1;
    int m_fromOthers = 1;
    int m_flag = 0;
    std::string m_unitId;
    engine::Node* m_container = nullptr;  // child
    engine::Node* m_pages[kPageCount] = {};
    engine::ControlButton* m_leftArrow = nullptr;
    engine::ControlButton* m_rightArrow = nullptr;
    engine::ControlButton* m_nextButton = nullptr;
    ZVLabel* m_pageLabel = nullptr;
    ZVLabel* m_bonusLabel = nullptr;
    std::vector<engine::Sprite*> m_markers;
    std::vector<engine::Node*> m_statusPanels;  // children of the slots
    bool m_robotForm = true;
    float m_gap = 0;
    float m_pageWidth = 0;
    int m_vqBonus = 0;
    // Touch state.
    float m_touchStartX = 0;
    float m_lastX = 0;
    bool m_touching = false;
    bool m_moving = false;
    bool m_swipeLeft = false;
    bool m_swipeRight = false;
    float m_pressTime = 0;
    bool m_pressPending = false;
    bool m_pressFired = false;
    bool m_dragged = false;
    int m_pressedTag = 0;
    bool m_leaving = false;
    std::string m_lastDetailId;
};

class UnitEditScene : public engine::Scene {
public:
    // From the others menu (and the ways back of the unit list and equipment list).
    static UnitEditScene* create(int page, const std::string& unitId);
    // From mission preparation's party pages (flag 1).
    static UnitEditScene* createFromPartySelection(int page, int flag, const std::string& unitId);
    UnitEditLayer* getLayer() const;

private:
    static UnitEditScene* make(int page, int fromOthers, int flag, const std::string& unitId);
};
