// Helpers shared by the scene-graph, director, scheduler, action and touch tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/HeadlessApp.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace scenetest {

// Event log shared by the test nodes of one case.
inline std::vector<std::string>& events() {
    static std::vector<std::string> log;
    return log;
}

// A node that logs its life-cycle hooks under a name.
class LoggingNode : public engine::Node {
public:
    static LoggingNode* create(const std::string& name) {
        auto* n = new LoggingNode();
        n->m_name = name;
        n->autorelease();
        return n;
    }
    ~LoggingNode() override { events().push_back(m_name + ".dtor"); }
    void onEnter() override {
        events().push_back(m_name + ".enter");
        Node::onEnter();
    }
    void onExit() override {
        events().push_back(m_name + ".exit");
        Node::onExit();
    }
    void cleanup() override {
        events().push_back(m_name + ".cleanup");
        Node::cleanup();
    }
    void tick(float dt) { events().push_back(m_name + ".tick"); }
    void update(float dt) override {
        dts.push_back(dt);
        events().push_back(m_name + ".update");
    }
    std::vector<float> dts;

private:
    std::string m_name;
};

// A running scene on a fresh headless app; frames of 0.1 s by default.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events().clear();
        scene = engine::Scene::create();
        app.director()->runWithScene(scene);
        app.stepFrame(kDt);
        ASSERT_EQ(app.runningScene(), scene);
    }
    void TearDown() override { events().clear(); }
    void step(int frames = 1) { app.runFrames(frames, kDt); }

    static constexpr float kDt = 0.1f;
    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
};

}  // namespace scenetest
