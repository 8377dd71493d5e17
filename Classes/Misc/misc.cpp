/*
 * Gathers the game's shared helpers for screen positions, sound, buttons, thumbnails and random
 * numbers. Sizes, sound switches and the current music number sit in one MiscState, which the
 * setters fill and the other calls read; setDisplaySize and setScreenSize both have to run before
 * positions mean anything. The button makers share a few private helpers that swap a missing
 * background for an empty one, and the sprite makers step down to a not-found picture and then an
 * empty sprite. CustomFadeIn, at the end, is an action that raises a node to partial opacity.
 */
#include "Misc/misc.h"

#include <cstdio>

#include "Misc/ReleaseAction.h"
#include "Misc/ZVLabel.h"
#include "Platform/Utilities.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Layer.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace misc {

namespace {

// The display is the whole surface and the screen is the area laid out around its centre. Sizes
// start at 0, so until they are set the position helpers return 0, while the rate of 1 leaves
// lengths unscaled.
struct MiscState {
    float displayWidth = 0.0f;
    float displayHeight = 0.0f;
    float displayCenterX = 0.0f;
    float displayCenterY = 0.0f;
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float screenRate = 1.0f;
    bool notRetinaIpad = false;
    bool seEnabled = true;
    bool bgmEnabled = true;
    int currentBgm = 0;
};

// A function-local static is built on first use, so the state is ready even for a call made during
// static initialisation.
MiscState& state() {
    static MiscState s;
    return s;
}

constexpr const char* kButtonPlate = "bic/title/btn_plate.png";
constexpr const char* kButtonFont = "fonts/FOT-RodinNTLGPro-EB.ttf";
constexpr const char* kUnitNotFound = "dlc/unit/large/unit_image_not_found.png";
constexpr const char* kThumbnailNotFound = "dlc/thumbnail/not_found.png";

// The pattern needs exactly one int conversion. Results longer than 63 characters are cut, not
// overrun.
std::string format(const char* pattern, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The pattern takes the text first and the number second; the result is cut at 511 characters.
std::string format(const char* pattern, const std::string& text, int value) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, text.c_str(), value);
    return buffer;
}

}  // namespace

// ---- geometry ----

float getScreenWD(float f) { return (f - 0.5f) * state().screenWidth + state().displayCenterX; }
// The fraction is measured from the display's centre, so a screen smaller than the display gets an
// even border. With a screen 640 high on a display 768 high, 0 gives 64 and 1 gives 704.
float getScreenHT(float f) { return (f - 0.5f) * state().screenHeight + state().displayCenterY; }
// Takes design units on a 960 by 640 base, so x = 480 is the horizontal centre whatever the
// screen's width.
float getScreenX(float x) { return getScreenWD(x / 960.0f); }
float getScreenY(float y) { return getScreenHT(y / 640.0f); }
engine::Vec2 getScreenXY(float x, float y) { return engine::Vec2(getScreenX(x), getScreenY(y)); }
// Taking off the position of 0 removes the border, for placing inside a node that already sits at
// the screen's corner. With a screen 960 wide on a display 1136 wide, 215 maps to 303, the border
// is 88, and the result is 215.
float getScreenXIgnoredBorder(float x) { return getScreenX(x) - getScreenX(0.0f); }
float getScreenYIgnoredBorder(float y) { return getScreenY(y) - getScreenY(0.0f); }
engine::Vec2 getScreenXyIgnoredBorder(float x, float y) { return getScreenXY(x, y) - getScreenXY(0.0f, 0.0f); }
// Scales a length rather than a position, so no centre is added.
float getScreenRate(float f) { return f * state().screenRate; }
engine::Vec2 getScreenXYRate(float f) { return engine::Vec2(f * state().screenRate, f * state().screenRate); }
engine::Vec2 getScreenCenter() {
    return engine::Vec2(getScreenX(state().screenWidth * 0.5f), getScreenY(state().screenHeight * 0.5f));
}

float getScreenWD() { return state().screenWidth; }
float getScreenHT() { return state().screenHeight; }
float getDisplayWD() { return state().displayWidth; }
float getDisplayHT() { return state().displayHeight; }
float getSceneFadeTime() { return 1.0f; }

// The centre uses integer division, so an odd size loses the half: a width of 1137 gives 568.
void setDisplaySize(int width, int height) {
    state().displayWidth = static_cast<float>(width);
    state().displayHeight = static_cast<float>(height);
    state().displayCenterX = static_cast<float>(width / 2);
    state().displayCenterY = static_cast<float>(height / 2);
}

void setScreenSize(int width, int height) {
    state().screenWidth = static_cast<float>(width);
    state().screenHeight = static_cast<float>(height);
    // The rate follows the width alone; a screen 1920 wide gives 2 whatever its height.
    state().screenRate = state().screenWidth / 960.0f;
}

void setDeviceType(int type) { Utilities::setDeviceType(type); }
int getDeviceType() { return Utilities::getDeviceType(); }
void setIsNotRetinaIpad(bool flag) { state().notRetinaIpad = flag; }
bool getIsNotRetinaIpad() { return state().notRetinaIpad; }

// ---- sound ----

const int kPreloadedSe[kPreloadedSeCount] = {1,    2,    3,    4,    1001, 1002, 2036, 2037, 2053, 3083,
                                             3087, 5001, 5002, 6187, 9020, 9026, 9034, 9998, 9999};

// Loads the listed effects ahead of their first use; other numbers can still be played through
// playSe.
void initSe() {
    auto* audio = engine::AudioEngine::getInstance();
    for (int number : kPreloadedSe) audio->preloadEffect(format("dlc/se/%04d.mp3", number));
    audio->setEffectsVolume(0.9f);
}

// Returns -1 when effects are off and 0 when the engine started nothing; stopSe ignores both, so
// callers can keep the result unchecked. Voices use three digits and their own folder: 7 becomes
// dlc/se/voice/007.mp3, against dlc/se/0007.mp3 for an effect.
int playSe(int number, bool loop, bool voice) {
    if (!state().seEnabled) return -1;
    std::string path = voice ? format("dlc/se/voice/%03d.mp3", number) : format("dlc/se/%04d.mp3", number);
    // The engine hands out stream ids from 1 upward; 0 means nothing started.
    unsigned id = engine::AudioEngine::getInstance()->playEffect(path, loop);
    return static_cast<int>(id);
}

void stopSe(int streamId) {
    if (streamId <= 0) return;
    engine::AudioEngine::getInstance()->stopEffect(static_cast<unsigned>(streamId));
}

void playBgm(int number, bool loop) {
    // Returns before the number is recorded, so a request made while music is off does not block
    // the same track later.
    if (!state().bgmEnabled) return;
    // Asking for the current track again does not restart it.
    if (number == state().currentBgm) return;
    state().currentBgm = number;
    std::string path = format("dlc/bgm/%04d.mp3", number);
    auto* audio = engine::AudioEngine::getInstance();
    audio->stopBackgroundMusic(false);
    audio->playBackgroundMusic(path, loop);
    // Stores the file path, not the track number, under kBgmKey.
    engine::UserDefault::getInstance()->setStringForKey(kBgmKey, path);
}

void stopBgm() { engine::AudioEngine::getInstance()->stopBackgroundMusic(true); }

// Pausing works whatever the music switch says, but resuming needs it on, so a player who turned
// music off does not hear it come back.
void pauseBgm(bool pause) {
    if (pause) {
        engine::AudioEngine::getInstance()->pauseBackgroundMusic();
    } else if (state().bgmEnabled) {
        engine::AudioEngine::getInstance()->resumeBackgroundMusic();
    }
}

int getBgm() { return state().currentBgm; }
void setSeEnabled(bool flag) { state().seEnabled = flag; }
bool getSeEnabled() { return state().seEnabled; }
// Changes only the flag; a track that is already playing is not stopped here.
void setBgmEnabled(bool flag) { state().bgmEnabled = flag; }
bool getBgmEnabled() { return state().bgmEnabled; }

// ---- buttons ----

namespace {

// The picture as a nine-slice background; an empty one when it cannot be
// loaded, so callers always get a button.
engine::Scale9Sprite* backgroundOf(const std::string& image) {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create(image);
    if (!background) {
        engine::log("misc: button picture %s not found", image.c_str());
        background = engine::Scale9Sprite::create();
    }
    return background;
}

// The preferred size is the picture's own, so the title does not decide how large the button is.
// The background is read without a test, so callers must pass a real one, as backgroundOf
// provides.
engine::ControlButton* withBackground(engine::Node* title, engine::Scale9Sprite* background) {
    engine::ControlButton* button =
        title ? engine::ControlButton::create(title, background) : engine::ControlButton::create(background);
    if (button) button->setPreferredSize(background->getOriginalSize());
    return button;
}

engine::ControlButton* plateButton(const std::string& text, float fontSize) {
    engine::LabelTTF* label = engine::LabelTTF::create(text, kButtonFont, fontSize);
    if (!label) return nullptr;
    label->setColor(engine::Color3B::black());
    // No preferred size: the plate is stretched to fit the label.
    return engine::ControlButton::create(label, backgroundOf(kButtonPlate));
}

engine::ControlButton* labelledImageButton(const std::string& image, const std::string& text, float fontSize,
                                           const engine::Color3B& colour) {
    ZVLabel* label = ZVLabel::create(text, fontSize);
    if (!label) return nullptr;
    // Replaces ZVLabel's white fill; the black outline stays.
    label->setColor(colour);
    return withBackground(label, backgroundOf(image));
}

// Accepts a null button so that callers can pass on a failed creation unchecked. If the picture is
// missing, the button is left as it was.
void setDisabledBackground(engine::ControlButton* button, const std::string& disabledImage) {
    if (!button) return;
    engine::Scale9Sprite* disabled = engine::Scale9Sprite::create(disabledImage);
    if (disabled) {
        button->setBackgroundSpriteForState(disabled, engine::ControlState::DISABLED);
    } else {
        engine::log("misc: button picture %s not found", disabledImage.c_str());
    }
}

}  // namespace

engine::ControlButton* createControlButton(const engine::Size& size) {
    engine::ControlButton* button = engine::ControlButton::create();
    if (button) button->setPreferredSize(size);
    return button;
}

engine::ControlButton* createControlButton(const std::string& text, float fontSize) {
    return plateButton(text, fontSize);
}

// The given size replaces the plate's fit to its label.
engine::ControlButton* createControlButton(const std::string& text, float fontSize, const engine::Size& size) {
    engine::ControlButton* button = plateButton(text, fontSize);
    if (button) button->setPreferredSize(size);
    return button;
}

engine::ControlButton* createControlButton(const std::string& image) {
    return withBackground(nullptr, backgroundOf(image));
}

engine::ControlButton* createControlButton(const std::string& image, const std::string& disabledImage) {
    engine::ControlButton* button = createControlButton(image);
    setDisabledBackground(button, disabledImage);
    return button;
}

engine::ControlButton* createControlButton(const std::string& image, const engine::Vec2& point) {
    engine::ControlButton* button = createControlButton(image);
    if (button) button->setPosition(point);
    return button;
}

// Repeats the empty-background fallback because backgroundOf has no way to take a rectangle.
engine::ControlButton* createControlButton(const std::string& image, const engine::Rect& rect) {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create(image, rect);
    if (!background) {
        engine::log("misc: button picture %s not found", image.c_str());
        background = engine::Scale9Sprite::create();
    }
    return withBackground(nullptr, background);
}

engine::ControlButton* createControlButton(const std::string& image, const std::string& text, float fontSize,
                                           const engine::Color3B& colour) {
    return labelledImageButton(image, text, fontSize, colour);
}

engine::ControlButton* createControlButton(const std::string& image, const std::string& text,
                                           const std::string& disabledImage, float fontSize,
                                           const engine::Color3B& colour) {
    engine::ControlButton* button = labelledImageButton(image, text, fontSize, colour);
    setDisabledBackground(button, disabledImage);
    return button;
}

// ---- pictures and effects ----

engine::Sprite* createUnitSprite(int cardId) {
    // The id is padded to five digits, so 123 looks for 00123.png. The last fallback is a sprite
    // without a picture, which spares callers a missing-file case.
    engine::Sprite* sprite = engine::Sprite::create(format("dlc/chara/picture/%05d.png", cardId));
    if (!sprite) sprite = engine::Sprite::create(kUnitNotFound);
    if (!sprite) sprite = engine::Sprite::create();
    return sprite;
}

// The type name is compared exactly and, for the card types and unknown types, goes into the path
// unchanged. Card 42 gives dlc/thumbnail/Card/00042.png, while an unknown type gets its number
// without padding.
std::string thingThumbnailPath(int id, const std::string& thingType) {
    if (thingType == "Card" || thingType == "Chara" || thingType == "FrameCard")
        return format("dlc/thumbnail/%s/%05d.png", thingType, id);
    if (thingType == "Item") return format("dlc/thumbnail/item/%d.png", id);
    if (thingType == "Passiveskill") return format("dlc/weapon/small/%05d.png", id);
    if (thingType == "Rune") return format("dlc/forcechip/small/%05d.png", id);
    // Currencies use fixed icons, and every branch of the switch returns; an id without an icon,
    // such as 4, gets the not-found picture.
    if (thingType == "Currency") {
        switch (id) {
            case 1: return "bic/misc/icon/coin.png";
            case 2: return "bic/misc/icon/gold.png";
            case 3: return "bic/misc/icon/medal.png";
            case 5: return "bic/misc/icon/stone.png";
            default: return kThumbnailNotFound;
        }
    }
    return format("dlc/thumbnail/%s/%d.png", thingType, id);
}

// Tries the path for the type first, then the not-found picture, then a bare sprite.
engine::Sprite* createThingThumbnail(int id, const std::string& thingType) {
    engine::Sprite* sprite = engine::Sprite::create(thingThumbnailPath(id, thingType));
    if (!sprite) sprite = engine::Sprite::create(kThumbnailNotFound);
    if (!sprite) sprite = engine::Sprite::create();
    return sprite;
}

// Covers the node with a white layer of display size that fades out over one second. The callback
// is called on the node itself after the fade, and the ReleaseAction step comes last.
void Flash(engine::Node* node, engine::SEL_CallFunc callback) {
    if (!node) return;
    engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), getDisplayWD(),
                                                           getDisplayHT());
    if (!layer) return;
    node->addChild(layer);
    engine::FiniteTimeAction* steps[3] = {engine::FadeOut::create(1.0f), nullptr, ReleaseAction::create()};
    if (callback) steps[1] = engine::CallFunc::create(node, callback);
    // The action list ends at the first null, so passing an empty callback step through would cut
    // off the ReleaseAction behind it; hence the two separate calls.
    if (steps[1])
        layer->runAction(engine::Sequence::create(steps[0], steps[1], steps[2], nullptr));
    else
        layer->runAction(engine::Sequence::create(steps[0], steps[2], nullptr));
}

// The device type is kept in Utilities, not in MiscState, so it has to be reset separately.
void resetState() {
    state() = MiscState();
    Utilities::setDeviceType(-1);
}

// ---- random numbers ----

int randInt(int n) {
    // Guards the remainder below against division by zero; for a positive n, a draw of 17 with n =
    // 5 gives 2.
    if (n <= 0) return 0;
    return static_cast<int>(engine::Random::shared().next() % n);
}

// A draw of 0 gives 0.0 and a draw of 2147483647 gives 1.0, so the upper end is included.
float randReal() { return static_cast<float>(engine::Random::shared().next()) / 2147483647.0f; }

}  // namespace misc

// ---- CustomFadeIn ----

CustomFadeIn* CustomFadeIn::create(float duration) {
    auto* action = new CustomFadeIn();
    if (action->initWithDuration(duration)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

// With t running from 0 to 1, opacity climbs to 180 rather than the full 255, so the node stays
// partly see-through; halfway it is 90.
void CustomFadeIn::update(float t) {
    engine::Node* target = getTarget();
    if (!target) return;
    target->setOpacity(static_cast<uint8_t>(static_cast<int>(t * 180.0f)));
}

// Carries over the duration alone; the copy has no target and starts from the beginning.
CustomFadeIn* CustomFadeIn::copy() { return CustomFadeIn::create(getDuration()); }
