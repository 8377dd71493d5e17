/*
 * Builds two popups: the profile of one card and a small skill list. For the profile, init()
 * stores the card id and showWindow() draws the frame, then showContent() has updateTabLayer()
 * fill one content node from the profile row, the unit template, the picture and the motion
 * players. updateTabLayer() may be called again, since it first drops what the previous call
 * built. Both popups answer true to each touch they are offered and end by removing themselves
 * from their parent.
 */
#include "Unit/UnitIntroductionLayer.h"

#include <cstdio>

#include <algorithm>

#include "Data/SQLiteManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "Unit/UnitGrowthKit.h"
#include "Unit/UnitGrowthTexts.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using namespace UnitGrowthKit;

namespace {

// Places a shadowed text by its top left corner in design coordinates, so longer texts grow
// downwards. A wrap above 0 fixes the width in design units and leaves the height open.
ZVLabel* profileText(engine::Node* parent, const std::string& text, float size, const engine::Vec2& design,
                     float wrap = 0.0f) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    if (wrap > 0.0f) {
        label->setDimensions(engine::Size(misc::getScreenRate(wrap), 0));
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    }
    label->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
    label->setPosition(misc::getScreenXY(design.x, design.y));
    label->enableShadow(engine::Size(misc::getScreenRate(5), -misc::getScreenRate(5)), 1.0f, 0.0f);
    parent->addChild(label, 2);
    return label;
}

}  // namespace

UnitIntroductionLayer* UnitIntroductionLayer::create(int cardId) {
    auto* layer = new UnitIntroductionLayer();
    if (layer->init(cardId)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

UnitIntroductionLayer::~UnitIntroductionLayer() {
    if (m_motions) m_motions->release();
}

UnitIntroductionLayer::Profile UnitIntroductionLayer::profileOf(int cardId) {
    Profile p;
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "SELECT * FROM cardprofiles WHERE card_id = ?", {cardId});
    // An unknown card yields four empty strings, so the window still opens with its headings and
    // blank texts.
    if (!row || row->count() == 0) return p;
    p.position = row->valueForKey("managerial_position")->getString();
    p.profile = row->valueForKey("profile")->getString();
    p.ability = row->valueForKey("ability")->getString();
    p.personality = row->valueForKey("personality")->getString();
    return p;
}

bool UnitIntroductionLayer::init(int cardId) {
    if (!engine::Layer::init()) return false;
    // Must be stored before showWindow(), because all the content is looked up by this id.
    m_cardId = cardId;
    makeModal(this, kTouchPriority);
    showWindow();
    return true;
}

void UnitIntroductionLayer::showWindow() {
    // Tall enough for the name above and the four texts below the headings.
    if (engine::Sprite* window = addPopupWindow(this, "bic/misc/window/window_large.png", 900))
        window->setScaleY(misc::getScreenRate(580.0f) / std::max(1.0f, window->getContentSize().height));
    showContent();
}

void UnitIntroductionLayer::showContent() {
    updateTabLayer();
    addButton(this, "dlc/header_footer/back.png",
              engine::Vec2(misc::getScreenWD(0.06f), misc::getScreenHT(0.95f)), engine::Vec2(0.5f, 0.5f),
              misc::getScreenRate(0.8f), kTouchPriority, this,
              engine::cccontrol_selector(&UnitIntroductionLayer::onCloseButton), 3);
}

void UnitIntroductionLayer::updateTabLayer() {
    // The content node owns the picture, the texts and the motion preview, so removing it clears
    // the previous build in one go.
    if (m_content) m_content->removeFromParentAndCleanup(true);
    m_content = engine::Node::create();
    addChild(m_content, 1);
    Profile p = profileOf(m_cardId);
    m_picturePath = unitPicturePath(m_cardId);
    engine::Sprite* picture = engine::Sprite::create(m_picturePath);
    if (!picture) {
        // The member is changed along with the picture, so getPicturePath() names the one really
        // tried last.
        m_picturePath = "dlc/thumbnail/not_found.png";
        picture = engine::Sprite::create(m_picturePath);
    }
    if (picture) {
        float h = picture->getContentSize().height;
        // Only shrinks: a picture 840 high is scaled by 0.5 to fit 420, one 300 high keeps factor
        // 1, and a height of 0 skips the division.
        picture->setScale(misc::getScreenRate(1.0f) * std::min(1.0f, h > 0 ? 420.0f / h : 1.0f));
        picture->setPosition(misc::getScreenXY(200, 316));
        m_content->addChild(picture, 1);
    }
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    // The profile also opens for cards the player does not hold, whose template may not be loaded
    // yet; it is loaded by card id and asked for again. If that fails too, the name stays empty.
    if (!t) {
        UnitTemplateManager::sharedInstance()->initWithCardID(m_cardId);
        t = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    }
    profileText(m_content, t ? t->getName() : "", 28, engine::Vec2(430, 525));
    struct Section {
        const char* heading;
        float headingY;
        const std::string* text;
        float textY;
    };
    // Each text begins 30 design units below its heading. The entries point into the local p, so p
    // has to outlive the loop below.
    const Section sections[] = {{"dlc/unitList/detail/post.png", 485, &p.position, 455},
                                {"dlc/unitList/detail/introduction.png", 430, &p.profile, 400},
                                {"dlc/unitList/detail/ability.png", 310, &p.ability, 280},
                                {"dlc/unitList/detail/personality.png", 210, &p.personality, 180}};
    for (const Section& s : sections) {
        addPicture(m_content, s.heading, misc::getScreenXY(430, s.headingY), 0, engine::Vec2(0.0f, 0.5f));
        profileText(m_content, *s.text, 16, engine::Vec2(430, s.textY), 480);
    }
    // The motion preview: the unit's own motion players, one looping.
    if (m_motions) {
        // Gives back the reference taken by the previous build before a new list replaces it.
        m_motions->release();
        m_motions = nullptr;
    }
    // The old player left with the old content node. Clearing the pointer also lets the checks
    // below tell whether changeAnimation() delivered a new one.
    m_preview = nullptr;
    // Ids of 0 or less borrow the motions of card 1, while the picture and texts above still use
    // the real id.
    int card = m_cardId > 0 ? m_cardId : 1;
    m_animation = motionFor(misc::randInt(1000));
    char stem[16];
    char folder[32];
    // Ids are padded to five digits: card 42 gives the stem 00042 and the folder dlc/ss/00042/.
    std::snprintf(stem, sizeof stem, "%05d", card);
    std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", card);
    m_motions = SSPlayerList::create(card, stem, folder, nullptr);
    if (m_motions) {
        m_motions->retain();
        m_motions->changeAnimation(m_preview, m_animation);
        // If the chosen motion, 12 or 13, gives no player, motion 0 is tried; without that one
        // either, the popup simply has no preview.
        if (!m_preview) m_motions->changeAnimation(m_preview, 0);
        if (m_preview) {
            m_preview->setScale(previewScale(misc::getDeviceType()));
            m_preview->setPosition(engine::Vec2(misc::getScreenWD(0.85f), misc::getScreenHT(0.65f)));
            m_preview->playAtLoop();
            m_content->addChild(m_preview, 3);
        }
    }
}

void UnitIntroductionLayer::onClose() {
    misc::playSe(kCancelSe);
    // The parent may hold the last reference, so nothing may touch the layer after this line.
    removeFromParentAndCleanup(true);
}

void UnitIntroductionLayer::onMotionIdle() { misc::playSe(kTapSe); }
void UnitIntroductionLayer::onMotionWalk() { misc::playSe(kTapSe); }
void UnitIntroductionLayer::onMotionAttack() { misc::playSe(kTapSe); }
void UnitIntroductionLayer::onMotionTransform() { misc::playSe(kTapSe); }

bool UnitSkillListLayer::init() {
    if (!engine::Layer::init()) return false;
    makeModal(this, kTouchPriority);
    addPopupWindow(this, "bic/misc/window/window.png", 0);
    ZVLabel* title = ZVLabel::create(JP::TXT_UNIT_SKILL_LIST_TITLE, misc::getScreenRate(36));
    if (title) {
        title->setColor(engine::Color3B(0, 0, 0));
        title->enableShadow(engine::Size(misc::getScreenRate(5), -misc::getScreenRate(5)), 1.0f, 0.0f);
        title->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        title->setPosition(engine::Vec2(misc::getScreenWD(0.3f), misc::getScreenHT(1.0f)));
        addChild(title, 1);
    }
    engine::ControlButton* close = misc::createControlButton("×", misc::getScreenRate(48));
    if (close) {
        close->setPosition(engine::Vec2(misc::getScreenWD(0.9f), misc::getScreenHT(0.95f)));
        // Uses the same priority value as the popup itself, which takes every touch it is offered.
        close->setTouchPriority(kTouchPriority);
        close->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&UnitSkillListLayer::onCloseButton),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(close, 2);
    }
    return true;
}

void UnitSkillListLayer::onClose() {
    misc::playSe(kCancelSe);
    removeFromParentAndCleanup(true);
}
