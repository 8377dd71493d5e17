/*
 * Plays a story script: StoryLayer turns each script line into a step object and runs the current
 * step once a frame until it reports that it is done. Touches and buttons do not move the story
 * themselves; they set flags that update and the steps read, and m_direction says whether a
 * finished step leads forward or back. Speech is typed into an open balloon through a shared text
 * cursor, and finished balloons move to a stack that scrolls. Wipes, portraits and effects are
 * methods of the layer working on the same state. The end goes through finish, which replaces the
 * scene once.
 */
#include "Story/StoryScene.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Data/Player.h"
#include "Data/SQLiteManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "SSPlayer/SSPlayer.h"
#include "Story/StoryRoad.h"
#include "Story/StoryScript.h"
#include "Story/StoryScriptReader.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/ControlButton.h"

namespace {

// Meant for short paths with one number; a result longer than 95 characters would be cut.
std::string formatted(const char* pattern, int value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// A typed character: a label that remembers the colour it was typed in, so
// the balloon stack can grey it and give it back.
class StoryCharacter : public ZVLabel {
public:
    // The typed colour is kept beside the label's own, because setColor on a greyed label
    // overwrites the latter.
    static StoryCharacter* create(const std::string& text, float fontSize, const engine::Color3B& colour) {
        auto* label = new StoryCharacter();
        if (label->initWithString(text, Constants::FONT_RODIN_NTLG_PRO_EB, fontSize, engine::Size(),
                                  engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP)) {
            label->autorelease();
            label->m_typedColour = colour;
            label->setColor(colour);
            return label;
        }
        delete label;
        return nullptr;
    }
    const engine::Color3B& typedColour() const { return m_typedColour; }

private:
    engine::Color3B m_typedColour{255, 255, 255};
};

// Multiplies each channel as a share of 255, rounding down: 200 under a tint of 120 gives 94. The
// products are computed as int, so they do not overflow the byte before the division.
engine::Color3B scaled(const engine::Color3B& c, const engine::Color3B& tint) {
    return engine::Color3B(static_cast<uint8_t>(c.r * tint.r / 255), static_cast<uint8_t>(c.g * tint.g / 255),
                           static_cast<uint8_t>(c.b * tint.b / 255));
}

// Shows a finished balloon as current (white) or older (tinted, smaller).
void tintBalloon(engine::Node* balloon, bool current) {
    const engine::Color3B grey(120, 120, 120);
    balloon->setScale(current ? 1.0f : 0.9f);
    if (auto* sprite = dynamic_cast<engine::Sprite*>(balloon))
        sprite->setColor(current ? engine::Color3B(255, 255, 255) : grey);
    // Starts from the typed colour and not from the one now shown, so greying a balloon again does
    // not darken it further and making it current restores it fully.
    for (engine::Node* child : balloon->getChildren())
        if (auto* character = dynamic_cast<StoryCharacter*>(child))
            character->setColor(current ? character->typedColour() : scaled(character->typedColour(), grey));
}

}  // namespace

// ---- text cursor ----

void StoryTextCursor::advance(bool wide) {
    // A wide character takes a full font size, others half of it. The wrap is made when one more
    // step of the same width would reach the line's end: at size 36 and width 396, ten wide
    // characters bring x to 360 and the line breaks there.
    float step = wide ? fontSize : fontSize * 0.5f;
    x += step;
    wrapped = false;
    if (x + step >= lineWidth) {
        wrapped = true;
        // The place just past the line is kept, so that hang can still set one character there
        // after the break.
        hangX = x;
        hangY = y;
        x = 0.0f;
        y -= fontSize + 10.0f;
    }
    // At size 36 the rows lie 46 apart: from 0 they go to -46 and -92, and the next, -138, starts
    // again at 0.
    if (y <= -120.0f) y = 0.0f;
}

// Keeps a character that may not begin a line, such as a closing mark, at the end of the line
// before. This works for one character directly after a wrap; wrapped is cleared, so a second such
// mark goes to the new line. The caller must not advance the cursor when this returns true.
bool StoryTextCursor::hang(const std::string& character, float& atX, float& atY) {
    if (!wrapped) return false;
    std::u32string code = engine::utf8ToUtf32(character);
    if (code.size() != 1 || !engine::TextLayout::isNoLineStart(code[0])) return false;
    atX = hangX;
    atY = hangY;
    wrapped = false;
    return true;
}

// Lets a character through once every pace + 1 calls: with pace 2 the answers are false, false,
// true. Pace 0 never waits.
bool StoryTextCursor::ready() {
    if (counter < pace) {
        ++counter;
        return false;
    }
    counter = 0;
    return true;
}

// ---- layer ----

StoryLayer::StoryLayer() = default;

// The steps hold a plain pointer to this layer, so they go first, while its members still exist.
// The effect layer is shared and outlives the story, hence the explicit release of what this story
// holds there.
StoryLayer::~StoryLayer() {
    m_steps.clear();
    ParticleLayer::shared()->releaseBy(this);
}

StoryLayer* StoryLayer::create(const std::string& name, int endType) {
    auto* layer = new StoryLayer();
    if (layer->init(name, endType)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Sides 0 and 1 are the left and right portraits, which stand on these points with their bottom
// middle. Any other side gives a point in the middle of the screen.
engine::Vec2 StoryLayer::basePoint(int side) {
    if (side == 0) return engine::Vec2(misc::getScreenWD(0.2f), misc::getScreenHT(-0.4f));
    if (side == 1) return engine::Vec2(misc::getScreenWD(0.85f), misc::getScreenHT(-0.4f));
    return engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f));
}

bool StoryLayer::init(const std::string& name, int endType) {
    if (!engine::Layer::init()) return false;
    m_name = name;
    m_endType = endType;

    // The name labels are the only pictures or texts here whose absence fails the creation. The
    // others may stay null and are tested wherever they are used.
    for (int side = 0; side < 2; ++side) {
        m_nameLabels[side] = ZVLabel::create(" ", misc::getScreenRate(kNameSize));
        if (!m_nameLabels[side]) return false;
        m_nameLabels[side]->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        m_nameLabels[side]->setVisible(false);
        addChild(m_nameLabels[side], kZBalloon + 1);
    }
    m_popup = engine::Sprite::create(kPopupPicture);
    if (m_popup) {
        m_popup->setScale(1.5f);
        m_popup->setPosition(misc::getScreenXyIgnoredBorder(565.0f, 360.0f));
        m_popup->setOpacity(0);
        addChild(m_popup, kZPopup);
    }
    m_stack = engine::Layer::create();
    addChild(m_stack, kZBalloon);
    m_arrow = engine::Sprite::create(kArrowPicture);
    if (m_arrow) {
        m_arrow->setVisible(false);
        addChild(m_arrow, kZArrow);
    }
    m_cover = engine::Sprite::create(kCoverPicture);
    if (m_cover) {
        m_cover->setPosition(misc::getScreenCenter());
        m_cover->setScaleX(misc::getDisplayWD() / 7.0f);
        m_cover->setScaleY(misc::getDisplayHT() / 7.0f);
        m_cover->setOpacity(160);
        m_cover->setVisible(false);
        addChild(m_cover, kZCover);
    }
    m_skipButton = misc::createControlButton(kSkipPicture);
    if (m_skipButton) {
        m_skipButton->setPosition(misc::getScreenWD(0.92f), misc::getScreenHT(0.12f));
        m_skipButton->setTouchPriority(kButtonTouchPriority);
        // Skip works by holding: pressing sets the flag and every way of letting go clears it,
        // including a finger that slides off the button or a cancelled touch.
        m_skipButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&StoryLayer::onPushedSkip), engine::ControlEvent::TOUCH_DOWN);
        m_skipButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&StoryLayer::onReleasedSkip),
            engine::ControlEvent::TOUCH_UP_INSIDE | engine::ControlEvent::TOUCH_UP_OUTSIDE |
                engine::ControlEvent::TOUCH_CANCEL);
        addChild(m_skipButton, kZSkipButton);
    }
    m_backButton = misc::createControlButton(kBackPicture);
    if (m_backButton) {
        m_backButton->setPosition(misc::getScreenWD(0.08f), misc::getScreenHT(0.12f));
        m_backButton->setTouchPriority(kButtonTouchPriority);
        m_backButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&StoryLayer::onPushedBack), engine::ControlEvent::TOUCH_UP_INSIDE);
        // Starts hidden because there is no speech to go back to yet; refreshButtons shows it
        // later.
        m_backButton->setVisible(false);
        m_backButton->setEnabled(false);
        addChild(m_backButton, kZBackButton);
    }
    // A starting width only; createBalloon sets the width that fits each balloon.
    m_cursor.lineWidth = 396.0f;

    // Comes after the children are made, since each step is given this layer to work on.
    load_script(name, endType);
    scheduleUpdate();
    scheduleOnce(engine::schedule_selector(&StoryLayer::showTutorial), 0.5f);
    return true;
}

void StoryLayer::showTutorial(float) { TutorialLayer::show(kPassiveTipsNone); }

// The shared effect layer is reset and hung under this story on each entry, so effects of an
// earlier user do not show here.
void StoryLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kBgm, true);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    ParticleLayer* effects = ParticleLayer::shared();
    effects->reset();
    addChild(effects, kZEffects);
}

void StoryLayer::onExit() {
    setTouchEnabled(false);
    engine::Layer::onExit();
}

// Takes 1 to 45 letters, digits, underscores or hyphens. Dots and slashes are refused, so a name
// like "../x" cannot lead out of the folder. The cast matters because isalnum is undefined for
// negative char values.
bool StoryLayer::isStoryName(const std::string& name) {
    if (name.empty() || name.size() > 45) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

void StoryLayer::load_script(const std::string& name, int endType) {
    std::string bytes;
    if (!isStoryName(name)) {
        // A name only ever picks a file of the story folder.
        engine::log("StoryLayer::load_script: refused story name");
    } else {
        std::string path = "dlc/story/" + name + ".txt";
        engine::FileUtils* files = engine::FileUtils::getInstance();
        if (files->isFileExist(path)) bytes = files->getStringFromFile(path);
        else engine::log("StoryLayer::load_script: no story %s", path.c_str());
    }
    // Runs even with empty bytes after a refusal or a missing file, so steps of a story loaded
    // before are dropped in any case.
    load_script_bytes(bytes, endType);
}

// Starts the story over from its first step, facing forward. Line types without a case make no
// step, so m_index counts steps and not script lines.
void StoryLayer::load_script_bytes(const std::string& bytes, int endType) {
    m_steps.clear();
    m_index = 0;
    m_direction = 1;
    std::string playerName = Player::sharedInstance()->getName();
    for (const story::StoryLine& line : story::readStoryScript(bytes)) {
        switch (line.type) {
            case story::kStoryLineEnd:
                // The end type travels with the step for the script's end line. m_endType is used
                // by update only for a story without steps.
                m_steps.push_back(std::make_unique<ssTouchScreen>(this, endType));
                break;
            case story::kStoryLineTalk:
                m_steps.push_back(std::make_unique<ssTalk>(this, line, story::readStoryText(line.text, playerName)));
                break;
            case story::kStoryLineWipe:
                m_steps.push_back(
                    std::make_unique<ssWipe>(this, line.wipeType, line.backgroundBack, line.backgroundForward));
                break;
            case story::kStoryLineLoadBg:
                m_steps.push_back(std::make_unique<ssLoadBg>(this, line.background));
                break;
            case story::kStoryLineMoveBg:
                m_steps.push_back(std::make_unique<ssMoveBg>(this));
                break;
            default:
                break;
        }
    }
}

// Looks only at steps before `index`, which may lie past the end and is then cut to the step
// count. With a background followed by two talks, index 1 gives false and index 2 gives true.
bool StoryLayer::speechBefore(int index) const {
    for (int i = std::min(index, static_cast<int>(m_steps.size())) - 1; i >= 0; --i)
        if (m_steps[i]->getKind() == StoryScript::kKindTalk) return true;
    return false;
}

// Runs one frame in a fixed order: skip flag, back request, current step, buttons, effects. A back
// request is handled before the step so that the step it leads to already runs in the same frame.
void StoryLayer::update(float dt) {
    m_frameTime = dt;
    if (m_finished) return;
    // A story that could not be read has nothing to show: it goes on at once
    // to where its end leads, so the player is never left on an empty screen.
    if (m_steps.empty()) {
        // finish can return without ending the story, as for end type 5. The flag keeps it from
        // being called again each frame.
        if (!m_emptyEnded) {
            m_emptyEnded = true;
            engine::log("StoryLayer: the story has no steps; it ends at once");
            finish(m_endType);
        }
        return;
    }
    // 1. The skip flag lasts only while the button is held.
    if (m_skipButton && !m_skipButton->isPushed() && !m_skipButton->isHighlighted()) m_skipHeld = false;
    // 2. Back one step.
    if (m_backRequested) {
        // A talk is told to undo itself before it is left. From then on finished steps lead
        // backwards: from step 4 to 3, and on to 2 if step 3 is done at once. A tap or the skip
        // button turns the direction forward again.
        m_backRequested = false;
        if (m_index > 0) {
            if (m_index < static_cast<int>(m_steps.size()) && m_steps[m_index]->getKind() == StoryScript::kKindTalk)
                m_steps[m_index]->prev();
            --m_index;
            m_direction = -1;
        }
    }
    // 3. The current step.
    if (m_index >= 0 && m_index < static_cast<int>(m_steps.size())) {
        // A step may call finish from its own update, so m_finished is read again before the index
        // moves. Past the last step no step runs, and the index stops at 0 on the way back.
        if (m_steps[m_index]->update() && !m_finished) {
            m_index += m_direction;
            if (m_index < 0) m_index = 0;
        }
    }
    if (m_finished) return;
    // 4. The buttons.
    refreshButtons();
    // 5. Finished effects.
    ParticleLayer::shared()->garbageCollection();
}

// While the cover is up both buttons are shown but take no press. Otherwise the back button
// appears only when an earlier talk exists.
void StoryLayer::refreshButtons() {
    bool covered = m_cover && m_cover->isVisible();
    if (covered) {
        for (engine::ControlButton* button : {m_skipButton, m_backButton}) {
            if (!button) continue;
            button->setVisible(true);
            button->setEnabled(false);
        }
        return;
    }
    if (m_backButton) {
        bool back = speechBefore(m_index);
        m_backButton->setVisible(back);
        m_backButton->setEnabled(back);
    }
}

// ---- touches ----

bool StoryLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    // Refusing the touch here means that no end event follows, so a tap during a wipe is not saved
    // up for later.
    if (isWipeRunning() || m_finished) return false;
    m_touchStart = touch->getLocation();
    return true;
}

// Touches that end while the balloons scroll are dropped, since the stack is between two positions
// then.
void StoryLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (m_scrolling) return;
    float rate = misc::getScreenRate(1.0f);
    // The distance is turned back into design units, so the same swipe counts alike on all
    // screens: at a rate of 2, a rise of 100 is 50 units.
    float rise = (touch->getLocation().y - m_touchStart.y) / (rate > 0.0f ? rate : 1.0f);
    // The swipe depends on the back button being visible, so it is off when there is no speech to
    // return to.
    if (rise > kSwipeUp && m_backButton && m_backButton->isVisible()) {
        onPushedBack(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        return;
    }
    m_tapSeen = true;
    m_direction = 1;
}

void StoryLayer::ccTouchCancelled(engine::Touch*, engine::Event*) {}

void StoryLayer::onPushedSkip(engine::Ref*, engine::ControlEvent) {
    if (isWipeRunning()) return;
    m_skipHeld = true;
    m_direction = 1;
}

void StoryLayer::onReleasedSkip(engine::Ref*, engine::ControlEvent) { m_skipHeld = false; }

// Only records the wish; update carries it out, so the current step is not changed from inside a
// touch event.
void StoryLayer::onPushedBack(engine::Ref*, engine::ControlEvent) {
    if (isWipeRunning()) return;
    misc::playSe(kTapSe);
    m_backRequested = true;
}

// Reading clears the tap, so one tap serves one reader. It ignores the skip button, for places
// where only a real tap should count.
bool StoryLayer::take_tap() {
    bool tap = m_tapSeen;
    m_tapSeen = false;
    return tap;
}

// Also consumes the tap, but keeps answering true for as long as skip is held, which lets a story
// run on without taps.
bool StoryLayer::is_touch_next() {
    bool tap = m_tapSeen;
    m_tapSeen = false;
    return tap || m_skipHeld;
}

// ---- portraits and names ----

void StoryLayer::removePortrait(int side) {
    if (m_portraits[side]) m_portraits[side]->removeFromParent();
    m_portraits[side] = nullptr;
    m_portraitIds[side] = 0;
}

// Sets both sides for one talk; 0 means no portrait or no speaker. With portraits {12, 7} and
// speakers {3, 0} both figures stand, the left one bright with its name and the right one dimmed
// without. Two speakers of 0 mean narration, which shows the popup picture and moves the arrow.
void StoryLayer::set_talk_robot(const int portraits[2], const int speakers[2]) {
    for (int side = 0; side < 2; ++side) {
        // A portrait that stays is not rebuilt, so it keeps its position and any action running on
        // it.
        if (portraits[side] != m_portraitIds[side]) {
            removePortrait(side);
            if (portraits[side] != 0) {
                std::string path = formatted(kPortraitPicture, portraits[side]);
                if (!engine::FileUtils::getInstance()->isFileExist(path)) path = kPortraitMissing;
                if (engine::Sprite* portrait = engine::Sprite::create(path)) {
                    portrait->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
                    portrait->setScale(1.3f);
                    portrait->setPosition(basePoint(side));
                    addChild(portrait, side == 0 ? kZPortraitLeft : kZPortraitRight);
                    m_portraits[side] = portrait;
                }
                // Stored even if the picture could not be made, so the same number is not tried
                // again at each talk.
                m_portraitIds[side] = portraits[side];
            }
        }
        ZVLabel* label = m_nameLabels[side];
        if (speakers[side] != 0) {
            std::string name;
            if (engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
                    "select * from cardcharacters where id = ?", {speakers[side]}))
                if (const engine::String* text = row->valueForKey("name")) name = text->getCString();
            if (label) {
                label->setString(name.empty() ? " " : name);
                engine::Vec2 base = basePoint(side);
                // slide_robot works out this same place for the label, so the two must be changed
                // together.
                label->setPosition(side == 0 ? base.x * 0.9f : base.x, misc::getScreenHT(0.38f));
                label->setColor(engine::Color3B(255, 255, 255));
                label->setVisible(true);
            }
            // Done after the portrait was made or kept above, so a new portrait gets its
            // brightness in the same call.
            if (m_portraits[side]) m_portraits[side]->setColor(engine::Color3B(255, 255, 255));
        } else {
            if (label) label->setVisible(false);
            if (m_portraits[side]) m_portraits[side]->setColor(engine::Color3B(96, 96, 96));
        }
    }
    bool narration = speakers[0] == 0 && speakers[1] == 0;
    if (m_arrow)
        m_arrow->setPosition(narration ? engine::Vec2(misc::getScreenWD(0.8f), misc::getScreenHT(0.43f))
                                       : engine::Vec2(misc::getScreenWD(0.7f), misc::getScreenHT(0.48f)));
    if (m_popup) m_popup->setOpacity(narration ? 255 : 0);
}

// ---- balloons ----

void StoryLayer::createBalloon(int number, const int speakers[2]) {
    // A balloon still open is kept, so calling this again while typing does not lose its text.
    if (m_openBalloon) return;
    bool narration = speakers[0] == 0 && speakers[1] == 0;
    engine::Sprite* balloon = engine::Sprite::create(formatted(kBalloonPicture, number));
    // An empty sprite stands in for a missing picture, because the typed characters need a parent.
    if (!balloon) balloon = engine::Sprite::create();
    m_cursor.fontSize = narration ? kNarrationFontSize : kSpeakerFontSize;
    m_cursor.lineWidth = narration ? kNarrationLineWidth : kSpeakerLineWidth;
    balloon->setPosition(misc::getScreenWD(narration ? 0.4f : 0.5f), misc::getScreenYIgnoredBorder(360.0f));
    // Narration has no frame of its own; the popup picture shown by set_talk_robot is behind its
    // text.
    if (narration) balloon->setOpacity(0);
    addChild(balloon, kZBalloon);
    m_openBalloon = balloon;
    m_openNarration = narration;
}

// Turns the open balloon into the newest entry of the stack. Each entry sits one spacing below the
// one before and is found by its tag: as the third, it gets base + 2 and a height of 360 minus two
// spacings.
void StoryLayer::swapBalloon() {
    if (!m_openBalloon || !m_stack) return;
    engine::Sprite* balloon = m_openBalloon;
    // The parent's reference goes away with the removal, so this one keeps the balloon alive until
    // the stack holds it. Passing false leaves its actions in place.
    balloon->retain();
    balloon->removeFromParentAndCleanup(false);
    balloon->setPosition(misc::getScreenWD(m_openNarration ? 0.4f : 0.5f),
                         misc::getScreenYIgnoredBorder(360.0f - m_balloonCount * kBalloonSpacing));
    m_stack->addChild(balloon, 0, kBalloonTagBase + m_balloonCount);
    balloon->release();
    m_openBalloon = nullptr;
    ++m_balloonCount;
    // The position equals the count when the stack is scrolled past its last balloon, which leaves
    // the place at 360 free for the next open one.
    m_stackPosition = m_balloonCount;
}

// Moves the stack one balloon in the current direction. Balloons outside the three places up to
// the position are hidden before the move; scrollBalloon2 shows and tints those inside it
// afterwards. Going back from 5 of 5 gives position 4, so balloon 4 becomes current with 2 and 3
// greyed above it.
void StoryLayer::scrollBalloon() {
    if (!m_stack) return;
    m_scrolling = true;
    if (m_direction < 0) m_stackPosition = std::max(0, m_stackPosition - 1);
    else m_stackPosition = std::min(m_balloonCount, m_stackPosition + 1);
    for (int n = 0; n < m_balloonCount; ++n)
        if (engine::Node* balloon = m_stack->getChildByTag(kBalloonTagBase + n))
            if (n < m_stackPosition - 2 || n > m_stackPosition) balloon->setVisible(false);
    // An unfinished scroll is dropped along with its callback; the new sequence brings its own, so
    // m_scrolling is still cleared.
    m_stack->stopAllActions();
    m_stack->runAction(engine::Sequence::create(
        engine::MoveTo::create(0.2f, engine::Vec2(0.0f, misc::getScreenYIgnoredBorder(m_stackPosition * kBalloonSpacing))),
        engine::CallFunc::create(this, engine::callfunc_selector(&StoryLayer::scrollBalloon2)), nullptr));
}

void StoryLayer::scrollBalloon2() {
    for (int n = std::max(0, m_stackPosition - 2); n <= m_stackPosition && n < m_balloonCount; ++n) {
        if (engine::Node* balloon = m_stack->getChildByTag(kBalloonTagBase + n)) {
            balloon->setVisible(true);
            tintBalloon(balloon, n == m_stackPosition);
        }
    }
    m_scrolling = false;
}

// Throws away the open balloon, or with none open steps back from behind the last finished one.
// Finished balloons themselves stay in the stack and in the count.
void StoryLayer::deleteBalloon() {
    if (m_openBalloon) {
        m_openBalloon->removeFromParent();
        m_openBalloon = nullptr;
    } else if (m_stackPosition == m_balloonCount) {
        m_stackPosition = std::max(0, m_stackPosition - 1);
    }
}

// ---- typing ----

int StoryLayer::set_talk_text(const std::vector<story::StoryTextPiece>& pieces, std::size_t offset, bool keepPace) {
    if (offset >= pieces.size()) return 0;
    const story::StoryTextPiece& piece = pieces[offset];
    if (piece.kind == story::StoryTextPiece::Code) {
        set_talk_sharp(piece.code);
        return 1;
    }
    if (keepPace && !m_cursor.ready()) return 0;
    // Typing without the pace drops any waiting already counted.
    if (!keepPace) m_cursor.counter = 0;
    float x = m_cursor.x, y = m_cursor.y;
    // Replaces x and y only when the character hangs at the end of the former line; the cursor
    // then stays where it is.
    const bool hanging = m_cursor.hang(piece.text, x, y);
    if (m_openBalloon) {
        if (StoryCharacter* character =
                StoryCharacter::create(piece.text, misc::getScreenRate(m_cursor.fontSize), m_cursor.colour)) {
            character->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
            character->setPosition(misc::getScreenXyIgnoredBorder(x + 60.0f, y + 130.0f));
            m_openBalloon->addChild(character);
        }
    }
    // The cursor moves even without a balloon, so the layout does not depend on a picture.
    if (!hanging) m_cursor.advance(piece.wide);
    return 1;
}

// Carries out one code of the text: some change the cursor for the characters after it, the others
// start a performance. Characters already typed keep their colour and size.
void StoryLayer::set_talk_sharp(const story::StoryCode& code) {
    using story::StoryCodeKind;
    switch (code.kind) {
        case StoryCodeKind::None:
        case StoryCodeKind::Font:
            break;
        case StoryCodeKind::Colour:
            m_cursor.colour = engine::Color3B(code.r, code.g, code.b);
            break;
        case StoryCodeKind::QuakeScreen:
            // Shakes the layer itself, and with it everything hung under it.
            quake_object(this);
            break;
        case StoryCodeKind::QuakeBalloon:
            if (m_openBalloon) quake_object(m_openBalloon);
            break;
        case StoryCodeKind::SpeakerSize:
            m_cursor.fontSize = kSpeakerFontSize;
            m_cursor.lineWidth = kSpeakerLineWidth;
            break;
        case StoryCodeKind::LargeSize:
            // Besides the size this moves the cursor to a new starting place, unlike the plain
            // font size code; the line width stays as it was.
            m_cursor.fontSize = 44.0f;
            m_cursor.x = 20.0f;
            m_cursor.y = -10.0f;
            break;
        case StoryCodeKind::Pace:
            m_cursor.pace = code.value;
            // Starts the new pace with a full wait instead of one partly used up under the old
            // pace.
            m_cursor.counter = 0;
            break;
        case StoryCodeKind::Emote:
            emote_robot(code.side);
            break;
        case StoryCodeKind::SlideIn:
            slide_robot(code.side, false);
            break;
        case StoryCodeKind::SlideOut:
            slide_robot(code.side, true);
            break;
        case StoryCodeKind::Jump:
            jump_robot(code.side, false, false);
            break;
        case StoryCodeKind::Hop:
            jump_robot(code.side, false, true);
            break;
        case StoryCodeKind::Stop:
            stop_robot(code.side);
            break;
        case StoryCodeKind::JumpHigh:
            jump_robot(code.side, true, false);
            break;
        case StoryCodeKind::Hit:
            hit_performance(code.side, code.value);
            break;
        case StoryCodeKind::ScreenEffect:
            screen_performance(code.value);
            break;
        case StoryCodeKind::Voice:
            play_voice(code.value);
            break;
        case StoryCodeKind::FontSize:
            m_cursor.fontSize = static_cast<float>(code.value);
            break;
    }
}

// Hiding the arrow also resets the cursor, pace and performance delay, so it serves as the start
// of the next text.
void StoryLayer::set_visible_br(bool visible) {
    if (m_arrow) {
        // Blinking switches visibility on and off, so it must stop before the wanted state is set.
        m_arrow->stopAllActions();
        m_arrow->setVisible(visible);
        if (visible) m_arrow->runAction(engine::RepeatForever::create(engine::Blink::create(1.5f, 1)));
    }
    if (!visible) reset_talk_text();
}

void StoryLayer::reset_talk_text() {
    m_cursor.home();
    m_cursor.pace = 0;
    m_cursor.counter = 0;
    m_performanceDelay = 0.0f;
}

void StoryLayer::set_visible_touch_screen(bool visible) {
    if (m_cover) m_cover->setVisible(visible);
}

// ---- backgrounds and wipes ----

void StoryLayer::replaceBackground(int number) {
    std::string path = formatted(kBackgroundPicture, number);
    m_backgroundNumber = number;
    if (m_background) {
        if (engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(path)) {
            m_background->setTexture(texture);
            engine::Size size = texture->getContentSize();
            // The part shown is fixed when the sprite is made; without this a picture of another
            // size would be cut or stretched to the old one.
            m_background->setTextureRect(engine::Rect(0.0f, 0.0f, size.width, size.height));
        }
        return;
    }
    m_background = engine::Sprite::create(path);
    if (!m_background) return;
    m_background->setPosition(misc::getScreenCenter());
    m_background->setScale(1.15f);
    addChild(m_background, kZBackground);
}

void StoryLayer::load_bg(int number) {
    engine::log("差し替えNo%d", number);
    replaceBackground(number);
}

void StoryLayer::turn_load_bg(int number) { replaceBackground(number); }

// Asks the player as well as the flag, so a flag left standing without a running player does not
// block touches and buttons.
bool StoryLayer::isWipeRunning() const {
    if (!m_wipeRunning) return false;
    SSPlayer* wipe = m_wipe.get();
    return wipe && wipe->isRunning();
}

// Type 0 plays the base wipe alone at step 0.5. Type 2, say, plays it at 0.3 with
// story_performance_2 over it at 0.8. Only the base wipe is tracked: when it stops the wipe counts
// as over, whatever the second one does.
void StoryLayer::wipe_in(int type) {
    ParticleLayer* effects = ParticleLayer::shared();
    // The story plays its wipes on its own effect layer.
    if (!effects->isHeldBy(this) || !effects->getParent()) {
        effects->reset();
        addChild(effects, kZEffects);
    }
    SSPlayer* wipe = effects->createSsba("story_performance_0", misc::getScreenCenter(), 0.0f, false, false);
    if (wipe) wipe->setStep(type == 0 ? 0.5f : 0.3f);
    if (type != 0) {
        SSPlayer* second =
            effects->createSsba("story_performance_" + std::to_string(type), misc::getScreenCenter(), 0.0f, false, false);
        if (second) second->setStep(0.8f);
    }
    m_wipe.reset(wipe);
    // Without a player the flag stays unset, as no callback would ever clear it.
    if (wipe) {
        m_wipeRunning = true;
        wipe->setStopedCallFunc(this, engine::callfunc_selector(&StoryLayer::onWipeStopped));
    }
}

void StoryLayer::onWipeStopped() { m_wipeRunning = false; }

// Changes the scenery for what follows. Removing the portraits also clears their numbers, so the
// next talk builds them again even if the same figures appear.
void StoryLayer::wipe_out(int background) {
    load_bg(background);
    for (int side = 0; side < 2; ++side) removePortrait(side);
    reset_talk_text();
}

void StoryLayer::wipe_done() { m_wipeRunning = false; }

// Going forward slides the picture's middle to the screen's right edge, going back returns it to
// the centre. The old move is stopped first, so a change of direction starts from wherever the
// picture is.
void StoryLayer::move_bg() {
    if (!m_background) return;
    engine::Vec2 centre = misc::getScreenCenter();
    engine::Vec2 target = m_direction < 0 ? centre : engine::Vec2(centre.x * 2.0f, centre.y);
    m_background->stopAllActions();
    m_background->runAction(engine::MoveTo::create(2.0f, target));
}

// ---- the end ----

void StoryLayer::finish(int endType) {
    if (m_finished) return;
    if (endType == 5) {
        // The tutorial script moves on by itself; the story stays until it does.
        TutorialLayer::sendEvent("story_end");
        return;
    }
    engine::Scene* next = StoryRoad::sceneForEnd(endType);
    if (!next) return;
    m_finished = true;
    SceneRoad::replaceScene(next);
}

// ---- performances ----

void StoryLayer::quake_object(engine::Node* node) {
    if (!node) return;
    std::vector<engine::FiniteTimeAction*> moves;
    for (float d : {20.0f, 16.0f, 10.0f, 7.0f, 5.0f, 2.0f}) {
        float step = misc::getScreenRate(d);
        moves.push_back(engine::MoveBy::create(0.06f, engine::Vec2(-step, 0.0f)));
        moves.push_back(engine::MoveBy::create(0.06f, engine::Vec2(step * 2.0f, 0.0f)));
        moves.push_back(engine::MoveBy::create(0.06f, engine::Vec2(-step, 0.0f)));
    }
    // Puts the node exactly where it was when the shake was set up, whatever small errors the
    // moves have added.
    moves.push_back(engine::Place::create(node->getPosition()));
    node->runAction(engine::Sequence::create(moves));
}

void StoryLayer::emote_robot(int side) {
    engine::Vec2 at = basePoint(side);
    at.y += misc::getScreenRate(400.0f);
    ParticleLayer::shared()->createSsba(4, at, 0.0f, false, true);
}

// Moves a portrait and its name label together between their home and a point half a screen width
// beyond the edge. The start place is set at once, so a figure sliding in waits outside during the
// delay.
void StoryLayer::slide_robot(int side, bool out) {
    if (side != 0 && side != 1) return;
    float offX = misc::getScreenWD(side == 0 ? -0.5f : 1.5f);
    float delay = m_performanceDelay;
    engine::Vec2 base = basePoint(side);
    auto slide = [&](engine::Node* node, const engine::Vec2& home) {
        if (!node) return;
        engine::Vec2 off(offX, home.y);
        node->stopAllActions();
        node->setPosition(out ? home : off);
        node->runAction(engine::Sequence::create(engine::DelayTime::create(delay),
                                                 engine::MoveTo::create(0.5f, out ? off : home), nullptr));
    };
    slide(m_portraits[side], base);
    if (m_nameLabels[side])
        slide(m_nameLabels[side], engine::Vec2(side == 0 ? base.x * 0.9f : base.x, misc::getScreenHT(0.38f)));
    // The next performance in the same text waits for this slide: a jump after it starts 0.5
    // seconds later. The delay is set, not added up, and reset_talk_text clears it.
    m_performanceDelay = 0.5f;
}

// Each jump lands on the base point, so a portrait that stood elsewhere ends up in its place.
// Without a portrait nothing happens and the delay is left alone.
void StoryLayer::jump_robot(int side, bool big, bool endless) {
    if ((side != 0 && side != 1) || !m_portraits[side]) return;
    engine::Sprite* portrait = m_portraits[side];
    engine::Vec2 base = basePoint(side);
    float delay = m_performanceDelay;
    m_performanceDelay = 1.0f;
    if (endless) {
        portrait->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::Repeat::create(engine::JumpTo::create(1.0f, base, misc::getScreenRate(100.0f), 1), 3400000u),
            nullptr));
    } else {
        portrait->runAction(engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::JumpTo::create(1.0f, base, misc::getScreenRate(big ? 300.0f : 100.0f), 1), nullptr));
    }
}

void StoryLayer::stop_robot(int side) {
    if ((side != 0 && side != 1) || !m_portraits[side]) return;
    m_portraits[side]->stopAllActions();
    // The actions may stop in mid-jump, so the portrait is set back on its base point.
    m_portraits[side]->setPosition(basePoint(side));
}

// Plays at half the screen's height on the side that is hit; any side but 0 counts as the right.
void StoryLayer::hit_performance(int side, int kind) {
    engine::Vec2 at(misc::getScreenWD(side == 0 ? 0.2f : 0.8f), misc::getScreenHT(0.5f));
    if (SSPlayer* hit = ParticleLayer::shared()->createSsba(kind == 0 ? "hidan_d" : "hidan_s", at, 0.0f, false, true))
        hit->setStep(0.8f);
}

// A single effect over the middle of the screen. Here kind 0 picks the name ending in _s, while
// hit_performance uses _d for it.
void StoryLayer::screen_performance(int kind) {
    if (SSPlayer* shot = ParticleLayer::shared()->createSsba(kind == 0 ? "jugeki_s" : "jugeki_d",
                                                            misc::getScreenCenter(), 0.0f, false, true))
        shot->setStep(0.8f);
}

// Voice numbers are sounds counted from 5000, so voice 12 plays sound 5012.
void StoryLayer::play_voice(int number) { misc::playSe(5000 + number); }

// ---- scene ----

StoryScene* StoryScene::create(const std::string& name, int endType) {
    auto* scene = new StoryScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // The scene already belongs to the pool when the layer is made, so a failed layer needs no
    // delete here.
    scene->autorelease();
    StoryLayer* layer = StoryLayer::create(name, endType);
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

StoryLayer* StoryScene::getLayer() const { return dynamic_cast<StoryLayer*>(getChildByTag(kLayerTag)); }
