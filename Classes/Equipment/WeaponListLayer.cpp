/*
 * Lists the player's weapons as cards and opens the weapon popups from them. The controller
 * supplies unique ids as rows and turns an id into card facts by way of the weapon and its
 * template; the layer supplies order, popups and names for the shared list. Entering runs the base
 * class first, then loads the rows in the stored order, then redraws them with the tutorial flag
 * set. The order lives in the user settings, so reapplyOrder can rebuild the rows from it at a
 * later time.
 */
#include "Equipment/WeaponListLayer.h"

#include <cstdio>

#include "Data/Weapon.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/WeaponReinforceLayer.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/UserDefault.h"

// Collects the ids in the container's order; sortingEquipments replaces these rows with sorted
// ones.
void WeaponListTVC::refreshDataManager() {
    std::vector<std::string> ids;
    for (const auto& kv : WeaponManager::sharedInstance()->getWeaponList()) ids.push_back(kv.first);
    setRows(std::move(ids));
}

EquipmentCardFacts WeaponListTVC::factsOf(const std::string& itemId) const {
    EquipmentCardFacts facts;
    Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(itemId);
    // Without the weapon the default facts are returned, before held is set.
    if (!weapon) return facts;
    WeaponTemplate* t = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weapon->getWeaponId());
    facts.held = true;
    char path[64];
    // Weapon 7 gives dlc/weapon/large/00007.png; the fallback below is the picture of id 1.
    std::snprintf(path, sizeof path, "dlc/weapon/large/%05d.png", weapon->getWeaponId());
    facts.picture = path;
    facts.pictureFallback = "dlc/weapon/large/00001.png";
    facts.name = t ? t->getWeaponName() : std::string();
    facts.summary = t ? t->getSummary() : std::string();
    // Rarity belongs to the template here, so a weapon without a template shows 0, while a chip
    // carries its own rarity.
    facts.rarity = t ? static_cast<int>(t->getRarity()) : 0;
    facts.starsY = 335;
    facts.levelBlock = true;
    char level[32];
    // The text takes the current level and then the template's limit, which is 0 when there is no
    // template.
    std::snprintf(level, sizeof level, JP::TXT_EQUIP_LEVEL, weapon->getLevel(), t ? static_cast<int>(t->getLevelLimit()) : 0);
    facts.levelText = level;
    facts.thumbnailFallback = "dlc/icon/thumbnail/not_found.png";
    facts.frameKey = "Weapon_WeaponSprite";
    facts.buttonKey = "Weapon_selectButton";
    return facts;
}

WeaponListLayer* WeaponListLayer::create() {
    auto* layer = new WeaponListLayer();
    // Until autorelease is called nothing else owns the layer, so a failed init must delete it
    // here.
    if (!layer->init(kEquipmentListClassWeapon, kEquipmentListModeEquip)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

EquipmentListTVC* WeaponListLayer::createController(const engine::Size& cellSize) {
    return new WeaponListTVC(cellSize, kEquipmentListModeEquip, this);
}

void WeaponListLayer::onEnter() {
    EquipmentListLayer::onEnter();
    sortingEquipments(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, 0));
    // The cards of this last load are the ones shown: the first of them registers the tutorial's keys.
    m_canMarkButtonForTutorial = true;
    refreshCell();
    TutorialLayer::show(kPassiveTipsWeaponList);
}

void WeaponListLayer::sortingEquipments(int order) {
    // Orders outside 0 to kWeaponOrders - 1 fall back to 0, and the corrected number is what gets
    // stored.
    if (order < 0 || order >= EquipmentRules::kWeaponOrders) order = 0;
    engine::UserDefault::getInstance()->setIntegerForKey(kSortKey, order);
    engine::UserDefault::getInstance()->flush();
    if (m_controller) m_controller->setRows(EquipmentRules::sortedWeapons(order));
}

void WeaponListLayer::onSort(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    if (WeaponSortLayer* sort = WeaponSortLayer::create()) {
        sort->setSortTarget(this);
        addChild(sort, 50);
    }
}

// Empty on purpose of the override: the base class's version does not run for this list.
void WeaponListLayer::createHeaderFooter() {}

void WeaponListLayer::showReinforceLayer(int row) {
    if (m_controller) openTuning(m_controller->idAt(row));
}

void WeaponListLayer::openTuning(const std::string& itemId) {
    // There is no level test here. The window's creation returns null for a weapon that is not
    // held, and a weapon at its highest level is answered with a dialog once the server refuses
    // the tuning.
    if (WeaponReinforceLayer* window = WeaponReinforceLayer::create(itemId)) addChild(window, 100);
}

void WeaponListLayer::showSellLayer() {
    if (SellLayer* sale = SellLayer::createWithArray(kSellLayerTypeWeapon, m_sellSelection)) addChild(sale, 100);
}

void WeaponListLayer::showDetail(const std::string& itemId) {
    if (WeaponDetailLayer* detail = WeaponDetailLayer::create(itemId)) addChild(detail, 100);
}

const char* WeaponListLayer::refusalText() const { return JP::TXT_WEAPON_CANNOT_EQUIP; }

// Goes from unique id to weapon to template; a missing link at either step gives null, so callers
// must test the result.
WeaponTemplate* WeaponListLayer::templateOf(const std::string& weaponId) {
    Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(weaponId);
    return weapon ? WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weapon->getWeaponId()) : nullptr;
}

// Reads the order back from the settings and sorts the weapons held at this moment.
void WeaponListLayer::reapplyOrder() { sortingEquipments(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, 0)); }
