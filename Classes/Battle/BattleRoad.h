// The battle's face to other areas: the registration of the battle of the
// selected quest and of the developer's battle check, reached by name
// (Misc/SceneRoad.h), and the skill cut-ins the developer's skill test
// screens play on the running scene.
#pragma once

namespace BattleRoad {

// Registers the battle screens reached by name (start-up).
void registerScenes();

// The command-skill cut-in of `skillId` (for one unit).
void playCommandSkillEffect(int skillId);
// The weapon-skill cut-ins of the five test entries (1, 1001) to (5, 1005).
void playWeaponSkillEffects();
// The team-skill cut-in of `skillId` with its members' pictures, the team
// skills read from the master data; nothing for a skill without members.
// The pictures made before are let go first.
void playTeamSkillEffect(int skillId);
// Lets the team-skill pictures go.
void clearTeamSkillPictures();

}  // namespace BattleRoad
