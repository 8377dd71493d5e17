// Where the server link goes: the game API, the version documents and the
// notices page, all on one host. The host defaults to the build's constant
// and can be overridden by the settings key "serverBaseUrl", the environment
// variable ROBOLANE_SERVER_URL or setBaseUrl (for a command-line option).
#pragma once

#include <string>

class ServerConfig {
public:
    // "scheme://host[:port]" without a trailing '/'.
    static std::string baseUrl();
    // Overrides the host for this run; an empty text returns to the settings and defaults.
    static void setBaseUrl(const std::string& url);

    static std::string domainUrl();        // base + "/api/"
    static std::string versionUrl();       // base + "/api/version/"
    static std::string notificationUrl();  // base + "/webview/notifications/"
};
