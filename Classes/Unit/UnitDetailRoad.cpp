// The windows over one unit.
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitEvolutionLayer.h"
#include "Unit/UnitIntroductionLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "Unit/UnitRoad.h"

namespace UnitRoad {

// Null when the id is empty or names no held unit, so a caller has to test the result before
// adding it, as UnitEditLayer::openDetail does.
engine::Layer* createUnitDetailLayer(const std::string& unitId, int opener) {
    return UnitDetailLayer::create(unitId, opener);
}

engine::Layer* createUnitReinforceLayer(const std::string& unitId, int kind, int from) {
    return UnitReinforceLayer::create(unitId, kind, from);
}

engine::Layer* createUnitEvolutionLayer(const std::string& unitId) { return UnitEvolutionLayer::create(unitId); }

engine::Layer* createUnitSellLayer(const std::vector<std::string>& selection) {
    return UnitSellLayer::create(selection);
}

engine::Layer* createUnitIntroductionLayer(int cardId) { return UnitIntroductionLayer::create(cardId); }
// This and unitProfile each hand out one field of what UnitIntroductionLayer::profileOf gives for
// the card id, so a caller gets the plain text without creating a layer.
std::string unitPosition(int cardId) { return UnitIntroductionLayer::profileOf(cardId).position; }
std::string unitProfile(int cardId) { return UnitIntroductionLayer::profileOf(cardId).profile; }

engine::Layer* createUnitSkillListLayer() { return UnitSkillListLayer::create(); }

}  // namespace UnitRoad
