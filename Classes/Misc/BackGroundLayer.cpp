/*
 * Draws a fixed backdrop with a second picture above it and changes that picture's opacity on each
 * scheduled update. The counter sits at file level rather than in the layer, so a new layer picks
 * up the pulse where the last one left it.
 */
#include "Misc/BackGroundLayer.h"

#include <cmath>

#include "Misc/UiKitSupport.h"
#include "Misc/misc.h"

namespace {

int s_counter = 0;

}  // namespace

bool BackGroundLayer::init() {
    if (!engine::Layer::init()) return false;
    const engine::Size display(misc::getDisplayWD(), misc::getDisplayHT());
    engine::Node* backdrop = uikit::pictureOrPlaceholder(kBackdropPicture, display);
    backdrop->setPosition(misc::getScreenXY(480, 320));
    backdrop->setScale(1.15f);
    addChild(backdrop);
    engine::Node* pulse = uikit::pictureOrPlaceholder(kPulsePicture, display);
    pulse->setPosition(misc::getScreenXY(480, 320));
    pulse->setScale(1.15f);
    addChild(pulse, 0, kPulseTag);
    schedule(engine::schedule_selector(&BackGroundLayer::updateBackground));
    return true;
}

uint8_t BackGroundLayer::opacityAt(int counter) {
    // The sine keeps the value between 130 and 255, so it fits a byte: counter 1 gives 196,
    // counter 25 gives 254.
    double value = std::sin(counter * 0.0625) * 62.5 + 192.5;
    return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xffu);
}

void BackGroundLayer::updateBackground(float dt) {
    // After 100 comes 1; the sine has then run 6.25 radians, almost a full turn, so the restart
    // hardly shows.
    if (s_counter > 99) s_counter = 0;
    ++s_counter;
    if (engine::Node* pulse = getChildByTag(kPulseTag)) pulse->setOpacity(opacityAt(s_counter));
}

int BackGroundLayer::getCounter() { return s_counter; }
void BackGroundLayer::setCounter(int counter) { s_counter = counter; }
