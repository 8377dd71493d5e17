/*
 * Runs the tuning of one weapon: the player picks weapons and chips as materials, sees the
 * resulting success rate, and sends the choice to the server. The list layer keeps the materials
 * and the picks, which are indexes into the material vector, so a change of group or order must
 * drop them. After each pick it recomputes the rate and hands it to the window, which updates its
 * labels and the tune button. The window builds the request from the picks; the answer refreshes
 * the weapon and chip stores, shows the outcome and closes the window, while an error leaves it
 * open.
 */
#include "Equipment/WeaponReinforceLayer.h"

#include <algorithm>
#include <cstdio>

#include "Data/AnswerRule.h"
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
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Misc/CoveredRequest.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitCard.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/ActionInstant.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

namespace {

// White leaves a picture's colours as they are; grey darkens them to about 65 percent (166 of
// 255). The pair marks disabled buttons as well as picked icons.
const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kGrey(166, 166, 166);

// Returns a picture that stands in when the material's own file is absent: number 1 for weapons,
// number 0 for chips. Weapon 12 asks for dlc/weapon/box/00012.png and falls back to 00001.png.
std::string boxPicture(const EquipmentRules::Material& m) {
    char path[64];
    int id = 1;
    if (m.isWeapon) {
        if (Weapon* w = WeaponManager::sharedInstance()->getWeapon(m.uniqueId)) id = w->getWeaponId();
        std::snprintf(path, sizeof path, "dlc/weapon/box/%05d.png", id);
        if (!engine::FileUtils::getInstance()->isFileExist(path)) std::snprintf(path, sizeof path, "dlc/weapon/box/%05d.png", 1);
    } else {
        if (ForceChip* c = ForceChipManager::sharedInstance()->getForceChip(m.uniqueId)) id = c->getForceChipId();
        std::snprintf(path, sizeof path, "dlc/forcechip/box/%05d.png", id);
        if (!engine::FileUtils::getInstance()->isFileExist(path)) std::snprintf(path, sizeof path, "dlc/forcechip/box/%05d.png", 0);
    }
    return path;
}

// A faint white panel, 20 of 255 in opacity. Its anchor is the lower left corner, so children and
// neighbours can be placed from there. The result is null if the sprite cannot be made.
engine::Sprite* plainRect(float w, float h) {
    engine::Sprite* s = engine::Sprite::create();
    if (!s) return nullptr;
    s->setTextureRect(engine::Rect(0, 0, misc::getScreenXIgnoredBorder(w), misc::getScreenYIgnoredBorder(h)));
    s->setColor(kWhite);
    s->setOpacity(20);
    s->setAnchorPoint(engine::Vec2(0, 0));
    return s;
}

// Accepts null, so callers need not test whether the button was made.
void setOn(engine::ControlButton* b, bool on) {
    if (!b) return;
    b->setEnabled(on);
    b->setColor(on ? kWhite : kGrey);
}

}  // namespace

// ---------------------------------------------------------------- materials

WeaponReinforceListLayer* WeaponReinforceListLayer::create(WeaponReinforceLayer* owner) {
    auto* layer = new WeaponReinforceListLayer();
    if (!layer->init(owner)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool WeaponReinforceListLayer::init(WeaponReinforceLayer* owner) {
    // The owner is set first because resetItemList asks it for the weapon id. The materials and
    // page count follow before the base init, because createImages depends on both.
    m_owner.reset(owner);
    resetItemList(kSelectAll);
    if (!SpriteScrollViewLayer::init()) return false;
    adjustArrowPosition(misc::getScreenRate(40), 0);
    // It sees every touch first for its swipes but leaves them to the icons below it.
    setSwallowsTouches(false);
    // The list sits at -131, one step ahead of the icons at -130, and the arrows share its
    // priority.
    setTouchPriority(-131);
    if (m_leftArrow) m_leftArrow->setTouchPriority(-131);
    if (m_rightArrow) m_rightArrow->setTouchPriority(-131);
    return true;
}

bool WeaponReinforceListLayer::ccTouchBegan(engine::Touch* touch, engine::Event* event) {
    // The base class does its swipe handling, but its result is dropped: returning true keeps the
    // later move and end events of the touch coming here.
    SpriteScrollViewLayer::ccTouchBegan(touch, event);
    return true;
}

engine::Sprite* WeaponReinforceListLayer::createBackground() { return plainRect(510, 250); }

// Lays the materials out on pages and refills m_icons to match. Only the page array is returned;
// the icons live as children of their pages, so the pointers in m_icons are good only while these
// pages are.
engine::Array* WeaponReinforceListLayer::createImages() {
    engine::Array* pages = engine::Array::create();
    m_icons.clear();
    for (int p = 0; p < m_pageCount; ++p) {
        engine::Sprite* page = plainRect(500, 220);
        if (!page) continue;
        page->setTag(kPageTag + p);
        pages->addObject(page);
    }
    for (std::size_t j = 0; j < m_materials.size(); ++j) {
        auto* page = dynamic_cast<engine::Sprite*>(pages->objectAtIndex(static_cast<unsigned>(j / kPerPage)));
        if (!page) continue;
        // The slot within the page: the first five go in the upper row, the rest in the lower.
        // Slot 7 is column 2, at x = 50 + 2 * 100 = 250 design units, with its centre 160 below
        // the top edge.
        int k = static_cast<int>(j % kPerPage);
        engine::ControlButton* icon = misc::createControlButton(boxPicture(m_materials[j]));
        if (!icon) continue;
        const engine::Size size = icon->getContentSize();
        icon->setPreferredSize(engine::Size(size.width * 0.88f, size.height * 0.88f));
        // The width was read before the preferred size changed it, so the scale depends on the
        // picture's natural width. The lower bound of 1 avoids a division by zero for an empty
        // picture.
        float fit = misc::getScreenRate(88) / std::max(1.0f, size.width);
        icon->setScale(fit);
        icon->setPosition(engine::Vec2(misc::getScreenXIgnoredBorder(50) + misc::getScreenXIgnoredBorder(100) * static_cast<float>(k % 5),
                                       page->getContentSize().height -
                                           misc::getScreenYIgnoredBorder(k < 5 ? 55.0f : 160.0f)));
        icon->setTouchPriority(-130);
        icon->addTargetWithActionForControlEvents(this, cccontrol_selector(&WeaponReinforceListLayer::onClickItemIcons),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        // The tag carries the index into m_materials, counted across all pages, and
        // onClickItemIcons subtracts kIconTag to get it back.
        page->addChild(icon, 1, kIconTag + static_cast<int>(j));
        decorateIcon(icon, m_materials[j]);
        m_icons.push_back(icon);
    }
    return pages;
}

void WeaponReinforceListLayer::decorateIcon(engine::ControlButton* icon, const EquipmentRules::Material& m) {
    // Tags 11 and 12 are the name and level labels. Removing them first lets an icon be decorated
    // again without labels piling up.
    for (int tag : {11, 12})
        if (engine::Node* old = icon->getChildByTag(tag)) old->removeFromParentAndCleanup(true);
    const engine::Size size = icon->getContentSize();
    std::string name;
    int level = 0;
    if (m.isWeapon) {
        Weapon* w = WeaponManager::sharedInstance()->getWeapon(m.uniqueId);
        WeaponTemplate* t = w ? WeaponTemplateManager::sharedInstance()->getWeaponTemplate(w->getWeaponId()) : nullptr;
        if (t) name = t->getWeaponName();
        level = w ? w->getLevel() : 0;
    } else if (ForceChip* c = ForceChipManager::sharedInstance()->getForceChip(m.uniqueId)) {
        if (ForceChipTemplate* t = ForceChipTemplateManager::sharedInstance()->getChipTemplate(c->getForceChipId()))
            name = t->getForceChipName();
    }
    // The labels inherit the icon's scale, so their sizes are multiplied by its inverse: at scale
    // 0.5 a font of 12 is made at 24 and appears as 12. A scale of 0 falls back to a factor of 1.
    float inverse = icon->getScale() > 0 ? 1.0f / icon->getScale() : 1.0f;
    if (ZVLabel* label = ZVLabel::create(name, misc::getScreenRate(12) * inverse)) {
        label->setDimensions(engine::Size(misc::getScreenRate(96) * inverse, 0));
        label->setAnchorPoint(engine::Vec2(0.5f, 0));
        label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.15f));
        icon->addChild(label, 2, 11);
    }
    if (m.isWeapon) {
        char text[32];
        std::snprintf(text, sizeof text, JP::TXT_WEAPON_MATERIAL_LEVEL, level);
        if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(12) * inverse)) {
            label->setAnchorPoint(engine::Vec2(0, 0.5f));
            label->setPosition(engine::Vec2(size.width * 0.15f, size.height * 0.8f));
            icon->addChild(label, 2, 12);
        }
    }
}

// Loads a group's materials and clears the picks, since the old indexes would point at other
// materials. It does not touch icons, pages or the window's labels; changeGroupe does that
// afterwards.
void WeaponReinforceListLayer::resetItemList(int group) {
    WeaponReinforceLayer* owner = m_owner.get();
    m_group = group;
    m_selection.clear();
    m_materials = EquipmentRules::materialsOf(group, owner ? owner->getWeaponId() : std::string());
    // Rounds up to whole pages. With ten a page, 11 materials give (11 + 9) / 10 = 2, and no
    // materials give 0, raised to 1 so that an empty page is still there.
    m_pageCount = std::max(1, static_cast<int>((m_materials.size() + kPerPage - 1) / kPerPage));
}

engine::ControlButton* WeaponReinforceListLayer::iconAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_icons.size())) return nullptr;
    return m_icons[static_cast<std::size_t>(index)];
}

void WeaponReinforceListLayer::onClickItemIcons(engine::Ref* sender, engine::ControlEvent) {
    auto* icon = dynamic_cast<engine::Node*>(sender);
    if (icon) pick(icon->getTag() - kIconTag);
}

// Toggles one material. Unpicking is tested first, so it works even when the limit or the full
// rate has been reached.
void WeaponReinforceListLayer::pick(int index) {
    if (index < 0 || index >= static_cast<int>(m_materials.size())) return;
    auto it = std::find(m_selection.begin(), m_selection.end(), index);
    if (it != m_selection.end()) {
        if (engine::ControlButton* icon = iconAt(index)) icon->setColor(kWhite);
        m_selection.erase(it);
    } else if (static_cast<int>(m_selection.size()) < EquipmentRules::kMaterialLimit && m_rate < 100.0f) {
        if (engine::ControlButton* icon = iconAt(index)) icon->setColor(kGrey);
        m_selection.push_back(index);
    }
    updateProbability();
}

void WeaponReinforceListLayer::updateProbability() {
    // The sum is built anew from the current picks rather than adjusted by each change, so
    // unpicking leaves no rounding remainder behind.
    m_correction = 0.0f;
    for (int index : m_selection) m_correction += EquipmentRules::materialCorrection(m_materials[static_cast<std::size_t>(index)]);
    WeaponReinforceLayer* owner = m_owner.get();
    // Without an owner the base rate counts as 0 and nothing is reported, but m_rate is still
    // updated.
    float base = owner ? EquipmentRules::weaponBaseRate(owner->getTargetLevel(), owner->getTargetRarity()) : 0.0f;
    m_rate = EquipmentRules::tuningRate(base, m_correction);
    if (owner) owner->refreshSelection(static_cast<int>(m_selection.size()), m_rate, m_correction);
}

// Ends in updateProbability, so the window's count, rate and tune button return to their state
// without materials.
void WeaponReinforceListLayer::deselectAll() {
    for (engine::ControlButton* icon : m_icons) icon->setColor(kWhite);
    m_selection.clear();
    updateProbability();
}

void WeaponReinforceListLayer::sortReflect() {
    // Every slot shows the material of its index again: the pages are laid anew.
    engine::Array* pages = createImages();
    // The new pages exist by now and m_icons already refers to them, so the old pages can be taken
    // out of the scene and the array's reference given up.
    if (m_images) {
        for (engine::Ref* page : *m_images)
            if (auto* node = dynamic_cast<engine::Node*>(page)) node->removeFromParentAndCleanup(true);
        m_images->release();
    }
    m_images = pages;
    // Array::create returns an autoreleased array, so the layer must retain it; this matches the
    // release of the former one above.
    m_images->retain();
    for (engine::Ref* page : *m_images)
        if (auto* node = dynamic_cast<engine::Node*>(page)) m_clippingNode->addChild(node);
    // A smaller group may have fewer pages: index 2 with two pages left goes back to the first.
    if (m_imageIndex >= getPageCount()) m_imageIndex = 0;
    // One page marker a page, also when a group change altered the page count.
    if (m_markers && m_background && static_cast<int>(m_markers->count()) != getPageCount()) {
        for (engine::Ref* marker : *m_markers)
            if (auto* node = dynamic_cast<engine::Node*>(marker)) node->removeFromParentAndCleanup(true);
        m_markers->removeAllObjects();
        for (int i = 0; i < getPageCount(); ++i) {
            engine::Sprite* marker = engine::Sprite::create(kMarkerPicture);
            if (!marker) break;
            marker->setAnchorPoint(engine::Vec2(0, 0));
            m_background->addChild(marker);
            m_markers->addObject(marker);
        }
    }
    // These run last because they depend on the final page array, page index and markers.
    updateMarkers();
    resetImage();
    updateButtonVisible();
}

void WeaponReinforceListLayer::changeGroupe() {
    // The new group's materials in unique-id text order, as they are listed; the sort button orders them again.
    resetItemList((m_group + 1) % 3);
    m_imageIndex = 0;
    sortReflect();
    // Comes after sortReflect so that it works on the new icons and reports the empty selection to
    // the window.
    deselectAll();
}

void WeaponReinforceListLayer::sortList(int order) {
    m_imageIndex = 0;
    // The picks go before the sort, because an index would name a different material once the
    // vector is reordered.
    m_selection.clear();
    EquipmentRules::sortMaterials(m_materials, order);
    // An order outside the known range is not stored, so the setting keeps its last usable value.
    if (order >= 0 && order < EquipmentRules::kMaterialOrders) {
        engine::UserDefault::getInstance()->setIntegerForKey(WeaponReinforceLayer::kSortKey, order);
        engine::UserDefault::getInstance()->flush();
    }
    sortReflect();
    deselectAll();
}

// Switches the swipes, arrows and icons together; the window uses it to put the list to rest while
// the sort popup is up.
void WeaponReinforceListLayer::setTouchActive(bool on) {
    setTouchEnabled(on);
    if (m_leftArrow) m_leftArrow->setEnabled(on);
    if (m_rightArrow) m_rightArrow->setEnabled(on);
    for (engine::ControlButton* icon : m_icons) icon->setEnabled(on);
}

// ---------------------------------------------------------------- window

WeaponReinforceLayer* WeaponReinforceLayer::create(const std::string& uniqueId) {
    auto* layer = new WeaponReinforceLayer();
    // Fails when the weapon is not held, in which case the caller gets null and no window opens.
    if (!layer->init(uniqueId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool WeaponReinforceLayer::init(const std::string& uniqueId) {
    if (!engine::Layer::init()) return false;
    Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(uniqueId);
    if (!weapon) return false;
    m_uniqueId = uniqueId;
    // Level and rarity are copied at opening. m_level later serves as the level before tuning, so
    // it must not follow the weapon store. The fields are filled before showWindow because the
    // contents are drawn from them.
    m_level = weapon->getLevel();
    m_weaponId = weapon->getWeaponId();
    WeaponTemplate* t = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(m_weaponId);
    m_rarity = t ? static_cast<int>(t->getRarity()) : 0;
    showWindow();
    setTouchPriority(kTouchPriority);
    // Swallowing keeps a touch claimed by the window from reaching layers of lower precedence.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void WeaponReinforceLayer::showWindow() {
    setContentSize(engine::Size(misc::getScreenXIgnoredBorder(860), misc::getScreenYIgnoredBorder(570)));
    if (engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png")) {
        backdrop->setPosition(misc::getScreenCenter());
        addChild(backdrop, 0);
    }
    auto* background = engine::Sprite::create("dlc/equipment/reinforce/reinforce_bg.png");
    if (!background) return;
    const engine::Size b = background->getContentSize();
    // The background is stretched to the window size, each axis on its own: a picture 430 wide in
    // a window 860 wide gets an x scale of 2. An empty picture is left unscaled to avoid dividing
    // by zero.
    if (b.width > 0 && b.height > 0) {
        background->setScaleX(getContentSize().width / b.width);
        background->setScaleY(getContentSize().height / b.height);
    }
    m_background = background;
    engine::Vec2 centre = misc::getScreenCenter();
    // The window starts one full width to the right of the centre and slides in.
    background->setPosition(centre + engine::Vec2(background->getContentSize().width * background->getScaleX(), 0));
    float sx = background->getScaleX(), sy = background->getScaleY();
    // setScale sets both axes, so the y scale has to be set again after it. With a final x scale
    // of 2 the window starts at 0.6.
    background->setScale(0.3f * sx);
    background->setScaleY(0.3f * sy);
    addChild(background, 1);
    // A plain holder of the window's contents at the background's size, so positions are window fractions.
    showContent();
    // Started after showContent, which expects the background to be at exactly 0.3 of its final
    // scale.
    background->runAction(engine::Spawn::create(engine::ScaleTo::create(0.3f, sx, sy), engine::MoveTo::create(0.3f, centre)));
}

void WeaponReinforceLayer::showContent() {
    engine::Node* bg = m_background;
    if (!bg) return;
    const engine::Size B = bg->getContentSize();
    // Children of the background are drawn at its scale; undo it for sizes given in design units.
    float ix = bg->getScaleX() > 0 ? 1.0f / (bg->getScaleX() / 0.3f) : 1.0f;
    // Dividing by 0.3 recovers the final scale from the starting one: a current 0.6 stands for 2,
    // so the factor is 0.5 and children appear at their design size once the window has grown.
    float iy = bg->getScaleY() > 0 ? 1.0f / (bg->getScaleY() / 0.3f) : 1.0f;
    // Places a node at a fraction of the background's size. It multiplies the node's scale instead
    // of replacing it, so a scale of its own must be set before this call. A null node is skipped.
    auto place = [&](engine::Node* n, float fx, float fy, int z) {
        if (!n) return;
        n->setScaleX(n->getScaleX() * ix);
        n->setScaleY(n->getScaleY() * iy);
        n->setPosition(engine::Vec2(B.width * fx, B.height * fy));
        bg->addChild(n, z);
    };
    // A width of 0 keeps the picture's natural size; otherwise the button is scaled to that width
    // in design units. The result may be null.
    auto button = [&](const char* picture, float fx, float fy, int priority, engine::SEL_CCControlHandler h,
                      float width = 0) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        if (width > 0 && b->getContentSize().width > 0) b->setScale(misc::getScreenRate(width) / b->getContentSize().width);
        b->setTouchPriority(priority);
        b->addTargetWithActionForControlEvents(this, h, engine::ControlEvent::TOUCH_UP_INSIDE);
        place(b, fx, fy, 5);
        return b;
    };
    button("bic/misc/button/x_btn.png", 0.968f, 0.95f, -139, cccontrol_selector(&WeaponReinforceLayer::onClickCancel));
    m_rate = EquipmentRules::weaponBaseRate(m_level, m_rarity);
    place(ZVLabel::create(JP::TXT_WEAPON_REINFORCE_CAPTION, misc::getScreenRate(23)), 0.5f, 0.8f, 4);
    button("bic/misc/button/cancel_btn.png", 0.33f, 0.11f, -133, cccontrol_selector(&WeaponReinforceLayer::onClickCancel));
    m_tuneButton = button("dlc/unitList/button/reinforce_btn.png", 0.67f, 0.11f, -132,
                          cccontrol_selector(&WeaponReinforceLayer::onClickReinforce));
    // Tuning needs at least one material, so the button starts disabled and refreshSelection
    // switches it as picks come and go.
    setOn(m_tuneButton, false);
    button("dlc/equipment/reinforce/all_btn.png", 0.5f, 0.72f, -133, cccontrol_selector(&WeaponReinforceLayer::onChangeGroupe),
           120);
    button("dlc/unit/button/sort_btn.png", 0.69f, 0.72f, -133, cccontrol_selector(&WeaponReinforceLayer::onSortButton), 120);
    char path[64];
    std::snprintf(path, sizeof path, "dlc/weapon/small/%05d.png", m_weaponId);
    engine::Sprite* picture = engine::Sprite::create(path);
    // The noimage picture is tried when the weapon's own small picture cannot be loaded.
    if (!picture) picture = engine::Sprite::create("dlc/weapon/box/noimage.png");
    // The level, name, rate and correction labels are made only along with the picture. Without it
    // m_rateLabel and m_correctLabel stay null, which refreshSelection allows for.
    if (picture) {
        if (picture->getContentSize().width > 0) picture->setScale(misc::getScreenRate(80) / picture->getContentSize().width);
        place(picture, 0.145f, 0.62f, 4);
        WeaponTemplate* t = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(m_weaponId);
        if (ZVLabel* stars = ZVLabel::create(UnitCard::stars(m_rarity), misc::getScreenRate(24))) {
            stars->setColor(engine::Color3B(255, 255, 0));
            stars->setAnchorPoint(engine::Vec2(0, 0.5f));
            // The stars are a child of the picture, so their position is measured in its unscaled
            // size; the negative y puts them below its lower edge.
            stars->setPosition(engine::Vec2(0, -0.13f * picture->getContentSize().height));
            picture->addChild(stars, 1);
        }
        char line[64];
        std::snprintf(line, sizeof line, JP::TXT_WEAPON_REINFORCE_LEVEL, m_level);
        auto ttf = [&](const std::string& s, float size) {
            return engine::LabelTTF::create(s, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
        };
        place(ttf(line, 24), 0.11f, 0.43f, 4);
        if (engine::LabelTTF* name = ttf(t ? t->getWeaponName() : std::string(), 24)) {
            name->setAnchorPoint(engine::Vec2(0, 0.5f));
            name->setDimensions(engine::Size(misc::getScreenXIgnoredBorder(216), 0));
            place(name, 0.05f, 0.36f, 4);
        }
        m_rateLabel = ttf("", 24);
        place(m_rateLabel, 0.162f, 0.3f, 4);
        m_correctLabel = ttf("", 24);
        place(m_correctLabel, 0.15f, 0.25f, 4);
    }
    m_selectedLabel = engine::LabelTTF::create("", Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(25));
    if (m_selectedLabel) {
        m_selectedLabel->setScaleX(ix);
        m_selectedLabel->setScaleY(iy);
        // Turns design coordinates of the 860 by 570 window into background units: with a
        // background 430 wide, 735 becomes 367.5.
        m_selectedLabel->setPosition(engine::Vec2(B.width * 735.0f / 860.0f, B.height * 420.0f / 570.0f));
        bg->addChild(m_selectedLabel, 4);
    }
    refreshSelection(0, m_rate, m_correctionAtOpen);
    // The labels and the tune button come before the list because its sortList ends in a call to
    // refreshSelection, which fills them. Made later, they would miss that update.
    m_list = WeaponReinforceListLayer::create(this);
    if (m_list) {
        // Scaled about its origin, so its frame starts where it is placed.
        m_list->setAnchorPoint(engine::Vec2(0, 0));
        m_list->setScaleX(ix);
        m_list->setScaleY(iy);
        m_list->setPosition(engine::Vec2(B.width * 280.0f / 860.0f, B.height * 130.0f / 570.0f));
        bg->addChild(m_list, 4);
        m_list->sortList(engine::UserDefault::getInstance()->getIntegerForKey(kSortKey, 0));
    }
}

// Called by the list after each change of the picks, and once while the window is built. The
// labels and the button can be null and are then passed over.
void WeaponReinforceLayer::refreshSelection(int count, float rate, float correction) {
    m_rate = rate;
    char text[64];
    if (m_selectedLabel) {
        std::snprintf(text, sizeof text, JP::TXT_WEAPON_REINFORCE_SELECTED, count);
        m_selectedLabel->setString(text);
    }
    if (m_rateLabel) {
        std::snprintf(text, sizeof text, JP::TXT_WEAPON_REINFORCE_PROBABILITY, static_cast<double>(rate));
        m_rateLabel->setString(text);
    }
    if (m_correctLabel) {
        std::snprintf(text, sizeof text, JP::TXT_WEAPON_REINFORCE_CORRECT, static_cast<double>(correction));
        m_correctLabel->setString(text);
    }
    setOn(m_tuneButton, count > 0);
}

// Returns true whether or not there is a list to sort.
bool WeaponReinforceLayer::sortingItems(int order) {
    if (m_list) m_list->sortList(order);
    return true;
}

void WeaponReinforceLayer::onSortButton(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    // The window's controls rest while the sort popup is open. If the popup cannot be made they
    // are switched on again at once, or the window would stay unresponsive.
    setTouchActive(false);
    if (WeaponSortLayer* sort = WeaponSortLayer::create(WeaponSortLayer::kBootModeMaterials)) {
        sort->setSortTarget(this);
        addChild(sort, 50);
    } else {
        setTouchActive(true);
    }
}

void WeaponReinforceLayer::onChangeGroupe(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    if (m_list) m_list->changeGroupe();
}

void WeaponReinforceLayer::setTouchActive(bool on) {
    setTouchEnabled(on);
    // Only direct children of the background are reached here; the icons belong to the list and
    // are switched through it.
    if (m_background)
        for (engine::Node* child : m_background->getChildren())
            if (auto* b = dynamic_cast<engine::ControlButton*>(child)) b->setEnabled(on);
    if (m_list) m_list->setTouchActive(on);
    // The loop above enabled the tune button along with the others, so its state is set again from
    // the selection.
    if (on) setOn(m_tuneButton, m_list && !m_list->getSelectList().empty());
}

// Sorts the picks into weapons and chips. Picking weapon w2 and chip c5 for weapon w1 gives
// playerpassiveskill_id w1 and things with Passiveskill [w2] and Rune [c5]. A kind without picks
// is left out of things instead of being sent as an empty array.
std::string WeaponReinforceLayer::requestBody() const {
    engine::Array* weapons = engine::Array::create();
    engine::Array* chips = engine::Array::create();
    if (m_list)
        for (int index : m_list->getSelectList()) {
            const EquipmentRules::Material& m = m_list->getMaterials()[static_cast<std::size_t>(index)];
            (m.isWeapon ? weapons : chips)->addObject(engine::String::create(m.uniqueId));
        }
    engine::Dictionary* things = engine::Dictionary::create();
    if (weapons->count() > 0) things->setObject(weapons, "Passiveskill");
    if (chips->count() > 0) things->setObject(chips, "Rune");
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::String::create(m_uniqueId), "playerpassiveskill_id");
    body->setObject(things, "things");
    return Utilities::outputDictionary(body);
}

void WeaponReinforceLayer::onClickReinforce(engine::Ref*, engine::ControlEvent) {
    if (m_busy || !m_list || m_list->getSelectList().empty()) return;
    misc::playSe(9006);
    // Set before sending, so a second tap while the request is under way does nothing;
    // requestComplete clears it.
    m_busy = true;
    misc::sendUnderCover(ServerConfig::domainUrl() + kPath, 2, requestBody(), kTag, this,
                         engine::network::httpresponse_selector(&WeaponReinforceLayer::requestComplete));
}

// Looks for this weapon's row in the answer and compares levels: with 5 before, a row at 6 is a
// success and a row at 5 is not. A missing array or row counts as no level-up.
bool WeaponReinforceLayer::checkLevelUp(const picojson::value& answer, int levelBefore) const {
    const picojson::value* rows = JsonRead::member(JsonRead::member(answer, "playerdata"), "playerpassiveskills");
    if (!JsonRead::isArray(rows)) return false;
    for (const picojson::value& row : rows->get<picojson::array>()) {
        const picojson::value* id = JsonRead::member(row, "id");
        // The id may arrive as a string or as a number; both are brought to text to match
        // m_uniqueId.
        std::string text = id && id->is<std::string>() ? id->get<std::string>()
                                                       : (id && id->is<double>() ? JsonRead::numberTextOf(row, "id") : std::string());
        if (text == m_uniqueId && JsonRead::intOf(row, "level") > levelBefore) return true;
    }
    return false;
}

void WeaponReinforceLayer::requestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // The cover and the busy flag are cleared before the result is examined, so the player can try
    // again on the error path, where the window stays open.
    LightLoadingLayer::hide();
    m_busy = false;
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    bool ok = network->onNetworkRequestComplete(response);
    // Parsed even when the transport reports a failure, because the error branch reads errcode
    // from the body.
    bool parsed = Utilities::httpResponseToJSON(response, answer);
    const picojson::value* weapons = parsed ? JsonRead::member(JsonRead::member(answer, "playerdata"), "playerpassiveskills") : nullptr;
    // The answer must carry the weapon rows: weapons is dereferenced further down without another
    // test.
    if (!ok || !AnswerRule::accept(answer, {"playerdata.playerpassiveskills"})) {
        // The transport's handling: maintenance to the title, a body-less failure its dialog; the window stays.
        if (parsed && JsonRead::intOf(answer, "errcode") == kMaxLevelCode)
            DialogLayer::showDialog(JP::TXT_WEAPON_REINFORCE_MAX, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr,
                                    nullptr, nullptr, nullptr, engine::String::create("bic/dialog/window/failed.png"));
        else
            network->receivedError(response, JP::TXT_WEAPON_REINFORCE_FAILED, nullptr, nullptr);
        return;
    }
    // onClickCancel at the end removes the window from its parent; the scope keeps it alive until
    // this method returns.
    engine::RetainScope keep(this);
    // The result animation is attached to the parent, since the window itself is about to go and
    // would take the animation with it.
    engine::Node* list = getParent();
    if (checkLevelUp(answer, m_level)) {
        char path[64];
        std::snprintf(path, sizeof path, "dlc/weapon/picture/%05d.png", m_weaponId);
        // A missing picture file is replaced by number 1, and a sprite that still cannot be made
        // by the large picture of weapon 1.
        if (!engine::FileUtils::getInstance()->isFileExist(path)) std::snprintf(path, sizeof path, "dlc/weapon/picture/%05d.png", 1);
        engine::Sprite* picture = engine::Sprite::create(path);
        if (!picture) picture = engine::Sprite::create("dlc/weapon/large/00001.png");
        if (list)
            if (CustomResultLayer* cutIn = CustomResultLayer::create_Weapon_ReinForce(picture))
                list->addChild(cutIn, 0, CustomResultLayer::kTag);
    } else {
        DialogLayer::showDialog(JP::TXT_WEAPON_REINFORCE_FAILED, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr,
                                nullptr, nullptr, nullptr, engine::String::create("bic/dialog/window/failed.png"));
    }
    // The stores are refreshed before the window closes, because closing reloads the list's rows
    // and they should show the new level and the used-up materials. This happens whether or not
    // the weapon gained a level.
    WeaponManager::sharedInstance()->initWithJsonValue(*weapons);
    const picojson::value* chips = JsonRead::member(JsonRead::member(answer, "playerdata"), "playerrunes");
    // The chip store is replaced only when the answer holds a chip array; otherwise it stays as it
    // was.
    if (JsonRead::isArray(chips)) ForceChipManager::sharedInstance()->initWithJsonValue(*chips);
    onClickCancel();
}

void WeaponReinforceLayer::onClickCancel(engine::Ref*, engine::ControlEvent) {
    // Two buttons and a finished request all end here; the flag lets just the first of them close
    // the window.
    if (m_closing) return;
    m_closing = true;
    misc::playSe(9001);
    engine::RetainScope keep(this);
    // Must come before the removal, after which getParent no longer leads to the list. A parent of
    // another type is left alone.
    if (auto* list = dynamic_cast<EquipmentListLayer*>(getParent())) list->reloadRows();
    removeFromParentAndCleanup(true);
}

void WeaponReinforceLayer::onExit() {
    // Touch handling is switched off before the base class takes the layer out of the running
    // scene.
    setTouchEnabled(false);
    engine::Layer::onExit();
}
