/*
 * Runs the unit list screen in all its modes: detail, the two trainings, customisation, sale and
 * party editing. The scene only wraps the layer; the layer owns the table's controller, the sale
 * selection and, in party editing, a working copy of the party. A tap on a card goes through the
 * rules in UnitListRules, changes that state or opens a window, and the card is then drawn again
 * from the state by decorateCard(). Party edits reach the stores only through putDeck() and the
 * server's answer to it.
 */
#include "Unit/UnitListScene.h"

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerDataConstants.h"
#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/CoveredRequest.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitListRules.h"
#include "Unit/UnitListTVC.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitSortLayer.h"
#include "Unit/UnitTexts.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);

// Sale overlays are written large only for the selection mark.
float saleFontSize(const std::string& text) { return text == JP::TXT_UNIT_SELL_SELECTED ? 32.0f : 20.0f; }

}  // namespace

// ---------------------------------------------------------------- scene

UnitListScene* UnitListScene::make(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId) {
    // The layer comes first, so a list that cannot be built returns null before any scene exists.
    UnitListLayer* layer = UnitListLayer::create(mode, deckNo, fromPartySelection, unitId);
    if (!layer) return nullptr;
    auto* scene = new UnitListScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_mode = mode;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

// Party 1 is only a filler here: init() sets the number to -1 in every mode but party editing.
UnitListScene* UnitListScene::create(UnitListMode mode) { return make(mode, 1, 0, std::string()); }

UnitListScene* UnitListScene::createFromUnitEdit(int deckNo, int fromPartySelection, const std::string& unitId) {
    return make(kUnitListModePartyEdit, deckNo, fromPartySelection, unitId);
}

// The id does not filter the list; a non-empty one makes onEnter() open that unit's detail window
// on top.
UnitListScene* UnitListScene::createFromEquipment(const std::string& unitId, UnitListMode mode) {
    return make(mode, 1, 0, unitId);
}

UnitListLayer* UnitListScene::getLayer() const { return dynamic_cast<UnitListLayer*>(getChildByTag(kLayerTag)); }

// ---------------------------------------------------------------- layer

UnitListLayer* UnitListLayer::create(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId) {
    auto* layer = new UnitListLayer();
    if (!layer->init(mode, deckNo, fromPartySelection, unitId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Runs before init() registers this list's own buttons, so the tutorial keeps no nodes of an
// earlier screen and does not lose the new ones.
UnitListLayer::UnitListLayer() { TutorialLayer::unregisterAllNodes(); }

UnitListLayer::~UnitListLayer() {
    // The table is a child and works with the controller, so the children go before the controller
    // is freed. The party copy was retained in init() and is released last.
    removeAllChildren();
    m_controller.reset();
    if (m_party) m_party->release();
}

bool UnitListLayer::init(UnitListMode mode, int deckNo, int fromPartySelection, const std::string& unitId) {
    if (!engine::Layer::init()) return false;
    // A mode outside the known range falls back to the plain detail list.
    if (mode < kUnitListModeDetail || mode > kUnitListModePartyEdit) mode = kUnitListModeDetail;
    m_mode = mode;
    m_deckNo = deckNo;
    m_fromPartySelection = fromPartySelection;
    m_unitId = unitId;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    m_unitCount = UnitManager::sharedInstance()->getUnitCount();
    m_unitLimit = Player::sharedInstance()->getCardCountLimit();

    // Sorts the stored units by the player's saved order before the table is built, just as
    // updateCell() sorts before it refreshes the controller.
    Player::sharedInstance()->sortUnit(
        engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, kDefaultSortOrder));
    if (m_mode == kUnitListModePartyEdit) {
        // Parties are numbered 1 to 7 here but stored from index 0, hence the minus one in the
        // lookup below; any other number becomes party 1.
        if (m_deckNo < 1 || m_deckNo > 7) m_deckNo = 1;
        // Taps change this copy only, so going back without sending leaves the stored party as it
        // was. It is filled before createTable() because decorateCard() reads it for the slot
        // numbers.
        m_party = Deck::create();
        m_party->retain();
        if (Deck* stored = DeckManager::sharedInstance()->getDeck(m_deckNo - 1))
            for (int s = 0; s < UnitListRules::kPartySlots; ++s) m_party->setDeckUnit(s, stored->getDeckUnit(s));
        createTable();
        createPartyEditUI();
    } else {
        createTable();
        m_deckNo = -1;
        createModeButtons();
        // Has to follow createModeButtons(), since it tints the buttons and shows or hides the
        // sale button made there.
        changeMode(m_mode);
    }
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_UNIT_LIST_TITLE,
                                                              kButtonTypeNone, kCurrentSceneUnitList))
        addChild(header, 10);
    return true;
}

void UnitListLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kBgm, true);
    if (!m_unitId.empty()) {
        std::string id = m_unitId;
        showUnitDetailLayer(id);
    }
    if (m_mode == kUnitListModeDetail) TutorialLayer::show(kPassiveTipsUnit);
}

void UnitListLayer::onExit() {
    // From here on goBackToPartyEditing() does nothing, so an answer arriving late cannot replace
    // the scene that follows this one.
    m_leaving = true;
    unscheduleAllSelectors();
    TableViewController::detachTable(m_tableView);
    engine::Layer::onExit();
}

void UnitListLayer::createTable() {
    m_controller = std::make_unique<UnitListTVC>(UnitCard::tableCellSize(), this);
    // The mode is passed on before the table is attached, so cells built on attaching already
    // match it.
    m_controller->setMode(m_mode);
    m_tableView = m_controller->attachTable(this, UnitCard::tablePlace());
}

engine::ControlButton* UnitListLayer::addButton(const char* picture, const engine::Vec2& position,
                                                engine::SEL_CCControlHandler handler, int tag, float designWidth) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    float width = button->getContentSize().width;
    // Scales the picture to a width in design units: with a screen rate of 1, a picture 240 wide
    // asked for at 120 gets 0.5. A design width of 0 keeps the picture's own size, and an empty
    // picture skips the division.
    if (designWidth > 0 && width > 0) button->setScale(misc::getScreenRate(designWidth) / width);
    button->setPosition(position);
    button->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 5, tag);
    return button;
}

void UnitListLayer::addSwitchAndSort(engine::Node*) {
    if (engine::ControlButton* button = addButton("dlc/unit/button/switchlist_btn.png", misc::getScreenXY(150 + 60, 590),
                                                  cccontrol_selector(&UnitListLayer::onSwitchList), -1, 120))
        TutorialLayer::registerNode("Unit_SwitchList", button);
    addButton("dlc/unit/button/sort_btn.png", misc::getScreenXY(200 + 120 + 10, 590),
              cccontrol_selector(&UnitListLayer::onSort), -1, 120);
}

void UnitListLayer::createModeButtons() {
    if (ZVLabel* title = ZVLabel::create(JP::TXT_UNIT_COUNT, misc::getScreenRate(24))) {
        title->setAnchorPoint(engine::Vec2(0, 0.5f));
        title->setPosition(misc::getScreenXY(14, 604));
        addChild(title, 5);
    }
    if (ZVLabel* count = ZVLabel::create("", misc::getScreenRate(24))) {
        count->setAnchorPoint(engine::Vec2(0, 0.5f));
        count->setPosition(misc::getScreenXY(14, 578));
        addChild(count, 5, kCountTag);
    }
    // Finds the count label by its tag, so it can only run once that label has been added.
    refreshUnitAmount();
    addSwitchAndSort(this);
    struct ModeButton {
        const char* picture;
        engine::SEL_CCControlHandler handler;
        const char* tutorialKey;
    } buttons[] = {
        {"dlc/unit/button/unit_btn.png", cccontrol_selector(&UnitListLayer::onUnit), nullptr},
        {"dlc/unit/button/reinforce_btn.png", cccontrol_selector(&UnitListLayer::onReinforce), "Unit_Reinforce"},
        {"dlc/unit/button/skilup_btn.png", cccontrol_selector(&UnitListLayer::onSkillUp), "Unit_Skilup"},
        {"dlc/unit/button/evolution_btn.png", cccontrol_selector(&UnitListLayer::onEvolution), "Unit_Evolution"},
        {"dlc/unit/button/sell_btn.png", cccontrol_selector(&UnitListLayer::onSell), "Unit_Sell"},
    };
    // The cast cuts the gap to whole pixels.
    float gap = static_cast<float>(static_cast<int>(misc::getScreenRate(10)));
    float x = misc::getScreenX(10);
    // Button i gets the tag kModeButtonTag + i, and getModeButton() finds it by the mode's
    // distance from the detail mode. The order of the array must therefore follow the order of the
    // modes.
    for (int i = 0; i < 5; ++i) {
        float width = misc::getScreenRate(120);
        engine::ControlButton* button = addButton(buttons[i].picture, engine::Vec2(x + width * 0.5f, misc::getScreenY(130)),
                                                  buttons[i].handler, kModeButtonTag + i, 120);
        x += width + gap;
        if (button && buttons[i].tutorialKey) TutorialLayer::registerNode(buttons[i].tutorialKey, button);
    }
    m_sellDecision = addButton("dlc/equipment/decision_btn.png", misc::getScreenXY(890, 130),
                               cccontrol_selector(&UnitListLayer::onAgreeSell), kSellDecisionTag, 120);
}

engine::ControlButton* UnitListLayer::getModeButton(int mode) const {
    return dynamic_cast<engine::ControlButton*>(getChildByTag(kModeButtonTag + mode - kUnitListModeDetail));
}

void UnitListLayer::changeMode(UnitListMode mode) {
    // White first, grey second: when init() calls this with the mode already set, both lines hit
    // the same button and it must end up grey.
    if (engine::ControlButton* old = getModeButton(m_mode)) old->setColor(kWhite);
    if (engine::ControlButton* now = getModeButton(mode)) now->setColor(kGrey);
    m_mode = mode;
    if (m_controller) m_controller->setMode(mode);
    if (m_sellDecision) {
        // Starts from disabled and hidden, then lets the selection decide in sale mode. The
        // selection itself survives a change of mode, so coming back to the sale can enable the
        // button at once.
        m_sellDecision->setColor(kGrey);
        m_sellDecision->setEnabled(false);
        m_sellDecision->setVisible(mode == kUnitListModeSell);
        if (mode == kUnitListModeSell) refreshSellDecision();
    }
}

void UnitListLayer::switchTo(UnitListMode mode) {
    misc::playSe(kTapSe);
    changeMode(mode);
    // The overlay goes up before the rebuild, and the timer started in updateCell() takes it down
    // again.
    showBusy();
    updateCell();
}

void UnitListLayer::onUnit(engine::Ref*, engine::ControlEvent) { switchTo(kUnitListModeDetail); }
void UnitListLayer::onReinforce(engine::Ref*, engine::ControlEvent) { switchTo(kUnitListModeReinforce); }
void UnitListLayer::onSkillUp(engine::Ref*, engine::ControlEvent) { switchTo(kUnitListModeSkillUp); }
void UnitListLayer::onEvolution(engine::Ref*, engine::ControlEvent) { switchTo(kUnitListModeEvolution); }
void UnitListLayer::onSell(engine::Ref*, engine::ControlEvent) { switchTo(kUnitListModeSell); }

void UnitListLayer::onSwitchList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // Changes only how the controller presents the cards; the mode and the selections stay as they
    // are.
    if (m_controller) m_controller->changeModeStatus();
    showBusy();
    updateCell();
}

void UnitListLayer::onSort(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    if (UnitSortLayer* sort = UnitSortLayer::create(UnitSortLayer::kOpenerUnitList)) addChild(sort, 50);
}

void UnitListLayer::showBusy() {
    // Only an overlay of this list's own is taken down later; a request's overlay stays its owner's.
    if (LightLoadingLayer::isShow()) return;
    m_busy.reset(LightLoadingLayer::show(true, nullptr));
}

void UnitListLayer::updateCell() {
    // The order matters: sort the stored units, let the controller fetch them again, then reload
    // the table from the controller. Swapped, the rows would still show the former order.
    Player::sharedInstance()->sortUnit(
        engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, kDefaultSortOrder));
    m_unitCount = UnitManager::sharedInstance()->getUnitCount();
    if (m_controller) m_controller->refreshDataManager();
    if (m_tableView) m_tableView->reloadData();
    if (m_mode == kUnitListModeSell) refreshSellDecision();
    // Drops a timer still pending, so that with several quick updates the overlay goes one second
    // after the last of them.
    unschedule(schedule_selector(&UnitListLayer::enableUpdateCell));
    scheduleOnce(schedule_selector(&UnitListLayer::enableUpdateCell), 1.0f);
}

void UnitListLayer::enableUpdateCell(float) {
    LightLoadingLayer* mine = m_busy.get();
    // The overlay is hidden only while it is still the one this list put up; one shown by a
    // request in the meantime stays.
    if (mine && LightLoadingLayer::sharedInstance() == mine) LightLoadingLayer::hide();
    m_busy.reset();
}

void UnitListLayer::refreshCell() {
    // Emptied before the reload, because decorateCard() draws the sale marks from it and ids of
    // sold units must not linger. Unlike updateCell(), this neither sorts nor starts the timer.
    m_sellSelection.clear();
    if (m_controller) m_controller->refreshDataManager();
    if (m_tableView) m_tableView->reloadData();
    if (m_mode == kUnitListModeSell) refreshSellDecision();
}

void UnitListLayer::refreshUnitAmount() {
    m_unitCount = UnitManager::sharedInstance()->getUnitCount();
    auto* count = dynamic_cast<ZVLabel*>(getChildByTag(kCountTag));
    // Party editing has no count label, so there only the stored number is brought up to date.
    if (!count) return;
    char text[32];
    std::snprintf(text, sizeof text, "%d / %d", m_unitCount, m_unitLimit);
    count->setString(text);
}

void UnitListLayer::updateCellOnce(int row) {
    // The row is checked before the cast, as -1 would turn into a huge unsigned index.
    if (m_tableView && row >= 0) m_tableView->updateCellAtIndex(static_cast<unsigned>(row));
}

void UnitListLayer::showUnitDetailLayer(const std::string& unitId) {
    int opener = UnitRoad::kDetailFromUnitList;
    // Tells the detail window where it was opened from; in party editing this also depends on how
    // the editing itself was reached.
    if (m_mode == kUnitListModePartyEdit)
        opener = m_fromPartySelection ? UnitRoad::kDetailFromPartyListSelection : UnitRoad::kDetailFromPartyList;
    m_lastDetailId = unitId;
    if (engine::Layer* detail = UnitRoad::createUnitDetailLayer(unitId, opener)) addChild(detail, 100);
}

void UnitListLayer::onMore(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button || !m_controller || !m_tableView) return;
    // A card partly scrolled out of the view keeps its button: only a button inside the view counts.
    engine::Vec2 centre = button->getParent() ? button->getParent()->convertToWorldSpace(button->getPosition())
                                              : button->getPosition();
    // The button's position is relative to its cell, so it goes through world coordinates into the
    // table's own space, where it can be compared with the view size.
    engine::Vec2 inView = m_tableView->convertToNodeSpace(centre);
    const engine::Size& view = m_tableView->getViewSize();
    if (inView.x < 0 || inView.x > view.width || inView.y < 0 || inView.y > view.height) return;
    // The row travels in the button's tag as an offset from kMoreButtonTag. A row without a unit
    // ends the call below.
    int row = button->getTag() - UnitListTVC::kMoreButtonTag;
    Unit* unit = m_controller->unitAt(row);
    if (!unit) return;
    showUnitDetailLayer(unit->getUniqueId());
}

// ---------------------------------------------------------------- cards

void UnitListLayer::decorateCard(engine::TableViewCell* cell, int, Unit* unit) {
    if (!cell || !unit) return;
    // Read anew on every drawing, so a changed level, lock or party shows as soon as the card is
    // built again.
    UnitListRules::CardFacts facts = UnitListRules::factsOf(unit);
    std::string text;
    float size = 20.0f;
    switch (m_mode) {
        case kUnitListModeReinforce:
        case kUnitListModeSkillUp:
        case kUnitListModeEvolution:
            text = UnitListRules::trainingOverlay(m_mode, facts);
            break;
        case kUnitListModeSell:
            // Must come before the overlay is chosen: a unit that was locked or put in a party
            // after being selected would otherwise keep its selected mark.
            UnitListRules::dropUnsellable(m_sellSelection, unit->getUniqueId(), facts);
            text = UnitListRules::saleOverlay(m_sellSelection, unit->getUniqueId(), facts);
            size = saleFontSize(text);
            // The drop above may have emptied the selection, and then the sale button has to be
            // disabled.
            refreshSellDecision();
            break;
        case kUnitListModePartyEdit: {
            // The 100 stands for no slot; like any value outside 0..4 it leaves the card without a
            // number.
            int slot = m_party ? m_party->isDeckUnit(unit->getUniqueId()) : 100;
            if (slot >= 0 && slot < UnitListRules::kPartySlots) {
                // Slots count from 0 but are shown from 1, so slot 0 reads 1.
                text = std::to_string(slot + 1);
                size = 32.0f;
            }
            break;
        }
        default:
            break;
    }
    // Also called with an empty text, which clears a mark the cell may still carry from an earlier
    // drawing.
    UnitCard::setShade(cell, text, size);
}

void UnitListLayer::onCardTapped(int row) {
    Unit* unit = m_controller ? m_controller->unitAt(row) : nullptr;
    if (!unit) return;
    misc::playSe(kAgreeSe);
    std::string id = unit->getUniqueId();
    UnitListRules::CardFacts facts = UnitListRules::factsOf(unit);
    switch (m_mode) {
        case kUnitListModeDetail:
            showUnitDetailLayer(id);
            break;
        case kUnitListModeReinforce:
        case kUnitListModeSkillUp:
            // The training window is told the kind by its own numbers, 100 for levels and 101 for
            // the skill. They are not the list's modes, which the rules know as 101 and 102, so
            // m_mode cannot be passed straight on.
            if (UnitListRules::opensOnTap(m_mode, facts))
                if (engine::Layer* window = UnitRoad::createUnitReinforceLayer(id, m_mode == kUnitListModeReinforce ? 100 : 101, 0))
                    addChild(window, 100);
            break;
        case kUnitListModeEvolution:
            if (UnitListRules::opensOnTap(m_mode, facts))
                if (engine::Layer* window = UnitRoad::createUnitEvolutionLayer(id)) addChild(window, 100);
            break;
        case kUnitListModeSell:
            // The selection changes first, because the redraw of the row reads it to choose the
            // overlay.
            UnitListRules::tapForSale(m_sellSelection, id, facts);
            updateCellOnce(row);
            refreshSellDecision();
            break;
        case kUnitListModePartyEdit:
            // A negative answer means the party is full and nothing changed, so neither the card
            // nor the count of free places needs drawing.
            if (UnitListRules::tapForParty(m_party, id) >= 0) {
                updateCellOnce(row);
                refreshPartyEditUI();
            }
            break;
    }
}

// ---------------------------------------------------------------- sale

void UnitListLayer::refreshSellDecision() {
    if (!m_sellDecision) return;
    // The button is usable and white only with at least one unit chosen, which keeps its look in
    // step with the check in onAgreeSell().
    bool any = !m_sellSelection.empty();
    m_sellDecision->setEnabled(any);
    m_sellDecision->setColor(any ? kWhite : kGrey);
}

void UnitListLayer::onAgreeSell(engine::Ref*, engine::ControlEvent) {
    if (m_sellSelection.empty()) return;
    misc::playSe(kTapSe);
    showSellUnitLayer();
}

void UnitListLayer::showSellUnitLayer() {
    // The sale window gets the chosen ids, and the selection stays as it is here; refreshCell() is
    // what empties it.
    if (engine::Layer* sale = UnitRoad::createUnitSellLayer(m_sellSelection)) addChild(sale, 100);
}

// ---------------------------------------------------------------- party mode

void UnitListLayer::createPartyEditUI() {
    char text[64];
    std::snprintf(text, sizeof text, JP::TXT_UNIT_PARTY_EDITING, m_deckNo);
    if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(24))) {
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setPosition(misc::getScreenXY(30, 145));
        addChild(label, 5);
    }
    // Starts with a placeholder text; refreshPartyEditUI() at the end of this method writes the
    // real number.
    m_partyLeft = ZVLabel::create(JP::TXT_UNIT_PARTY_LEFT_UNKNOWN, misc::getScreenRate(24));
    if (m_partyLeft) {
        m_partyLeft->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_partyLeft->setPosition(misc::getScreenXY(30, 121));
        addChild(m_partyLeft, 5, kPartyLeftTag);
    }
    // The width of 0 keeps the picture's own size, and the anchor is then moved so that the given
    // x is the left edge.
    if (engine::ControlButton* back = addButton("dlc/header_footer/back.png", misc::getScreenXY(28, 604),
                                                cccontrol_selector(&UnitListLayer::onBack), kBackButtonTag, 0)) {
        back->setAnchorPoint(engine::Vec2(0, 0.5f));
    }
    addSwitchAndSort(this);
    addButton("dlc/unitList/party_select.png", misc::getScreenXY(480, 130),
              cccontrol_selector(&UnitListLayer::onOrganization), -1, 160);
    if (engine::ControlButton* reset = addButton("dlc/unitList/party_cancell.png", misc::getScreenXY(960, 130),
                                                 cccontrol_selector(&UnitListLayer::onAllReset), -1, 160)) {
        // Anchored by its right edge and placed at the full screen width, so it sits flush with
        // the screen's border instead of on the design grid.
        reset->setAnchorPoint(engine::Vec2(1, 0.5f));
        reset->setPosition(engine::Vec2(misc::getScreenWD(1.0f), misc::getScreenY(130)));
    }
    refreshPartyEditUI();
}

void UnitListLayer::refreshPartyEditUI() {
    if (!m_partyLeft || !m_party) return;
    char text[64];
    // Free places are the slots less the filled ones: two units in the party leave 3.
    std::snprintf(text, sizeof text, JP::TXT_UNIT_PARTY_LEFT, UnitListRules::kPartySlots - m_party->count());
    m_partyLeft->setString(text);
}

void UnitListLayer::onAllReset(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // The party is emptied in partyReset(), which the dialog calls back, and not here.
    DialogLayer::showDialog(JP::TXT_UNIT_PARTY_RESET, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                            engine::callfunc_selector(&UnitListLayer::partyReset), nullptr, nullptr,
                            engine::String::create("bic/dialog/window/confirmation.png"));
}

void UnitListLayer::partyReset() {
    if (!m_party) return;
    m_party->removeAllDeckUnit();
    // Clears the marks in place rather than reloading the table. Rows without a cell at the moment
    // are skipped; they get no number when built later, as decorateCard() then finds the party
    // empty.
    if (m_tableView)
        for (unsigned i = 0; i < m_tableView->getNumberOfCells(); ++i)
            if (engine::TableViewCell* cell = m_tableView->cellAtIndex(i)) UnitCard::setShade(cell, "", 0);
    refreshPartyEditUI();
}

void UnitListLayer::onOrganization(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    putDeck();
}

void UnitListLayer::putDeck() {
    // An empty party is not sent, so the button then does nothing beyond its sound.
    if (!m_party || m_party->count() == 0) return;
    misc::sendUnderCover(ServerConfig::domainUrl() + kPathDeckOrganize, 2,
                         UnitListRules::partyRequestBody(m_deckNo, m_party), kTagPostDeck, this,
                         engine::network::httpresponse_selector(&UnitListLayer::putDeckComplete));
}

void UnitListLayer::putDeckComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Done before the answer is looked at, so the overlay goes away on failure as well as on
    // success.
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The checks run from left to right and stop at the first failure: the transfer, then the
    // parsing, then the expected content. After a failure the screen stays open with the edits
    // still in m_party, so the player can send them again.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer, {"playerdata.playerdecks"})) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return;
    }
    // The pointer is used without a null check because accept() above was asked for this very
    // path.
    const picojson::value* rows = JsonRead::member(JsonRead::member(answer, "playerdata"), "playerdecks");
    engine::Array* decks = DeckManager::jsonToCcarray(*rows);
    // Both stores take the same list from the answer, and they do so before the scene changes, so
    // the party screen opens on the new parties.
    Player::sharedInstance()->setPartyInfo(decks);
    DeckManager::sharedInstance()->initWithArray(decks);
    goBackToPartyEditing();
}

void UnitListLayer::onBack(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kCancelSe);
    goBackToPartyEditing();
}

void UnitListLayer::goBackToPartyEditing() {
    // Lets the first caller win: a tap on back while the request is under way, followed by its
    // answer, must not replace the scene twice.
    if (m_leaving) return;
    m_leaving = true;
    // Returns to the kind of party screen the editing came from, with the same party number.
    SceneRoad::replaceScene(m_fromPartySelection
                                ? UnitRoad::createUnitEditSceneFromPartySelection(m_deckNo, m_fromPartySelection, "")
                                : UnitRoad::createUnitEditScene(m_deckNo, ""));
}
