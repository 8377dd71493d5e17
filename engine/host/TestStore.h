// The local test store: stands in for the platform store on a workstation and
// in tests. A purchase completes at once with a receipt signed with the test
// store's key (HMAC-SHA256), which the local game server checks with the same
// key from its own settings. No money changes hands.
//
// Receipt: {"data": TEXT, "signature": HEX}, TEXT being the JSON object
// {"orderId", "productId", "playerId", "purchaseTime"}.
#pragma once

#include <cstdint>
#include <string>

namespace engine {
namespace host {

class TestStore {
public:
    // How the store is named to the player.
    static constexpr const char* kName = "ローカルテストストア";
    // Environment variable naming the file that holds the signing key (its first line).
    static constexpr const char* kKeyFileVariable = "ROBOLANE_TEST_STORE_KEY_FILE";

    // The key from the file named by the environment; empty when there is none.
    static std::string keyFromEnvironment();
    static std::string readKeyFile(const std::string& path);

    // A signed receipt; empty when the key or the product id is empty.
    static std::string makeReceipt(const std::string& key, const std::string& orderId, const std::string& productId,
                                   const std::string& playerId, int64_t purchaseTimeMs);
    // A new order id ("TEST." and 16 random hex digits).
    static std::string newOrderId();
};

}  // namespace host
}  // namespace engine
