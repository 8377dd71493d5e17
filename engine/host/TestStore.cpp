/*
 * Reads the signing key and builds purchase receipts. makeReceipt serializes the order to JSON
 * text, signs that text with the key and wraps both in a second JSON object. Failures come back as
 * empty text.
 */
#include "engine/host/TestStore.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <fstream>

#include <picojson.h>

#include "engine/host/Digest.h"

namespace engine {
namespace host {

// Trailing blanks and a carriage return are cut, so a file with Windows line ends yields the same
// key. Leading blanks stay part of it.
std::string TestStore::readKeyFile(const std::string& path) {
    std::ifstream in(path);
    std::string key;
    if (!in || !std::getline(in, key)) return std::string();
    while (!key.empty() && (key.back() == '\r' || key.back() == ' ')) key.pop_back();
    return key;
}

std::string TestStore::keyFromEnvironment() {
    const char* path = std::getenv(kKeyFileVariable);
    return path && *path ? readKeyFile(path) : std::string();
}

std::string TestStore::makeReceipt(const std::string& key, const std::string& orderId, const std::string& productId,
                                   const std::string& playerId, int64_t purchaseTimeMs) {
    if (key.empty() || productId.empty()) return std::string();
    picojson::object order;
    order["orderId"] = picojson::value(orderId);
    order["productId"] = picojson::value(productId);
    order["playerId"] = picojson::value(playerId);
    // A double holds whole numbers exactly up to 2^53, far above present-day millisecond times of
    // about 1.7e12.
    order["purchaseTime"] = picojson::value(static_cast<double>(purchaseTimeMs));
    // The signature covers exactly these bytes, so a checker has to verify the received text
    // itself, not a new serialization.
    std::string data = picojson::value(order).serialize();
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
              data.size(), md, &length))
        return std::string();
    picojson::object receipt;
    receipt["data"] = picojson::value(data);
    receipt["signature"] = picojson::value(toHex(md, length));
    return picojson::value(receipt).serialize();
}

std::string TestStore::newOrderId() { return "TEST." + randomHex(8); }

}  // namespace host
}  // namespace engine
