// Shared helpers of every screen: layout in the 960 x 640 design space,
// sound effects and music by number, ready-made buttons, unit and thing
// pictures, the white flash, random numbers and the device type.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/ActionInterval.h"

namespace engine {
class ControlButton;
class Node;
class Sprite;
}  // namespace engine

namespace misc {

// ---- geometry (design space 960 x 640, origin at the lower left) ----

// Fraction of the screen (0.5 = middle) to display coordinates.
float getScreenWD(float f);
float getScreenHT(float f);
// Design coordinates (0..960, 0..640) to display coordinates.
float getScreenX(float x);
float getScreenY(float y);
engine::Vec2 getScreenXY(float x, float y);
// Offsets and sizes inside a parent node (the border does not count).
float getScreenXIgnoredBorder(float x);
float getScreenYIgnoredBorder(float y);
engine::Vec2 getScreenXyIgnoredBorder(float x, float y);
// Scales picture and font sizes by screen width / 960.
float getScreenRate(float f);
engine::Vec2 getScreenXYRate(float f);
engine::Vec2 getScreenCenter();

float getScreenWD();
float getScreenHT();
float getDisplayWD();
float getDisplayHT();
float getSceneFadeTime();

// Set once by start-up.
void setDisplaySize(int width, int height);
void setScreenSize(int width, int height);

// 0 Apple phone, 1 tablet with 1024 x 768 design, 2 tablet with 2048 x 1536
// design, 3 Android; any other value is stored as -1.
void setDeviceType(int type);
int getDeviceType();
void setIsNotRetinaIpad(bool flag);
bool getIsNotRetinaIpad();

// ---- sound ----

// Number of common effects preloaded by initSe(), and their numbers in order.
constexpr int kPreloadedSeCount = 19;
extern const int kPreloadedSe[kPreloadedSeCount];

// Preloads the common effects and sets the effects volume to 0.9.
void initSe();
// Plays "dlc/se/%04d.mp3" (or "dlc/se/voice/%03d.mp3" for a voice).
// Answers the stream id, or -1 when effects are disabled.
int playSe(int number, bool loop = false, bool voice = false);
void stopSe(int streamId);
// Plays "dlc/bgm/%04d.mp3" unless music is disabled or this number is the
// current one; remembers the path under the settings key "bgm".
void playBgm(int number, bool loop = true);
// Stops the music and releases its data; the current number is kept.
void stopBgm();
// true pauses the music; false resumes it when music is enabled.
void pauseBgm(bool pause);
int getBgm();
void setSeEnabled(bool flag);
bool getSeEnabled();
void setBgmEnabled(bool flag);
bool getBgmEnabled();

// Settings key of the last music path started by playBgm.
constexpr const char* kBgmKey = "bgm";

// ---- buttons (autoreleased control buttons) ----

// Invisible touch area of the given size.
engine::ControlButton* createControlButton(const engine::Size& size);
// Text on the button plate, black; the plate fits the label.
engine::ControlButton* createControlButton(const std::string& text, float fontSize);
// Text on the button plate, black, of the given size.
engine::ControlButton* createControlButton(const std::string& text, float fontSize,
                                           const engine::Size& size);
engine::ControlButton* createControlButton(const std::string& image);
engine::ControlButton* createControlButton(const std::string& image, const std::string& disabledImage);
engine::ControlButton* createControlButton(const std::string& image, const engine::Vec2& point);
engine::ControlButton* createControlButton(const std::string& image, const engine::Rect& rect);
engine::ControlButton* createControlButton(const std::string& image, const std::string& text,
                                           float fontSize, const engine::Color3B& colour);
engine::ControlButton* createControlButton(const std::string& image, const std::string& text,
                                           const std::string& disabledImage, float fontSize,
                                           const engine::Color3B& colour);

// ---- pictures and effects ----

// "dlc/chara/picture/%05d.png", or the unit not-found picture.
engine::Sprite* createUnitSprite(int cardId);
// The picture file of a thing (see thingThumbnailPath), falling back to the
// not-found thumbnail.
engine::Sprite* createThingThumbnail(int id, const std::string& thingType);
// The file createThingThumbnail tries first.
std::string thingThumbnailPath(int id, const std::string& thingType);

// A white display-sized layer on `node` fading out over 1 s, then `callback`
// on `node`, then the layer's removal.
void Flash(engine::Node* node, engine::SEL_CallFunc callback);

// Back to the values before start-up: sizes 0, rate 1, device type -1,
// both sound flags on, no current music (tests).
void resetState();

// ---- random numbers (engine::Random::shared()) ----

// 0 .. n-1; answers 0 when n is not positive.
int randInt(int n);
// 0.0 .. 1.0 inclusive.
float randReal();

}  // namespace misc

// A fade-in that stops at opacity 180 of 255: at progress t the target's
// opacity is the whole part of t x 180.
class CustomFadeIn : public engine::FadeIn {
public:
    static CustomFadeIn* create(float duration);
    void update(float t) override;
    CustomFadeIn* copy() override;
};

// Timing traces; they do nothing.
class Profiler {
public:
    static void start() {}
    static void stamp(const std::string& label) {}
    static void dump(float threshold) {}
};
