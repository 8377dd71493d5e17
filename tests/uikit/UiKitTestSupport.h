// Shared set-up of the UI kit tests: the kit environment (files, audio,
// host, clock, settings), a headless app with a running scene, a recording
// web view, and the dialog hooks put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Ref.h"
#include "engine/host/WebView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "kit/KitTestSupport.h"

namespace uikittest {

// Counts calls of its handlers; a plain engine object usable as a callback target.
class Probe : public engine::Ref {
public:
    static Probe* make() {
        Probe* probe = new Probe();
        probe->autorelease();
        return probe;
    }
    void agree() { calls.push_back("agree"); }
    void disagree() { calls.push_back("disagree"); }
    void handler() { calls.push_back("handler"); }
    void other() { calls.push_back("other"); }
    void text(engine::Ref* object) {
        auto* s = dynamic_cast<engine::String*>(object);
        calls.push_back("text:" + (s ? s->getString() : std::string("?")));
    }
    std::vector<std::string> calls;
};

// A layer that claims every touch at a priority and counts them.
class TouchCounter : public engine::Layer {
public:
    static TouchCounter* make(int priority) {
        TouchCounter* layer = new TouchCounter();
        layer->init();
        layer->autorelease();
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        return layer;
    }
    bool ccTouchBegan(engine::Touch*, engine::Event*) override {
        ++began;
        return true;
    }
    int began = 0;
};

class UiKitTest : public ::testing::Test {
protected:
    UiKitTest() {
        kittest::KitEnvironment::useAndroidScreen();
        engine::host::WebView::setCurrent(&web);
        DialogLayer::resetHooks();
        DialogLayer::hooks().exitProgram = [this] { ++exits; };
        DialogLayer::hooks().openStorePage = [this](const std::string& url) { storePages.push_back(url); };
        DialogLayer::hooks().tutorialEvent = [this](const std::string& name) { tutorialEvents.push_back(name); };
        engine::EditBox::setKeyboardHook(nullptr);
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        app.stepFrame();
    }
    ~UiKitTest() override {
        DialogLayer::resetHooks();
        engine::host::WebView::setCurrent(nullptr);
        engine::EditBox::setKeyboardHook(nullptr);
    }

    // Replaces the running scene and steps one frame so the swap happens.
    engine::Scene* replaceScene() {
        engine::Scene* next = engine::Scene::create();
        engine::Director::getInstance()->replaceScene(next);
        app.stepFrame();
        scene = next;
        return next;
    }

    // Sound files played so far (the number part, e.g. "9005").
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (const auto& call : env.audioCalls(engine::RecordingAudioBackend::Kind::PlayEffect)) {
            std::string path = call.path;
            std::size_t slash = path.rfind('/');
            std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
            std::size_t dot = name.rfind('.');
            std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
            if (path.find("/voice/") != std::string::npos) stem = "voice" + stem;
            out.push_back(stem);
        }
        return out;
    }

    // Taps the centre of a node (world space).
    void tapNode(engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        app.tap(node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
    }

    kittest::KitEnvironment env;
    engine::host::RecordingWebView web;
    engine::HeadlessApp app;
    engine::Scene* scene = nullptr;
    int exits = 0;
    std::vector<std::string> storePages;
    std::vector<std::string> tutorialEvents;
};

}  // namespace uikittest
