/*
 * Runs the link step first, then lets each area register its own scenes. A new area needs both its
 * include and its call here, or its scenes stay unknown to lookups by name.
 */
#include "Screens.h"

#include "Base/BaseRoad.h"
#include "Battle/BattleRoad.h"
#include "Friend/FriendRoad.h"
#include "Gacha/GachaRoad.h"
#include "Home/MypageRoad.h"
#include "Misc/LowerLayerLinks.h"
#include "Mission/MissionRoad.h"
#include "Others/OthersRoad.h"
#include "Title/TitleRoad.h"
#include "Tutorial/TutorialRoad.h"
#include "Unit/UnitRoad.h"

void registerScreens() {
    misc::linkLowerLayers();
    BaseRoad::registerScenes();
    BattleRoad::registerScenes();
    FriendRoad::registerScenes();
    GachaRoad::registerScenes();
    MissionRoad::registerScenes();
    MypageRoad::registerScenes();
    OthersRoad::registerScenes();
    TitleRoad::registerScenes();
    TutorialRoad::registerScenes();
    UnitRoad::registerScenes();
}
