/*
 * Shows the player's weapons or force chips as a sideways row of cards and lets them be fitted to
 * units, strengthened or sold. The layer keeps the class, mode, target unit, sale selection and
 * current equip plan. The controller keeps the item ids in row order and builds cards from them
 * and the layer's state, so a change of state needs a redraw. A tap or card button comes back as a
 * row number and becomes an id; in equip mode that gives a plan, then a question or a request, and
 * last an answer that updates units and cards.
 */
#include "Equipment/EquipmentListScene.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/JsonRead.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Equipment/EquipmentKit.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/EquipmentUnitListScene.h"
#include "Equipment/ForcechipListLayer.h"
#include "Equipment/WeaponListLayer.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Tutorial/TutorialLayer.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitRoad.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

// The selected mark's word, from the master texts ("選択中" when they have none).
std::string selectedText() {
    engine::String* text = DbUtilities::sharedInstance()->getMessage("TXT_CONST_SELECTED");
    return text && !text->getString().empty() ? text->getString() : std::string(JP::TXT_EQUIPMENT_SELECTED);
}

// Tints for the buttons: white shows the picture as it is, grey marks the current mode or a button
// that is off.
const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);

// A file that exists but can't be made into a sprite also leads to the fallback. The result is
// null when no fallback is named or when that one fails too, so callers test it.
engine::Sprite* spriteOr(const std::string& path, const std::string& fallback) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!path.empty() && files->isFileExist(path))
        if (engine::Sprite* s = engine::Sprite::create(path)) return s;
    return fallback.empty() ? nullptr : engine::Sprite::create(fallback);
}

// Stretches the node to fill the box exactly, each axis on its own, so proportions may change: a
// 100 by 50 picture in a 64 by 64 box gets the scales 0.64 and 1.28. An axis of size 0 keeps its
// scale, which avoids a division by zero.
void fitBox(engine::Node* node, float width, float height) {
    if (!node) return;
    const engine::Size size = node->getContentSize();
    if (size.width > 0) node->setScaleX(width / size.width);
    if (size.height > 0) node->setScaleY(height / size.height);
}

// Keeps the proportions by using the smaller ratio for both axes, so nothing sticks out of the
// box. A 200 by 100 picture in a 100 by 80 box gives min(0.5, 0.8) = 0.5 and ends up 100 by 50.
void fitInside(engine::Node* node, float width, float height) {
    if (!node) return;
    const engine::Size size = node->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    float scale = std::min(width / size.width, height / size.height);
    node->setScale(scale);
}

// Without a boxWidth the label takes the size of its text; with one the text is laid out from the
// left in a fixed box. Font and box sizes are scaled here, but `at` must already be in screen
// units. Null when the label can't be made.
ZVLabel* addText(engine::Node* parent, const std::string& text, float size, const engine::Vec2& anchor,
                 const engine::Vec2& at, float boxWidth = 0, float boxHeight = 0) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    if (boxWidth > 0) {
        label->setDimensions(engine::Size(misc::getScreenXIgnoredBorder(boxWidth), misc::getScreenYIgnoredBorder(boxHeight)));
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    parent->addChild(label, 3);
    return label;
}

}  // namespace

// A one-shot request: the first card fully built while it is true registers its nodes with the
// tutorial and clears it, so that later cards don't take over the keys.
bool EquipmentListLayer::m_canMarkButtonForTutorial = false;

// ---------------------------------------------------------------- scene

EquipmentListScene* EquipmentListScene::create(int cls, const std::string& unitId, int from) {
    EquipmentSellLayer::registerTypes();
    return misc::holdLayer(new EquipmentListScene(), kLayerTag, [cls, &unitId, from] {
        EquipmentListLayer* layer = nullptr;
        if (cls == kEquipmentListClassWeapon) layer = WeaponListLayer::create();
        else if (cls == kEquipmentListClassForceChip) layer = ForcechipListLayer::create();
        // A class that is neither weapon nor force chip leaves the layer null. The unit and the
        // origin have to be set before onEnter, which uses them for the slot count and the back
        // button.
        if (layer) {
            layer->setUnitId(unitId);
            layer->setFrom(from);
        }
        return layer;
    });
}

EquipmentListLayer* EquipmentListScene::getLayer() const {
    return dynamic_cast<EquipmentListLayer*>(getChildByTag(kLayerTag));
}

// ---------------------------------------------------------------- controller

EquipmentListTVC::EquipmentListTVC(const engine::Size& cellSize, int mode, EquipmentListLayer* layer)
    : TableViewController(cellSize), m_layer(layer), m_mode(mode) {}

// The data manager gets one number and one text for each id, in the order of m_rows, so that a row
// means the same item in both. The table is not reloaded here; that is left to the caller.
void EquipmentListTVC::setRows(std::vector<std::string> rows) {
    m_rows = std::move(rows);
    getDataManager()->removeAllData();
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        getDataManager()->AddData(static_cast<int>(i));
        getDataManager()->AddText(engine::String::create(m_rows[i]));
    }
}

// An empty text stands for "no such row", so a row number left over from a longer list does no
// harm as long as callers test for it.
std::string EquipmentListTVC::idAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return std::string();
    return m_rows[static_cast<std::size_t>(row)];
}

unsigned EquipmentListTVC::numberOfCellsInTableView(engine::TableView*) { return static_cast<unsigned>(m_rows.size()); }

engine::TableViewCell* EquipmentListTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    // Every card is built anew.
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    // A reused cell still carries the card of another row; without emptying it the new card would
    // be drawn over the old one.
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    // The row travels as text because createCellContent takes a string and turns it back into a
    // number. Sixteen bytes are enough for the longest int, 11 characters and the end mark.
    char index[16];
    std::snprintf(index, sizeof index, "%d", static_cast<int>(idx));
    createCellContent(table, cell, index);
    return cell;
}

// Layers the card by z order: frame 0, strip and picture 1, icon frame 2, thumbnail, badge and
// texts 3, button 4. Places are fractions of the cell or design units converted by misc, counted
// from the bottom left. An item no longer held, or a frame picture that fails to load, leaves the
// cell empty.
void EquipmentListTVC::createCellContent(engine::TableView*, engine::TableViewCell* cell, const std::string& index) {
    EquipmentListLayer* list = layer();
    int row = JsonRead::textToInt(index);
    std::string id = idAt(row);
    EquipmentCardFacts facts = factsOf(id);
    if (!list || !facts.held) return;
    const int cls = list->getEquipmentClass();
    const engine::Size card = getCellSize();
    auto at = [](float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); };
    // The id of the unit that wears the item, empty when it is free. It decides the frame, the
    // thumbnail and badge, the button's picture and the sale mark.
    std::string carrier = EquipmentRules::carrierOf(cls, id);
    bool carried = !carrier.empty();

    // The frame, the top strip and the picture.
    engine::Sprite* frame = engine::Sprite::create(carried ? "dlc/unitList/unit_frame.png" : "dlc/equipment/space_frame.png");
    if (!frame) return;
    frame->setAnchorPoint(engine::Vec2(0, 0));
    // Width and offset belong together: 0.035 + 0.93 + 0.035 makes 1, and for the strip below 0.07
    // + 0.86 + 0.07. Changing one width means changing its x too, or the part is no longer
    // centred.
    fitBox(frame, card.width * 0.93f, card.height);
    frame->setPosition(engine::Vec2(card.width * 0.035f, 0));
    cell->addChild(frame, 0, UnitCard::kContentTag);
    if (engine::Sprite* status = engine::Sprite::create("dlc/equipment/status_frame.png")) {
        status->setAnchorPoint(engine::Vec2(0, 0));
        fitBox(status, card.width * 0.86f, card.height * 0.31f);
        status->setPosition(engine::Vec2(card.width * 0.07f, card.height * 0.67f));
        cell->addChild(status, 1);
        // This has to come before the flag is cleared further down, where the frame and the button
        // are registered.
        if (m_layer.get() && EquipmentListLayer::m_canMarkButtonForTutorial && facts.statusKey)
            TutorialLayer::registerNode(facts.statusKey, status);
    }
    if (engine::Sprite* picture = spriteOr(facts.picture, facts.pictureFallback)) {
        fitInside(picture, card.width * 0.8f, card.height * 0.26f);
        picture->setPosition(engine::Vec2(card.width * 0.5f, card.height * 0.535f));
        cell->addChild(picture, 1);
    }
    engine::Sprite* iconFrame = engine::Sprite::create(carried ? "dlc/unitList/icon_frame.png" : "dlc/equipment/icon_frame.png");
    if (iconFrame) {
        iconFrame->setAnchorPoint(engine::Vec2(0, 1));
        fitBox(iconFrame, misc::getScreenXIgnoredBorder(64), misc::getScreenYIgnoredBorder(64));
        iconFrame->setPosition(engine::Vec2(card.width * 0.08f, card.height - misc::getScreenYIgnoredBorder(10)));
        cell->addChild(iconFrame, 2);
    }
    if (carried) {
        Unit* unit = UnitManager::sharedInstance()->getUnitData(carrier);
        UnitTemplate* t = unit ? UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId()) : nullptr;
        char path[48];
        // Five digits with leading zeros: base card 123 gives 00123.png. When the unit or its
        // template isn't found the number is 0, and spriteOr takes the fallback if no such file
        // exists.
        std::snprintf(path, sizeof path, "dlc/thumbnail/Card/%05d.png", t ? t->getBaseCardID() : 0);
        if (engine::Sprite* thumb = spriteOr(path, facts.thumbnailFallback)) {
            fitBox(thumb, misc::getScreenXIgnoredBorder(58), misc::getScreenYIgnoredBorder(58));
            // The thumbnail is placed by its middle: 32 is half of the 64 wide icon frame, and 42
            // is the frame's top gap of 10 plus 32. Being 58 wide, it leaves a rim of 3 on each
            // side.
            thumb->setPosition(engine::Vec2(card.width * 0.08f + misc::getScreenXIgnoredBorder(32),
                                            card.height - misc::getScreenYIgnoredBorder(42)));
            cell->addChild(thumb, 3);
        }
        if (engine::Sprite* badge = engine::Sprite::create("dlc/equipment/equip.png")) {
            badge->setAnchorPoint(engine::Vec2(0, 1));
            fitBox(badge, misc::getScreenXIgnoredBorder(72), misc::getScreenYIgnoredBorder(26));
            badge->setPosition(engine::Vec2(card.width * 0.08f, card.height * 0.66f));
            cell->addChild(badge, 3);
        }
    }

    // Texts.
    addText(cell, facts.name, 16, engine::Vec2(0, 1), at(18, 160), 150, 40);
    if (facts.levelBlock) {
        if (engine::Sprite* lv = engine::Sprite::create("dlc/equipment/lv.png")) {
            lv->setAnchorPoint(engine::Vec2(0, 1));
            fitBox(lv, misc::getScreenXIgnoredBorder(28), misc::getScreenYIgnoredBorder(18));
            lv->setPosition(at(92, 318));
            cell->addChild(lv, 3);
        }
        addText(cell, facts.levelText, 14, engine::Vec2(1, 1), at(166, 318));
    } else {
        addText(cell, facts.levelText, 14, engine::Vec2(1, 1), at(166, 318));
    }
    addText(cell, facts.summary, 14, engine::Vec2(0, 1), at(28, 110), 126, 60);
    if (ZVLabel* stars = addText(cell, UnitCard::stars(facts.rarity), 14, engine::Vec2(0, 1), at(95, facts.starsY + 40)))
        stars->setColor(engine::Color3B(255, 255, 0));

    // The mode button (none in sale mode).
    engine::ControlButton* button = nullptr;
    if (m_mode == kEquipmentListModeTuning) {
        button = misc::createControlButton("dlc/equipment/select_btn.png");
        if (button)
            button->addTargetWithActionForControlEvents(list, cccontrol_selector(&EquipmentListLayer::onPushedReinForce),
                                                        engine::ControlEvent::TOUCH_UP_INSIDE);
    } else if (m_mode == kEquipmentListModeEquip) {
        // Taking off is offered when the item is worn and either the list has no target unit or
        // that unit is the wearer. An item worn by some other unit keeps the select button.
        bool unequip = carried && (list->getUnitId().empty() || carrier == list->getUnitId());
        button = misc::createControlButton(unequip ? "dlc/equipment/unequip_btn.png" : "dlc/equipment/select_btn.png");
        if (button) {
            button->addTargetWithActionForControlEvents(list, cccontrol_selector(&EquipmentListLayer::onPushedEquipButton),
                                                        engine::ControlEvent::TOUCH_UP_INSIDE);
            // The button of a refused item is grey and can't be pressed; a tap on the card itself
            // still shows the reason in a dialog.
            if (!unequip && list->isRefused(id)) {
                button->setEnabled(false);
                button->setColor(kGrey);
            }
        }
    }
    if (button) {
        float width = button->getContentSize().width;
        if (width > 0) button->setScale(misc::getScreenXIgnoredBorder(140) / width);
        button->setPosition(at(93, 25));
        button->setTouchPriority(kCardButtonPriority);
        // The row is stored in the tag, and the handlers subtract kCardButtonTag to get it back:
        // row 3 has the tag kCardButtonTag + 3.
        cell->addChild(button, 4, kCardButtonTag + row);
    }
    if (EquipmentListLayer::m_canMarkButtonForTutorial) {
        if (facts.frameKey) TutorialLayer::registerNode(facts.frameKey, frame);
        if (facts.buttonKey && button) TutorialLayer::registerNode(facts.buttonKey, button);
        EquipmentListLayer::m_canMarkButtonForTutorial = false;
    }

    // Sale marks.
    if (m_mode == kEquipmentListModeSale) {
        engine::Array* selection = list->getsellEquipmentList();
        switch (EquipmentRules::saleMark(selection, id, carried)) {
            case EquipmentRules::kSaleSelected:
                UnitCard::setShade(cell, selectedText(), 32);
                break;
            case EquipmentRules::kSaleFull:
                UnitCard::setShade(cell, JP::TXT_SELL_EQUIPMENT_WARNING_COUNT, 20);
                break;
            case EquipmentRules::kSaleEquipped:
                UnitCard::setShade(cell, JP::TXT_SELL_EQUIPMENT_WARNING_EQUIP, 20);
                break;
            default:
                break;
        }
        list->refreshDecision();
    }
}

void EquipmentListTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    if (EquipmentListLayer* list = layer()) list->onCardTapped(static_cast<int>(cell->getIdx()));
}

void EquipmentListTVC::tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) {
    // A card that already has a shade is left as it is, so that the pressed look does not mix with
    // a sale mark.
    if (cell && !cell->getChildByTag(UnitCard::kShadeTag)) UnitCard::setPressed(cell, true);
}

// ---------------------------------------------------------------- layer

EquipmentListLayer::EquipmentListLayer() { TutorialLayer::unregisterAllNodes(); }

EquipmentListLayer::~EquipmentListLayer() {
    // The children go first, the table among them, so that it is gone before the controller that
    // supplies its cells. The selection is still null if the layer was never entered.
    removeAllChildren();
    m_controller.reset();
    if (m_sellSelection) m_sellSelection->release();
}

// Scales the picture evenly to designWidth, or keeps its own size for 0. Presses go to this
// layer's handler. Callers must allow for null, which comes back when the button can't be made.
engine::ControlButton* EquipmentListLayer::addButton(const char* picture, const engine::Vec2& at,
                                                     engine::SEL_CCControlHandler handler, int tag, float designWidth) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button) return nullptr;
    float width = button->getContentSize().width;
    if (designWidth > 0 && width > 0) button->setScale(misc::getScreenRate(designWidth) / width);
    button->setPosition(at);
    button->setTouchPriority(kButtonPriority);
    button->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 5, tag);
    return button;
}

// Class and mode are stored first because the title, the holding count and later onEnter read
// them. The table and the sale selection are not made here but in onEnter, so both are still
// missing after init.
bool EquipmentListLayer::init(int cls, int mode) {
    if (!engine::Layer::init()) return false;
    m_class = cls;
    m_mode = mode;
    // The number added to the tag has to be that of the mode the button chooses, as changeMode
    // finds the button to tint through getModeButton by the same sum.
    if (engine::ControlButton* b = addButton("dlc/equipment/list_btn.png", misc::getScreenXY(70, 140),
                                             cccontrol_selector(&EquipmentListLayer::onList), kModeButtonTag + 0, 120))
        (void)b;
    if (engine::ControlButton* b = addButton("dlc/unit/button/reinforce_btn.png", misc::getScreenXY(200, 140),
                                             cccontrol_selector(&EquipmentListLayer::onReinforce), kModeButtonTag + 1, 120))
        TutorialLayer::registerNode("Weapon&ForceChip_Reinforce", b);
    if (engine::ControlButton* b = addButton("dlc/unit/button/sell_btn.png", misc::getScreenXY(330, 140),
                                             cccontrol_selector(&EquipmentListLayer::onSell), kModeButtonTag + 2, 120))
        TutorialLayer::registerNode("Weapon&ForceChip_Sell", b);
    // Later uses test this for null, as the button may not have been made. changeMode shows it in
    // sale mode only.
    m_decision = addButton("dlc/equipment/decision_btn.png", misc::getScreenXY(890, 130),
                           cccontrol_selector(&EquipmentListLayer::onClickAgree), kDecisionTag, 120);
    if (engine::ControlButton* sort = addButton("dlc/unit/button/sort_btn.png", misc::getScreenXY(350 + 120, 614),
                                                cccontrol_selector(&EquipmentListLayer::onSort), -1, 120))
        (void)sort;
    m_freeSlots = ZVLabel::create("", misc::getScreenRate(18));
    if (m_freeSlots) {
        m_freeSlots->enableShadow(engine::Size(misc::getScreenRate(5), -misc::getScreenRate(5)), 1.0f, 0);
        m_freeSlots->setVisible(false);
        addChild(m_freeSlots, 6);
    }
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    if (engine::Sprite* title = engine::Sprite::create(cls == kEquipmentListClassWeapon ? "dlc/equipment/wepon_text.png"
                                                                                     : "dlc/equipment/chip_text.png")) {
        float width = title->getContentSize().width;
        if (width > 0) title->setScale(misc::getScreenRate(150) / width);
        title->setAnchorPoint(engine::Vec2(0, 0.5f));
        title->setPosition(misc::getScreenXY(160, 614));
        addChild(title, 5);
    }
    m_holding = ZVLabel::create("", misc::getScreenRate(18));
    if (m_holding) {
        m_holding->enableShadow(engine::Size(misc::getScreenRate(5), -misc::getScreenRate(5)), 1.0f, 0);
        m_holding->setAnchorPoint(engine::Vec2(0, 0.5f));
        m_holding->setPosition(misc::getScreenXY(320, 614));
        addChild(m_holding, 5);
    }
    refreshHolding();
    setTouchPriority(kTouchPriority);
    // The layer listens to touches only to time a long press; by not swallowing them it leaves
    // them to the table as well.
    setSwallowsTouches(false);
    setTouchEnabled(true);
    return true;
}

void EquipmentListLayer::onEnter() {
    engine::Layer::onEnter();
    // The selection must exist before the table draws, since cards in sale mode are marked from
    // it. The array comes autoreleased, hence the retain that the destructor matches.
    if (!m_sellSelection) {
        m_sellSelection = engine::Array::create();
        m_sellSelection->retain();
    }
    if (!m_tableView) createEquipmentSelectionTable();
    // Needed although m_mode is already set: it tints the mode button, passes the mode to the
    // controller, which was created in equip mode, and sets up the decision button.
    changeMode(m_mode);
    refreshContent();
    kButtonType back = m_from != kEquipmentListFromOthers ? kButtonTypeBack : kButtonTypeNone;
    // The header is looked up by its tag, so that entering the layer again does not add a second
    // one.
    if (!getChildByTag(1000)) {
        if (HeaderFooterLayer* header = HeaderFooterLayer::create(
                true, kHeaderTypeTitleOnly,
                m_class == kEquipmentListClassWeapon ? JP::TXT_WEAPON_LIST_TITLE : JP::TXT_FORCECHIP_LIST_TITLE, back,
                kCurrentSceneNone)) {
            if (back == kButtonTypeBack) header->setBackButtonCallback(this, callfunc_selector(&EquipmentListLayer::onBack));
            addChild(header, 10, 1000);
        }
    }
}

void EquipmentListLayer::onExit() {
    // Set first, so that a window closing together with the screen finds it in reloadRows and does
    // nothing. Pending steps are then stopped and the table is detached while the layer still
    // exists.
    m_leaving = true;
    unscheduleAllSelectors();
    TableViewController::detachTable(m_tableView);
    engine::Layer::onExit();
}

void EquipmentListLayer::createEquipmentSelectionTable() {
    // In design units a card is 172 wide and the window 940, so about five and a half cards show
    // at once (940 / 172 = 5.47) and the rest is reached by scrolling sideways.
    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(172, 396);
    m_controller.reset(createController(engine::Size(cell.x, cell.y)));
    if (!m_controller) return;
    m_controller->setMode(kEquipmentListModeEquip);
    // The ids are read before the table is attached, so that it finds its rows at the first load.
    m_controller->refreshDataManager();
    TableViewController::TablePlace place;
    place.viewSize = engine::Size(misc::getScreenXIgnoredBorder(940), misc::getScreenYIgnoredBorder(416));
    place.position = misc::getScreenXY(10, 175);
    place.z = 2;
    place.direction = engine::ScrollViewDirection::HORIZONTAL;
    place.scrollBarKind = 3;
    m_tableView = m_controller->attachTable(this, place);
}

engine::ControlButton* EquipmentListLayer::getModeButton(int mode) const {
    return dynamic_cast<engine::ControlButton*>(getChildByTag(kModeButtonTag + mode));
}

// A number outside the modes is taken as equip mode. The old button is whitened before the new one
// is greyed, so choosing the current mode again leaves it grey. Both the controller and m_mode
// must have the new mode before the reload: a card picks its button by the first, and
// refreshDecision, which sale cards call, reads the second.
void EquipmentListLayer::changeMode(int mode) {
    if (mode < kEquipmentListModeEquip || mode > kEquipmentListModeSale) mode = kEquipmentListModeEquip;
    if (engine::ControlButton* old = getModeButton(m_mode)) old->setColor(kWhite);
    if (engine::ControlButton* now = getModeButton(mode)) now->setColor(kGrey);
    if (m_controller) m_controller->setMode(mode);
    m_mode = mode;
    if (m_tableView) m_tableView->reloadData();
    if (m_decision) {
        // The button starts switched off; in sale mode refreshDecision turns it on again when the
        // selection already holds items.
        m_decision->setColor(kGrey);
        m_decision->setEnabled(false);
        m_decision->setVisible(mode == kEquipmentListModeSale);
        if (mode == kEquipmentListModeSale) refreshDecision();
    }
    refreshContent();
}

// The decision can be pressed only with at least one item selected. Besides the taps, each card
// built in sale mode calls this, so it should stay cheap and must not reload the table.
void EquipmentListLayer::refreshDecision() {
    if (!m_decision || m_mode != kEquipmentListModeSale) return;
    bool any = m_sellSelection && m_sellSelection->count() > 0;
    m_decision->setEnabled(any);
    m_decision->setColor(any ? kWhite : kGrey);
}

void EquipmentListLayer::refreshContent() {
    if (!m_freeSlots) return;
    Unit* unit = m_unitId.empty() ? nullptr : UnitManager::sharedInstance()->getUnitData(m_unitId);
    // The slot count needs a target unit that is still held, and it is hidden outside equip mode
    // and for a list opened from the others screen.
    bool shown = m_from != kEquipmentListFromOthers && unit && m_mode == kEquipmentListModeEquip;
    m_freeSlots->setVisible(shown);
    if (!shown) return;
    int slots = EquipmentRules::slotsOf(m_class, unit);
    // With 3 slots and 1 fitted item the text gets 2 and 3, the free slots before the total.
    int free = slots - static_cast<int>(EquipmentRules::itemsOfUnit(m_class, m_unitId).size());
    char text[64];
    std::snprintf(text, sizeof text, JP::TXT_EQUIP_FREE_SLOTS, free, slots);
    m_freeSlots->setString(text);
    m_freeSlots->setPosition(misc::getScreenXY(320, 620));
}

void EquipmentListLayer::onList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    changeMode(kEquipmentListModeEquip);
}

void EquipmentListLayer::onReinforce(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    TutorialLayer::sendEvent("on_pushed_Weapon&ForceChip_Reinforce");
    changeMode(kEquipmentListModeTuning);
}

void EquipmentListLayer::onSell(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    changeMode(kEquipmentListModeSale);
}

void EquipmentListLayer::onPushedReinForce(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node) return;
    misc::playSe(kAgreeSe);
    // Undoes the tag made in createCellContent: kCardButtonTag + 4 gives row 4.
    showReinforceLayer(node->getTag() - EquipmentListTVC::kCardButtonTag);
}

void EquipmentListLayer::onClickAgree(engine::Ref*, engine::ControlEvent) {
    if (!m_sellSelection || m_sellSelection->count() == 0) return;
    showSellLayer();
}

void EquipmentListLayer::onPushedHeaderBack() {
    misc::playSe(kCancelSe);
    // Serves only a list opened from the others screen; lists with a back button go through
    // onBack.
    if (m_from == kEquipmentListFromOthers) SceneRoad::goTo(SceneRoad::kDestinationOthers);
}

void EquipmentListLayer::onBack() {
    if (m_leaving) return;
    // A list reached from the target picker goes back to a picker without a chosen item; otherwise
    // UnitRoad derives the screen from the unit and the origin. m_leaving is set only once the new
    // scene exists, so a failed creation leaves the button working, while a second press during
    // the change does nothing.
    engine::Scene* scene = m_from == kEquipmentListFromEquipTarget
                               ? EquipmentUnitListScene::create(m_class, "")
                               : UnitRoad::createEquipmentWayBack(m_unitId, m_from);
    if (!scene) return;
    m_leaving = true;
    SceneRoad::replaceScene(scene);
}

bool EquipmentListLayer::sortingItems(int order) {
    sortingEquipments(order);
    refreshCell();
    return true;
}

// ---------------------------------------------------------------- refreshing

void EquipmentListLayer::showBusy() {
    // If an overlay is already up, m_busy stays as it is, so enableUpdateCell does not take down
    // one that another part has put up.
    if (LightLoadingLayer::isShow()) return;
    m_busy.reset(LightLoadingLayer::show(true, nullptr));
}

void EquipmentListLayer::updateCell() {
    EquipmentKit::reloadInPlace(m_tableView);
    // A further update before the time is over restarts the wait, so the overlay stays for a full
    // second after the last one.
    unschedule(schedule_selector(&EquipmentListLayer::enableUpdateCell));
    scheduleOnce(schedule_selector(&EquipmentListLayer::enableUpdateCell), 1.0f);
}

void EquipmentListLayer::enableUpdateCell(float) { EquipmentKit::hideOwnOverlay(m_busy); }

void EquipmentListLayer::refreshHolding() {
    if (!m_holding) return;
    char count[32];
    std::snprintf(count, sizeof count, JP::TXT_EQUIP_HOLDING,
                  m_class == kEquipmentListClassWeapon ? WeaponManager::sharedInstance()->getWeaponCount()
                                                       : ForceChipManager::sharedInstance()->getCount(),
                  kHoldingLimit);
    m_holding->setString(count);
}

void EquipmentListLayer::reloadRows() {
    if (m_leaving) return;  // a window closing with the whole screen
    // The order of steps matters: the ids are read anew, the chosen sorting is applied to them,
    // and only then are the cards drawn.
    if (m_controller) m_controller->refreshDataManager();
    reapplyOrder();
    refreshHolding();
    refreshCell();
}

void EquipmentListLayer::refreshCell() {
    // Unlike updateCell, this does not put the scroll position back.
    if (m_tableView) m_tableView->reloadData();
}

void EquipmentListLayer::updateCellOnce(int row) {
    // A negative row is dropped here, because the cast to unsigned would turn -1 into a huge
    // index.
    if (m_tableView && row >= 0) m_tableView->updateCellAtIndex(static_cast<unsigned>(row));
}

// ---------------------------------------------------------------- taps

bool EquipmentListLayer::isRefused(const std::string& itemId) const {
    // Without a target unit there is nothing to check the item against, so no card is refused.
    if (m_unitId.empty() || !UnitManager::sharedInstance()->getUnitData(m_unitId)) return false;
    return EquipmentRules::refusalOf(m_class, m_unitId, itemId) != EquipmentRules::kFits;
}

void EquipmentListLayer::onCardTapped(int row) {
    if (!m_controller) return;
    std::string id = m_controller->idAt(row);
    // A row past the end gives an empty id, and an item may have left its store since the cards
    // were built; both stop here, before the sound.
    if (id.empty() || !EquipmentRules::isHeld(m_class, id)) return;
    misc::playSe(kAgreeSe);
    // True only while longPressStep runs LongTapAction, so a card reported from there opens its
    // details and the tap action of the mode is skipped.
    if (m_longPress) {
        m_longPress = false;
        showDetail(id);
        return;
    }
    switch (m_mode) {
        case kEquipmentListModeTuning:
            openTuning(id);
            break;
        case kEquipmentListModeSale:
            // The last argument tells the rule whether a unit wears the item. The card is redrawn
            // afterwards for its mark, and the decision button follows the new selection.
            EquipmentRules::tapForSale(m_sellSelection, id, !EquipmentRules::carrierOf(m_class, id).empty());
            updateCellOnce(row);
            refreshDecision();
            break;
        default: {
            // An item the unit itself carries goes to the question of taking it off, as its button does.
            bool carriedByTarget = !m_unitId.empty() && EquipmentRules::carrierOf(m_class, id) == m_unitId;
            if (!carriedByTarget && isRefused(id)) {
                DialogLayer::showDialog(refusalText(), misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr,
                                        nullptr, nullptr);
                return;
            }
            onPushedEquip(nullptr, id);
            break;
        }
    }
}

// ---------------------------------------------------------------- equip

void EquipmentListLayer::onPushedEquip(engine::Ref* sender, const std::string& itemId) {
    // Called in two ways: by a card button, whose tag gives the row and so the id, or by a card
    // tap with a null sender and the id passed in.
    misc::playSe(kAgreeSe);
    std::string id = itemId;
    if (auto* node = dynamic_cast<engine::Node*>(sender))
        if (m_controller) id = m_controller->idAt(node->getTag() - EquipmentListTVC::kCardButtonTag);
    m_moved.clear();
    m_equipList.clear();
    // The plan is kept in members because a dialog calls putEquip later and without arguments.
    // When the plan asks a question, nothing is sent until the player says yes.
    m_plan = EquipmentRules::planEquip(m_class, id, m_unitId);
    m_carrier = m_plan.carrier;
    m_equipList = m_plan.list;
    m_moved = m_plan.moved;
    // Used only in the wording of the questions; it stays empty for a weapon whose template isn't
    // found.
    std::string name;
    if (m_class == kEquipmentListClassWeapon) {
        if (auto* t = WeaponListLayer::templateOf(id)) name = t->getWeaponName();
    } else {
        name = ForcechipListLayer::nameOf(id);
    }
    char text[256];
    switch (m_plan.action) {
        case EquipmentRules::kAskUnequip:
            std::snprintf(text, sizeof text, JP::TXT_EQUIP_UNEQUIP_CHECK, name.c_str());
            DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                                    callfunc_selector(&EquipmentListLayer::putEquip), this,
                                    callfunc_selector(&EquipmentListLayer::onPushedNoOnDialog),
                                    engine::String::create("bic/dialog/window/confirmation.png"));
            break;
        case EquipmentRules::kAskMove:
            std::snprintf(text, sizeof text, JP::TXT_EQUIP_MOVE_CHECK, name.c_str());
            DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeYesNo, this,
                                    callfunc_selector(&EquipmentListLayer::putEquip), this,
                                    callfunc_selector(&EquipmentListLayer::onPushedNoOnDialog));
            break;
        case EquipmentRules::kEquipNow:
            putEquip();
            break;
        case EquipmentRules::kOpenPicker:
            // The unit is chosen on another screen, so this one is left. The flag is set only when
            // that scene could be made, and it keeps a second press from replacing the scene
            // twice.
            if (m_leaving) return;
            if (engine::Scene* picker = EquipmentUnitListScene::create(m_class, id)) {
                m_leaving = true;
                SceneRoad::replaceScene(picker);
            }
            break;
        default:
            break;
    }
}

// Reached directly when the plan needs no question, otherwise from the yes of a dialog. It sends
// the plan that onPushedEquip stored last, and nothing at all without an action or a carrier.
void EquipmentListLayer::putEquip() {
    if (m_plan.action == EquipmentRules::kEquipNothing || m_carrier.empty()) return;
    m_lastBody = EquipmentRules::equipBody(m_class, m_plan, m_unitId);
    EquipmentKit::sendEquip(m_lastBody, this, engine::network::httpresponse_selector(&EquipmentListLayer::putEquipComplete));
}

void EquipmentListLayer::putEquipComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // On failure the plan, units and cards stay as they were; takeEquipAnswer has already hidden
    // the overlay and reported the error.
    if (!EquipmentKit::takeEquipAnswer(response)) return;
    // The new fittings are in their stores by now, so setStatus must not be moved before the check
    // above. When items were moved, the list's own unit is concerned too. Both are looked up by id
    // here, as a unit may be gone since the request went out.
    if (Unit* carrier = UnitManager::sharedInstance()->getUnitData(m_carrier)) carrier->setStatus();
    if (!m_moved.empty())
        if (Unit* unit = UnitManager::sharedInstance()->getUnitData(m_unitId)) unit->setStatus();
    m_plan = EquipmentRules::EquipPlan();
    // The overlay comes first, because updateCell starts the wait of one second that ends with
    // hiding it.
    showBusy();
    updateCell();
    refreshContent();
}

// ---------------------------------------------------------------- long press

bool EquipmentListLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    // Each touch counts from 0. m_counting keeps the step from being scheduled twice when another
    // touch begins. Returning true claims the touch, without which its moved, ended and cancelled
    // calls would not arrive.
    m_longPressFrames = 0;
    m_longPress = false;
    if (!m_counting) {
        m_counting = true;
        schedule(schedule_selector(&EquipmentListLayer::longPressStep));
    }
    return true;
}

void EquipmentListLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!touch) return;
    engine::Vec2 d = touch->getLocation() - touch->getStartLocation();
    // Squares are compared, which saves the root. A shift of (0.6, 0.6) gives 0.72 and still
    // counts as resting; (1, 0.5) gives 1.25 and ends the count, as the finger is then dragging.
    if (d.x * d.x + d.y * d.y < 1.0f) return;
    m_longPress = false;
    stopLongPress();
}

// A finger lifted before the count is full only ends the count, so the touch remains an ordinary
// tap for the table.
void EquipmentListLayer::ccTouchEnded(engine::Touch*, engine::Event*) { stopLongPress(); }

void EquipmentListLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    m_longPress = false;
    stopLongPress();
}

void EquipmentListLayer::stopLongPress() {
    // May be called more than once for a touch; only a running count is unscheduled.
    if (!m_counting) return;
    m_counting = false;
    unschedule(schedule_selector(&EquipmentListLayer::longPressStep));
}

void EquipmentListLayer::longPressStep(float) {
    // Each step adds one until kLongPressFrames is reached. With a limit of 30, steps 1 to 29
    // would return here and the 30th would go on.
    if (++m_longPressFrames < kLongPressFrames) return;
    m_longPress = true;
    // The count ends before the action runs, so that one press can't fire twice, whatever the
    // action opens.
    stopLongPress();
    if (m_tableView) m_tableView->LongTapAction();
    // A press that was not on a card does nothing.
    m_longPress = false;
}
