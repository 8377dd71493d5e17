// Shared set-up of the lottery tests: the unit growth tests' environment (the
// content pack, the master data, a headless application, the local game
// server on demand), the clock and the server's time at a day in December
// 2026, and helpers to find buttons and texts.
#pragma once

#include <httplib.h>

#include <string>
#include <vector>

#include "Data/DbUtilities.h"
#include "Data/RecordValues.h"
#include "Gacha/GachaSfxJudge.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/TableView.h"
#include "Misc/ParticleLayer.h"
#include "Network/ApiManager.h"
#include "unit_detail/GrowthTestSupport.h"

namespace gachatest {

using growthtest::collectTexts;
using growthtest::showsText;
using hometest::findIn;
using hometest::parse;

// 2026-12-26 12:00:00 in Japan.
constexpr std::time_t kDecember = 1798254000;

class GachaEnvironment : public growthtest::GrowthEnvironment {
public:
    explicit GachaEnvironment(bool headless = true) : GrowthEnvironment(headless) {
        clock.set(kDecember);
        ApiManager::sharedInstance()->resetForTests();
        ParticleLayer::shared()->reset();
    }
    ~GachaEnvironment() {
        GachaSfxJudge::setRandomSource(nullptr);
        ApiManager::sharedInstance()->resetForTests();
        ParticleLayer::shared()->reset();
        ParticleLayer::sharedUI()->reset();
    }
    // The local game server with these options, answering the game's transport.
    void startServerWith(const robolane_server::ServerOptions& options) {
        server = std::make_unique<robolane_server::GameServer>(options);
        std::string error;
        ASSERT_TRUE(server->start(error)) << error;
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkManager::sharedInstance()->resetState();
        ServerConfig::setBaseUrl(server->baseUrl());
        engine::UserDefault::getInstance()->setStringForKey(
            Constants::SESSION_ID_KEY, Utilities::getSHA1WithString("fake-vendor-id 2026/12/26  0:00:00"));
    }
    // The local game server at the same day, with an account logged in.
    void startServerAndLogIn() {
        startServer();
        httplib::Client c("127.0.0.1", server->port());
        c.Post("/__control", "{\"time\":" + std::to_string(static_cast<long long>(kDecember)) + "}", "application/json");
        logIn();
    }

    // The control buttons under a node, depth first.
    static void buttons(engine::Node* node, std::vector<engine::ControlButton*>& out) {
        if (!node) return;
        if (auto* b = dynamic_cast<engine::ControlButton*>(node)) out.push_back(b);
        for (engine::Node* child : node->getChildren()) buttons(child, out);
    }
    static engine::ControlButton* buttonTagged(engine::Node* node, int tag) {
        std::vector<engine::ControlButton*> all;
        buttons(node, all);
        for (auto* b : all)
            if (b->getTag() == tag) return b;
        return nullptr;
    }
    // Presses the agree button of the dialog on top.
    bool agreeDialog() {
        DialogLayer* dialog = findIn<DialogLayer>(running());
        if (!dialog || !dialog->getFirstButton()) return false;
        tapNode(dialog->getFirstButton());
        app->stepFrame();
        return true;
    }
};

}  // namespace gachatest
