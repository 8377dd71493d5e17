/*
 * Picks the host afresh on each call, the first non-empty of override, settings, environment and
 * constant, and appends the fixed paths to it.
 */
#include "Network/ServerConfig.h"

#include <cstdlib>

#include "Network/NetworkConstants.h"
#include "engine/platform/UserDefault.h"

namespace {

std::string& overrideUrl() {
    static std::string url;
    return url;
}

std::string trimmed(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

std::string ServerConfig::baseUrl() {
    if (!overrideUrl().empty()) return overrideUrl();
    std::string fromSettings = engine::UserDefault::getInstance()->getStringForKey(Constants::SERVER_BASE_URL_KEY);
    if (!fromSettings.empty()) return trimmed(fromSettings);
    const char* env = std::getenv(Constants::SERVER_BASE_URL_ENV);
    if (env && *env) return trimmed(env);
    return Constants::SERVER_BASE_URL;
}

void ServerConfig::setBaseUrl(const std::string& url) { overrideUrl() = trimmed(url); }

std::string ServerConfig::domainUrl() { return baseUrl() + "/api/"; }
std::string ServerConfig::versionUrl() { return baseUrl() + "/api/version/"; }
std::string ServerConfig::notificationUrl() { return baseUrl() + "/webview/notifications/"; }
