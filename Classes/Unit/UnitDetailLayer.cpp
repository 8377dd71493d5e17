/*
 * Shows one held unit in detail over the screen that opened it, with buttons to lock it, make it
 * leader or move on to growth and equipment screens. init() builds everything once; refresh() and
 * updateTabLayer() then redraw the parts that change. The lock and leader flags run ahead of the
 * held unit: a tap sets the flag, redraws and sends a PUT, and a failed send or answer copies the
 * flags back from the unit. One array of touchable sprites, tab headers and equipment boxes,
 * drives ccTouchBegan(). Closing updates the opener through getParent() before the layer removes
 * itself.
 */
#include "Unit/UnitDetailLayer.h"

#include <picojson.h>

#include <algorithm>
#include <cstdio>

#include "Data/CommandSkillTemplate.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/DeckManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/JsonRead.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarity.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSkillSpecial.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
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
#include "Unit/UnitGrowthTexts.h"
#include "Unit/UnitRoad.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

using namespace UnitGrowthKit;

float rate(float f) { return misc::getScreenRate(f); }

// In design units. The tab area and the two equipment strips are placed against this height, so a
// change here moves the tab area's top but not the strips.
constexpr float kDetailWindowHeight = 425.0f;

// Fixes the touch priority to the layer's own, so its buttons need not repeat it.
engine::ControlButton* addButton(engine::Node* parent, const std::string& picture, const engine::Vec2& at,
                                 const engine::Vec2& anchor, float scale, engine::Ref* target,
                                 engine::SEL_CCControlHandler action) {
    // The qualified name is needed: inside this namespace a bare addButton finds this function,
    // which hides the kit's.
    return UnitGrowthKit::addButton(parent, picture, at, anchor, scale, UnitDetailLayer::kTouchPriority, target, action);
}

// Tells whether a world point lies in a node that is really on view, edges included. The point is
// converted to the node's own space, so the unscaled content size is the right thing to compare
// with, whatever the node's scale.
bool contains(const engine::Node* node, const engine::Vec2& world) {
    if (!node || !node->isVisible()) return false;
    // A node's own flag stays true when only its parent is hidden. The equipment boxes rely on
    // this walk: their strip is hidden on the other tabs while they stay in the touch targets.
    for (const engine::Node* p = node->getParent(); p; p = p->getParent())
        if (!p->isVisible()) return false;
    engine::Vec2 local = const_cast<engine::Node*>(node)->convertToNodeSpace(world);
    const engine::Size& size = node->getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

}  // namespace

// Returns null when the unit is not held. The failed layer is deleted at once because it has not
// been given to the autorelease pool yet.
UnitDetailLayer* UnitDetailLayer::create(const std::string& id, int mode) {
    auto* layer = new UnitDetailLayer();
    if (layer->init(id, mode)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

UnitDetailLayer::~UnitDetailLayer() {
    // Null when init() failed before it made the array.
    if (m_touchTargets) m_touchTargets->release();
}

// Looked up on each call and not kept, because an answer from the server can change or drop the
// held units. Callers have to cope with null.
Unit* UnitDetailLayer::unit() const { return m_id.empty() ? nullptr : UnitManager::sharedInstance()->getUnitData(m_id); }

// Maps the mode this layer was opened with to the origin code the equipment list gets. 0 means
// that no equipment list opens from here: mode 0 gives 2 and mode 5 gives 6, while modes 3, 9 and
// anything out of range give 0.
int UnitDetailLayer::equipmentFrom(int mode) {
    static const int from[] = {2, 3, 4, 0, 5, 6, 7, 8, 9, 0};
    return mode >= 0 && mode <= 9 ? from[mode] : 0;
}

// Both flags go out each time as 1 or 0, so a lock change also repeats the current leader flag and
// the other way round.
std::string UnitDetailLayer::lockBody(const std::string& id, bool lock, bool leader) {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(id), "playercard_id");
    body->setObject(engine::Integer::create(lock ? 1 : 0), "lock");
    body->setObject(engine::Integer::create(leader ? 1 : 0), "leader");
    return Utilities::outputDictionary(body);
}

// Fails, and so makes create() return null, when no unit with this id is held.
bool UnitDetailLayer::init(const std::string& id, int mode) {
    if (!engine::Layer::init()) return false;
    m_id = id;
    m_mode = mode;
    Unit* u = unit();
    if (!u) {
        engine::log("UnitDetailLayer::init: no held unit '%s'", id.c_str());
        return false;
    }
    m_cardId = u->getCardId();
    // From here on these two flags are what the screen shows and sends; the held unit is what they
    // are checked against and restored from.
    m_leaderFlag = u->isLeader();
    m_lockFlag = u->getLock();
    // Has to exist before showContent(), which adds the equipment boxes and tab headers to it.
    // create() hands out an autoreleased array, hence the retain that the destructor balances.
    m_touchTargets = engine::Array::create();
    m_touchTargets->retain();
    m_tab = kTabStats;
    showContent();
    HeaderFooterLayer* header =
        HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_UNIT_DETAIL_TITLE, kButtonTypeBack,
                                  kCurrentSceneUnitList);
    if (header) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&UnitDetailLayer::onBack));
        addChild(header, 10);
    }
    makeModal(this, kTouchPriority);
    return true;
}

// Builds the fixed content once, from init(). The picture, name, stars, party badges and equipment
// boxes are not renewed by refresh().
void UnitDetailLayer::showContent() {
    Unit* u = unit();
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    if (engine::Layer* background = BackGroundLayer::create()) addChild(background, -1);

    // The unit's picture, fitted to the picture area on the left.
    engine::Sprite* picture = misc::createUnitSprite(t ? t->getBaseCardID() : m_cardId);
    if (picture) {
        float h = picture->getContentSize().height;
        // Shrinks a tall picture to 370 design units but does not enlarge a short one: 740 high
        // gives a factor of 0.5, 300 high stays at 1. A height of 0 also gives 1 and avoids the
        // division.
        picture->setScale(rate(1.0f) * std::min(1.0f, h > 0 ? 370.0f / h : 1.0f));
        picture->setPosition(engine::Vec2(misc::getScreenWD(0.25f), misc::getScreenHT(0.5f)));
        addChild(picture, 0);
    }

    // Info strip: element, weapon type, leader mark, parties.
    UnitTransformations* robot = u ? u->getRobotStatus() : nullptr;
    float stripY = 545.0f;
    addPicture(this, format("dlc/icon/elements/element_%02d.png", t ? t->getElements() : 0),
               misc::getScreenXY(10, stripY), 48, engine::Vec2(0.0f, 0.5f));
    addPicture(this, format("dlc/icon/weapon_types/weapon_%02d.png", robot ? robot->getUnitWeaponId() : 0),
               misc::getScreenXY(58, stripY), 48, engine::Vec2(0.0f, 0.5f));
    m_leaderMark = addLabel(this, JP::TXT_UNIT_DETAIL_LEADER, 18, misc::getScreenXY(112, stripY + 12),
                            engine::Vec2(0.0f, 0.5f), kCyan);
    if (m_leaderMark) m_leaderMark->setVisible(m_leaderFlag);
    addLabel(this, JP::TXT_UNIT_DETAIL_PARTY, 18, misc::getScreenXY(112, stripY - 12), engine::Vec2(0.0f, 0.5f));
    m_badges.clear();
    float badgeX = 222.0f;
    for (int deck : DeckManager::sharedInstance()->getOrganaizedDeckList(m_id)) {
        // Deck numbers count from 0 and the badge pictures from 1, so deck 0 shows party_no01.png.
        // The badges follow each other at x 222, 256, 290.
        m_badges.push_back(deck + 1);
        addPicture(this, format("dlc/unitList/party_no%02d.png", deck + 1), misc::getScreenXY(badgeX, stripY - 12), 30,
                   engine::Vec2(0.0f, 0.5f));
        badgeX += 34.0f;
    }

    // Name panel: rarity stars and the name.
    std::string stars;
    for (int i = 0; i < (t ? t->getRarity() : 0); ++i) stars += "★";
    addLabel(this, stars, 25, misc::getScreenXY(20, 500), engine::Vec2(0.0f, 1.0f), engine::Color3B(255, 220, 0));
    ZVLabel* name = ZVLabel::create(t ? t->getName() : "", rate(28));
    if (name) {
        // The label is 238 design units wide, 28 times 8.5. The height is left at 0 and the anchor
        // is at the top, so a long name wraps downwards.
        name->setDimensions(engine::Size(rate(28) * 8.5f, 0));
        name->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        name->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        name->setPosition(misc::getScreenXY(20, 465));
        addChild(name, 1);
    }

    // The build steps come before the fill steps: fillStatusValues() writes into labels of the
    // status window, updateButtonStates() needs the buttons and updateTabLayer() the tab area.
    buildStatusWindow();
    buildDetailWindow();
    buildButtons();
    buildLockButton();
    addButton(this, "dlc/unitList/detail/setleader_btn.png", misc::getScreenXY(330, 640), engine::Vec2(0.0f, 1.0f), rate(0.7f),
              this, engine::cccontrol_selector(&UnitDetailLayer::onLeaderButton));
    fillStatusValues();
    updateButtonStates();
    updateTabLayer();
}

// Lays out the row titles once and keeps the empty value labels for fillStatusValues(). The labels
// are children of the layer, so they appear even when the window picture fails to load.
void UnitDetailLayer::buildStatusWindow() {
    engine::Sprite* window = engine::Sprite::create("dlc/unitList/detail/status_window.png");
    engine::Vec2 origin = misc::getScreenXY(20, 120);
    if (window) {
        window->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        window->setPosition(origin);
        // Scaled evenly to a width of 250 design units. The lower bound of 1 keeps a picture
        // without width from dividing by zero.
        window->setScale(rate(250.0f) / std::max(1.0f, window->getContentSize().width));
        addChild(window, 1);
    }
    // The order of the titles has to match the order of values[] in fillStatusValues(), since the
    // row index alone ties them together.
    static const char* titles[kStatusRows] = {"属性: ",       "戦闘タイプ: ", "レベル: ",   "ランク: ",  "HP: ",
                                              "クリティカル確率: ", "ユニットタイプ: ", "コストVY: ", "所持VY: "};
    for (int i = 0; i < kStatusRows; ++i) {
        // Rows run downwards from 280 in steps of 16, so the ninth is at 152. Titles end at x 170
        // and values start at x 172, which lines them up on a common gap.
        float y = 120.0f + 170.0f - 10.0f - 16.0f * i;
        addLabel(this, titles[i], 16, misc::getScreenXY(20 + 150, y), engine::Vec2(1.0f, 1.0f), kWhite, 2);
        m_values[i] = addLabel(this, "", 16, misc::getScreenXY(20 + 152, y + 1), engine::Vec2(0.0f, 1.0f), kCyan, 2);
    }
}

// Rewrites the value labels from the held unit and can be called as often as needed. Without a
// unit the old texts stay; a missing template, form or rarity gives 0 or an empty text for the
// values that need it.
void UnitDetailLayer::fillStatusValues() {
    Unit* u = unit();
    if (!u) return;
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    UnitTransformations* robot = u->getRobotStatus();
    UnitTransformations* vehicle = u->getVehicleStatus();
    UnitRarity* rarity = t ? UnitRarityManager::sharedInstance()->getUnitRarity(t->getRarity()) : nullptr;
    std::string protector;
    if (robot) {
        // The name is read from the database on each call. It stays empty when there is no robot
        // form or no matching row.
        engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
            "SELECT name FROM cardprotectors WHERE id = ?", {robot->getUnitProtectorId()});
        if (row && row->count() > 0) protector = row->valueForKey("name")->getString();
    }
    std::string values[kStatusRows] = {
        UnitGrowthRules::elementName(t ? t->getElements() : 0),
        UnitGrowthRules::battleTypeName(robot ? robot->getUnitWeaponId() : 0) + "/" +
            UnitGrowthRules::battleTypeName(vehicle ? vehicle->getUnitWeaponId() : 0),
        format("%d", u->getLevel()),
        format("%d", u->getVigilityCount()),
        format("%d", u->getHp()),
        formatF("%.1f%%", robot ? robot->getCritical() : 0.0),
        protector,
        format("%d", rarity ? rarity->getCost() : 0),
        format("%d", u->getVqBonus()),
    };
    for (int i = 0; i < kStatusRows; ++i)
        if (m_values[i]) m_values[i]->setString(values[i]);
    // Follows the screen's own flag, not the unit, so the mark appears on the tap without waiting
    // for the answer.
    if (m_leaderMark) m_leaderMark->setVisible(m_leaderFlag);
}

// Gives an empty string for a row out of range or a label that was not made.
std::string UnitDetailLayer::getStatusValue(int row) const {
    return row >= 0 && row < kStatusRows && m_values[row] ? m_values[row]->getString() : std::string();
}

// Builds the frame, the empty tab area and the two equipment strips. From the bottom up, the chip
// strip covers 10 to 90, the weapon strip 95 to 175, and the tab area starts at 175.
void UnitDetailLayer::buildDetailWindow() {
    m_detailWindow = engine::Node::create();
    // Below the header's title plate: the tab headers stay in sight.
    m_detailWindow->setContentSize(engine::Size(rate(460), rate(kDetailWindowHeight)));
    m_detailWindow->setPosition(misc::getScreenXY(480, 160));
    addChild(m_detailWindow, 1);
    engine::Sprite* window = engine::Sprite::create("dlc/unitList/detail/detail_window.png");
    if (window) {
        window->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        window->setScaleX(rate(460.0f) / std::max(1.0f, window->getContentSize().width));
        window->setScaleY(rate(kDetailWindowHeight) / std::max(1.0f, window->getContentSize().height));
        m_detailWindow->addChild(window, 0);
    }
    m_tabArea = engine::Node::create();
    // 425 less 185 makes the area 240 high; starting at 175 it ends at 415, 10 below the window's
    // top edge.
    m_tabArea->setContentSize(engine::Size(rate(440), rate(kDetailWindowHeight - 185)));
    m_tabArea->setPosition(engine::Vec2(rate(10), rate(175)));
    m_detailWindow->addChild(m_tabArea, 1);

    Unit* u = unit();
    // Makes one titled row of boxes and reports in boxes how many were really made. pictures needs
    // at least count entries, because it is indexed without a check.
    auto strip = [&](const char* title, float y, int count, const std::vector<std::string>& pictures, int tagBase,
                     int& boxes) {
        engine::Node* s = engine::Node::create();
        s->setContentSize(engine::Size(rate(440), rate(80)));
        s->setPosition(engine::Vec2(rate(10), rate(y)));
        m_detailWindow->addChild(s, 1);
        addLabel(s, title, 20, engine::Vec2(rate(10), rate(78)), engine::Vec2(0.0f, 1.0f));
        float x = 30.0f;
        boxes = 0;
        for (int i = 0; i < count; ++i) {
            const std::string& path = pictures[static_cast<std::size_t>(i)];
            engine::Sprite* box = engine::Sprite::create(path);
            // Tried when the wanted picture cannot be loaded. If this fails too, the slot is left
            // out and the next box takes its place on the row.
            if (!box) box = engine::Sprite::create("dlc/forcechip/small/00000.png");
            if (!box) continue;
            box->setScale(rate(0.4f));
            box->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
            box->setPosition(engine::Vec2(rate(x), rate(5)));
            // The tag keeps the slot number even when an earlier slot was left out. ccTouchBegan()
            // tells weapons from chips by the tag's range, so the weapon tags have to stay below
            // kChipBoxTag.
            box->setTag(tagBase + i);
            s->addChild(box, 1);
            m_touchTargets->addObject(box);
            // x is in design units and is scaled only when the box is placed. A box 150 wide
            // advances it by 70, so boxes stand at 30, 100 and 170.
            x += box->getContentSize().width * 0.4f + 10.0f;
            ++boxes;
        }
        return s;
    };
    std::vector<std::string> weapons, chips;
    int weaponCount = u ? u->getMaxWeaponCount() : 0;
    int chipCount = u ? u->getMaxChipCount() : 0;
    engine::Array* fitted = WeaponEquipmentManager::sharedInstance()->getWeaponListUnit(m_id);
    for (int i = 0; i < weaponCount; ++i) {
        int masterId = 0;
        auto* weaponId = fitted ? engine::as<engine::String>(fitted->objectAtIndex(static_cast<std::size_t>(i))) : nullptr;
        // The list holds ids of held weapons, while the pictures are named by master id, padded to
        // five digits: master 42 gives 00042.png. A slot without a weapon, or with an id that
        // cannot be resolved, shows the blank picture.
        if (weaponId && WeaponFittingKind::heldMasterId(weaponId->getString(), masterId))
            weapons.push_back(format("dlc/weapon/box/%05d.png", masterId));
        else
            weapons.push_back("dlc/weapon/box/noimage.png");
    }
    engine::Array* fittedChips = ForceChipEquipmentManager::sharedInstance()->getChipListUnit(m_id);
    for (int i = 0; i < chipCount; ++i) {
        int masterId = 0;
        auto* chipId =
            fittedChips ? engine::as<engine::String>(fittedChips->objectAtIndex(static_cast<std::size_t>(i))) : nullptr;
        if (chipId && ForceChipFittingKind::heldMasterId(chipId->getString(), masterId)) {
            std::string path = format("dlc/forcechip/box/%05d.png", masterId);
            if (!engine::FileUtils::getInstance()->isFileExist(path)) path = "dlc/forcechip/small/00000.png";
            chips.push_back(path);
        } else {
            chips.push_back("dlc/forcechip/box/noimage.png");
        }
    }
    // Each list was filled with one picture per slot, which is what strip() needs to index it by
    // the slot count.
    m_weaponStrip = strip(JP::TXT_UNIT_DETAIL_WEAPON, 95, weaponCount, weapons, kWeaponBoxTag, m_weaponBoxes);
    m_chipStrip = strip(JP::TXT_UNIT_DETAIL_FORCECHIP, 10, chipCount, chips, kChipBoxTag, m_chipBoxes);
}

void UnitDetailLayer::buildButtons() {
    float y = 130.0f;
    // This button and the next are kept because updateButtonStates() switches them; the
    // introduction button is always usable and is not kept.
    m_reinforceButton = addButton(this, "dlc/unit/button/reinforce_btn.png", misc::getScreenXY(480, y),
                                  engine::Vec2(0.0f, 0.5f), rate(0.7f), this,
                                  engine::cccontrol_selector(&UnitDetailLayer::onReinforceButton));
    m_skillUpButton = addButton(this, "dlc/unit/button/skilup_btn.png", misc::getScreenXY(635, y),
                                engine::Vec2(0.0f, 0.5f), rate(0.7f), this,
                                engine::cccontrol_selector(&UnitDetailLayer::onSkillUpButton));
    addButton(this, "dlc/unitList/detail/introduction_btn.png", misc::getScreenXY(828, y), engine::Vec2(0.0f, 0.5f),
              rate(0.7f), this, engine::cccontrol_selector(&UnitDetailLayer::onIntroductionButton));
}

// The picture depends on the lock flag, so the button is removed and made anew instead of changed.
// A locked unit gets the unlock picture. The new button takes over the old one's position.
void UnitDetailLayer::buildLockButton() {
    engine::Vec2 at = misc::getScreenXY(175, 640);
    if (m_lockButton) {
        at = m_lockButton->getPosition();
        m_lockButton->removeFromParentAndCleanup(true);
    }
    m_lockButton = addButton(this,
                             m_lockFlag ? "dlc/unitList/detail/unrock_btn.png" : "dlc/unitList/detail/setrock_btn.png",
                             at, engine::Vec2(0.0f, 1.0f), rate(0.7f), this,
                             engine::cccontrol_selector(&UnitDetailLayer::onLockButton));
}

// Reinforcing is open while the level is below its maximum, so level 50 of 50 greys it out.
// Skill-up also needs the command skill's template, since the limit comes from there. Without a
// held unit both keep their state.
void UnitDetailLayer::updateButtonStates() {
    Unit* u = unit();
    if (!u) return;
    CommandSkillTemplate* skill = nullptr;
    if (UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId))
        skill = CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(t->getCommandSkillId());
    setUsable(m_reinforceButton, u->getLevel() < u->getMaxLevel());
    setUsable(m_skillUpButton, skill && u->getSkillLevel() < skill->getLevelLimit());
}

// Adds the three tab headers, with the selected picture for the tab in m_tab. They are made anew
// on each tab change, so no header has to swap its picture.
void UnitDetailLayer::layTabHeaders(engine::Node* area, const engine::Size& size) {
    const int tabs[] = {kTabStats, kTabSkill, kTabElements};
    float x = rate(25);
    for (int tab : tabs) {
        std::string path = format(tab == m_tab ? "dlc/unitList/detail/tab_selcted%d.png"
                                               : "dlc/unitList/detail/notab_selcted%d.png",
                                  tab);
        engine::Sprite* header = engine::Sprite::create(path);
        // A tab without a picture gets no header and no touch target, and the next header moves
        // into its place.
        if (!header) continue;
        header->setScale(rate(0.65f));
        header->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        header->setPosition(engine::Vec2(x, size.height - rate(4)));
        // The tab's id doubles as the tag: ccTouchBegan() copies it straight into m_tab. It has to
        // stay below kWeaponBoxTag, or updateTabLayer() would not take the header out of the touch
        // targets.
        header->setTag(tab);
        area->addChild(header, 2);
        m_touchTargets->addObject(header);
        x += header->getContentSize().width * rate(0.65f) + rate(4);
    }
}

// Empties the tab area and fills it again for the tab in m_tab. Everything in the area is lost, so
// nothing outside should keep pointers to its children.
void UnitDetailLayer::updateTabLayer() {
    if (!m_tabArea) return;
    // The tab headers leave the touch targets with the old tab area.
    for (std::size_t i = m_touchTargets->count(); i-- > 0;) {
        auto* node = engine::as<engine::Node>(m_touchTargets->objectAtIndex(i));
        if (node && node->getTag() < kWeaponBoxTag) m_touchTargets->removeObjectAtIndex(i);
    }
    m_tabArea->removeAllChildrenWithCleanup(true);
    // fillElementTab() appends its corners and draws the first five, so corners left from an
    // earlier visit would be drawn in place of the new ones.
    m_radar.clear();
    engine::Size size = m_tabArea->getContentSize();
    layTabHeaders(m_tabArea, size);
    // The strips are only hidden, not rebuilt. Their boxes stay in the touch targets, and
    // contains() passes over them while the strip is hidden.
    bool stats = m_tab == kTabStats;
    if (m_weaponStrip) m_weaponStrip->setVisible(stats);
    if (m_chipStrip) m_chipStrip->setVisible(stats);
    if (m_tab == kTabStats) fillStatsTab(m_tabArea, size);
    else if (m_tab == kTabSkill) fillSkillTab(m_tabArea, size);
    else fillElementTab(m_tabArea, size);
}

// Lays the robot and vehicle forms side by side, centred at a quarter and three quarters of the
// width: 110 and 330 of 440 design units.
void UnitDetailLayer::fillStatsTab(engine::Node* area, const engine::Size& size) {
    Unit* u = unit();
    if (!u) return;
    UnitTransformations* robot = u->getRobotStatus();
    UnitTransformations* vehicle = u->getVehicleStatus();
    struct Column {
        UnitTransformations* form;
        float x;
        int attack, defense;
    };
    // Attack and defence come from the unit itself and the other figures from the form, so a
    // missing form still shows the first two and gives zeros for the rest.
    const Column columns[] = {{robot, 0.25f, u->getRobotAttack(), u->getRobotDefense()},
                              {vehicle, 0.75f, u->getVehicleAttack(), u->getVehicleDefense()}};
    static const char* titles[] = {"攻撃力", "防御力", "移動速度", "攻撃間隔", "同時攻撃数", "射程距離", "耐久力"};
    for (const Column& c : columns) {
        float x = size.width * c.x;
        float top = size.height - rate(58);
        addLabel(area, c.form ? c.form->getTransFormName() : "", 14, engine::Vec2(x, top), engine::Vec2(0.5f, 1.0f),
                 kCyan);
        std::string values[] = {
            format("%d", c.attack),
            format("%d", c.defense),
            formatF("%.2f", c.form ? c.form->getMoveSpeed() : 0.0),
            formatF("%.2f", c.form ? c.form->getAttackSpeed() : 0.0),
            format("%d", c.form ? c.form->getAttackLimit() : 0),
            formatF("%.0f", c.form ? c.form->getReach() : 0.0),
            format("%d", c.form ? c.form->getToughness() : 0),
        };
        for (int i = 0; i < 7; ++i) {
            // The first row is 84 below the area's top and the seventh 222, which just fits the
            // height of 240. An eighth row at this spacing would not.
            float y = top - rate(26) - rate(23) * i;
            addLabel(area, titles[i], 15, engine::Vec2(x + rate(10), y), engine::Vec2(1.0f, 1.0f));
            addLabel(area, values[i], 15, engine::Vec2(x + rate(20), y), engine::Vec2(0.0f, 1.0f), kCyan);
        }
    }
}

// The heading is drawn in any case; the rest needs both the unit and its command skill.
void UnitDetailLayer::fillSkillTab(engine::Node* area, const engine::Size& size) {
    Unit* u = unit();
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    CommandSkillTemplate* skill =
        t ? CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(t->getCommandSkillId()) : nullptr;
    float line = size.height - rate(40);
    addLabel(area, JP::TXT_UNIT_DETAIL_COMMAND_SKILL, 24, engine::Vec2(rate(10), line - rate(10)),
             engine::Vec2(0.0f, 1.0f));
    if (!u || !skill) return;
    int level = u->getSkillLevel();
    int limit = skill->getLevelLimit();
    std::string special;
    if (UnitSkillSpecial* s = UnitSkillSpecial::getUnitSkillSpecial(static_cast<unsigned>(skill->getId()))) {
        // Kinds 1 and 3 work with a time and kind 2 with a value, each interpolated for the
        // current skill level. Any other kind, or no special record, leaves the text empty.
        switch (s->getSkillSpecialId()) {
            case 1:
                special = format("効果値:%d秒行動不能",
                                 UnitGrowthRules::interpolate(s->getEffectTime(), s->getEffectTimeLimit(), limit, level));
                break;
            case 2:
                special = format("効果値:%d後退させる", UnitGrowthRules::interpolate(s->getEffectValue(),
                                                                               s->getEffectValueLimit(), limit, level));
                break;
            case 3:
                special = format("効果値:%d秒一定確率で防御無視する",
                                 UnitGrowthRules::interpolate(s->getEffectTime(), s->getEffectTimeLimit(), limit, level));
                break;
            default:
                break;
        }
    }
    // An empty special text still takes the sixth place, so the summary below does not move. The
    // entries pair up with tops[] by index.
    std::string lines[] = {
        formatS("スキル名:%s", skill->getName()),
        format("LV:%d", level),
        format("ダメージ:%d", UnitGrowthRules::interpolate(static_cast<float>(skill->getDamage()),
                                                          static_cast<float>(skill->getDamageLimit()), limit, level)),
        format("必要VY:%d", skill->getCost()),
        format("クールタイム:%d秒", skill->getDelay()),
        special,
    };
    const float tops[] = {60, 85, 110, 135, 160, 185};
    for (int i = 0; i < 6; ++i)
        addLabel(area, lines[i], 17, engine::Vec2(rate(60), line - rate(tops[i]) + rate(20)), engine::Vec2(0.0f, 1.0f));
    ZVLabel* summary = ZVLabel::create(formatS("効果：%s", skill->getSummary()), rate(17));
    if (summary) {
        summary->setDimensions(engine::Size(size.width * 0.8f, 0));
        summary->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        summary->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
        // One more step of 25 after the last line. That is 230 below the area's top, so the text
        // runs on past the area's lower edge, where the strips are hidden on this tab.
        summary->setPosition(engine::Vec2(rate(60), line - rate(210) + rate(20)));
        area->addChild(summary, 1);
    }
}

// Shows the damage rates for the five elements twice, as a list and as a radar polygon, both drawn
// from m_rates.
void UnitDetailLayer::fillElementTab(engine::Node* area, const engine::Size& size) {
    Unit* u = unit();
    addLabel(area, JP::TXT_UNIT_DETAIL_ELEMENT_CORRECTION, 24, engine::Vec2(rate(10), size.height - rate(50)),
             engine::Vec2(0.0f, 1.0f));
    // Elements the unit has no row for keep the rate of 100.
    m_rates.assign(5, 100.0f);
    if (u) {
        if (engine::Array* elements = u->getAttackElements()) {
            for (engine::Ref* object : *elements) {
                auto* row = engine::as<engine::Dictionary>(object);
                if (!row) continue;
                int element = JsonRead::textToInt(row->valueForKey("element_id")->getString());
                // Ids count from 1 and the array from 0: a row with element 3 and rate 150 sets
                // m_rates[2] to 150. Other ids are ignored, and if an element comes twice the
                // later row wins.
                if (element >= 1 && element <= 5)
                    m_rates[static_cast<std::size_t>(element - 1)] =
                        static_cast<float>(JsonRead::textToInt(row->valueForKey("damage_rate")->getString()));
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        float y = size.height - rate(135) - rate(25) * i + rate(40);
        addLabel(area, UnitGrowthRules::elementName(i + 1) + " :", 18, engine::Vec2(rate(30), y),
                 engine::Vec2(0.0f, 1.0f));
        addLabel(area, formatF("%.0f", m_rates[static_cast<std::size_t>(i)]), 15, engine::Vec2(rate(190), y),
                 engine::Vec2(1.0f, 1.0f), kCyan);
    }
    // The radar: a square half as wide as the tab area, in its right half.
    float side = size.width * 0.5f;
    engine::Node* square = engine::Node::create();
    square->setContentSize(engine::Size(side, side));
    // With an area of 440 by 240 the side is 220, and 240 - 220 - 40 gives -20. The lower bound of
    // 0 then sets the square on the bottom of the area instead of below it.
    square->setPosition(engine::Vec2(size.width * 0.5f, std::max(0.0f, size.height - side - rate(40))));
    area->addChild(square, 1);
    engine::Sprite* back = engine::Sprite::create("dlc/unitList/detail/element.png");
    if (back) {
        back->setScale(side / std::max(1.0f, back->getContentSize().width));
        back->setPosition(engine::Vec2(side * 0.5f, side * 0.5f));
        square->addChild(back, 0);
    }
    engine::DrawNode* polygon = engine::DrawNode::create();
    engine::Vec2 centre(side * 0.5f, side * 0.5f);
    // The radar is laid out in design units and scaled with the screen.
    float designSide = side / rate(1.0f);
    for (int i = 0; i < 5; ++i) {
        // radarVertex() gets the side in design units, here 220, and its offset from the centre is
        // scaled back to the screen on the next line.
        engine::Vec2 v = UnitGrowthRules::radarVertex(i, designSide, m_rates[static_cast<std::size_t>(i)]);
        m_radar.push_back(centre + engine::Vec2(v.x * rate(1.0f), v.y * rate(1.0f)));
    }
    polygon->drawPolygon(m_radar.data(), 5, engine::Color4F(0.0f, 1.0f, 1.0f, 0.5f), 1.0f,
                         engine::Color4F(0.0f, 1.0f, 1.0f, 0.5f));
    square->addChild(polygon, 1);
}

// Collects the label texts of the current tab level by level: direct children of the area come
// before anything nested deeper.
std::vector<std::string> UnitDetailLayer::tabTexts() const {
    std::vector<std::string> out;
    if (!m_tabArea) return out;
    std::vector<engine::Node*> pending{m_tabArea};
    while (!pending.empty()) {
        engine::Node* n = pending.front();
        pending.erase(pending.begin());
        if (auto* label = dynamic_cast<ZVLabel*>(n)) out.push_back(label->getString());
        for (engine::Node* c : n->getChildren()) pending.push_back(c);
    }
    return out;
}

// Brings the changing parts in line with the flags and the held unit. When the unit is gone it
// starts closing instead, as there is nothing left to draw.
void UnitDetailLayer::refresh() {
    if (!unit()) {
        closeForMissingUnit();
        return;
    }
    fillStatusValues();
    buildLockButton();
    updateButtonStates();
    updateTabLayer();
}

// ---- buttons ----

void UnitDetailLayer::onReinforce() {
    misc::playSe(kTapSe);
    // Depth 20 puts the new layer above the header, which is at 10. When no layer comes back, the
    // tap has no effect beyond the sound.
    if (engine::Layer* layer = UnitRoad::createUnitReinforceLayer(m_id, 100, 1)) addChild(layer, 20);
}

void UnitDetailLayer::onSkillUp() {
    misc::playSe(kTapSe);
    // The same layer as for reinforcing, told apart only by 101 in place of 100.
    if (engine::Layer* layer = UnitRoad::createUnitReinforceLayer(m_id, 101, 1)) addChild(layer, 20);
}

void UnitDetailLayer::onIntroduction() {
    misc::playSe(kTapSe);
    if (engine::Layer* layer = UnitRoad::createUnitIntroductionLayer(m_cardId)) addChild(layer, 20);
}

void UnitDetailLayer::onSkillList() {
    misc::playSe(kTapSe);
    if (engine::Layer* layer = UnitRoad::createUnitSkillListLayer()) addChild(layer, 20);
}

void UnitDetailLayer::onStory() {
    misc::playSe(kTapSe);
    putUnit();
}

void UnitDetailLayer::onWeaponEquip() {
    misc::playSe(kTapSe);
    int from = equipmentFrom(m_mode);
    if (from == 0) return;
    // The first argument picks the list, 0 for weapons and 1 for chips. Replacing the scene also
    // drops the scene this layer belongs to.
    if (engine::Scene* scene = UnitRoad::createEquipmentListScene(0, m_id, from))
        engine::Director::getInstance()->replaceScene(scene);
}

void UnitDetailLayer::onChipEquip() {
    misc::playSe(kTapSe);
    int from = equipmentFrom(m_mode);
    if (from == 0) return;
    if (engine::Scene* scene = UnitRoad::createEquipmentListScene(1, m_id, from))
        engine::Director::getInstance()->replaceScene(scene);
}

// Shows the new state at once and then sends it. The redraw comes first because putUnit() restores
// the flags and redraws by itself when the request cannot go out.
void UnitDetailLayer::onLock() {
    misc::playSe(kAgreeSe);
    m_lockFlag = !m_lockFlag;
    refresh();
    putUnit();
}

void UnitDetailLayer::onLeader() {
    // Leadership can only be taken here, not given up, so a tap on the current leader does
    // nothing. If the change is refused the flag falls back and the button works again.
    if (m_leaderFlag) return;
    misc::playSe(kAgreeSe);
    m_leaderFlag = true;
    refresh();
    putUnit();
}

// Sends both flags as they stand; the outcome arrives later in putUnitComplete().
void UnitDetailLayer::putUnit() {
    if (!sendPut(kPathCardUpdate, lockBody(m_id, m_lockFlag, m_leaderFlag), kTagUnitLock, this,
                 engine::network::httpresponse_selector(&UnitDetailLayer::putUnitComplete))) {
        // Another request is in flight and this one would be dropped: the
        // change is not made, so the screen shows the unit as it is.
        if (Unit* u = unit()) {
            m_lockFlag = u->getLock();
            m_leaderFlag = u->isLeader();
        }
        refresh();
    }
}

// On success the flags stay as they were sent, while the player and unit data are renewed from the
// answer. onBack() later compares the two.
void UnitDetailLayer::putUnitComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value answer;
    if (!readAnswer(response, answer)) {
        // Refused: the screen goes back to what the server keeps.
        if (Unit* u = unit()) {
            m_lockFlag = u->getLock();
            m_leaderFlag = u->isLeader();
        }
        refresh();
        return;
    }
    const picojson::value& playerdata = part(answer, "playerdata");
    Player::sharedInstance()->initWithJson(playerdata);
    applyUnits(playerdata);
    // The new data may no longer hold this unit, so this is checked before anything is redrawn
    // from it.
    if (!unit()) {
        closeForMissingUnit();
        return;
    }
    // Only these modes have an opener whose cell is updated right away. In modes 4 and 5 the party
    // screen waits until this layer closes, in refreshOpener().
    if (m_mode >= 0 && m_mode <= 2) UnitGrowthOpener::updateCell(getParent());
    else if (m_mode == 6 || m_mode == 7) UnitGrowthOpener::updateCell(getParent());
    refresh();
}

// The party screens of modes 4 and 5 are refreshed either way. The cells of modes 0 to 2, 6 and 7
// are updated only when the screen and the held data agree; modes 3, 8 and 9 have nothing to
// refresh.
void UnitDetailLayer::refreshOpener(bool agree) {
    engine::Node* opener = getParent();
    if (agree) {
        if ((m_mode >= 0 && m_mode <= 2) || m_mode == 6 || m_mode == 7) UnitGrowthOpener::updateCell(opener);
        else if (m_mode == 4 || m_mode == 5) UnitGrowthOpener::refreshPartySelectionUI(opener);
    } else if (m_mode == 4 || m_mode == 5) {
        UnitGrowthOpener::refreshPartySelectionUI(opener);
    }
}

void UnitDetailLayer::onBack() {
    // Closing has already begun, perhaps with the dialog still open, so the opener must not be
    // refreshed and the layer removed a second time.
    if (m_closing) return;
    misc::playSe(kCancelSe);
    Unit* u = unit();
    // False while a change is still unanswered: after a tap on lock the flag is true but the
    // unit's lock is still false. The leader is compared only when the flag is set.
    bool agree = u && u->getLock() == m_lockFlag &&
                 (!m_leaderFlag || Player::sharedInstance()->getplayerCardId() == m_id);
    // Comes before removeSelf(), as the opener is the parent and is out of reach once the layer is
    // removed.
    refreshOpener(agree);
    removeSelf();
}

// Tells the player that the unit is gone and closes after the dialog's button. The layer stays up
// until then.
void UnitDetailLayer::closeForMissingUnit() {
    if (m_closing) return;
    // Set before the dialog opens, so that a further refresh() for the missing unit does not open
    // a second one.
    m_closing = true;
    setTouchEnabled(false);
    DialogLayer::showDialog(JP::TXT_UNIT_DETAIL_GONE, misc::getScreenCenter(), kDialogLayerTypeOk, this,
                            engine::callfunc_selector(&UnitDetailLayer::closeAfterDialog), nullptr, nullptr);
}

void UnitDetailLayer::closeAfterDialog() {
    refreshOpener(false);
    // Done for every mode, since the opener may still show a cell for the unit that is gone.
    UnitGrowthOpener::updateCell(getParent());
    removeSelf();
}

void UnitDetailLayer::removeSelf() {
    m_closing = true;
    if (m_touchTargets) m_touchTargets->removeAllObjects();
    // Can free this object, so no member may be used after it. Both callers make removeSelf()
    // their last step.
    removeFromParentAndCleanup(true);
}

// ---- touches ----

bool UnitDetailLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // The touch is still claimed while closing, so it does not reach the screen beneath.
    if (m_closing) return true;
    engine::Vec2 at = touch->getLocation();
    engine::Node* hit = nullptr;
    for (engine::Ref* object : *m_touchTargets) {
        auto* node = engine::as<engine::Node>(object);
        if (contains(node, at)) {
            hit = node;
            // The hit is handled after the loop, because a tab change removes and adds entries in
            // the array being walked.
            break;
        }
    }
    if (!hit) return true;
    // Read before updateTabLayer() runs, which removes the header that was hit.
    int tag = hit->getTag();
    misc::playSe(kTapSe);
    if (tag == kTabStats || tag == kTabSkill || tag == kTabElements) {
        m_tab = tag;
        updateTabLayer();
    } else if (m_tab == kTabStats && tag >= kChipBoxTag) {
        // Chips are tested before weapons because a chip's tag also passes the weapon test, which
        // has only a lower bound.
        int from = equipmentFrom(m_mode);
        if (from != 0)
            if (engine::Scene* scene = UnitRoad::createEquipmentListScene(1, m_id, from))
                engine::Director::getInstance()->replaceScene(scene);
    } else if (m_tab == kTabStats && tag >= kWeaponBoxTag) {
        int from = equipmentFrom(m_mode);
        // From a mode without an equipment list the box still gives its tap sound, but nothing
        // opens.
        if (from != 0)
            if (engine::Scene* scene = UnitRoad::createEquipmentListScene(0, m_id, from))
                engine::Director::getInstance()->replaceScene(scene);
    }
    // True for a miss as well: the layer keeps touches from what lies under it, and ccTouchEnded()
    // is called only for claimed touches.
    return true;
}

// Opens the introduction when the finger lifts within the picture area, x 0 to 500 and y 170 to
// 540 in design units. Only the point of release is looked at, not where the touch began.
void UnitDetailLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (m_closing) return;
    engine::Vec2 at = touch->getLocation();
    engine::Vec2 low = misc::getScreenXY(0, 170), high = misc::getScreenXY(500, 540);
    if (at.x >= low.x && at.x <= high.x && at.y >= low.y && at.y <= high.y) {
        if (engine::Layer* layer = UnitRoad::createUnitIntroductionLayer(m_cardId)) addChild(layer, 20);
    }
}
