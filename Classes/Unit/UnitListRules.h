// The rules of the unit list that do not depend on drawing: what a card's
// overlay says in each mode, how a tap changes the sale selection and the
// edited party, and the party request's body.
#pragma once

#include <string>
#include <vector>

class Deck;
class Unit;

namespace UnitListRules {

constexpr int kSellLimit = 10;
constexpr int kPartySlots = 5;

// What the overlay rules need to know of one unit.
struct CardFacts {
    int level = 1;
    int maxLevel = 1;
    int skillLevel = 1;
    int skillLevelLimit = 1;
    bool hasEvolution = false;
    bool leader = false;
    bool locked = false;
    bool inAnyParty = false;
};

// The facts of a held unit from the stores (skill limit 1 without a command skill).
CardFacts factsOf(const Unit* unit);

// The overlay text of a card in modes 101 to 103 ("" when none).
std::string trainingOverlay(int mode, const CardFacts& facts);
// Whether a tap in mode 101..103 opens the training / customisation window.
bool opensOnTap(int mode, const CardFacts& facts);

// Sale: a tap on unit `id`. A leader, a locked unit or a full selection only
// drops the unit (when it was there); otherwise the id is toggled.
void tapForSale(std::vector<std::string>& selection, const std::string& id, const CardFacts& facts);
// Sale: building a card drops a leader, locked or party unit from the selection.
void dropUnsellable(std::vector<std::string>& selection, const std::string& id, const CardFacts& facts);
// Sale: the overlay of a card, first match ("" when none).
std::string saleOverlay(const std::vector<std::string>& selection, const std::string& id, const CardFacts& facts);
bool isSelected(const std::vector<std::string>& selection, const std::string& id);

// Party: a tap on `id`. Takes it out when it is in the party, else puts it in
// the lowest empty slot. Answers the slot (0..4) changed, or -1 when the party is full.
int tapForParty(Deck* party, const std::string& id);

// The body of PUT deck/organize for one party: only filled slots, keyed "1".."5".
std::string partyRequestBody(int deckNo, const Deck* party);

}  // namespace UnitListRules
