// Shared set-up of the friends tests: the lottery tests' environment (content
// pack, master data, headless application, local game server on demand) with
// devices to switch between on one server, the friend stores emptied, and
// helpers to find buttons by title.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Data/FriendManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Friend/FriendMenuScene.h"
#include "GameServer.h"
#include "Network/ApiManager.h"
#include "Network/NetworkConstants.h"
#include "gacha/GachaTestSupport.h"

namespace friendtest {

using hometest::findIn;
using hometest::parse;

class FriendEnvironment : public gachatest::GachaEnvironment {
public:
    explicit FriendEnvironment(bool headless = true) : GachaEnvironment(headless) {
        clearFriends();
        FriendMenuLayer::m_cachedLastTouchedIcon = FriendMenuLayer::kTagFriends;
    }
    ~FriendEnvironment() {
        clearFriends();
        FriendMenuLayer::m_cachedLastTouchedIcon = FriendMenuLayer::kTagFriends;
    }
    static void clearFriends() {
        FriendManager::sharedInstance()->removeFriendList();
        FriendManager::sharedInstance()->removeVisitorList();
        ApiManager::sharedInstance()->releaseGetMessageResult();
    }

    // The local game server at the lottery tests' day; `fixturePlayers` lets new accounts find its players.
    void startFriendServer(bool fixturePlayers = false) {
        robolane_server::ServerOptions options;
        options.dbPath = dataDir + "server-state.db";
        options.masterPath = dataDir + "Db/gamedata.db";
        options.tutorialDone = true;
        options.fixturePlayers = fixturePlayers;
        startServerWith(options);
        httplib::Client c("127.0.0.1", server->port());
        c.Post("/__control", "{\"time\":" + std::to_string(static_cast<long long>(gachatest::kDecember)) + "}",
               "application/json");
    }

    // Makes `name` the device the game runs on: its vendor id and its kept account password.
    // (Each device keeps its own settings: the ids it made a password for.)
    void useDevice(const std::string& name) {
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        if (!m_device.empty()) {
            m_passwords[m_device] = host.secrets[Constants::ACCOUNT_PASSWORD_SECRET];
            m_kept[m_device] = settings->getStringForKey("kept_identities");
        }
        m_device = name;
        host.vendorIdValue = name;
        if (m_passwords.count(name))
            host.secrets[Constants::ACCOUNT_PASSWORD_SECRET] = m_passwords[name];
        else
            host.secrets.erase(Constants::ACCOUNT_PASSWORD_SECRET);
        settings->setStringForKey("kept_identities", m_kept.count(name) ? m_kept[name] : std::string());
        NetworkManager::sharedInstance()->resetState();
        clearFriends();
    }
    // Signs the device up and logs in: the stores hold the answer.
    void signUp(const std::string& name) {
        useDevice(name);
        logIn();
    }

    // The buttons under a node whose title is `title`, depth first.
    static std::vector<engine::ControlButton*> buttonsTitled(engine::Node* node, const std::string& title) {
        std::vector<engine::ControlButton*> all, out;
        buttons(node, all);
        for (auto* b : all)
            if (b->getTitleForState(engine::ControlState::NORMAL) == title) out.push_back(b);
        return out;
    }
    // The dialog shown last on the running scene, or null.
    DialogLayer* topDialog() {
        DialogLayer* found = nullptr;
        if (!running()) return nullptr;
        for (engine::Node* child : running()->getChildren())
            if (auto* d = dynamic_cast<DialogLayer*>(child))
                if (!d->isRemoved()) found = d;
        return found;
    }
    std::string topDialogText() {
        DialogLayer* d = topDialog();
        return d && d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string();
    }
    // Presses the first button of the dialog on top (OK, or agree).
    bool pressDialog() {
        DialogLayer* d = topDialog();
        if (!d || !d->getFirstButton()) return false;
        d->onAgreeButtonClick();
        app->stepFrame();
        return true;
    }

private:
    std::string m_device;
    std::map<std::string, std::string> m_passwords;
    std::map<std::string, std::string> m_kept;  // each device's "kept_identities" setting
};

}  // namespace friendtest
