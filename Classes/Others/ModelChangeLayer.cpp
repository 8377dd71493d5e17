#include "Others/ModelChangeLayer.h"

ModelChangeLayer* ModelChangeLayer::create(MODEL_CHANGE_MODE mode) {
    auto* layer = new ModelChangeLayer();
    if (!layer->initAsWindow("ModelChangeLayer")) {
        delete layer;
        return nullptr;
    }
    layer->m_mode = mode;
    layer->autorelease();
    return layer;
}
