// Shared set-up of the result screen tests: the battle tests' environment
// (content pack, master data, headless application, a player logged into the
// local game server's rules), a stand-in battle scene to lay the result over,
// and builders of the battle's got things and of answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <picojson.h>

#include "Battle/BattleQuestEntry.h"
#include "Battle/BattleResultScene.h"
#include "Battle/RaidResultScene.h"
#include "Data/QuestRescueUserManager.h"
#include "Data/QuestStatusManager.h"
#include "Tutorial/TutorialLayer.h"
#include "battle_scene/BattleSceneTestSupport.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"
#include "support/SceneName.h"

namespace resulttest {

struct Got {
    const char* type;
    int id;
    int quantity;
};

// The battle's got-things dictionary: kind -> array of {"id", "quantity"} texts.
inline engine::Dictionary* gotThings(const std::vector<Got>& things) {
    engine::Dictionary* out = engine::Dictionary::create();
    for (const Got& g : things) {
        auto* list = dynamic_cast<engine::Array*>(out->objectForKey(g.type));
        if (!list) {
            list = engine::Array::create();
            out->setObject(list, g.type);
        }
        engine::Dictionary* entry = engine::Dictionary::create();
        entry->setObject(engine::String::create(std::to_string(g.id)), "id");
        entry->setObject(engine::String::create(std::to_string(g.quantity)), "quantity");
        list->addObject(entry);
    }
    return out;
}

inline picojson::value parse(const std::string& text) {
    picojson::value v;
    std::string error = picojson::parse(v, text);
    EXPECT_TRUE(error.empty()) << error << " in " << text;
    return v;
}

// An answer of "quest/out": the player's level and experience after it, the
// first-clear count and the two rewards (JSON texts, "false" for none).
inline picojson::value answer(int level, int exp, int clearedCount, const std::string& stageReward = "false",
                              const std::string& areaReward = "false", const std::string& extra = "") {
    return parse("{\"playerdata\": {\"playerstatus\": {\"level\": " + std::to_string(level) +
                 ", \"exp\": " + std::to_string(exp) +
                 ", \"action_point\": 10, \"action_point_limit\": 10}}, \"rewards\": {\"queststagethings\": " +
                 stageReward + ", \"questareaachievedthings\": " + areaReward +
                 "}, \"playerqueststory\": {\"cleared_count\": " + std::to_string(clearedCount) + "}" + extra + "}");
}

class ResultEnvironment : public battlescenetest::BattleEnvironment {
public:
    ResultEnvironment() {
        TutorialDirector::sharedInstance()->setProgress(10, 2047);
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(picojson::value(), picojson::value());
    }
    ~ResultEnvironment() {
        QuestRescueUserManager::sharedInstance()->initWithJsonValue(picojson::value(), picojson::value());
        TutorialDirector::sharedInstance()->setProgress(0, 0);
    }

    void select(const BattleQuestKey& key) { ASSERT_TRUE(BattleQuestEntry::prepare(key)); }

    // A request of the logged-in player to the local server's rules; its answer.
    robolane_server::Answer serve(const std::string& method, const std::string& path, const std::string& body = "") {
        int64_t player = 0;
        robolane_server::Answer refused;
        EXPECT_TRUE(game->authenticate("battle-device", "battle-password", true, player, refused));
        return game->handle(method, path, {}, body.empty() ? robolane_server::Json() : parse(body), player);
    }

    // A plain scene standing for the battle, running.
    engine::Scene* openBattleStandIn() {
        engine::Scene* battle = engine::Scene::create();
        app->director()->runWithScene(battle);
        app->stepFrame();
        return battle;
    }
    BattleResultLayer* openResult(const picojson::value& answer, engine::Dictionary* things, int element = 0,
                                  bool raidEncount = false) {
        // The things outlive the frame that opens the stand-in.
        if (things) things->retain();
        engine::Scene* battle = openBattleStandIn();
        BattleResultScene* scene = BattleResultScene::createWithJsonValue(answer, things, element, raidEncount);
        if (things) things->release();
        if (!scene) return nullptr;
        battle->addChild(scene, 10000);
        return scene->getLayer();
    }
    RaidBattleResultLayer* openRaidResult(const picojson::value& answer) {
        engine::Scene* battle = openBattleStandIn();
        RaidBattleResultScene* scene = RaidBattleResultScene::createWithJsonValue(answer, nullptr, 0);
        if (!scene) return nullptr;
        battle->addChild(scene, 10000);
        return scene->getLayer();
    }
    // Frames until `done` (at most `frames`); true when it came.
    bool runUntil(const std::function<bool()>& done, int frames = 60 * 30) {
        for (int n = 0; n < frames; ++n) {
            if (done()) return true;
            app->stepFrame();
        }
        return done();
    }
    void tapScreen() { app->tap(misc::getScreenCenter()); }
    // The screen name of the scene that replaces the battle (next or running).
    std::string nextScreen() const {
        engine::Director* director = app->director();
        engine::Scene* scene = director->getNextScene() ? director->getNextScene() : director->getRunningScene();
        return scene ? testsupport::sceneName(scene) : std::string();
    }
};

// The node of type T under `node` (itself included) passing `pick`.
template <class T>
T* find(engine::Node* node, const std::function<bool(T*)>& pick = nullptr) {
    if (!node) return nullptr;
    if (auto* t = dynamic_cast<T*>(node))
        if (!pick || pick(t)) return t;
    for (engine::Node* child : node->getChildren())
        if (T* found = find<T>(child, pick)) return found;
    return nullptr;
}

}  // namespace resulttest
