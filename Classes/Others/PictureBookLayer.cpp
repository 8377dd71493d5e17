#include "Others/PictureBookLayer.h"

PictureBookLayer* PictureBookLayer::create() {
    auto* layer = new PictureBookLayer();
    if (!layer->initAsWindow("PictureBookLayer")) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
