// Shared set-up of the story tests: the home tests' environment (content
// pack as the package, a private master database, a headless application
// on the fixed clock) with a story scene running, and helpers to tap, hold
// and swipe on it and to read what its balloons show.
#pragma once

#include <string>

#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"
#include "Misc/ZVLabel.h"
#include "Story/StoryScene.h"
#include "Story/StoryScript.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "home/HomeTestSupport.h"

namespace storytest {

class StoryEnvironment : public hometest::HomeEnvironment {
public:
    explicit StoryEnvironment(bool headless = true) : hometest::HomeEnvironment(headless) {
        QuestManager::sharedInstance()->initWithDB();
        QuestStatusManager::sharedInstance()->setQuestStatusWithJson(hometest::parse("[]"));
    }
    ~StoryEnvironment() { QuestStatusManager::sharedInstance()->setQuestStatusWithJson(hometest::parse("[]")); }

    // A story scene playing `script` (bytes), leading to `endType`.
    StoryLayer* play(const std::string& script, int endType = 99) {
        StoryScene* scene = StoryScene::create("no-such-story", endType);
        StoryLayer* layer = scene->getLayer();
        layer->load_script_bytes(script, endType);
        run(scene);
        return layer;
    }
    // The middle of the screen, away from the buttons.
    static engine::Vec2 middle() { return engine::Vec2(640.0f, 400.0f); }
    void tapScreen() {
        app->tap(middle());
        app->stepFrame();
    }
    void swipe(float riseDesign) {
        engine::Vec2 from = middle();
        app->touchBegan(1, from);
        app->touchEnded(1, engine::Vec2(from.x, from.y + misc::getScreenRate(riseDesign)));
        app->stepFrame();
    }
    void holdSkip(StoryLayer* layer) { app->touchBegan(7, centreOf(layer->getSkipButton())); }
    void releaseSkip(StoryLayer* layer) { app->touchEnded(7, centreOf(layer->getSkipButton())); }
    void pressBack(StoryLayer* layer) {
        app->tap(centreOf(layer->getBackButton()));
        app->stepFrame();
    }
    static engine::Vec2 centreOf(engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }
};

// The text typed into a balloon, character by character.
inline std::string typedText(engine::Node* balloon) {
    std::string text;
    if (!balloon) return text;
    for (engine::Node* child : balloon->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(child)) text += label->getString();
    return text;
}

inline ssTalk* talkAt(StoryLayer* layer, int index) { return dynamic_cast<ssTalk*>(layer->getStep(index)); }

}  // namespace storytest
