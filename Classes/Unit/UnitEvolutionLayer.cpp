/*
 * Runs a popup that turns one held unit into the card its evolution data names, in exchange for
 * parts. init() finds the unit and its requirements, builds the controls from them and leaves the
 * filling in to updateWindow(), which also decides whether the OK button works. A press sends a
 * PUT through putUnit(), and the answer arrives in putUnitComplete(), which feeds the shared data
 * managers first, then refreshes the popup and its parent, and closes. The popup keeps the unit's
 * id rather than a pointer, because the unit list can be replaced while it is open.
 */
#include "Unit/UnitEvolutionLayer.h"

#include <picojson.h>

#include "Data/CurrencyManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/Unit.h"
#include "Data/UnitEvolutionData.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitGrowthKit.h"
#include "Unit/UnitGrowthOpener.h"
#include "Unit/UnitGrowthTexts.h"
#include "engine/base/Log.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using namespace UnitGrowthKit;

namespace {

engine::Vec2 frac(float x, float y) { return engine::Vec2(misc::getScreenWD(x), misc::getScreenHT(y)); }

// Passes null through, so it can wrap addLabel() directly even when no label could be made.
ZVLabel* shadowed(ZVLabel* label) {
    if (label) label->enableShadow(engine::Size(misc::getScreenRate(5), -misc::getScreenRate(5)), 1.0f, 0.0f);
    return label;
}

std::string labelText(const ZVLabel* label) { return label ? label->getString() : std::string(); }

}  // namespace

UnitEvolutionLayer* UnitEvolutionLayer::create(const std::string& id) {
    auto* layer = new UnitEvolutionLayer();
    if (layer->init(id)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Looked up anew at each call. The result can be null once the store no longer holds the id, so
// callers have to check it.
Unit* UnitEvolutionLayer::unit() const { return UnitManager::sharedInstance()->getUnitData(m_id); }

// Reads the levels before looking for parts, so a unit with no evolution or no part rows still
// gives its levels, with an empty part list. An empty list therefore does not prove that the unit
// can evolve, which is why updateWindow() and putUnit() also test the result card id.
UnitGrowthRules::Evolution UnitEvolutionLayer::requirementsOf(const Unit* unit) {
    UnitGrowthRules::Evolution e;
    if (!unit) return e;
    e.level = unit->getLevel();
    e.requiredLevel = unit->getRequireLevelForEvolution();
    UnitEvolutionDataManager* data = UnitEvolutionDataManager::sharedInstance();
    int result = data->getEvolutionUnit(unit->getCardId());
    if (result <= 0) return e;
    // The part rows of the customisation the unit's card goes through.
    engine::Array* rows = data->getRequirePartsList(unit->getCardId());
    if (!rows) return e;
    for (engine::Ref* object : *rows) {
        auto* row = engine::as<UnitEvolutionData>(object);
        if (!row) continue;
        UnitGrowthRules::Part part;
        part.itemId = static_cast<int>(row->getThingId());
        part.needed = static_cast<int>(row->getQuantity());
        // The stock at this moment, not a live value: after items change, the requirements have to
        // be built again.
        part.held = ItemManager::sharedInstance()->getQuantity(part.itemId);
        e.parts.push_back(part);
    }
    return e;
}

std::string UnitEvolutionLayer::evolveBody(int resultCardId, const std::string& unitId) {
    engine::Dictionary* body = engine::Dictionary::create();
    // The card the unit is to become, not the one it is now.
    body->setObject(engine::Integer::create(resultCardId), "card_id");
    // The unit this popup was opened for: the server customises exactly that one among copies of a card.
    body->setObject(engine::String::create(unitId), "playercard_id");
    return Utilities::outputDictionary(body);
}

bool UnitEvolutionLayer::init(const std::string& id) {
    if (!engine::Layer::init()) return false;
    m_id = id;
    Unit* u = unit();
    if (!u) {
        engine::log("UnitEvolutionLayer::init: no held unit '%s'", id.c_str());
        return false;
    }
    // Stays the old card for the life of the popup, since putUnitComplete() needs it after the
    // request has gone through.
    m_cardId = u->getCardId();
    m_resultCardId = UnitEvolutionDataManager::sharedInstance()->getEvolutionUnit(m_cardId);
    // Must come before showContent(), which creates one column for each part found here.
    m_requirements = requirementsOf(u);
    showWindow();
    showContent();
    // The buttons use kButtonPriority (-200) to be asked before the layer at -129; otherwise the
    // layer would swallow their touches.
    makeModal(this, kTouchPriority);
    return true;
}

void UnitEvolutionLayer::showWindow() {
    engine::Sprite* window = addPopupWindow(this, "dlc/unitList/window/evolution_window.png", 760);
    if (window) {
        engine::Size size = window->getContentSize();
        // Placed by the window's unscaled content size and added as its child, so the button
        // follows the window's scale. If the window picture is missing, the cancel button made in
        // showContent() still closes the popup.
        addButton(window, "bic/misc/button/x_btn.png", engine::Vec2(size.width * 0.9685f, size.height * 0.951f),
                  engine::Vec2(0.5f, 0.5f), 1.0f, kButtonPriority, this,
                  engine::cccontrol_selector(&UnitEvolutionLayer::onCloseButton));
    }
}

void UnitEvolutionLayer::showContent() {
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    addPicture(this, unitPicturePath(t ? t->getBaseCardID() : m_cardId), frac(0.19f, 0.52f), 180,
               engine::Vec2(0.5f, 0.5f));
    // These labels start empty; updateWindow() at the end writes their texts, so first display and
    // later refreshes share one path.
    m_message = shadowed(addLabel(this, "", 21, frac(0.5f, 0.75f), engine::Vec2(0.5f, 0.5f)));
    m_level = shadowed(addLabel(this, "", 18, frac(0.4f, 0.65f), engine::Vec2(0.0f, 0.5f)));
    m_requiredLevel = shadowed(addLabel(this, "", 18, frac(0.4f, 0.6f), engine::Vec2(0.0f, 0.5f), kCyan));
    int n = static_cast<int>(m_requirements.parts.size());
    for (int i = 0; i < n; ++i) {
        const UnitGrowthRules::Part& part = m_requirements.parts[static_cast<std::size_t>(i)];
        Column c;
        c.x = UnitGrowthRules::Evolution::columnX(i, n);
        c.name = shadowed(addLabel(this, ItemTemplateManager::sharedInstance()->getName(part.itemId), 15,
                                   frac(c.x, 0.54f), engine::Vec2(1.0f, 0.5f)));
        c.thumbnail = misc::createThingThumbnail(part.itemId, "Item");
        if (c.thumbnail) {
            engine::Size size = c.thumbnail->getContentSize();
            // Fits the longer side to 90 design units. At a screen rate of 1, a 120 by 180 picture
            // gets scale 90 / 180 = 0.5 and is drawn 60 by 90. A picture without size keeps its
            // scale, which avoids dividing by zero.
            float side = std::max(size.width, size.height);
            if (side > 0) c.thumbnail->setScale(misc::getScreenRate(90.0f) / side);
            c.thumbnail->setAnchorPoint(engine::Vec2(1.0f, 0.5f));
            c.thumbnail->setPosition(frac(c.x, 0.44f));
            addChild(c.thumbnail, 1);
        }
        // c.x is the right edge of the column. With c.x at 0.60 the captions start at 0.49 of the
        // screen width, and the numbers end 90 design units further right, anchored on the right
        // so that their last digits line up.
        engine::Vec2 held = frac(c.x - 0.11f, 0.33f), needed = frac(c.x - 0.11f, 0.29f);
        shadowed(addLabel(this, "所持：", 15, held, engine::Vec2(0.0f, 0.5f)));
        shadowed(addLabel(this, "必要：", 15, needed, engine::Vec2(0.0f, 0.5f)));
        c.held = shadowed(addLabel(this, "", 15, held + engine::Vec2(misc::getScreenRate(90), 0),
                                   engine::Vec2(1.0f, 0.5f)));
        c.needed = shadowed(addLabel(this, "", 15, needed + engine::Vec2(misc::getScreenRate(90), 0),
                                     engine::Vec2(1.0f, 0.5f)));
        m_columns.push_back(c);
    }
    addButton(this, "bic/misc/button/cancel_btn.png", frac(0.38f, 0.18f), engine::Vec2(0.5f, 0.5f),
              misc::getScreenRate(0.8f), kButtonPriority, this,
              engine::cccontrol_selector(&UnitEvolutionLayer::onCloseButton));
    m_ok = addButton(this, "dlc/unitList/button/evolution_btn.png", frac(0.65f, 0.18f), engine::Vec2(0.5f, 0.5f),
                     misc::getScreenRate(0.8f), kButtonPriority, this,
                     engine::cccontrol_selector(&UnitEvolutionLayer::onOkButton));
    setUsable(m_ok, false);
    updateWindow();
}

// Reads the requirements again and repaints everything that depends on them. If the unit is no
// longer held, the last known requirements stay on show.
void UnitEvolutionLayer::updateWindow() {
    if (Unit* u = unit()) m_requirements = requirementsOf(u);
    const UnitGrowthRules::Evolution& e = m_requirements;
    if (m_level) {
        m_level->setString(format("現在のレベル　：%d", e.level));
        m_level->setColor(e.levelReached() ? kWhite : kRed);
    }
    if (m_requiredLevel) m_requiredLevel->setString(format("進化可能レベル：%d", e.requiredLevel));
    // Columns are made once in showContent(), but the part list is rebuilt here and may differ in
    // length, so the loop stops at the shorter of the two.
    for (std::size_t i = 0; i < m_columns.size() && i < e.parts.size(); ++i) {
        const UnitGrowthRules::Part& part = e.parts[i];
        Column& c = m_columns[i];
        // A part with none in stock is marked red and grey whatever enough() answers. This affects
        // only the colours; the button follows enabled().
        bool enough = part.enough() && part.held > 0;
        if (c.held) {
            c.held->setString(format("%d", part.held));
            c.held->setColor(enough ? kWhite : kRed);
        }
        if (c.needed) c.needed->setString(format("%d", part.needed));
        if (c.thumbnail) c.thumbnail->setColor(enough ? kWhite : kGrey);
    }
    setUsable(m_ok, e.enabled() && m_resultCardId > 0);
    if (m_message) m_message->setString(e.message());
}

std::string UnitEvolutionLayer::getMessage() const { return labelText(m_message); }
std::string UnitEvolutionLayer::getLevelText() const { return labelText(m_level); }
engine::Color3B UnitEvolutionLayer::getLevelColour() const { return m_level ? m_level->getColor() : kWhite; }
// The inspection getters accept any index: past the last column, or where a control could not be
// made, they give an empty text, white or 0.
std::string UnitEvolutionLayer::getHeldText(std::size_t part) const {
    return part < m_columns.size() ? labelText(m_columns[part].held) : std::string();
}
engine::Color3B UnitEvolutionLayer::getHeldColour(std::size_t part) const {
    return part < m_columns.size() && m_columns[part].held ? m_columns[part].held->getColor() : kWhite;
}
engine::Color3B UnitEvolutionLayer::getThumbnailColour(std::size_t part) const {
    return part < m_columns.size() && m_columns[part].thumbnail ? m_columns[part].thumbnail->getColor() : kWhite;
}
float UnitEvolutionLayer::getColumnX(std::size_t part) const {
    return part < m_columns.size() ? m_columns[part].x : 0.0f;
}

void UnitEvolutionLayer::onOk() {
    misc::playSe(kAgreeSe);
    putUnit();
}

// Removal may release the last reference to this layer, so callers must not touch members
// afterwards.
void UnitEvolutionLayer::onClose() {
    misc::playSe(kCancelSe);
    removeFromParentAndCleanup(true);
}

// Repeats the button's condition because this method is public and can be called without the
// button. The result of sendPut() is not needed: a press while the overlay is up is simply
// dropped.
void UnitEvolutionLayer::putUnit() {
    if (!m_requirements.enabled() || m_resultCardId <= 0) return;
    sendPut(kPath, evolveBody(m_resultCardId, m_id), kTag, this,
            engine::network::httpresponse_selector(&UnitEvolutionLayer::putUnitComplete));
}

void UnitEvolutionLayer::putUnitComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value answer;
    // On failure the popup stays open with its data unchanged, so the player can press again.
    if (!readAnswer(response, answer)) return;
    const picojson::value& playerdata = part(answer, "playerdata");
    const picojson::value& cards = part(playerdata, "playercards");
    // Taken while the layer is still attached, and used below for the cut-in and the refreshes. It
    // may be null.
    engine::Node* opener = getParent();
    if (cards.is<picojson::array>() && !cards.get<picojson::array>().empty()) {
        // The cut-in names the card the unit was, so it shows the form it becomes.
        if (opener) {
            if (CustomResultLayer* cutIn = CustomResultLayer::create_Evolusion(m_cardId, 1, 1, ""))
                opener->addChild(cutIn, 0, CustomResultLayer::kTag);
        }
        // Units, runes and weapons are applied only when the answer lists cards. Items and
        // currencies below are applied independently of that, each only if its member is an array.
        applyUnits(playerdata);
        const picojson::value& runes = part(playerdata, "playercards_playerrunes");
        if (runes.is<picojson::array>()) ForceChipEquipmentManager::sharedInstance()->initWithJson(runes);
        const picojson::value& weapons = part(playerdata, "playercards_playerpassiveskills");
        if (weapons.is<picojson::array>()) WeaponEquipmentManager::sharedInstance()->initWithJson(weapons);
    }
    // The parts and gold the customisation took.
    const picojson::value& items = part(playerdata, "playeritems");
    if (items.is<picojson::array>()) ItemManager::sharedInstance()->initWithJson(items);
    const picojson::value& currencies = part(playerdata, "playercurrencies");
    if (currencies.is<picojson::array>()) CurrencyManager::sharedInstance()->initWithJsonValue(currencies);
    // The stores are up to date by now, so the popup and the opener's list both read the new
    // values. onClose() has to remain last.
    updateWindow();
    UnitGrowthOpener::refreshDataManager(opener);
    UnitGrowthOpener::refreshCell(opener);
    onClose();
}
