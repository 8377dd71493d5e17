/*
 * Shows the parties as pages of unit slots lying side by side in one container, which slides so
 * that the chosen page is centred. Arrows and swipes both change m_page and end in settle, whose
 * closing callback brings the visible page, markers, label and bonus into line and clears
 * m_moving. A tap on a slot leads to the unit list, a long press or the "more" button to the
 * unit's detail. m_page counts from 1, party indices from 0. DeckManager::getDeck also changes the
 * current party, so the lookups here put the former one back.
 */
#include "Unit/UnitEditScene.h"

#include <cmath>
#include <cstdio>

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Mission/MissionRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitTexts.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
constexpr int kCancelSe = 9001;
constexpr int kRaidCategory = 6;
}  // namespace

// ---------------------------------------------------------------- scene

UnitEditScene* UnitEditScene::make(int page, int fromOthers, int flag, const std::string& unitId) {
    // The layer comes first, so a failure there costs no scene. It is already autoreleased when
    // the scene is made, which is why a failed scene init deletes only the scene.
    UnitEditLayer* layer = UnitEditLayer::create(page, fromOthers, flag, unitId);
    if (!layer) return nullptr;
    auto* scene = new UnitEditScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->addChild(layer, 0, UnitEditLayer::kLayerTag);
    return scene;
}

// fromOthers is 1 here: there is no button on to the mission, and Back goes to the "others"
// destination. createFromPartySelection passes 0, which adds that button and makes Back rebuild
// the mission preparation.
UnitEditScene* UnitEditScene::create(int page, const std::string& unitId) { return make(page, 1, 0, unitId); }

UnitEditScene* UnitEditScene::createFromPartySelection(int page, int flag, const std::string& unitId) {
    return make(page, 0, flag, unitId);
}

UnitEditLayer* UnitEditScene::getLayer() const {
    return dynamic_cast<UnitEditLayer*>(getChildByTag(UnitEditLayer::kLayerTag));
}

// ---------------------------------------------------------------- layer

UnitEditLayer* UnitEditLayer::create(int page, int fromOthers, int flag, const std::string& unitId) {
    auto* layer = new UnitEditLayer();
    if (!layer->init(page, fromOthers, flag, unitId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

UnitEditLayer::UnitEditLayer() { TutorialLayer::unregisterAllNodes(); }

UnitEditLayer::~UnitEditLayer() { m_statusPanels.clear(); }

bool UnitEditLayer::init(int page, int fromOthers, int flag, const std::string& unitId) {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    // A page outside 1..kPageCount falls back to 1, so m_page - 1 is a valid index into m_pages.
    // This has to precede createUI, which reads m_page, m_fromOthers, m_gap and m_pageWidth while
    // it builds.
    m_page = m_previousPage = (page >= 1 && page <= kPageCount) ? page : 1;
    m_fromOthers = fromOthers;
    m_flag = flag;
    m_unitId = unitId;
    // The cast drops the fraction, so the gap between pages is a whole number.
    m_gap = static_cast<float>(static_cast<int>(misc::getScreenRate(150)));
    m_pageWidth = misc::getScreenXIgnoredBorder(900);
    createUI();
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_UNIT_EDIT_TITLE,
                                                              kButtonTypeNone, kCurrentSceneNone))
        addChild(header, 10);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(false);
    return true;
}

// Has to run again whenever slot buttons have been registered anew; onEnter and
// refreshPartySelectionUI both see to that.
void UnitEditLayer::registerAfterSlots() {
    // Registered after the slot buttons (at the same priority), so the swipe sees every touch first and,
    // not swallowing, leaves it to the buttons as well.
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void UnitEditLayer::onEnter() {
    engine::Layer::onEnter();
    registerAfterSlots();
    // With a unit id given, the screen opens straight into that unit's detail. The opener mode
    // tells the detail which of the two ways led to this screen.
    if (!m_unitId.empty()) {
        std::string id = m_unitId;
        openDetail(id, m_fromOthers == 1 ? UnitRoad::kDetailFromUnitEdit : UnitRoad::kDetailFromUnitEditSelection);
    }
}

void UnitEditLayer::onExit() {
    // Blocks the handlers that would replace the scene, while unscheduling stops a running long
    // press from opening a detail on a layer that has left the stage.
    m_leaving = true;
    unscheduleAllSelectors();
    engine::Layer::onExit();
}

void UnitEditLayer::createUI() {
    // Builds one button fitted to a design width; the scale is uniform, so the height follows the
    // picture. A width of 0 keeps the picture's own size. The result is null when the button could
    // not be made, hence the test at each use.
    auto button = [this](const char* picture, engine::SEL_CCControlHandler handler, float designWidth) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        float width = b->getContentSize().width;
        if (designWidth > 0 && width > 0) b->setScale(misc::getScreenRate(designWidth) / width);
        b->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(b, 5);
        return b;
    };
    if (engine::ControlButton* b = button("dlc/unit/button/switchlist_btn.png",
                                          cccontrol_selector(&UnitEditLayer::onSwitchList), 120)) {
        b->setAnchorPoint(engine::Vec2(0, 0.5f));
        b->setPosition(misc::getScreenXY(150, 610));
    }
    if (engine::ControlButton* b = button("dlc/unitList/featured_organization.png",
                                          cccontrol_selector(&UnitEditLayer::onRecommend), 160)) {
        b->setAnchorPoint(engine::Vec2(1, 0.5f));
        b->setPosition(misc::getScreenXY(720, 140));
    }
    if (m_fromOthers == 0) {
        m_nextButton = button("dlc/unitList/next_ready_to_mission.png", cccontrol_selector(&UnitEditLayer::onMission), 160);
        if (m_nextButton) {
            m_nextButton->setAnchorPoint(engine::Vec2(1, 0.5f));
            m_nextButton->setPosition(misc::getScreenXY(950, 140));
        }
    }
    createPartySelectionUI();
    if (engine::ControlButton* b = button("dlc/header_footer/back.png", cccontrol_selector(&UnitEditLayer::onBack), 0))
        b->setPosition(misc::getScreenXY(80, 610));
}

// The container's x at which a page is centred: it cancels the page's own offset inside the
// container. If the page width came to 900 and the gap to 150, page 3 would sit 2100 right of the
// first and the container would rest at -2100.
float UnitEditLayer::restingX(int page) const { return -static_cast<float>(page - 1) * (m_pageWidth + m_gap); }

void UnitEditLayer::createPartySelectionUI() {
    m_container = engine::Node::create();
    // The pages lie at depth 1, below the labels, markers and buttons at 5, the arrows at 6, the
    // header at 10 and an opened detail at 100, so they slide underneath all of these.
    addChild(m_container, 1, kContainerTag);
    engine::Vec2 pageSize = misc::getScreenXyIgnoredBorder(900, 400);
    for (int i = 0; i < kPageCount; ++i) {
        engine::Node* page = engine::Node::create();
        page->setContentSize(engine::Size(pageSize.x, pageSize.y));
        page->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        page->setPosition(engine::Vec2(misc::getDisplayWD() * 0.5f + static_cast<float>(i) * (m_pageWidth + m_gap),
                                       misc::getDisplayHT() * 0.5f + misc::getScreenRate(60)));
        m_container->addChild(page, 0, kPageTagBase + i);
        m_pages[i] = page;
        createPartySelectionContents(page, i);
        // Only the current page is visible at rest. turnTo and ccTouchMoved reveal a neighbour
        // when a slide needs it, and adjustPartySelectionLayer hides it again afterwards.
        page->setVisible(i == m_page - 1);
    }
    m_container->setPositionX(restingX(m_page));
    updateModeStatus();

    char text[32];
    std::snprintf(text, sizeof text, JP::TXT_UNIT_PARTY_PAGE, m_page);
    m_pageLabel = ZVLabel::create(text, misc::getScreenRate(24));
    if (m_pageLabel) {
        m_pageLabel->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_pageLabel->setPosition(misc::getScreenXY(300, 610));
        addChild(m_pageLabel, 5);
    }
    if (engine::Sprite* bonus = engine::Sprite::create("dlc/unitList/vybonus.png")) {
        bonus->setPosition(misc::getScreenXY(100, 160));
        addChild(bonus, 5);
    }
    m_bonusLabel = ZVLabel::create("0", misc::getScreenRate(24));
    if (m_bonusLabel) {
        m_bonusLabel->setPosition(misc::getScreenXY(100, 135));
        addChild(m_bonusLabel, 5);
    }
    updateVqBonus();

    m_markers.clear();
    float step = misc::getScreenRate(10) + misc::getScreenRate(16);
    // Centres the row of markers on x 480. A step is 10 + 16 = 26 design units, so five markers,
    // for instance, would start 52 to the left of the centre and end 52 to the right.
    float left = misc::getScreenX(480) - step * (kPageCount - 1) * 0.5f;
    for (int i = 0; i < kPageCount; ++i) {
        engine::Sprite* marker =
            engine::Sprite::create(i == m_page - 1 ? "dlc/campaign/marker.png" : "dlc/campaign/nomarker.png");
        if (!marker) continue;
        marker->setPosition(engine::Vec2(left + step * static_cast<float>(i), misc::getScreenY(180)));
        addChild(marker, 5, kMarkerTagBase + i);
        m_markers.push_back(marker);
    }
    m_leftArrow = misc::createControlButton("bic/misc/button/arrow_L.png");
    if (m_leftArrow) {
        m_leftArrow->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_leftArrow->setPosition(engine::Vec2(misc::getScreenX(0), misc::getScreenHT(0.6f)));
        m_leftArrow->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onLeftArrow),
                                                         engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_leftArrow, 6);
    }
    m_rightArrow = misc::createControlButton("bic/misc/button/arrow_R.png");
    if (m_rightArrow) {
        m_rightArrow->setAnchorPoint(engine::Vec2(1, 0.5f));
        m_rightArrow->setPosition(engine::Vec2(misc::getScreenX(960), misc::getScreenHT(0.6f)));
        m_rightArrow->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onRightArrow),
                                                          engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(m_rightArrow, 6);
    }
    // Comes after both arrows are made, since adjustArrow does nothing while either is null.
    adjustArrow();
}

void UnitEditLayer::createPartySelectionContents(engine::Node* page, int partyIndex) {
    Deck* deck = DeckManager::sharedInstance()->getDeck(partyIndex);
    // With no units held at all, every slot is drawn empty, whatever ids the party still lists.
    bool none = DeckManager::sharedInstance()->getUnitCount() < 1;
    // getDeck makes the party asked for the current one: keep the page shown as the current party.
    DeckManager::sharedInstance()->getDeck(m_page - 1);
    engine::Vec2 slot = misc::getScreenXyIgnoredBorder(170, 370);
    float gap = misc::getScreenXIgnoredBorder(5);
    // In design units the slots start at 15 and repeat every 170 + 5 = 175, so the first three
    // stand at 15, 190 and 365.
    float left = misc::getScreenXIgnoredBorder(15);
    float y = (page->getContentSize().height - slot.y) * 0.5f;
    for (int s = 0; s < kSlots; ++s) {
        std::string id = deck && !none ? deck->getDeckUnit(s) : std::string();
        Unit* unit = id.empty() ? nullptr : UnitManager::sharedInstance()->getUnitData(id);
        engine::ControlButton* button = misc::createControlButton(engine::Size(slot.x, slot.y));
        if (!button) continue;
        button->setZoomOnTouchDown(false);
        button->setAnchorPoint(engine::Vec2(0, 0));
        button->setPosition(engine::Vec2(left + static_cast<float>(s) * (slot.x + gap), y));
        // The offset kSlots * partyIndex + s is shared by the slot button, its status node and its
        // "more" button, each on a base of its own. unitAtTag turns it back into party and slot.
        int tag = kSlotTagBase + kSlots * partyIndex + s;
        page->addChild(button, 1, tag);
        engine::Node* card = engine::Node::create();
        card->setContentSize(engine::Size(slot.x, slot.y));
        button->addChild(card, 1);
        // Drag and release are wired for empty slots too, so an empty slot can be tapped to reach
        // the unit list.
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onDragUnit),
                                                    engine::ControlEvent::DRAG_INSIDE);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onChooseUnit),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        if (!unit) {
            if (engine::Sprite* frame = engine::Sprite::create("dlc/unitList/unit_frame.png")) {
                engine::Size f = frame->getContentSize();
                if (f.width > 0 && f.height > 0) {
                    frame->setScaleX(slot.x * 0.96f / f.width);
                    frame->setScaleY(slot.y * 0.9f / f.height);
                }
                frame->setPosition(engine::Vec2(slot.x * 0.55f, slot.y * 0.45f));
                card->addChild(frame, 0);
            }
            UnitCard::addStripFrame(card, "dlc/unitList/icon_frame.png");
            UnitCard::setShade(card, JP::TXT_UNIT_NOT_ORGANIZED, 20, "dlc/unitList/party_noselect.png");
            continue;
        }
        // Only a filled slot gets the press handler that starts the long-press timer; an empty one
        // has no detail to open.
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onTapUnit),
                                                    engine::ControlEvent::TOUCH_DOWN);
        UnitCard::build(card, unit, m_robotForm, UnitCard::partyStyle());
        if (engine::Node* status = card->getChildByTag(UnitCard::kStatusTag)) {
            // The status node trades UnitCard's common tag for one that names its slot.
            // m_statusPanels stores the card rather than the status node, because updateModeStatus
            // needs the card to refill it and its parent button to find the unit.
            status->setTag(kStatusTagBase + kSlots * partyIndex + s);
            m_statusPanels.push_back(card);
        }
        if (engine::ControlButton* more = misc::createControlButton("dlc/unitList/more_btn.png")) {
            float width = more->getContentSize().width;
            if (width > 0) more->setScale(slot.x * 0.7f / width);
            more->setPosition(engine::Vec2(slot.x * 0.5f, misc::getScreenRate(26)));
            more->addTargetWithActionForControlEvents(this, cccontrol_selector(&UnitEditLayer::onMore),
                                                      engine::ControlEvent::TOUCH_UP_INSIDE);
            button->addChild(more, 4, kMoreTagBase + kSlots * partyIndex + s);
        }
    }
}

// Null for a party index out of range, a page that is not built or a slot whose button could not
// be made.
engine::ControlButton* UnitEditLayer::slotButton(int partyIndex, int slot) const {
    if (partyIndex < 0 || partyIndex >= kPageCount || !m_pages[partyIndex]) return nullptr;
    return dynamic_cast<engine::ControlButton*>(m_pages[partyIndex]->getChildByTag(kSlotTagBase + kSlots * partyIndex + slot));
}

// Refills the status of every filled card on all pages for the form now chosen. The unit is found
// again through the button's tag. UnitCard works with its own kStatusTag, so the slot's tag is
// swapped for that one before fillStatus and put back on the node found afterwards.
void UnitEditLayer::updateModeStatus() {
    for (engine::Node* card : m_statusPanels) {
        auto* button = card ? card->getParent() : nullptr;
        if (!button) continue;
        int tag = button->getTag() - kSlotTagBase;
        Unit* unit = UnitManager::sharedInstance()->getUnitData(unitAtTag(button->getTag(), kSlotTagBase));
        if (!unit) continue;
        for (engine::Node* child : card->getChildren())
            if (child->getTag() == kStatusTagBase + tag) {
                child->setTag(UnitCard::kStatusTag);
                break;
            }
        UnitCard::fillStatus(card, unit, m_robotForm, UnitCard::partyStyle());
        if (engine::Node* status = card->getChildByTag(UnitCard::kStatusTag)) status->setTag(kStatusTagBase + tag);
    }
}

// Adds up the bonus of one party's units; a slot whose id finds no unit adds nothing. Asking for
// the deck makes it the current one, so the previous index is read first and selected again at the
// end.
int UnitEditLayer::partyVqBonus(int partyIndex) {
    DeckManager* decks = DeckManager::sharedInstance();
    int current = decks->getCurrentDeckIndex();
    Deck* deck = decks->getDeck(partyIndex);
    int sum = 0;
    if (deck)
        for (int s = 0; s < kSlots; ++s)
            if (Unit* unit = UnitManager::sharedInstance()->getUnitData(deck->getDeckUnit(s))) sum += unit->getVqBonus();
    decks->getDeck(current);
    return sum;
}

void UnitEditLayer::updateVqBonus() {
    m_vqBonus = partyVqBonus(m_page - 1);
    if (m_bonusLabel) m_bonusLabel->setString(std::to_string(m_vqBonus));
}

// Hides the arrow that would lead past an end: the left one on page 1, the right one on the last
// page, both when there is a single page.
void UnitEditLayer::adjustArrow() {
    if (!m_leftArrow || !m_rightArrow) return;
    if (kPageCount <= 1) {
        m_leftArrow->setVisible(false);
        m_rightArrow->setVisible(false);
    } else if (m_page >= kPageCount) {
        m_leftArrow->setVisible(true);
        m_rightArrow->setVisible(false);
    } else {
        m_leftArrow->setVisible(m_page > 1);
        m_rightArrow->setVisible(true);
    }
}

// Runs when the slide of settle has finished. Hiding the other pages earlier would make the
// outgoing page vanish in mid-slide.
void UnitEditLayer::adjustPartySelectionLayer() {
    if (m_page != m_previousPage) {
        m_previousPage = m_page;
        adjustArrow();
    }
    for (int i = 0; i < kPageCount; ++i)
        if (m_pages[i]) m_pages[i]->setVisible(i == m_page - 1);
    // The new sprite serves only to load the picture; its texture is handed to the marker already
    // in place, which keeps its position and tag.
    for (int i = 0; i < static_cast<int>(m_markers.size()); ++i)
        if (engine::Sprite* marker = engine::Sprite::create(i == m_page - 1 ? "dlc/campaign/marker.png"
                                                                             : "dlc/campaign/nomarker.png"))
            m_markers[static_cast<std::size_t>(i)]->setTexture(marker->getTexture());
    if (m_pageLabel) {
        char text[32];
        std::snprintf(text, sizeof text, JP::TXT_UNIT_PARTY_PAGE, m_page);
        m_pageLabel->setString(text);
    }
    updateVqBonus();
    // Cleared last: from here on arrows, swipes and slot taps are accepted again.
    m_moving = false;
}

// Slides the container from wherever it is to the resting place of m_page, also back to the same
// page after a short drag. Earlier actions are stopped first, so that two slides never compete and
// an old callback cannot fire midway. Callers set m_moving beforehand; the callback at the end of
// the sequence releases it.
void UnitEditLayer::settle() {
    if (!m_container) return;
    m_container->stopAllActions();
    m_container->runAction(engine::Sequence::create(
        engine::MoveTo::create(kSettleSeconds, engine::Vec2(restingX(m_page), m_container->getPositionY())),
        engine::CallFunc::create(this, engine::callfunc_selector(&UnitEditLayer::adjustPartySelectionLayer)), nullptr));
}

// Builds the pages anew from the current party data, staying on m_page. The pointers into the
// removed nodes are cleared together with them, above all m_statusPanels, whose cards go with the
// container.
void UnitEditLayer::refreshPartySelectionUI() {
    if (m_container) m_container->removeFromParentAndCleanup(true);
    m_container = nullptr;
    for (engine::Node*& page : m_pages) page = nullptr;
    for (engine::Sprite* marker : m_markers) marker->removeFromParentAndCleanup(true);
    m_markers.clear();
    m_statusPanels.clear();
    if (m_pageLabel) m_pageLabel->removeFromParentAndCleanup(true);
    if (m_bonusLabel) m_bonusLabel->removeFromParentAndCleanup(true);
    if (m_leftArrow) m_leftArrow->removeFromParentAndCleanup(true);
    if (m_rightArrow) m_rightArrow->removeFromParentAndCleanup(true);
    m_pageLabel = m_bonusLabel = nullptr;
    m_leftArrow = m_rightArrow = nullptr;
    // A slide in progress dies with the container, and its callback would have been what clears
    // this flag; left set, it would block arrows and swipes for good.
    m_moving = false;
    createPartySelectionUI();
    // The new slot buttons register after the layer, so the order is restored here. Before the
    // layer is on stage this can wait, because onEnter does it.
    if (isRunning()) registerAfterSlots();
}

// ---------------------------------------------------------------- buttons

void UnitEditLayer::onSwitchList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // The form applies to the whole screen: pages out of sight are refilled as well, so turning
    // the page needs no update.
    m_robotForm = !m_robotForm;
    updateModeStatus();
}

void UnitEditLayer::onRecommend(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    UnitAutoFormationLayer::show();
}

engine::Scene* UnitEditLayer::missionPreparation() const {
    // The quest is read from the current selection at the moment of the call; this layer keeps no
    // copy of it.
    QuestStatusManager* quests = QuestStatusManager::sharedInstance();
    int category = quests->getSelectQuestCategoryId();
    if (category == kRaidCategory)  // the raid preparation takes back the boss pass it handed over
        return MissionRoad::raidReadyToMissionScene(category, quests->getSelectCategoryId(), quests->getSelectAreaNo(),
                                               quests->getSelectStageNo(), quests->getSelectQuestNo(), "");
    return MissionRoad::readyToMissionScene(category, quests->getSelectCategoryId(), quests->getSelectAreaNo(),
                                       quests->getSelectStageNo(), quests->getSelectQuestNo());
}

void UnitEditLayer::onMission(engine::Ref*, engine::ControlEvent) {
    if (m_leaving) return;
    misc::playSe(kAgreeSe);
    // Stored as a party index from 0, so page 3 is saved as 2. It is flushed before the scene
    // changes; onBack leaves the stored party alone.
    engine::UserDefault::getInstance()->setIntegerForKey("deck_No", m_page - 1);
    engine::UserDefault::getInstance()->flush();
    m_leaving = true;
    SceneRoad::replaceScene(missionPreparation());
}

void UnitEditLayer::onBack(engine::Ref*, engine::ControlEvent) {
    if (m_leaving) return;
    misc::playSe(kCancelSe);
    m_leaving = true;
    SceneRoad::replaceScene(m_fromOthers == 1 ? SceneRoad::sceneFor(SceneRoad::kDestinationOthers) : missionPreparation());
}

// Expects a page within 1..kPageCount, which the arrow handlers check. The target page must be
// made visible before the slide, while label, arrows and bonus wait for its end.
void UnitEditLayer::turnTo(int page) {
    m_moving = true;
    m_page = page;
    if (m_pages[page - 1]) m_pages[page - 1]->setVisible(true);
    settle();
}

void UnitEditLayer::onLeftArrow(engine::Ref*, engine::ControlEvent) {
    if (m_moving || m_page <= 1) return;
    turnTo(m_page - 1);
}

void UnitEditLayer::onRightArrow(engine::Ref*, engine::ControlEvent) {
    if (m_moving || m_page >= kPageCount) return;
    turnTo(m_page + 1);
}

// Turns a tag back into the unit id of that slot: kSlots + 1 above the base means party index 1,
// slot index 1. A tag outside the range or a missing deck gives an empty id, which openDetail
// ignores. The current party is restored as in partyVqBonus.
std::string UnitEditLayer::unitAtTag(int tag, int base) const {
    int n = tag - base;
    if (n < 0 || n >= kSlots * kPageCount) return std::string();
    DeckManager* decks = DeckManager::sharedInstance();
    int current = decks->getCurrentDeckIndex();
    Deck* deck = decks->getDeck(n / kSlots);
    std::string id = deck ? deck->getDeckUnit(n % kSlots) : std::string();
    decks->getDeck(current);
    return id;
}

void UnitEditLayer::openDetail(const std::string& unitId, int opener) {
    if (unitId.empty()) return;
    m_lastDetailId = unitId;
    if (engine::Layer* detail = UnitRoad::createUnitDetailLayer(unitId, opener)) addChild(detail, 100);
}

void UnitEditLayer::onTapUnit(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    // A press still pending keeps its tag and timer; a second finger on another slot does not take
    // them over.
    if (!button || m_pressPending) return;
    m_pressedTag = button->getTag();
    m_pressTime = 0;
    m_pressFired = false;
    m_pressPending = true;
    schedule(schedule_selector(&UnitEditLayer::longPressStep));
}

// Adds up frame times until the press is long enough. A drag keeps it from opening the detail, and
// m_pressFired makes it open only once. m_pressPending stays set until onChooseUnit handles the
// release.
void UnitEditLayer::longPressStep(float dt) {
    m_pressTime += dt;
    if (m_pressTime < kLongPressSeconds || m_dragged || m_pressFired) return;
    m_pressFired = true;
    unschedule(schedule_selector(&UnitEditLayer::longPressStep));
    openDetail(unitAtTag(m_pressedTag, kSlotTagBase), UnitRoad::kDetailFromPartySlotPress);
}

// Leaves m_pressFired alone; onChooseUnit reads and resets that flag itself before calling this.
void UnitEditLayer::stopLongPress() {
    unschedule(schedule_selector(&UnitEditLayer::longPressStep));
    m_pressPending = false;
    m_pressTime = 0;
}

void UnitEditLayer::onDragUnit(engine::Ref*, engine::ControlEvent) { m_dragged = true; }

void UnitEditLayer::onChooseUnit(engine::Ref*, engine::ControlEvent) {
    // Read before stopLongPress sets the time to zero. A release after a long press must not count
    // as a tap, or the scene would change under the detail just opened.
    bool fired = m_pressFired || m_pressTime >= kLongPressSeconds;
    m_pressFired = false;
    if (fired) {
        m_dragged = false;
    } else if (m_dragged) {
        m_dragged = false;
    } else if (!m_leaving && !m_moving) {
        m_leaving = true;
        SceneRoad::replaceScene(UnitRoad::createUnitListSceneFromUnitEdit(m_page, m_flag, ""));
    }
    stopLongPress();
}

void UnitEditLayer::onMore(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(kTapSe);
    // The "more" buttons have their own tag base, and their detail is opened with a different
    // opener mode from that of the long press.
    openDetail(unitAtTag(button->getTag(), kMoreTagBase),
               m_fromOthers == 1 ? UnitRoad::kDetailFromUnitEdit : UnitRoad::kDetailFromUnitEditSelection);
}

// ---------------------------------------------------------------- the swipe

bool UnitEditLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Follows one finger at a time and takes no new swipe while a slide is running.
    if (!touch || m_moving || m_touching) return false;
    engine::Vec2 p = touch->getLocation();
    engine::Vec2 origin = misc::getScreenXY(0, 100);
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(960, 400);
    // The swipe area spans design heights 100 to 500, edges included. Refusing a touch outside it
    // means no move or end arrives for that touch.
    if (p.x < origin.x || p.y < origin.y || p.x > origin.x + size.x || p.y > origin.y + size.y) return false;
    m_touching = true;
    m_touchStartX = m_lastX = p.x;
    return true;
}

void UnitEditLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!touch || !m_container) return;
    float x = touch->getLocation().x;
    float step = x - m_lastX;
    m_lastX = x;
    // Any movement at all marks the pages as moving, so releasing the finger over a slot no longer
    // counts as a tap there.
    m_moving = true;
    // Index m_page - 2 is the previous page and index m_page the next: on page 2 these are 0 and
    // 2. Both are shown, as the finger may still turn either way.
    if (m_page >= 2 && m_pages[m_page - 2]) m_pages[m_page - 2]->setVisible(true);
    if (m_page < kPageCount && m_pages[m_page]) m_pages[m_page]->setVisible(true);
    // The container follows the finger only within kDragLimit of the start. m_lastX is updated
    // beyond it too, so coming back into range causes no jump.
    if (std::fabs(x - m_touchStartX) < kDragLimit) m_container->setPositionX(m_container->getPositionX() + step);
    // One quick step between two events is remembered as a flick in that direction, and a later
    // flick the other way replaces it. Slow movement leaves the last one standing.
    if (step > kSwipeStep) {
        m_swipeRight = true;
        m_swipeLeft = false;
    } else if (step < -kSwipeStep) {
        m_swipeLeft = true;
        m_swipeRight = false;
    }
}

void UnitEditLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    m_touching = false;
    if (!touch) return;
    float d = touch->getLocation().x - m_touchStartX;
    int before = m_page;
    // Moves by one page at most. Dragging right brings the previous page, left the next; a finger
    // going from x 500 to 300 gives d = -200, which is leftwards. A remembered flick is enough
    // even when the total distance is small.
    if ((d > kSwipeStep || m_swipeRight) && m_page > 1) --m_page;
    else if ((d < -kSwipeStep || m_swipeLeft) && m_page < kPageCount) ++m_page;
    if (m_page != before) {
        m_swipeLeft = m_swipeRight = false;
        if (m_pages[m_page - 1]) m_pages[m_page - 1]->setVisible(true);
    } else {
        m_dragged = false;
    }
    if (!m_moving && m_page == before) return;  // a plain tap: nothing moved
    m_moving = true;
    settle();
}

// A cancelled touch has to finish like a lifted finger; otherwise m_touching would stay set and
// the container could be left between two pages.
void UnitEditLayer::ccTouchCancelled(engine::Touch* touch, engine::Event* event) { ccTouchEnded(touch, event); }
