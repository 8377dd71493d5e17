/*
 * Carries the steps that equipment screens share around an equip request. The callback passed to
 * sendEquip has to call takeEquipAnswer, which takes the overlay down and brings the new fittings
 * into their stores.
 */
#include "Equipment/EquipmentKit.h"

#include "Data/AnswerRule.h"
#include "Equipment/EquipmentRules.h"
#include "Misc/CoveredRequest.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "engine/ui/TableView.h"

namespace EquipmentKit {

bool sendEquip(const std::string& body, engine::Ref* target, engine::network::SEL_HttpResponse selector) {
    misc::sendUnderCover(ServerConfig::domainUrl() + kPathEquip, 2, body, kTagEquip, target, selector);
    return true;
}

bool takeEquipAnswer(engine::network::HttpResponse* response) {
    LightLoadingLayer::hide();
    NetworkManager* network = NetworkManager::sharedInstance();
    picojson::value answer;
    // The checks stop at the first failure, so applyFittings runs only for an answer that the
    // others have passed.
    if (!network->onNetworkRequestComplete(response) || !Utilities::httpResponseToJSON(response, answer) ||
        !AnswerRule::accept(answer) || !EquipmentRules::applyFittings(answer)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return false;
    }
    return true;
}

void reloadInPlace(engine::TableView* table) {
    if (!table) return;
    // The position is read before the reload and put back without animation, as reloadData may
    // move the row.
    engine::Vec2 offset = table->getContentOffset();
    table->reloadData();
    table->setContentOffset(offset, false);
}

void hideOwnOverlay(engine::WeakRef<LightLoadingLayer>& mine) {
    LightLoadingLayer* overlay = mine.get();
    // Another overlay may have taken over since; then only the reference is dropped.
    if (overlay && LightLoadingLayer::sharedInstance() == overlay) LightLoadingLayer::hide();
    mine.reset();
}

}  // namespace EquipmentKit
