// Shared set-up of the unit screen tests: the home tests' environment (the
// placeholder content pack with its master database, a headless application,
// a scripted HTTP back end) with the master data loaded, and helpers to hold
// units and parties and to find nodes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Data/DeckManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/Player.h"
#include "Data/UnitManager.h"
#include "home/HomeTestSupport.h"

namespace unittest {

using hometest::HomeEnvironment;
using hometest::parse;

// The master data the unit screens read, from the content pack's database.
inline void loadUnitMasterData() { MasterDataLoader::loadAll(); }

// A "playercards" row.
inline std::string cardRow(const std::string& id, int cardId, int level = 1, int lock = 0, long createdAt = 1000,
                           int skillLevel = 1) {
    return "{\"id\":\"" + id + "\",\"card_id\":" + std::to_string(cardId) + ",\"level\":" + std::to_string(level) +
           ",\"skill_level\":" + std::to_string(skillLevel) + ",\"exp\":0,\"vigility_count\":0,\"created_at\":" +
           std::to_string(createdAt) + ",\"lock\":" + std::to_string(lock) + "}";
}

inline std::string rows(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + items[i];
    return out + "]";
}

// Party rows: party `deckNo` (1..7) holding `ids` in slots 1..
inline void holdParty(int deckNo, const std::vector<std::string>& ids) {
    std::vector<std::string> r;
    for (std::size_t s = 0; s < ids.size(); ++s)
        r.push_back("{\"deck_no\":" + std::to_string(deckNo) + ",\"no\":" + std::to_string(s + 1) +
                    ",\"playercard_id\":\"" + ids[s] + "\"}");
    DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(parse(rows(r))));
}

template <class T>
T* find(engine::Node* node, const std::function<bool(T*)>& pick = nullptr) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node))
        if (!pick || pick(t)) return t;
    for (engine::Node* child : node->getChildren())
        if (T* found = find<T>(child, pick)) return found;
    return nullptr;
}

template <class T>
void findAll(engine::Node* node, std::vector<T*>& out) {
    if (!node) return;
    if (auto* t = dynamic_cast<T*>(node)) out.push_back(t);
    for (engine::Node* child : node->getChildren()) findAll<T>(child, out);
}

}  // namespace unittest
