/*
 * Builds the screen between mission choice and battle: difficulty buttons and a start button next
 * to a row of party pages, one per deck, which slides behind a one-page window. Drags and arrow
 * taps both pass through pageAfterRelease to moveToPage; when the slide ends, onPageMoved unlocks
 * paging and refreshPages shows only the page at rest. The one-based m_page is the shared state
 * that start and unit editing read. m_pageMoving blocks paging during a slide, and m_busy blocks
 * paging and leaving once the battle has been requested.
 */
#include "Mission/DifficultySelectionLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Battle/MissionReturnManager.h"
#include "Data/DeckManager.h"
#include "Home/MypageRoad.h"
#include "Misc/SceneRoad.h"
#include "Misc/misc.h"
#include "Mission/MissionSelectionScene.h"
#include "Platform/Constants.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/ScrollView.h"

namespace {
constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;
constexpr int kCancelSe = 9001;
// The page row, in design points: its centre and one page's size.
constexpr float kRowCentreX = 760.0f;
// With these numbers the window covers x 600 to 920 and y 215 to 405, and neighbouring pages start
// 320 + 40 = 360 points apart.
constexpr float kRowCentreY = 310.0f;
constexpr float kPageDesignWidth = 320.0f;
constexpr float kPageDesignHeight = 190.0f;
constexpr float kPageDesignGap = 40.0f;
const engine::Color3B kCurrentCaption(255, 220, 0);
const engine::Color3B kOtherCaption(255, 255, 255);
}  // namespace

// Answers an autoreleased layer, which the caller must add to a parent or retain to keep. After a
// failed init the layer is not yet in the pool, so it is deleted directly.
DifficultySelectionLayer* DifficultySelectionLayer::create() {
    auto* layer = new DifficultySelectionLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

engine::Scene* DifficultySelectionLayer::createScene() {
    DifficultySelectionLayer* layer = create();
    if (!layer) return nullptr;
    engine::Scene* scene = engine::Scene::create();
    if (scene) scene->addChild(layer);
    return scene;
}

// A quick swipe or a long enough drag turns one page, never more. Moving right goes to the
// previous page and is tested first, so it wins when both swipe flags are set. The clamp holds the
// ends: a right swipe on page 1 gives 0, which becomes 1 again. A movement of exactly the
// threshold does not turn the page.
int DifficultySelectionLayer::pageAfterRelease(int page, int lowest, int highest, float movedX, bool swipedRight,
                                               bool swipedLeft) {
    if (swipedRight || movedX > kSwipeThreshold) --page;
    else if (swipedLeft || movedX < -kSwipeThreshold) ++page;
    return std::max(lowest, std::min(highest, page));
}

// The row position that brings a page to the window's left edge, equal to -(page - 1) x (pageWidth
// + gap). For page 3 with width 320 and gap 40 it is 320 - 960 - 80 = -720, the negative of that
// sheet's place in the row. The sheet positions in init must follow the same spacing.
float DifficultySelectionLayer::rowXForPage(int page, float pageWidth, float gap) {
    return pageWidth - pageWidth * static_cast<float>(page) - gap * static_cast<float>(page - 1);
}

// The point is in design coordinates and the font size is scaled here, so callers pass unscaled
// numbers. With anchorAtCorner the point is the button's lower left corner; otherwise the button
// keeps its default anchor.
void DifficultySelectionLayer::addTextButton(const char* text, float fontSize, const engine::Vec2& designPoint,
                                             engine::SEL_CCControlHandler handler, bool anchorAtCorner) {
    engine::ControlButton* button = misc::createControlButton(text, misc::getScreenRate(fontSize));
    if (!button) return;
    button->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
    if (anchorAtCorner) button->setAnchorPoint(engine::Vec2(0, 0));
    button->setPosition(misc::getScreenXY(designPoint.x, designPoint.y));
    addChild(button, 3);
}

bool DifficultySelectionLayer::init() {
    if (!engine::Layer::init()) return false;
    setTouchEnabled(true);

    if (engine::LabelTTF* title = engine::LabelTTF::create("パーティ選択", Constants::FONT_RODIN_NTLG_PRO_EB,
                                                           misc::getScreenRate(32))) {
        title->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        title->setPosition(misc::getScreenXY(kRowCentreX, 455));
        addChild(title, 2);
    }
    for (const char* frame : {"dlc/mission/bgback.png", "dlc/mission/bgfront.png"}) {
        if (engine::Sprite* sprite = engine::Sprite::create(frame)) {
            engine::Size size = sprite->getContentSize();
            // An empty picture would make the divisions below divide by zero. The scaling
            // stretches either frame picture to 340 x 210 design points, 10 more than the page on
            // each side.
            if (size.width > 0 && size.height > 0) {
                sprite->setScaleX(misc::getScreenRate(kPageDesignWidth + 20) / size.width);
                sprite->setScaleY(misc::getScreenRate(kPageDesignHeight + 20) / size.height);
            }
            sprite->setPosition(misc::getScreenXY(kRowCentreX, kRowCentreY));
            addChild(sprite, 0);
        }
    }

    // Kept in display units because the touch test and the slide target use the same values as the
    // layout.
    m_pageWidth = misc::getScreenRate(kPageDesignWidth);
    m_pageGap = misc::getScreenRate(kPageDesignGap);
    m_rowOrigin = misc::getScreenXY(kRowCentreX - kPageDesignWidth / 2, kRowCentreY - kPageDesignHeight / 2);
    // The row slides inside a window of one page that clips the others.
    m_pageRow = engine::Layer::create();
    engine::ScrollView* window =
        engine::ScrollView::create(engine::Size(m_pageWidth, misc::getScreenRate(kPageDesignHeight)), m_pageRow);
    // Pictures and labels may be missing, but without the window there is no page row on screen,
    // so init fails.
    if (!window) return false;
    // The scroll view serves only to clip. Its own scrolling is off because this layer's touch
    // methods move the row and snap it to whole pages.
    window->setTouchEnabled(false);
    window->setPosition(m_rowOrigin);
    addChild(window, 1);
    m_pageRow->setPosition(engine::Vec2(0, 0));
    m_highestPage = Constants::DECK_COUNT;
    for (int page = 1; page <= m_highestPage; ++page) {
        engine::Sprite* sheet = engine::Sprite::create();
        sheet->setContentSize(engine::Size(m_pageWidth, misc::getScreenRate(kPageDesignHeight)));
        sheet->setAnchorPoint(engine::Vec2(0, 0));
        sheet->setPosition(engine::Vec2((m_pageWidth + m_pageGap) * static_cast<float>(page - 1), 0));
        // Tags count from kPageTagBase for page 1, and refreshPages finds the sheets again by this
        // formula.
        m_pageRow->addChild(sheet, 0, kPageTagBase + page - 1);
        char caption[32];
        std::snprintf(caption, sizeof caption, "パーティー%d", page);
        if (engine::LabelTTF* label =
                engine::LabelTTF::create(caption, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24))) {
            label->setAnchorPoint(engine::Vec2(0, 1));
            label->setPosition(engine::Vec2(misc::getScreenRate(8), misc::getScreenRate(kPageDesignHeight - 8)));
            sheet->addChild(label, 1, kPageCaptionTag);
        }
        for (int slot = 0; slot < 5; ++slot) {
            engine::LayerColor* box = engine::LayerColor::create(engine::Color4B(200, 200, 200, 255),
                                                                 misc::getScreenRate(50), misc::getScreenRate(50));
            if (!box) continue;
            // Five boxes of 50, placed 60 apart from x 10, end at 300 and so fit the 320-point
            // page.
            box->setPosition(engine::Vec2(misc::getScreenRate(10 + 60 * slot), misc::getScreenRate(70)));
            sheet->addChild(box, 1);
        }
        if (engine::ControlButton* edit = misc::createControlButton("ユニット編成", misc::getScreenRate(24))) {
            edit->addTargetWithActionForControlEvents(
                this, cccontrol_selector(&DifficultySelectionLayer::onPushedUnitEditButton),
                engine::ControlEvent::TOUCH_UP_INSIDE);
            // The button is a child of the sheet, so it slides and hides with its page.
            edit->setPosition(engine::Vec2(m_pageWidth * 0.5f, misc::getScreenRate(32)));
            sheet->addChild(edit, 2);
        }
    }
    if ((m_leftArrow = misc::createControlButton("◀", misc::getScreenRate(24)))) {
        m_leftArrow->addTargetWithActionForControlEvents(
            this, cccontrol_selector(&DifficultySelectionLayer::onPushedLeftButton), engine::ControlEvent::TOUCH_UP_INSIDE);
        m_leftArrow->setPosition(misc::getScreenXY(kRowCentreX - kPageDesignWidth / 2 - 25, kRowCentreY));
        addChild(m_leftArrow, 3);
    }
    if ((m_rightArrow = misc::createControlButton("▶", misc::getScreenRate(24)))) {
        m_rightArrow->addTargetWithActionForControlEvents(
            this, cccontrol_selector(&DifficultySelectionLayer::onPushedRightButton),
            engine::ControlEvent::TOUCH_UP_INSIDE);
        m_rightArrow->setPosition(misc::getScreenXY(kRowCentreX + kPageDesignWidth / 2 + 25, kRowCentreY));
        addChild(m_rightArrow, 3);
    }
    addTextButton("戻る", 32, engine::Vec2(80, 60), cccontrol_selector(&DifficultySelectionLayer::onPushedBackButton),
                  false);
    createDifficultySelectionUI();
    // Comes last because it needs the sheets, their captions and both arrows. It hides all pages
    // but the current one and any arrow that leads nowhere.
    refreshPages();
    return true;
}

void DifficultySelectionLayer::createDifficultySelectionUI() {
    misc::playSe(kTapSe);
    struct Difficulty {
        const char* text;
        float x, y;
    } difficulties[] = {{"ノーマル", 20, 420}, {"ハード", 300, 420}, {"ベリーハード", 20, 220}, {"エクストラハード", 300, 220}};
    for (const Difficulty& d : difficulties)
        addTextButton(d.text, 32, engine::Vec2(d.x, d.y), cccontrol_selector(&DifficultySelectionLayer::onPushedDifficulty),
                      true);
    engine::ControlButton* start = misc::createControlButton("ミッション開始", misc::getScreenRate(32));
    if (!start) return;
    start->addTargetWithActionForControlEvents(this, cccontrol_selector(&DifficultySelectionLayer::onPushedStartButton),
                                               engine::ControlEvent::TOUCH_UP_INSIDE);
    // Half the button's width, turned back into design points, plus 520 puts the left edge near
    // 520 whatever the text's width. At a screen rate of 1.5, a button 300 wide gives 300 / 3 +
    // 520 = 620 for its centre.
    float designX = start->getContentSize().width / misc::getScreenRate(2) + 520;
    start->setPosition(misc::getScreenXY(designX, 120));
    addChild(start, 3);
}

void DifficultySelectionLayer::setMisssionId(int id) {
    m_missionId = id;
    // The label is made once; finding its tag keeps repeated calls from stacking labels on the
    // same spot.
    if (getChildByTag(kMissionIdLabelTag)) return;
    char text[48];
    std::snprintf(text, sizeof text, "ミッション名 ID:%d", id);
    engine::LabelTTF* label = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24));
    if (!label) return;
    label->setAnchorPoint(engine::Vec2(0, 0));
    // The label height is already in display units, so it is added after the conversion of 450
    // rather than passed through it.
    label->setPosition(engine::Vec2(misc::getScreenX(20), misc::getScreenY(450) + label->getContentSize().height));
    addChild(label, 2, kMissionIdLabelTag);
}

engine::Rect DifficultySelectionLayer::pageRowRect() const {
    return engine::Rect(m_rowOrigin.x, m_rowOrigin.y, m_pageWidth, misc::getScreenRate(kPageDesignHeight));
}

// Takes only touches that begin inside the page window while no slide runs and no battle start is
// pending. The swipe flags are cleared here, so a flick from an earlier touch cannot count again.
bool DifficultySelectionLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!touch || m_busy || m_pageMoving) return false;
    if (!pageRowRect().containsPoint(touch->getLocation())) return false;
    m_dragging = true;
    m_swipedLeft = m_swipedRight = false;
    m_touchStartX = m_lastTouchX = touch->getLocation().x;
    m_rowStartX = m_pageRow->getPositionX();
    // The neighbours are hidden at rest and would otherwise leave a blank gap as the row is
    // dragged.
    showAllPages();
    return true;
}

void DifficultySelectionLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!m_dragging || !touch) return;
    float x = touch->getLocation().x;
    // The offset is measured from where the touch began, so the row follows the finger without
    // adding up rounding errors. Past kDragLimit the row stays at its last position.
    if (std::fabs(x - m_touchStartX) <= kDragLimit) m_pageRow->setPositionX(m_rowStartX + (x - m_touchStartX));
    float step = x - m_lastTouchX;
    // A large step between two move events marks a flick. The flag stays set until the next touch,
    // so a flick turns the page even if the finger ends near its start.
    if (step > kSwipeThreshold) m_swipedRight = true;
    else if (step < -kSwipeThreshold) m_swipedLeft = true;
    m_lastTouchX = x;
}

// A release without a touch object counts as no movement. moveToPage runs even when the page stays
// the same, since it slides the row back into place and leads to the neighbours being hidden
// again.
void DifficultySelectionLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!m_dragging) return;
    m_dragging = false;
    float moved = touch ? touch->getLocation().x - m_touchStartX : 0.0f;
    moveToPage(pageAfterRelease(m_page, m_lowestPage, m_highestPage, moved, m_swipedRight, m_swipedLeft));
}

void DifficultySelectionLayer::onPushedLeft() {
    if (m_pageMoving || m_busy) return;
    misc::playSe(kTapSe);
    // The left arrow acts as a swipe to the right, so it shares the clamping of a drag.
    moveToPage(pageAfterRelease(m_page, m_lowestPage, m_highestPage, 0, true, false));
}

void DifficultySelectionLayer::onPushedRight() {
    if (m_pageMoving || m_busy) return;
    misc::playSe(kTapSe);
    moveToPage(pageAfterRelease(m_page, m_lowestPage, m_highestPage, 0, false, true));
}

void DifficultySelectionLayer::showAllPages() {
    for (engine::Node* sheet : m_pageRow->getChildren()) sheet->setVisible(true);
}

// m_page changes at once, before the slide, so a start or unit edit during the slide uses the page
// being moved to. Stopping the old actions keeps two slides from pulling the row apart. The lock
// set here is released only by the callback at the end of the sequence.
void DifficultySelectionLayer::moveToPage(int page) {
    showAllPages();
    m_previousPage = m_page;
    m_page = page;
    m_pageMoving = true;
    m_pageRow->stopAllActions();
    engine::Vec2 target(rowXForPage(page, m_pageWidth, m_pageGap), 0);
    m_pageRow->runAction(engine::Sequence::create(
        engine::MoveTo::create(kPageMoveSeconds, target),
        engine::CallFunc::create(this, engine::callfunc_selector(&DifficultySelectionLayer::onPageMoved)), nullptr));
}

void DifficultySelectionLayer::onPageMoved() {
    m_pageMoving = false;
    refreshPages();
}

void DifficultySelectionLayer::refreshPages() {
    for (int page = m_lowestPage; page <= m_highestPage; ++page) {
        engine::Node* sheet = m_pageRow->getChildByTag(kPageTagBase + page - 1);
        auto* caption = sheet ? dynamic_cast<engine::LabelTTF*>(sheet->getChildByTag(kPageCaptionTag)) : nullptr;
        if (caption) caption->setColor(page == m_page ? kCurrentCaption : kOtherCaption);
        // At rest only the page in the window takes touches.
        if (sheet) sheet->setVisible(page == m_page);
    }
    // With three pages, page 1 shows only the right arrow, page 2 both and page 3 only the left
    // one.
    bool single = m_lowestPage == m_highestPage;
    if (m_leftArrow) m_leftArrow->setVisible(!single && m_page > m_lowestPage);
    if (m_rightArrow) m_rightArrow->setVisible(!single && m_page < m_highestPage);
}

void DifficultySelectionLayer::onMisssionStart() {
    if (m_busy) return;
    // Set before anything else so that a second tap cannot request the battle twice, and paging,
    // unit editing and back are ignored from here on.
    m_busy = true;
    misc::playSe(kAgreeSe);
    DeckManager::sharedInstance()->getDeck(m_page - 1);
    // Pages count from 1 and decks from 0, so page 1 stores deck 0. It is written before the scene
    // change is requested.
    MissionReturnManager::sharedManager()->currentDeckNo = m_page - 1;
    SceneRoad::goTo(SceneRoad::kDestinationBattle);
}

void DifficultySelectionLayer::onUnitEdit() {
    if (m_busy) return;
    misc::playSe(kAgreeSe);
    // The page is passed on counting from 1, unlike the deck number stored for the battle.
    SceneRoad::replaceScene(MypageRoad::createUnitEditSceneFromPartySelection(m_page, 0, ""));
}

void DifficultySelectionLayer::onBack() {
    if (m_busy) return;
    misc::playSe(kCancelSe);
    SceneRoad::replaceScene(MissionSelectionScene::create(nullptr, 1, 1, 1));
}
