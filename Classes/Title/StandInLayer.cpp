#include "Title/StandInLayer.h"

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"

StandInLayer* StandInLayer::create(const std::string& name) {
    auto* layer = new StandInLayer();
    if (!layer->initWithName(name)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool StandInLayer::initWithName(const std::string& name) {
    if (!engine::Layer::init()) return false;
    m_name = name;
    if (ZVLabel* label = ZVLabel::create(name, misc::getScreenRate(32.0f))) {
        label->setPosition(misc::getScreenCenter());
        addChild(label);
    }
    return true;
}

std::string StandInLayer::describeSelf() const { return "stand-in " + m_name; }

void addStandInLayer(engine::Node* scene, const std::string& name) {
    if (!scene) return;
    if (StandInLayer* layer = StandInLayer::create(name)) scene->addChild(layer);
}
