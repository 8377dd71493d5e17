#include "Others/InquiryLayer.h"

InquiryLayer* InquiryLayer::create() {
    auto* layer = new InquiryLayer();
    if (!layer->initAsWindow("InquiryLayer")) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
