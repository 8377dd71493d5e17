/*
 * Decides what the unit list shows and changes, apart from its drawing. factsOf() gathers the
 * state of one unit from the stores, and the overlay and tap rules work on those facts alone. The
 * sale selection and the edited party belong to the caller and are changed in place, so the caller
 * must redraw the card afterwards.
 */
#include "Unit/UnitListRules.h"

#include <algorithm>

#include "Data/CommandSkillTemplate.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/Unit.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Platform/Utilities.h"
#include "Unit/UnitTexts.h"
#include "engine/base/Values.h"

namespace UnitListRules {

CardFacts factsOf(const Unit* unit) {
    CardFacts f;
    if (!unit) return f;
    f.level = unit->getLevel();
    f.maxLevel = unit->getMaxLevel();
    f.skillLevel = unit->getSkillLevel();
    UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId());
    CommandSkillTemplate* skill =
        t ? CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(t->getCommandSkillId()) : nullptr;
    // Without a command skill the limit is 1, so a unit at skill level 1 already counts as
    // finished: it shows the maximum text and its skill training does not open.
    f.skillLevelLimit = skill ? skill->getLevelLimit() : 1;
    f.hasEvolution = UnitEvolutionDataManager::sharedInstance()->getEvolutionUnit(unit->getCardId()) > 0;
    f.leader = unit->isLeader();
    f.locked = unit->getLock();
    f.inAnyParty = !DeckManager::sharedInstance()->getOrganaizedDeckList(unit->getUniqueId()).empty();
    return f;
}

std::string trainingOverlay(int mode, const CardFacts& f) {
    switch (mode) {
        // Each case is the counterpart of the one in opensOnTap(): a text appears exactly when the
        // tap opens nothing. Change both together.
        case 101: return f.level >= f.maxLevel ? JP::TXT_UNIT_MAX_LEVEL : "";
        case 102: return f.skillLevel >= f.skillLevelLimit ? JP::TXT_UNIT_MAX_SKILL : "";
        case 103: return f.hasEvolution ? "" : JP::TXT_UNIT_NO_EVOLUTION;
        default: return "";
    }
}

bool opensOnTap(int mode, const CardFacts& f) {
    switch (mode) {
        case 101: return f.level < f.maxLevel;
        case 102: return f.skillLevel < f.skillLevelLimit;
        case 103: return f.hasEvolution;
        default: return false;
    }
}

bool isSelected(const std::vector<std::string>& selection, const std::string& id) {
    return std::find(selection.begin(), selection.end(), id) != selection.end();
}

static void removeId(std::vector<std::string>& selection, const std::string& id) {
    // Removes every copy of the id, and leaves the selection as it was when the id is not in it.
    selection.erase(std::remove(selection.begin(), selection.end(), id), selection.end());
}

void tapForSale(std::vector<std::string>& selection, const std::string& id, const CardFacts& f) {
    // With ten units chosen, a tap on another one changes nothing, while a tap on a chosen one
    // frees a place. Party membership is not tested here but in dropUnsellable().
    if (f.leader || f.locked || static_cast<int>(selection.size()) >= kSellLimit) {
        removeId(selection, id);
        return;
    }
    if (isSelected(selection, id)) removeId(selection, id);
    else selection.push_back(id);
}

void dropUnsellable(std::vector<std::string>& selection, const std::string& id, const CardFacts& f) {
    if (f.leader || f.locked || f.inAnyParty) removeId(selection, id);
}

std::string saleOverlay(const std::vector<std::string>& selection, const std::string& id, const CardFacts& f) {
    // Comes first so that a chosen unit keeps its mark even when the selection is full.
    if (isSelected(selection, id)) return JP::TXT_UNIT_SELL_SELECTED;
    if (f.leader) return JP::TXT_UNIT_SELL_LEADER;
    if (f.locked) return JP::TXT_UNIT_SELL_LOCKED;
    if (static_cast<int>(selection.size()) < kSellLimit) return f.inAnyParty ? JP::TXT_UNIT_SELL_IN_PARTY : "";
    return JP::TXT_UNIT_SELL_FULL;
}

int tapForParty(Deck* party, const std::string& id) {
    if (!party || id.empty()) return -1;
    int slot = party->isDeckUnit(id);
    // Any answer outside 0..4 means the unit is not in this party.
    if (slot >= 0 && slot < kPartySlots) {
        party->removeDeckUnit(slot);
        return slot;
    }
    // Slots emptied earlier are refilled from the front: with slots 0 and 2 taken, the unit goes
    // to slot 1.
    for (int s = 0; s < kPartySlots; ++s) {
        if (party->getDeckUnit(s).empty()) {
            party->setDeckUnit(s, id);
            return s;
        }
    }
    return -1;
}

std::string partyRequestBody(int deckNo, const Deck* party) {
    engine::Dictionary* ids = engine::Dictionary::create();
    for (int s = 0; s < kPartySlots; ++s) {
        std::string id = party ? party->getDeckUnit(s) : std::string();
        // The key is the slot's own number, so gaps survive: units in slots 0 and 2 are sent as
        // "1" and "3".
        if (!id.empty()) ids->setObject(engine::String::create(id), std::to_string(s + 1));
    }
    engine::Dictionary* entry = engine::Dictionary::create();
    entry->setObject(engine::String::create(std::to_string(deckNo)), "deck_no");
    entry->setObject(ids, "playercard_ids");
    engine::Array* decks = engine::Array::create();
    // The body carries a list of parties, filled here with just one, whose number is sent as a
    // string.
    decks->addObject(entry);
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(decks, "decks");
    return Utilities::outputDictionary(body);
}

}  // namespace UnitListRules
