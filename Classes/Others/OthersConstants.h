// Settings of the account screens.
#pragma once

namespace Constants {

// The support site of the inquiry form (a settings value under SUPPORT_SITE_KEY replaces it).
constexpr const char* SUPPORT_SITE_URL = "https://support.robolane.jp";
constexpr const char* SUPPORT_SITE_KEY = "supportSiteUrl";
constexpr const char* SUPPORT_CONTACT_PATH = "/zv/Contact/?ContactCase_SystemInfo=";

}  // namespace Constants
