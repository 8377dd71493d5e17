// The windows over one unit: each is a stand-in window until its screen is built.
#include "Home/MypageRoad.h"
#include "Unit/UnitRoad.h"

namespace UnitRoad {

engine::Layer* createUnitDetailLayer(const std::string& unitId, int /*opener*/) {
    if (unitId.empty()) return nullptr;
    return MypageRoad::createStandInWindow("UnitDetailLayer");
}

engine::Layer* createUnitReinforceLayer(const std::string& /*unitId*/, int kind, int /*from*/) {
    return MypageRoad::createStandInWindow(kind == 101 ? "UnitReinforceLayer(skill)" : "UnitReinforceLayer");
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
