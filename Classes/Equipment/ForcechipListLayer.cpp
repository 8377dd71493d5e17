/*
 * Lists the player's force chips as cards and opens the chip popups from them. Rows are plain
 * unique ids; the chip and its template are looked up again at each use, so an id that is no
 * longer held gives default card facts or an ignored tuning call. On entry the base class goes
 * first, then the stored sort order replaces the rows, then the cards are redrawn with the
 * tutorial flag set. Each order goes through sortingEquipments, which stores it as well as
 * applying it.
 */
#include "Equipment/ForcechipListLayer.h"

#include <cstdio>

#include "Data/ForceChip.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplate.h"
#include "Data/ForceChipTemplateManager.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/UserDefault.h"

// Rows come out in the order of the manager's own container; the layer puts them in the player's
// chosen order afterwards through sortingEquipments.
void ForcechipListTVC::refreshDataManager() {
    std::vector<std::string> ids;
    for (const auto& kv : ForceChipManager::sharedInstance()->getForceChipList()) ids.push_back(kv.first);
    setRows(std::move(ids));
}

EquipmentCardFacts ForcechipListTVC::factsOf(const std::string& itemId) const {
    EquipmentCardFacts facts;
    ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(itemId);
    // An id that is not held returns the default facts; held is set to true only past this point.
    if (!chip) return facts;
    // The template can be null. The card is then still built from the chip, with an empty name and
    // summary.
    ForceChipTemplate* t = ForceChipTemplateManager::sharedInstance()->getChipTemplate(chip->getForceChipId());
    facts.held = true;
    char path[64];
    // The id is padded to five digits: chip 42 gives dlc/forcechip/large/00042.png.
    std::snprintf(path, sizeof path, "dlc/forcechip/large/%05d.png", chip->getForceChipId());
    facts.picture = path;
    facts.pictureFallback = "dlc/forcechip/large/00000.png";
    facts.name = t ? t->getForceChipName() : std::string();
    facts.summary = t ? t->getSummary() : std::string();
    facts.rarity = chip->getRarity();
    facts.starsY = 332;
    // The level block is off for chips, and the level text below carries the chip's power instead.
    facts.levelBlock = false;
    char power[32];
    std::snprintf(power, sizeof power, JP::TXT_FORCECHIP_CARD_POWER, chip->getPower());
    facts.levelText = power;
    facts.thumbnailFallback = "dlc/thumbnail/not_found.png";
    facts.frameKey = "Forcechip_ForcechipSprite";
    facts.statusKey = "Forcechip_StatusFrame";
    facts.buttonKey = "Forcechip_selectButton";
    return facts;
}

ForcechipListLayer* ForcechipListLayer::create() {
    auto* layer = new ForcechipListLayer();
    // A failed init is deleted by hand because the layer is not in the autorelease pool yet. After
    // autorelease a caller must add or retain the layer to keep it.
    if (!layer->init(kEquipmentListClassForceChip, kEquipmentListModeEquip)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

EquipmentListTVC* ForcechipListLayer::createController(const engine::Size& cellSize) {
    return new ForcechipListTVC(cellSize, kEquipmentListModeEquip, this);
}

void ForcechipListLayer::onEnter() {
    EquipmentListLayer::onEnter();
    sortingEquipments(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, 0));
    // The cards of this last load are the ones shown: the first of them registers the tutorial's keys.
    m_canMarkButtonForTutorial = true;
    refreshCell();
    TutorialLayer::show(kPassiveTipsForcechipList);
}

void ForcechipListLayer::sortingEquipments(int order) {
    // An unknown order, such as a stale stored value or -1, becomes 0 before it is saved, so the
    // bad value is also replaced in the settings.
    if (order < 0 || order >= EquipmentRules::kChipOrders) order = 0;
    engine::UserDefault::getInstance()->setIntegerForKey(kSortKey, order);
    engine::UserDefault::getInstance()->flush();
    if (m_controller) m_controller->setRows(EquipmentRules::sortedChips(order));
}

void ForcechipListLayer::onSort(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    if (ForceChipSortLayer* sort = ForceChipSortLayer::create()) {
        sort->setSortTarget(this);
        addChild(sort, 50);
    }
}

// The empty override keeps the base class's version from running for this list.
void ForcechipListLayer::createHeaderFooter() {}

// False for a chip that is not held as well as for a full one: power 45 of 50 may be tuned, 50 of
// 50 may not.
bool ForcechipListLayer::mayTune(const std::string& itemId) {
    ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(itemId);
    return chip && chip->getPower() < chip->getPowerLimit();
}

void ForcechipListLayer::showReinforceLayer(int row) {
    if (m_controller) openTuning(m_controller->idAt(row));
}

void ForcechipListLayer::openTuning(const std::string& itemId) {
    // This test comes first because mayTune is false for an unheld id too, which would otherwise
    // bring up the already-tuned dialog for a chip that does not exist.
    if (!ForceChipManager::sharedInstance()->getForceChip(itemId)) return;
    if (!mayTune(itemId)) {
        DialogLayer::showDialog(JP::TXT_FORCECHIP_REINFORCE_ALLREADY_REINFORCED, misc::getScreenCenter(),
                                kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // Depth 100 puts the window above the sort popup, which is added at 50.
    if (ForceChipReinforceLayer* window = ForceChipReinforceLayer::createWithUniqueId(itemId)) addChild(window, 100);
}

void ForcechipListLayer::showSellLayer() {
    if (SellLayer* sale = SellLayer::createWithArray(kSellLayerTypeForceChip, m_sellSelection)) addChild(sale, 100);
}

void ForcechipListLayer::showDetail(const std::string& itemId) {
    if (ForceChipDetailLayer* detail = ForceChipDetailLayer::create(itemId)) addChild(detail, 100);
}

const char* ForcechipListLayer::refusalText() const { return JP::TXT_FORCECHIP_CANNOT_EQUIP; }

std::string ForcechipListLayer::nameOf(const std::string& chipId) {
    ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(chipId);
    ForceChipTemplate* t = chip ? ForceChipTemplateManager::sharedInstance()->getChipTemplate(chip->getForceChipId()) : nullptr;
    return t ? t->getForceChipName() : std::string();
}

// Applies the stored order to the chips as they are now held, so additions and removals show up in
// the rows.
void ForcechipListLayer::reapplyOrder() { sortingEquipments(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, 0)); }
