#include "Others/UserAgreementLayer.h"

UserAgreementLayer* UserAgreementLayer::create() {
    auto* layer = new UserAgreementLayer();
    if (!layer->initAsWindow("UserAgreementLayer")) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}
