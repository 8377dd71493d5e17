// Every way into and out of the unit screens goes through these factories:
// the unit list in its modes, party editing, the windows laid over them
// (detail, training, customisation, sale, profile) and the screens of the
// equipment and the item rank-up, which lead back to where they were opened.
//
// The list side (unit list, party editing, sort popup, auto formation) is
// made in UnitRoad.cpp; the windows over one unit (detail, training,
// customisation, sale, profile, skill list) in UnitDetailRoad.cpp.
#pragma once

#include <string>
#include <vector>

namespace engine {
class Layer;
class Scene;
}  // namespace engine

namespace UnitRoad {

// Registers the unit list, reached by name (start-up).
void registerScenes();

// ---- screens (scenes) ----

// The unit list in `mode` (100 detail ... 104 sale); footer and others menu use 100.
engine::Scene* createUnitListScene(int mode);
// The unit list in its party mode (105) for party `deckNo` (1..7); `fromPartySelection`
// 1 when party editing came from mission preparation; `unitId` not empty opens its detail.
engine::Scene* createUnitListSceneFromUnitEdit(int deckNo, int fromPartySelection, const std::string& unitId);
// The unit list in `mode` with the detail of `unitId` open (the equipment list's way back).
engine::Scene* createUnitListSceneFromEquipment(const std::string& unitId, int mode);
// Party editing on page `page` (1..7) opened from the others menu.
engine::Scene* createUnitEditScene(int page, const std::string& unitId);
// Party editing on page `page` opened from mission preparation (`flag` 1).
engine::Scene* createUnitEditSceneFromPartySelection(int page, int flag, const std::string& unitId);

// The equipment list of `equipmentClass` (0 weapons, 1 force chips) for the unit
// `unitId`, opened from `from` (the opener values of the unit detail: 2..9).
// Its back button leads to `createEquipmentWayBack(unitId, from)`.
engine::Scene* createEquipmentListScene(int equipmentClass, const std::string& unitId, int from);
// Where the equipment list opened from `from` goes back to (null for values that lead nowhere).
engine::Scene* createEquipmentWayBack(const std::string& unitId, int from);
// The item unit chooser of the rank-up with items (`itemId`), with `unitId`'s detail open.
engine::Scene* createItemUnitListScene(int itemId, const std::string& unitId);

// ---- windows over a screen (the caller adds them as its child) ----

// Opener values of the unit detail.
enum DetailOpener {
    kDetailFromUnitList = 0,
    kDetailFromPartyListSelection = 1,  // unit list in party mode, party editing from mission preparation
    kDetailFromPartyList = 2,           // unit list in party mode, party editing from the others menu
    kDetailFromPartySlotPress = 3,      // party editing, a one-second press on a slot
    kDetailFromUnitEditSelection = 4,   // party editing from mission preparation
    kDetailFromUnitEdit = 5,            // party editing from the others menu
    kDetailFromEquipTarget = 6,
    kDetailFromItemUnitList = 7,
    kDetailFromHomeLeader = 8,
    kDetailFromHomeReturn = 9,
};

// The detail of the held unit `unitId` (null when the id is empty or unknown).
engine::Layer* createUnitDetailLayer(const std::string& unitId, int opener);
// Level training (`kind` 100) or skill training (101) of `unitId`; `from` 0 the unit list, 1 the detail.
engine::Layer* createUnitReinforceLayer(const std::string& unitId, int kind, int from);
// Customisation of `unitId`.
engine::Layer* createUnitEvolutionLayer(const std::string& unitId);
// The sale confirmation of the units `selection` (playercard ids, in selection order).
engine::Layer* createUnitSellLayer(const std::vector<std::string>& selection);
// The profile of the card `cardId`.
engine::Layer* createUnitIntroductionLayer(int cardId);
// The skill list.
engine::Layer* createUnitSkillListLayer();
// Opens the automatic-formation pop-up above the running scene.
void showAutoFormation();
// The profile texts of the card `cardId`: its managerial position and its
// profile ("" when missing).
std::string unitPosition(int cardId);
std::string unitProfile(int cardId);

}  // namespace UnitRoad
