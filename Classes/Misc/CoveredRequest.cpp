/*
 * Puts the loading cover up before handing the request over, leaves a cover already showing as it
 * is, and passes the request's arguments on unchanged.
 */
#include "Misc/CoveredRequest.h"

#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Network/NetworkManager.h"

namespace misc {

void sendUnderCover(const std::string& url, int type, const std::string& body, const std::string& tag,
                    engine::Ref* target, engine::network::SEL_HttpResponse selector) {
    if (!LightLoadingLayer::isShow()) LightLoadingLayer::show(true, nullptr);
    NetworkManager::sharedInstance()->NetworkRequestMustArrive(url, type, body, tag, target, selector);
}

}  // namespace misc
