/*
 * Shows the speech window and types its text one character per timer tick. show() puts a window on
 * the running scene and remembers it weakly; setSpeaker and setSerif then fill it. The timer and
 * the touch handler both advance the text through updateSerif, which also tells whether typing is
 * done. A tap during typing completes the text, and a tap after that sends one event to
 * TutorialLayer.
 */
#include "Tutorial/TutorialSerifLayer.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/Player.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialScriptReader.h"
#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

namespace {

// The holder is allocated once and never deleted, so a window destroyed late, during program exit,
// can still consult it.
engine::WeakRef<TutorialSerifLayer>& current() {
    static auto* instance = new engine::WeakRef<TutorialSerifLayer>();
    return *instance;
}

}  // namespace

TutorialSerifLayer* TutorialSerifLayer::create() {
    auto* layer = new TutorialSerifLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

TutorialSerifLayer::~TutorialSerifLayer() {
    // The comparison keeps a window that was replaced, or whose init failed, from clearing the
    // entry of another one.
    if (current().get() == this) current().reset();
}

bool TutorialSerifLayer::init() {
    if (!engine::Layer::init()) return false;
    m_windowPicture = kDefaultWindowPicture;
    m_window = engine::Sprite::create(m_windowPicture);
    // An empty sprite stands in when the picture cannot be loaded, because later code uses
    // m_window without a null check. The text label gets the same treatment; the speaker label may
    // stay null and is checked before use.
    if (!m_window) m_window = engine::Sprite::create();
    m_window->setAnchorPoint(engine::Vec2(0, 0));
    m_window->setPosition(misc::getScreenXY(129.0f, 202.5f));
    addChild(m_window);

    m_textLabel = engine::LabelBMFont::create("serifLabel", kFont, 435.0f);
    if (!m_textLabel) m_textLabel = engine::LabelBMFont::create();
    m_textLabel->setAnchorPoint(engine::Vec2(0, 1));
    m_textLabel->setPosition(engine::Vec2(245.0f, 160.0f));
    m_textLabel->setScale(0.75f);
    m_window->addChild(m_textLabel);

    m_speakerLabel = ZVLabel::create("speakerName", 28.0f);
    if (m_speakerLabel) {
        m_speakerLabel->setAnchorPoint(engine::Vec2(0, 0));
        m_speakerLabel->setPosition(engine::Vec2(250.0f, 175.0f));
        m_window->addChild(m_speakerLabel);
    }
    schedule(engine::schedule_selector(&TutorialSerifLayer::typeNext), kTypingInterval);
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void TutorialSerifLayer::onEnter() { engine::Layer::onEnter(); }

void TutorialSerifLayer::onExit() {
    // The window ends with its scene: it is forgotten as it leaves.
    if (current().get() == this) current().reset();
    engine::Layer::onExit();
}

// Answers null when no scene is running or the window cannot be made. The scene owns the window,
// so callers should not keep the pointer beyond it.
TutorialSerifLayer* TutorialSerifLayer::show() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    TutorialSerifLayer* window = create();
    if (!window) return nullptr;
    running->addChild(window, 1001);
    current().reset(window);
    return window;
}

void TutorialSerifLayer::hide() {
    TutorialSerifLayer* window = current().get();
    // Forgotten before removal, so that sharedInstance() no longer answers a window that is on its
    // way out.
    current().reset();
    if (window) window->removeFromParent();
}

TutorialSerifLayer* TutorialSerifLayer::sharedInstance() { return current().get(); }

bool TutorialSerifLayer::ccTouchBegan(engine::Touch*, engine::Event*) { return true; }

void TutorialSerifLayer::ccTouchEnded(engine::Touch*, engine::Event*) {
    // This call already types one character if some are left. With 4 of 10 shown, it adds the
    // fifth and the loop below adds the other five, so the text is complete but no event is sent.
    if (updateSerif()) {
        onPushedNext();
        return;
    }
    while (!updateSerif()) {
    }
}

void TutorialSerifLayer::onPushedNext() {
    // One event per speech, however often the player taps; setSerif arms it again.
    if (m_pushed) return;
    m_pushed = true;
    TutorialLayer::sendEvent(kPushedEvent);
}

void TutorialSerifLayer::typeNext(float) { updateSerif(); }

bool TutorialSerifLayer::updateSerif(float) {
    // True means nothing was left to type. The call that adds the last character still answers
    // false. An empty speech answers true at once, so the first tap moves on.
    if (m_shownCharacters >= static_cast<int>(m_characters.size())) return true;
    m_shownText += m_characters[static_cast<size_t>(m_shownCharacters)];
    ++m_shownCharacters;
    m_textLabel->setString(m_shownText);
    colourShownText();
    return false;
}

// Goes over the ranges again after each new character, limited to what is shown: range [2, 5) with
// three characters shown colours index 2 alone. Indexes without a sprite are skipped.
void TutorialSerifLayer::colourShownText() {
    for (const auto& range : m_redRanges)
        for (int i = range.first; i < range.second && i < m_shownCharacters; ++i)
            if (engine::Sprite* c = m_textLabel->getCharacterSprite(static_cast<size_t>(i)))
                c->setColor(engine::Color3B(255, 0, 0));
}

void TutorialSerifLayer::setSerif(const std::string& text) {
    // The player's name goes in after the markup is read: a name never acts
    // as markup.
    tutorial::SerifText serif = tutorial::readSerifText(text, Player::sharedInstance()->getName());
    m_fullText = serif.text;
    m_redRanges = serif.redRanges;
    // Split from the text the ranges were counted on, so m_shownCharacters and the range indexes
    // refer to the same characters.
    m_characters = tutorial::splitCharacters(m_fullText);
    m_shownText.clear();
    m_shownCharacters = 0;
    m_pushed = false;
    m_textLabel->setColor(engine::Color3B(255, 255, 255));
    m_textLabel->setString("");
}

void TutorialSerifLayer::setSpeaker(int cardId) {
    std::string name = kUnknownSpeaker;
    std::string picture = kDefaultWindowPicture;
    // Card id -1 stands for an unknown speaker and keeps the default name and picture without
    // asking the database.
    if (cardId != -1) {
        name = DbUtilities::sharedInstance()->convertThingToName("Card", cardId);
        char path[96];
        std::snprintf(path, sizeof path, kWindowPictureFormat, cardId);
        picture = path;
    }
    if (m_speakerLabel) m_speakerLabel->setString(name);
    // If the picture cannot be loaded, the window keeps its previous one although the name has
    // already changed.
    if (engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(picture)) {
        m_windowPicture = picture;
        m_window->setTexture(texture);
        // The visible rectangle is set anew because the new texture may differ in size from the
        // old one.
        m_window->setTextureRect(engine::Rect(0, 0, texture->getContentSize().width,
                                              texture->getContentSize().height));
    }
}
