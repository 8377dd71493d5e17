// The screens a won battle lays over itself: the quest result and the raid
// result. The battle builds them only through these two functions, so it
// does not depend on how they are made.
#pragma once

#include <picojson.h>

namespace engine {
class Dictionary;
class Scene;
}  // namespace engine

// What a won battle hands its result screen.
struct BattleResultInput {
    // The whole "quest/out" answer (an object).
    picojson::value answer;
    // The things the battle reported (never null; may be empty). A screen
    // that keeps it retains it.
    engine::Dictionary* things = nullptr;
    // The stage's element as the result pictures number it (0..4).
    int elementId = 0;
    // The answer met a raid boss (its "event" is an object; not for raids).
    bool raidEncount = false;
    // The battle's counters at its end.
    int rewards[4] = {0, 0, 0, 0};  // skill stones, gold, material, custom parts
    int raidPoints = 0;             // raids: the points (the report carried them x 100)
    int continueCount = 0;
    int rescueCount = 0;
    float transitTime = 0.0f;  // the battle clock (elapsed; raids: remaining)
};

namespace BattleResultRoad {

// The result of a won quest, to be added to the battle layer.
engine::Scene* createBattleResultScene(const BattleResultInput& input);
// The result of a raid battle (quest category 6), to be added to the battle layer.
engine::Scene* createRaidBattleResultScene(const BattleResultInput& input);

}  // namespace BattleResultRoad
