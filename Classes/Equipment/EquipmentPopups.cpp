/*
 * Builds three kinds of popup for weapons and force chips: sort choices, sale confirmation and an
 * item's details. The sort popups supply button titles to SortLayer. The sale popup prices the ids
 * in m_selection, sends the sale and, once the answer passes its checks, reloads the currency and
 * item managers before the parent list redraws; close() then empties the selection and leaves. The
 * detail panels look their item up by unique id in init(), and showFrame() has to create m_panel
 * before addLine() and addSummary() can add to it. m_class lets one sale class serve both kinds of
 * equipment.
 */
#include "Equipment/EquipmentPopups.h"

#include <cstdio>

#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplate.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/JsonRead.h"
#include "Data/Weapon.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentRules.h"
#include "Equipment/EquipmentTexts.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Platform/Utilities.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitTexts.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// Falls back when the path is empty, the file is absent or the picture fails to load. The result
// can still be null, so callers test it before use.
engine::Sprite* spriteOr(const std::string& path, const std::string& fallback) {
    if (!path.empty() && engine::FileUtils::getInstance()->isFileExist(path))
        if (engine::Sprite* s = engine::Sprite::create(path)) return s;
    return fallback.empty() ? nullptr : engine::Sprite::create(fallback);
}

template <class T>
T* make() {
    // Until autorelease() is called the object belongs to this function alone, which is why a
    // failed init() can delete it directly.
    auto* layer = new T();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

}  // namespace

// ---------------------------------------------------------------- sort

WeaponSortLayer* WeaponSortLayer::create() { return create(kBootModeList); }

WeaponSortLayer* WeaponSortLayer::create(BOOT_MODE mode) {
    auto* layer = new WeaponSortLayer();
    // Stored before init() runs, so that anything reached from there which reads m_bootMode, as
    // CreateButtonTitle() does, sees the chosen mode and not the list default.
    layer->m_bootMode = mode;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The position of a title matches the order number of the sort functions in EquipmentRules:
// sortedWeapons() for the list and sortMaterials() for the materials. The materials have no
// element order, so date is number 3 there and number 4 in the list. Moving a title means moving
// the matching case as well.
void WeaponSortLayer::CreateButtonTitle() {
    if (m_bootMode == kBootModeMaterials)
        m_titles = {JP::TXT_SORT_TYPE_SHORT, JP::TXT_SORT_RARE_HIGH, JP::TXT_SORT_RARE_LOW, JP::TXT_SORT_DATE};
    else
        m_titles = {JP::TXT_SORT_TYPE, JP::TXT_SORT_RARE_HIGH, JP::TXT_SORT_RARE_LOW, JP::TXT_SORT_ELEMENT,
                    JP::TXT_SORT_DATE};
    m_buttonCount = static_cast<int>(m_titles.size());
}

void WeaponSortLayer::onExit() {
    // Fetched ahead of the base onExit(), so the pointer does not depend on what that call leaves
    // of the popup's state.
    SortedInterface* target = getSortTarget();
    SortLayer::onExit();
    // The tuning window takes its touches back however the popup closed.
    if (m_bootMode == kBootModeMaterials && target) target->onReturn();
}

ForceChipSortLayer* ForceChipSortLayer::create() { return make<ForceChipSortLayer>(); }

// Positions 0 to 4 match the order numbers of EquipmentRules::sortedChips(); number 3 is power
// here, where weapons have the element.
void ForceChipSortLayer::CreateButtonTitle() {
    m_titles = {JP::TXT_SORT_TYPE, JP::TXT_SORT_RARE_HIGH, JP::TXT_SORT_RARE_LOW, JP::TXT_SORT_POWER, JP::TXT_SORT_DATE};
    m_buttonCount = static_cast<int>(m_titles.size());
}

// ---------------------------------------------------------------- sale

void EquipmentSellLayer::registerTypes() {
    // The factories return a bare new object without init() or autorelease(), so both are left to
    // whoever calls them.
    SellLayer::registerType(kSellLayerTypeWeapon, []() -> SellLayer* { return new WeaponSellLayer(); });
    SellLayer::registerType(kSellLayerTypeForceChip, []() -> SellLayer* { return new ForceChipSellLayer(); });
}

bool EquipmentSellLayer::isHeld(const std::string& uniqueId) const { return EquipmentRules::isHeld(m_class, uniqueId); }

// Works in two passes: the first prices the selection and collects picture paths, the second
// places the icons once the window has been laid out.
void EquipmentSellLayer::createIcons() {
    m_priceTotal = 0;
    std::vector<std::pair<std::string, float>> icons;  // picture, scale
    int total = 0;
    // The selection holds only id strings, so each item is looked up again. One that its manager
    // does not hold is skipped and adds neither price nor icon.
    for (engine::Ref* object : *m_selection) {
        auto* id = engine::as<engine::String>(object);
        if (!id) continue;
        char path[64];
        if (m_class == kEquipmentListClassWeapon) {
            Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(id->getString());
            // A weapon without a template is still listed, and is priced as rarity 0.
            WeaponTemplate* t = weapon ? WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weapon->getWeaponId()) : nullptr;
            if (!weapon) continue;
            // The running total goes through the price function, so the fraction is cut after
            // every item and not once at the end.
            total = EquipmentRules::addWeaponPrice(total, EquipmentRules::weaponRarityPrice(t ? static_cast<int>(t->getRarity()) : 0),
                                                   weapon->getLevel());
            std::snprintf(path, sizeof path, "dlc/weapon/small/%05d.png", weapon->getWeaponId());
        } else {
            ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(id->getString());
            if (!chip) continue;
            total = EquipmentRules::addChipPrice(total, EquipmentRules::chipQualityPrice(chip->getRarity()), chip->getPower());
            std::snprintf(path, sizeof path, "dlc/forcechip/small/%05d.png", chip->getForceChipId());
        }
        icons.emplace_back(path, 0.0f);
    }
    // Stored before layOutWindow(), so the window is laid out with the finished total and not the
    // 0 set at the top.
    m_priceTotal = total;
    char line[128];
    // Both texts are used as format strings and must take exactly one int, the number of selected
    // ids.
    std::snprintf(line, sizeof line, m_class == kEquipmentListClassWeapon ? JP::TXT_SELL_WEAPON : JP::TXT_SELL_FORCECHIP,
                  static_cast<int>(m_selection->count()));
    layOutWindow(line);
    for (std::size_t i = 0; i < icons.size(); ++i) {
        engine::Sprite* icon = spriteOr(icons[i].first, m_class == kEquipmentListClassWeapon ? "dlc/weapon/box/noimage.png"
                                                                                            : "dlc/forcechip/small/00000.png");
        // An icon that cannot be made leaves its place empty: the position comes from i, so the
        // later icons do not move up.
        if (!icon || !m_iconLayer) continue;
        // Weapon icons are brought to 80 units wide; chip icons keep their size.
        float width = icon->getContentSize().width;
        // Dividing by the picture's own width gives the scale; a picture 160 wide is halved when
        // getScreenRate(80) is 80. The width test avoids a division by zero.
        if (m_class == kEquipmentListClassWeapon && width > 0) icon->setScale(misc::getScreenRate(80) / width);
        icon->setPosition(SellLayer::iconPosition(static_cast<int>(i)));
        m_iconLayer->addChild(icon);
    }
    if (m_class == kEquipmentListClassForceChip)
        if (ZVLabel* note = ZVLabel::create(JP::TXT_SELL_FORCECHIP_NOTE, misc::getScreenRate(20))) {
            note->setPosition(misc::getScreenXY(485, 490));
            addChild(note, 3);
        }
}

// Also the callback of the completion and error dialogs, so every way out of a sale returns the
// list to equip mode with nothing selected.
void EquipmentSellLayer::close() {
    // Removal from the parent may drop the last reference, so the popup is kept alive until this
    // function returns.
    engine::RetainScope keep(this);
    // The parent has to be asked before the removal below, after which the popup has none.
    if (auto* list = dynamic_cast<EquipmentListLayer*>(getParent())) list->changeMode(kEquipmentListModeEquip);
    // The array is emptied in place, so any other holder of the same array sees the selection gone
    // too.
    if (m_selection) m_selection->removeAllObjects();
    removeFromParentAndCleanup(true);
}

void EquipmentSellLayer::sellRequest() {
    // The server has its own names: weapons are passive skills and force chips are runes. The
    // answer keys in sellRequestComplete() follow the same naming.
    sendSale(m_class == kEquipmentListClassWeapon ? "Passiveskill" : "Rune",
             m_class == kEquipmentListClassWeapon ? "SALE_WEAPON" : "SALE_FORCECHIP");
}

void EquipmentSellLayer::sellRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Everything needed from the answer is gathered and tested first; the managers are written
    // only afterwards, so a refused or incomplete answer changes neither gold nor items.
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    bool ok = network->onNetworkRequestComplete(response);
    bool parsed = Utilities::httpResponseToJSON(response, answer);
    const picojson::value* data = parsed ? JsonRead::member(answer, "playerdata") : nullptr;
    const picojson::value* currencies = JsonRead::member(data, "playercurrencies");
    const picojson::value* items =
        JsonRead::member(data, m_class == kEquipmentListClassWeapon ? "playerpassiveskills" : "playerrunes");
    if (!ok || !parsed || !AnswerRule::accept(answer) || !JsonRead::isArray(currencies) || !JsonRead::isArray(items)) {
        // An answer that could be parsed goes to receivedError(), an unreadable one to
        // showErrorDialog(). Both are given close() as callback.
        if (parsed) network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this, callfunc_selector(&EquipmentSellLayer::close));
        else network->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, this, callfunc_selector(&EquipmentSellLayer::close));
        return;
    }
    // Has to be read before the currency manager is reloaded, since the completion text shows the
    // gold before and after the sale.
    long oldGold = CurrencyManager::sharedInstance()->getGoldQuantity();
    CurrencyManager::sharedInstance()->initWithJsonValue(*currencies);
    if (m_class == kEquipmentListClassWeapon) WeaponManager::sharedInstance()->initWithJsonValue(*items);
    else ForceChipManager::sharedInstance()->initWithJsonValue(*items);
    // Comes after the item manager's reload, so that the rows are rebuilt from the holdings left
    // by the sale.
    if (auto* list = dynamic_cast<EquipmentListLayer*>(getParent())) list->reloadRows();
    char text[128];
    // The text must take two long values, the old amount first; the cast makes the second argument
    // match that format.
    std::snprintf(text, sizeof text, JP::TXT_SELL_COMPLETE, oldGold,
                  static_cast<long>(CurrencyManager::sharedInstance()->getGoldQuantity()));
    DialogLayer::showSellCompleteDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeOk, this,
                                        callfunc_selector(&EquipmentSellLayer::close), nullptr, nullptr);
}

// ---------------------------------------------------------------- detail

void EquipmentDetailLayer::onExit() {
    // Touches are given up before the base class takes the layer off the stage, so the panel does
    // not go on claiming them.
    setTouchEnabled(false);
    engine::Layer::onExit();
}

void EquipmentDetailLayer::onClose(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // May free the layer, so it has to stay the last statement.
    removeFromParentAndCleanup(true);
}

// Since ccTouchBegan() accepts every touch and touches are swallowed, whatever lies behind the
// panel gets none. Priority and swallowing are set first so that they hold from the moment touches
// are enabled.
void EquipmentDetailLayer::takeTouches() {
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

bool EquipmentDetailLayer::showFrame(const char* panelPicture, const std::string& picture, const std::string& fallback,
                                     const std::string& name, int rarity) {
    // The backdrop is optional, but the panel is not: all further parts are its children, so
    // without it the function stops and the callers add no text.
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(misc::getScreenCenter());
        addChild(backdrop, 0);
    }
    m_panel = engine::Sprite::create(panelPicture);
    if (!m_panel) return false;
    m_panel->setPosition(misc::getScreenCenter());
    addChild(m_panel, 1);
    const engine::Size size = m_panel->getContentSize();
    if (engine::Sprite* p = spriteOr(picture, fallback)) {
        float width = p->getContentSize().width;
        // The picture takes at most 36% of the panel's width and is never scaled above 0.5. On a
        // panel 800 wide the room is 288: a picture 1024 wide gets 0.28125, while one 400 wide
        // would get 0.72 and is held at 0.5.
        p->setScale(width > 0 ? std::min(0.5f, size.width * 0.36f / width) : 0.5f);
        p->setPosition(engine::Vec2(size.width * 0.25f, size.height * 0.4f));
        m_panel->addChild(p, 1);
    }
    // Places text in panel coordinates with its left edge at x and its middle at y. It returns the
    // label, or null, so that the caller can colour it.
    auto text = [&](const std::string& s, float font, float x, float y) {
        ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(font));
        if (!label) return label;
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setPosition(engine::Vec2(x, y));
        m_panel->addChild(label, 2);
        return label;
    };
    text(name, 32, size.width * 0.13f, size.height * 0.75f);
    // The stars sit one 32-unit line below the name.
    if (ZVLabel* stars = text(UnitCard::stars(rarity), 32, size.width * 0.13f, size.height * 0.75f - misc::getScreenRate(32)))
        stars->setColor(engine::Color3B(255, 255, 0));
    if (engine::ControlButton* close = misc::createControlButton("bic/misc/button/x_btn.png")) {
        close->setPosition(engine::Vec2(size.width * 0.97f, size.height * 0.96f));
        // Lower numbers are served first, so the button at -130 is asked before the layer at -129
        // swallows the touch.
        close->setTouchPriority(kCloseTouchPriority);
        close->addTargetWithActionForControlEvents(this, cccontrol_selector(&EquipmentDetailLayer::onClose),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        m_panel->addChild(close, 3);
    }
    return true;
}

void EquipmentDetailLayer::addLine(const std::string& s, int line) {
    // m_panel is set by showFrame(); before that, or if the panel could not be loaded, the line is
    // dropped.
    if (!m_panel) return;
    const engine::Size size = m_panel->getContentSize();
    if (ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(28))) {
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setPosition(engine::Vec2(size.width * 0.45f, size.height * 0.6f - misc::getScreenRate(28) * static_cast<float>(line)));
        m_panel->addChild(label, 2);
    }
}

void EquipmentDetailLayer::addSummary(const std::string& summary) {
    if (!m_panel) return;
    const engine::Size size = m_panel->getContentSize();
    if (ZVLabel* label = ZVLabel::create(summary, misc::getScreenRate(28))) {
        // The width is 13 times the font size, 364 units before screen scaling, and the height of
        // 0 lets the text wrap to as many lines as it needs. With the anchor at mid-height, a
        // longer summary grows both up and down from 0.3 of the panel.
        label->setDimensions(engine::Size(13 * misc::getScreenRate(28), 0));
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setPosition(engine::Vec2(size.width * 0.45f, size.height * 0.3f));
        m_panel->addChild(label, 2);
    }
}

WeaponDetailLayer* WeaponDetailLayer::create(const std::string& uniqueId) {
    auto* layer = new WeaponDetailLayer();
    // init() rejects an empty id, so it must be stored first. The layer is already autoreleased
    // when init() runs, so on failure the pool frees it and a delete here would free it twice.
    layer->m_uniqueId = uniqueId;
    layer->autorelease();
    return layer->init() ? layer : nullptr;
}

bool WeaponDetailLayer::init() {
    if (!engine::Layer::init() || m_uniqueId.empty()) return false;
    m_weapon = WeaponManager::sharedInstance()->getWeapon(m_uniqueId);
    if (!m_weapon) return false;
    // The template may be null and showContent() allows for that; the weapon may not, since it is
    // used there without a test.
    m_template = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(m_weapon->getWeaponId());
    showContent();
    takeTouches();
    return true;
}

void WeaponDetailLayer::showContent() {
    char path[64];
    // The id is padded to five digits, so weapon 7 uses 00007.png.
    std::snprintf(path, sizeof path, "dlc/weapon/picture/%05d.png", m_weapon->getWeaponId());
    // Without a template the panel still appears, with limit 0, rarity 0 and an empty name and
    // summary.
    int limit = m_template ? static_cast<int>(m_template->getLevelLimit()) : 0;
    if (!showFrame("dlc/equipment/detail/weapon_info.png", path, "dlc/weapon/large/00001.png",
                   m_template ? m_template->getWeaponName() : std::string(),
                   m_template ? static_cast<int>(m_template->getRarity()) : 0))
        return;
    char line[96];
    std::snprintf(line, sizeof line, JP::TXT_WEAPON_DETAIL_LEVEL, m_weapon->getLevel(), limit);
    addLine(line, 0);
    // The string from effectText() is a temporary that lives until this statement ends, so its
    // c_str() may be used here but not kept.
    std::snprintf(line, sizeof line, JP::TXT_WEAPON_DETAIL_EFFECT,
                  EquipmentRules::effectText(EquipmentRules::weaponEffect(m_template, m_weapon->getLevel())).c_str());
    addLine(line, 1);
    std::snprintf(line, sizeof line, JP::TXT_WEAPON_DETAIL_TRIGGER,
                  EquipmentRules::weaponTriggerRate(m_template, m_weapon->getLevel()));
    addLine(line, 2);
    std::snprintf(line, sizeof line, JP::TXT_EQUIP_DETAIL_PRICE, EquipmentRules::weaponSalePrice(m_weapon));
    addLine(line, 3);
    addSummary(m_template ? m_template->getSummary() : std::string());
}

ForceChipDetailLayer* ForceChipDetailLayer::create(const std::string& uniqueId) {
    auto* layer = new ForceChipDetailLayer();
    // Same order as in WeaponDetailLayer::create(): id first, then autorelease(), so a failed
    // init() needs no delete.
    layer->m_uniqueId = uniqueId;
    layer->autorelease();
    return layer->init() ? layer : nullptr;
}

bool ForceChipDetailLayer::init() {
    if (!engine::Layer::init() || m_uniqueId.empty()) return false;
    m_chip = ForceChipManager::sharedInstance()->getForceChip(m_uniqueId);
    if (!m_chip) return false;
    // Only the name and the summary come from the template; rarity, power and power limit are the
    // chip's own, so they are shown even when this is null.
    m_template = ForceChipTemplateManager::sharedInstance()->getChipTemplate(m_chip->getForceChipId());
    showContent();
    takeTouches();
    return true;
}

void ForceChipDetailLayer::showContent() {
    char path[64];
    std::snprintf(path, sizeof path, "dlc/forcechip/picture/%05d.png", m_chip->getForceChipId());
    if (!showFrame("dlc/equipment/detail/forcechip_info.png", path, "dlc/forcechip/box/00000.png",
                   m_template ? m_template->getForceChipName() : std::string(), m_chip->getRarity()))
        return;
    char line[96];
    std::snprintf(line, sizeof line, JP::TXT_FORCECHIP_DETAIL_POWER, m_chip->getPower(), m_chip->getPowerLimit());
    addLine(line, 0);
    std::snprintf(line, sizeof line, JP::TXT_EQUIP_DETAIL_PRICE, EquipmentRules::chipSalePrice(m_chip));
    addLine(line, 1);
    addSummary(m_template ? m_template->getSummary() : std::string());
}
