/*
 * Previews the base background under four settings that buttons step through. Each handler changes
 * one setting and calls rebuild(), which replaces the background and rewrites the button titles
 * from the members. init() creates the buttons first and then calls rebuild() once for the first
 * picture.
 */
#include "Others/BaseBgTestScene.h"

#include <cstdio>

#include "Base/BaseRoad.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr int kBackgroundTag = 30;

std::string formatted(const char* format, int value) {
    // snprintf cuts anything beyond 127 characters, so a longer format needs a larger buffer.
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}
}  // namespace

bool BaseBgTestLayer::init() {
    // Set ahead of the base init() so that the value is already in place when that runs.
    m_greyBackground = false;
    if (!DeveloperTestLayer::init()) return false;
    using L = BaseBgTestLayer;
    m_buttons[0] = addButton(lightText(), 480, 110, engine::cccontrol_selector(&L::onPushedLight), 24, 5);
    m_buttons[1] = addButton(coreText(), 480, 80, engine::cccontrol_selector(&L::onPushedCore), 24, 5);
    m_buttons[2] = addButton(equipmentText(), 480, 50, engine::cccontrol_selector(&L::onPushedEquipment), 24, 5);
    m_buttons[3] = addButton(baseText(), 480, 20, engine::cccontrol_selector(&L::onPushedBase), 24, 5);
    addButton("戻る", 800, 20, engine::cccontrol_selector(&L::onPushedBack), 32, 5);
    rebuild();
    return true;
}

std::string BaseBgTestLayer::lightText() const {
    return std::string("オルビコアの後ろの光: ") + (m_light ? "あり" : "なし");
}
std::string BaseBgTestLayer::coreText() const { return formatted("オルビコアのパターン: %d/4", m_core); }
std::string BaseBgTestLayer::equipmentText() const { return formatted("装備開発設備のパターン: %d/4", m_equipment); }
std::string BaseBgTestLayer::baseText() const { return formatted("基地のパターン: %d/4", m_base); }

void BaseBgTestLayer::rebuild() {
    removeChildByTag(kBackgroundTag);
    // Steps 1 to 4 become levels 1, 16, 31 and 46, for example 3 * 15 - 14 = 31. The core pattern
    // is passed on unchanged as 0 to 3.
    if (engine::Node* background = BaseRoad::createBackground(m_base * 15 - 14, m_equipment * 15 - 14, m_core, m_light))
        addChild(background, 0, kBackgroundTag);
    const std::string titles[4] = {lightText(), coreText(), equipmentText(), baseText()};
    for (int i = 0; i < 4; ++i)
        if (m_buttons[i]) m_buttons[i]->setTitleForState(titles[i], engine::ControlState::NORMAL);
}

void BaseBgTestLayer::onPushedLight(engine::Ref*, engine::ControlEvent) {
    m_light = !m_light;
    rebuild();
}
void BaseBgTestLayer::onPushedCore(engine::Ref*, engine::ControlEvent) {
    m_core = (m_core + 1) % 4;
    rebuild();
}
void BaseBgTestLayer::onPushedEquipment(engine::Ref*, engine::ControlEvent) {
    // Runs 1, 2, 3, 4 and back to 1, as 4 % 4 + 1 is 1. Zero must not occur, because rebuild()
    // would turn it into level -14.
    m_equipment = m_equipment % 4 + 1;
    rebuild();
}
void BaseBgTestLayer::onPushedBase(engine::Ref*, engine::ControlEvent) {
    m_base = m_base % 4 + 1;
    rebuild();
}
