// Shared set-up of the shop screen tests: the lottery tests' environment with
// the local game server holding the test store's key, a desktop host whose
// test store signs with it, and the receipt queue emptied.
#pragma once

#include <filesystem>
#include <memory>

#include "Platform/GameHostEvents.h"
#include "Shop/PurchaseService.h"
#include "engine/host/Host.h"
#include "engine/host/desktop/DesktopHost.h"
#include "gacha/GachaTestSupport.h"

namespace shoptest {

constexpr const char* kStoreKey = "key-of-the-shop-tests";

class ShopEnvironment : public gachatest::GachaEnvironment {
public:
    ShopEnvironment() : host(dataDir + "host/") {
        host.setTestStoreKey(kStoreKey);
        engine::host::Host::setCurrent(&host);
        GameHostEvents::install();
        PurchaseService::sharedInstance()->resetForTests();
        std::filesystem::remove(PurchaseService::queuePath());
    }
    ~ShopEnvironment() {
        PurchaseService::sharedInstance()->resetForTests();
        std::filesystem::remove(PurchaseService::queuePath());
        engine::host::Host::setCurrent(nullptr);
        engine::host::Host::setEvents(nullptr);
    }
    void startShopServer() {
        robolane_server::ServerOptions options;
        options.dbPath = dataDir + "server-state.db";
        options.masterPath = dataDir + "Db/gamedata.db";
        options.tutorialDone = true;
        options.storeKey = kStoreKey;
        startServerWith(options);
        httplib::Client c("127.0.0.1", server->port());
        c.Post("/__control", "{\"time\":" + std::to_string(static_cast<long long>(gachatest::kDecember)) + "}",
               "application/json");
        logIn();
    }
    engine::host::DesktopHost host;
};

}  // namespace shoptest
