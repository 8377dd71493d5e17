/*
 * Hooks the base screens into the shared scene navigation and the footer, and wraps their creation
 * and the core timer so that callers need none of the base classes.
 */
#include "Base/BaseRoad.h"

#include "Base/AnotherBaseScene.h"
#include "Base/BaseBgLayer.h"
#include "Base/BaseScene.h"
#include "Base/OrbicoreDirector.h"
#include "Data/Player.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"

namespace BaseRoad {

engine::Scene* createAnotherBaseScene(PlayerModel* player) { return AnotherBaseScene::create(player); }

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationBase, "BaseScene", [](int friendGauge) -> engine::Scene* {
        // Without a gauge argument the last stored value stays; it is set before the scene exists
        // because the layer builds its gauge from it.
        if (friendGauge != SceneRoad::kNoArgument) BaseScene::m_friendGauge = friendGauge;
        return BaseScene::create(false);
    });
    HeaderFooterLayer::setBaseChargedRule([] {
        // Asked anew on each call, so the rule follows the current player.
        std::string userId = Player::sharedInstance()->getUserId();
        return OrbicoreDirector::sharedInstance()->getLevel(userId) == OrbicoreDirector::kMaxLevel;
    });
}

void restoreCoreTimer(const std::string& playerId) {
    OrbicoreDirector* core = OrbicoreDirector::sharedInstance();
    // The load takes no id, so the owner is named first.
    core->setOwnerPlayerId(playerId);
    core->loadFromLocalStorage();
    core->debugLog();
}

engine::Node* createBackground(int baseLevel, int equipmentLevel, int corePattern, bool backlight) {
    BaseBgLayer* background = BaseBgLayer::createWithLevels(baseLevel, equipmentLevel, corePattern);
    if (background) background->updateBacklight(backlight);
    return background;
}

}  // namespace BaseRoad
