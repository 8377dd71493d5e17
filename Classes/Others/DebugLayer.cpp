/*
 * Puts a small white box with the platform's free memory text on a node. init() fills the label
 * once and schedules refresh(), which asks the host again every second.
 */
#include "Others/DebugLayer.h"

#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/host/Host.h"
#include "engine/text/LabelTTF.h"

bool DebugLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Size size(misc::getDisplayWD() / 6, misc::getDisplayHT() / 6);
    engine::LayerColor* box = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), size.width, size.height);
    // Without the box there is nothing to hold the label, so creation fails; a missing label is
    // tolerated and refresh() checks for it.
    if (!box) return false;
    box->setAnchorPoint(engine::Vec2(1, 1));
    addChild(box, 0);
    m_label = engine::LabelTTF::create(getFreeMemory(), Constants::FONT_RODIN_NTLG_PRO_EB, 30);
    if (m_label) {
        m_label->setColor(engine::Color3B(0, 0, 0));
        m_label->setAnchorPoint(engine::Vec2(0.5f, 1));
        m_label->setPosition(size.width * 0.5f, size.height);
        box->addChild(m_label, 1);
    }
    schedule(engine::schedule_selector(&DebugLayer::refresh), 1.0f);
    return true;
}

// Returns null for a null node or a failed creation. The node holds the layer, so the returned
// pointer is valid only while it stays attached.
DebugLayer* DebugLayer::setDebugLayer(engine::Node* node) {
    if (!node) return nullptr;
    DebugLayer* layer = create();
    if (layer) node->addChild(layer, 10);
    return layer;
}

std::string DebugLayer::getFreeMemory() { return engine::host::Host::current()->freeMemoryText(); }

void DebugLayer::refresh(float) {
    if (m_label) m_label->setString(getFreeMemory());
}
