// What the equipment list and the equip-target picker share around their
// "card/equip" request and their cards: sending the request, taking its
// answer, reloading the cards in place and the delayed hide of an overlay.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpResponse.h"

namespace engine {
class TableView;
}
class LightLoadingLayer;

namespace EquipmentKit {

constexpr const char* kTagEquip = "EQUIP_CHIP";
constexpr const char* kPathEquip = "card/equip";

// PUT card/equip under the busy overlay (misc::sendUnderCover): a request
// still out is waited for, then it goes (always true).
bool sendEquip(const std::string& body, engine::Ref* target, engine::network::SEL_HttpResponse selector);
// Hides the overlay and hands the answer's fittings to their stores; on failure the transport's error
// dialog, nothing changes (false).
bool takeEquipAnswer(engine::network::HttpResponse* response);
// Rebuilds every card where the row stands.
void reloadInPlace(engine::TableView* table);
// Hides the overlay `mine` put up, never another's.
void hideOwnOverlay(engine::WeakRef<LightLoadingLayer>& mine);

}  // namespace EquipmentKit
