// The battle layer's touches: the skill gauges and the five party panels.
//
// A touch on a skill gauge fires that unit's skill and is not claimed. A touch
// on a panel is claimed and holds the panel: a drag moves a fielded unit's
// panel within the drag limit of its home point, sliding across other panels
// adds their slots; at the end a tap sends the unit (off the field) or levels
// it up (on it), a horizontal swipe orders every crossed fielded unit back
// (left) or forward (right), a vertical swipe transforms the held unit.
// Distances are scaled design units (misc::getScreenRate).
#include <cmath>
#include <cstdio>

#include "Battle/BattleLayer.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"

using battle::BattleUnit;

namespace {

constexpr int kSeLevelUp = 2036;
constexpr int kSeSortie = 3083;
constexpr int kSeBack = 9019;
constexpr int kSeForward = 9016;
constexpr int kSeTransform = 9999;
constexpr float kPanelReturnTime = 0.2f;

bool contains(const engine::Node* node, const engine::Vec2& point) {
    if (!node) return false;
    engine::Vec2 local = node->convertToNodeSpace(point);
    const engine::Size& size = node->getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

}  // namespace

float BattleLayer::dragLimit() { return misc::getScreenRate(26); }
float BattleLayer::tapDistance() { return misc::getScreenRate(20); }

int BattleLayer::panelSlotAt(const engine::Vec2& point) const {
    for (int s = 0; s < 5; ++s)
        if (contains(m_panels[s].node, point)) return s;
    return -1;
}

bool BattleLayer::isOnField(const BattleUnit* unit) const {
    if (!unit) return false;
    for (const battle::UnitRef& ref : m_model->m_fieldUnits)
        if (ref.get() == unit) return true;
    return false;
}

// "dlc/battle/edge_%d_r.png" (sent or forward) or "_l" (back) of the unit's element.
void BattleLayer::setEdgePicture(int slot, const char* side) {
    Panel& panel = m_panels[slot];
    const BattleUnit* unit = m_model->deckUnit(slot);
    if (!panel.edge || !unit || unit->m_element < 1 || unit->m_element > 5) return;
    char file[64];
    std::snprintf(file, sizeof file, "dlc/battle/edge_%d_%s.png", unit->m_element, side);
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(file);
    if (texture) panel.edge->setTexture(texture);
}

void BattleLayer::finishBtnMove() {
    for (int s = 0; s < 5; ++s) {
        engine::Node* node = m_panels[s].node;
        if (!node) continue;
        node->stopAllActions();
        node->setPosition(m_panelHomes[s]);
    }
}

void BattleLayer::movePanelHome(int slot) {
    engine::Node* node = slot >= 0 && slot < 5 ? m_panels[slot].node : nullptr;
    if (!node) return;
    node->stopAllActions();
    node->runAction(engine::Sequence::create(engine::MoveTo::create(kPanelReturnTime, m_panelHomes[slot]),
                                             engine::CallFunc::create([this] { finishBtnMove(); })));
}

bool BattleLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (m_errorPending || m_errorShown || m_endShown || !m_charaLayer) return false;
    if (m_model->m_isStopped) return false;
    m_isSwiped = false;
    engine::Vec2 point = touch->getLocation();
    if (touchSkillGauges(point)) return false;
    if (TutorialLayer::isTouchBlocked(touch)) return false;
    m_touchedSlots.clear();
    m_touchStart = point;
    m_touchedSlot = -1;
    m_heldSlot = -1;
    int slot = panelSlotAt(point);
    if (slot >= 0 && m_model->deckUnit(slot)->hasStats()) {
        m_touchedSlot = slot;
        m_heldSlot = slot;
        m_touchedSlots.push_back(slot);
    }
    return m_touchedSlot >= 0;
}

void BattleLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (m_heldSlot < 0 || TutorialLayer::isTouchBlocked(touch)) return;
    const BattleUnit* held = m_model->deckUnit(m_heldSlot);
    if (!isOnField(held)) return;
    engine::Vec2 point = touch->getLocation();
    engine::Node* node = m_panels[m_heldSlot].node;
    const engine::Vec2 home = m_panelHomes[m_heldSlot];
    const float limit = dragLimit();
    float dx = point.x - m_touchStart.x;
    float dy = point.y - m_touchStart.y;
    const engine::Size& size = node->getContentSize();
    if (std::fabs(dx) > std::fabs(dy)) {
        float x = point.x - size.width / 2;
        x = dx > 0 ? std::min(x, home.x + limit) : std::max(x, home.x - limit);
        node->setPosition(x, home.y);
    } else if (!m_isTransformLocked && !m_model->m_isTransformLocked[static_cast<std::size_t>(m_heldSlot)]) {
        float y = point.y - size.height / 2;
        y = dy > 0 ? std::min(y, home.y + limit) : std::max(y, home.y - limit);
        node->setPosition(home.x, y);
    }
    // Sliding onto another panel: its slot joins the swipe and it becomes the held one.
    for (int s = 0; s < 5; ++s) {
        if (s == m_heldSlot || !m_panels[s].node || !m_model->deckUnit(s)->hasStats()) continue;
        if (!contains(m_panels[s].node, point)) continue;
        m_touchedSlots.push_back(s);
        movePanelHome(m_heldSlot);
        m_heldSlot = s;
        m_touchedSlot = s;
        break;
    }
}

void BattleLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (m_touchedSlot < 0 || m_heldSlot < 0) return;
    const int slot = m_touchedSlot;
    BattleUnit* unit = m_model->deckUnit(slot);
    engine::Vec2 point = touch->getLocation();
    float dx = point.x - m_touchStart.x;
    float dy = point.y - m_touchStart.y;
    const bool onField = isOnField(unit);
    int sound = 0;
    if (std::hypot(dx, dy) < tapDistance()) {
        if (onField) {
            // A retreating unit takes no order.
            if (unit->m_mode != battle::kModeRetreat) {
                m_model->levelupChara(unit);
                sound = kSeLevelUp;
            }
        } else {
            if (m_model->sorTieChara(unit)) {
                setEdgePicture(slot, "r");
                TutorialLayer::sendEvent("on_pushed_unit_button");
            }
            sound = kSeSortie;
        }
    } else if (std::fabs(dx) > std::fabs(dy)) {
        m_isSwiped = true;
        const battle::BattleStage& stage = m_model->stage();
        for (int s : m_touchedSlots) {
            BattleUnit* crossed = m_model->deckUnit(s);
            if (!isOnField(crossed)) continue;
            if (dx < 0) {
                // The common-tag specials send nobody back.
                if (stage.categoryId == 2 && stage.categoryType == "Commontag") continue;
                if (m_model->orderBack(s)) setEdgePicture(s, "l");
            } else {
                // An attacking unit keeps its fight.
                if (crossed->m_mode == battle::kModeAttack) continue;
                if (m_model->orderForward(s)) setEdgePicture(s, "r");
            }
        }
        sound = dx < 0 ? kSeBack : kSeForward;
    } else if (!m_isTransformLocked && !m_model->m_isTransformLocked[static_cast<std::size_t>(slot)] && onField) {
        if (m_model->transformSlot(slot)) {
            // The picture of the new form comes on top.
            Panel& panel = m_panels[slot];
            if (panel.picture && panel.vehicleIcon) {
                int pictureZ = panel.picture->getZOrder();
                panel.node->reorderChild(panel.picture, panel.vehicleIcon->getZOrder());
                panel.node->reorderChild(panel.vehicleIcon, pictureZ);
            }
            TutorialLayer::sendEvent("on_transformed_unit");
        }
        sound = kSeTransform;
    }
    if (sound) misc::playSe(sound);
    const int held = m_heldSlot;
    m_touchedSlot = -1;
    m_heldSlot = -1;
    if (isOnField(m_model->deckUnit(held))) movePanelHome(held);
    else finishBtnMove();
}

void BattleLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {
    m_touchedSlot = -1;
    m_heldSlot = -1;
    finishBtnMove();
}
