// The windows over one unit; a stand-in window stands for one not built yet.
#include "Home/MypageRoad.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitRoad.h"

namespace UnitRoad {

engine::Layer* createUnitDetailLayer(const std::string& unitId, int opener) {
    return UnitDetailLayer::create(unitId, opener);
}

engine::Layer* createUnitReinforceLayer(const std::string& unitId, int kind, int from) {
    return UnitReinforceLayer::create(unitId, kind, from);
}

engine::Layer* createUnitEvolutionLayer(const std::string& /*unitId*/) {
    return MypageRoad::createStandInWindow("UnitEvolutionLayer");
}

engine::Layer* createUnitSellLayer(const std::vector<std::string>& selection) {
    if (selection.empty()) return nullptr;
    return MypageRoad::createStandInWindow("UnitSellLayer");
}

engine::Layer* createUnitIntroductionLayer(int /*cardId*/) {
    return MypageRoad::createStandInWindow("UnitIntroductionLayer");
}

engine::Layer* createUnitSkillListLayer() { return MypageRoad::createStandInWindow("UnitSkillListLayer"); }

}  // namespace UnitRoad
