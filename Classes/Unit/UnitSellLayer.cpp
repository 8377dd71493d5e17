/*
 * Shows a confirmation popup for selling a selection of units and carries out the sale. Creation
 * narrows the selection to held units, adds up their prices and builds the window from those
 * figures. Confirming sends the ids to the server, and nothing is removed locally until the answer
 * arrives. The answer's currency, equipment and unit data then replace the local stores, the
 * screen underneath is refreshed, and the popup closes itself. That screen is reached as the
 * layer's parent, so the layer must be added to it as a child.
 */
#include "Unit/UnitSellLayer.h"

#include <picojson.h>

#include "Data/CurrencyManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Unit/UnitGrowthKit.h"
#include "Unit/UnitGrowthOpener.h"
#include "Unit/UnitGrowthRules.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using namespace UnitGrowthKit;

namespace {

engine::Vec2 frac(float x, float y) { return engine::Vec2(misc::getScreenWD(x), misc::getScreenHT(y)); }
std::string labelText(const ZVLabel* label) { return label ? label->getString() : std::string(); }

}  // namespace

// The layer is autoreleased, so the caller must add it to a parent to keep it. When init fails it
// was never autoreleased and is deleted directly, and the caller gets null.
UnitSellLayer* UnitSellLayer::create(const std::vector<std::string>& ids) {
    auto* layer = new UnitSellLayer();
    if (layer->init(ids)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Each unit becomes its own entry with quantity 1. For the ids "a" and "b" the structure is things
// → Card → [{id: a, quantity: 1}, {id: b, quantity: 1}].
std::string UnitSellLayer::saleBody(const std::vector<std::string>& ids) {
    engine::Array* cards = engine::Array::create();
    for (const std::string& id : ids) {
        engine::Dictionary* entry = engine::Dictionary::create();
        entry->setObject(engine::String::create(id), "id");
        entry->setObject(engine::Integer::create(1), "quantity");
        cards->addObject(entry);
    }
    engine::Dictionary* things = engine::Dictionary::create();
    things->setObject(cards, "Card");
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(things, "things");
    return Utilities::outputDictionary(body);
}

bool UnitSellLayer::init(const std::vector<std::string>& ids) {
    if (!engine::Layer::init()) return false;
    UnitGrowthRules::Sale sale;
    sale.owned = CurrencyManager::sharedInstance()->getGoldQuantity();
    // A selection made before the stores changed may name units no longer held.
    for (const std::string& id : ids) {
        Unit* u = UnitManager::sharedInstance()->getUnitData(id);
        // Skipped units add no id, thumbnail or price, so the three lists stay in step. Held units
        // beyond kSlots are left out of both the total and the request.
        if (!u || static_cast<int>(m_ids.size()) == kSlots) continue;
        m_ids.push_back(id);
        UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(u->getCardId());
        // The picture is filed under the base card id, padded to five digits: base card 123 gives
        // 00123.png. Without a template the unit's own card id is used.
        m_thumbnails.push_back(format("dlc/thumbnail/Card/%05d.png", t ? t->getBaseCardID() : u->getCardId()));
        sale.prices.push_back(u->getSalePrice());
    }
    if (m_ids.empty()) {
        engine::log("UnitSellLayer::init: none of the %zu units is held", ids.size());
        return false;
    }
    while (static_cast<int>(m_thumbnails.size()) < kSlots) m_thumbnails.push_back("dlc/unitList/blank.png");
    // The sale object is local to init, so the two sums are kept for the labels. They must be set
    // before showWindow, which prints them.
    m_owned = sale.owned;
    m_total = sale.total();
    showWindow();
    makeModal(this, kTouchPriority);
    return true;
}

void UnitSellLayer::showWindow() {
    // If the window picture can't be made, only the corner button is lost; the content below still
    // has a cancel button.
    if (engine::Sprite* window = addPopupWindow(this, "dlc/unitList/window/sell_window.png", 760)) {
        // The close button on the window's corner, as on the other windows over a unit.
        engine::Size size = window->getContentSize();
        addButton(window, "bic/misc/button/x_btn.png", engine::Vec2(size.width * 0.9685f, size.height * 0.951f),
                  engine::Vec2(0.5f, 0.5f), 1.0f, kTouchPriority, this,
                  engine::cccontrol_selector(&UnitSellLayer::onCloseButton));
    }
    showContent();
}

void UnitSellLayer::showContent() {
    engine::Node* group = engine::Node::create();
    group->setPosition(frac(0.3f, 0.55f));
    addChild(group, 1);
    // Runs over all slots, not just the sold units, because init filled the thumbnail list up to
    // kSlots with blanks.
    for (int i = 0; i < kSlots; ++i) {
        engine::Sprite* thumbnail = engine::Sprite::create(m_thumbnails[static_cast<std::size_t>(i)]);
        if (!thumbnail) thumbnail = engine::Sprite::create("dlc/thumbnail/not_found.png");
        if (!thumbnail) continue;
        float w = thumbnail->getContentSize().width;
        // Scales by width to 80 design units: if those come to 80 on screen, a picture 160 wide
        // gets scale 0.5. The check avoids dividing by a zero width.
        if (w > 0) thumbnail->setScale(misc::getScreenRate(80.0f) / w);
        engine::Vec2 slot = UnitGrowthRules::Sale::slot(i);
        thumbnail->setPosition(engine::Vec2(misc::getScreenRate(slot.x), misc::getScreenRate(slot.y)));
        group->addChild(thumbnail, 1);
    }
    m_count = addLabel(this, format("%d体のユニットを売却して", static_cast<int>(m_ids.size())), 22,
                       frac(0.25f, 0.42f), engine::Vec2(0.0f, 0.5f));
    m_totalLabel = addLabel(this, format("%dゼルトゴールドと交換しますか？", m_total), 22, frac(0.25f, 0.37f),
                            engine::Vec2(0.0f, 0.5f));
    // The single price stands for the whole sale, so after() can work out the resulting gold
    // without the separate prices.
    UnitGrowthRules::Sale sale{{m_total}, m_owned};
    addLabel(this, "売却前", 22, frac(0.33f, 0.31f), engine::Vec2(0.5f, 0.5f));
    addLabel(this, format("%d", m_owned), 28, frac(0.29f, 0.26f), engine::Vec2(0.0f, 0.5f));
    addPicture(this, "dlc/unitList/button/arrow.png", misc::getScreenXY(485, 180), 40, engine::Vec2(0.5f, 0.5f));
    addLabel(this, "売却後", 22, frac(0.58f, 0.31f), engine::Vec2(0.5f, 0.5f));
    m_after = addLabel(this, format("%d", sale.after()), 28, frac(0.54f, 0.26f), engine::Vec2(0.0f, 0.5f), kCyan);
    addButton(this, "dlc/unitList/button/sell_btn.png", frac(0.64f, 0.18f), engine::Vec2(0.5f, 0.5f),
              misc::getScreenRate(0.8f), kTouchPriority, this, engine::cccontrol_selector(&UnitSellLayer::onSellButton));
    addButton(this, "bic/misc/button/cancel_btn.png", frac(0.35f, 0.18f), engine::Vec2(0.5f, 0.5f),
              misc::getScreenRate(0.8f), kTouchPriority, this, engine::cccontrol_selector(&UnitSellLayer::onCloseButton));
}

std::string UnitSellLayer::getCountText() const { return labelText(m_count); }
std::string UnitSellLayer::getTotalText() const { return labelText(m_totalLabel); }
std::string UnitSellLayer::getAfterText() const { return labelText(m_after); }

void UnitSellLayer::onSell() {
    misc::playSe(kAgreeSe);
    putSell();
}

// The parent is read before the removal, which clears it. Removal may also drop the last reference
// to the layer, so no member may be used after it.
void UnitSellLayer::onClose() {
    misc::playSe(kCancelSe);
    UnitGrowthOpener::updateCell(getParent());
    removeFromParentAndCleanup(true);
}

void UnitSellLayer::putSell() {
    // Ignores the tap while another request is running, so a double tap can't send the sale twice.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    // The stores may have changed while the popup was open, so the ids are checked again. If none
    // is still held, nothing is sent and the popup stays.
    std::vector<std::string> held;
    for (const std::string& id : m_ids)
        if (UnitManager::sharedInstance()->getUnitData(id)) held.push_back(id);
    if (held.empty()) return;
    sendPut(kPath, saleBody(held), kTag, this, engine::network::httpresponse_selector(&UnitSellLayer::putSellComplete));
}

void UnitSellLayer::putSellComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value answer;
    // Without a usable answer the method stops here, leaving the popup open so the player can try
    // again or cancel.
    if (!readAnswer(response, answer)) return;
    const picojson::value& playerdata = part(answer, "playerdata");
    const picojson::value& currencies = part(playerdata, "playercurrencies");
    // Each store is replaced only when its list came as an array; otherwise it keeps its present
    // content.
    if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
    const picojson::value& runes = part(playerdata, "playercards_playerrunes");
    if (runes.is<picojson::array>()) ForceChipEquipmentManager::sharedInstance()->initWithJson(runes);
    const picojson::value& weapons = part(playerdata, "playercards_playerpassiveskills");
    if (weapons.is<picojson::array>()) WeaponEquipmentManager::sharedInstance()->initWithJson(weapons);
    // Newly applied units are put back into the player's saved sort order before the list is
    // redrawn.
    if (applyUnits(playerdata))
        Player::sharedInstance()->sortUnit(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, kDefaultSort));
    // The refreshes come after the stores are updated, so the opener shows the new state, and
    // before onClose, which detaches this layer.
    engine::Node* opener = getParent();
    UnitGrowthOpener::refreshUnitAmount(opener);
    UnitGrowthOpener::refreshDataManager(opener);
    UnitGrowthOpener::refreshCell(opener);
    onClose();
}
