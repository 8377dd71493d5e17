// Static helpers of every screen: device facts and download paths, digests,
// sharing and notifications through the host, time and UTF-8 text helpers,
// JSON writing and reading, video and gameplay recording.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace picojson { class value; }

namespace engine {
class Array;
class Dictionary;
class LabelBMFont;
class Ref;
namespace network { class HttpResponse; }
namespace json { struct ListRoute; }
}  // namespace engine

class Utilities {
public:
    // ---- device facts and paths (empty text when the host cannot answer) ----
    static std::string getVendorUUID();
    static std::string getBundleVersion();
    static std::string getUserAgent();
    static std::string getDeviceOS();  // "Android"
    static std::string getAndroidSDCardPath();
    // The download root (ends with '/'), kept under "dlcAndroidWriteablePath"
    // once known. Empty while the host reports no storage path; nothing is
    // stored then, so the next call asks again.
    static std::string getDeviceDLCWriteablePath();
    static std::string getDlcCommonResourcePath();
    // The device type of the launch's device profile (0 phone, 1 small
    // tablet, 2 tablet, 3 Android; -1 until set, and for any other value).
    // The kit's misc::setDeviceType and misc::getDeviceType keep it here.
    static void setDeviceType(int type);
    static int getDeviceType();
    // Download root + the device folder ("iphone/", "ipad/", "android/");
    // empty text for an unknown device type.
    static std::string getDlcDeviceResourcePath();
    static std::string getDlcDeviceResourcePath(int deviceType);
    static std::string getDlcVersion();
    // Free bytes at the path kept under "dlcAndroidEnvironment"; 0 when unknown.
    static int64_t getDeviceFreeDiskSpace();
    // 2 would mean a mobile data connection; never reported here.
    static int getNetworkStatus();
    // Milliseconds of the time of day, wrapping in 32 bits: only the
    // (unsigned) difference of two readings is meaningful.
    static uint32_t getCurrentTimeMs();

    // ---- digests (lowercase hexadecimal) ----
    static std::string getSHA1WithString(const std::string& text);
    static std::string getSHA256WithFile(const std::string& path);

    // ---- sharing and notices ----
    static void sendTweet(const std::string& text);
    static void sendLine(const std::string& text);
    static void sendFacebook(const std::string& text);
    static void sendMail(const std::string& subject, const std::string& body);
    // Shows `text` after `delay` seconds (whole part), filed under `key`.
    static void setLocalNotification(const std::string& text, double delay, const std::string& key);
    // Opens the game's community group: the application link, then its web page.
    static void openLobi();
    // Do nothing on this platform.
    static void openUrl(const std::string& url);
    static void loginGameCenter();
    static void googleAnalyticsSendEvent(const std::string& category, const std::string& action,
                                         const std::string& label, int value);

    // ---- time ----
    static long calcDifftime(std::time_t start, std::time_t end);
    static long calcDifftimeBetweenNow(std::time_t start);
    // "約1分前", "約%ld分前", "約%ld時間前", "約%ld日前".
    static std::string convertToFuzzyTime(long seconds);
    // Local time as "%02d/%02d %02d:%02d" (month, day, hour, minute).
    static std::string convertToLocalTime(std::time_t time);
    // Today's day of the week in Japan time (the day the server's quests
    // follow), 0 Sunday .. 6 Saturday.
    static int getDayOfWeek();

    // ---- text ----
    static std::string urlEncode(const std::string& text);
    static std::string replaceString(const std::string& text, const std::string& from, const std::string& to);
    static std::vector<std::string> splitStdString(const std::string& text, const std::string& separator);
    // Bytes of the character that starts with this lead byte (1 to 4).
    static int getCharSizeOfUtf8Lead(unsigned char lead);
    static int getUtf8StrLength(const std::string& text);
    static std::string utf8StrAtIndex(const std::string& text, int index);
    static int bytesToUtf8StrIndex(const std::string& text, std::size_t byteIndex, unsigned char ignoredLead);
    // First UTF-16 code unit of every character is in the font's set.
    static bool existBMFont(const std::string& text, engine::LabelBMFont* label);
    static bool existBMFont(const std::string& text, const std::function<bool(unsigned short)>& hasCharacter);
    // First UTF-16 code unit of the character at the start of `bytes`.
    static unsigned short firstUtf16Unit(const std::string& character);

    // ---- end ----
    static void exitApp();

    // ---- JSON writing (compact, members in insertion order) ----
    static std::string outputDictionary(engine::Dictionary* dictionary);
    static std::string outputArray(engine::Array* array);
    static std::string outputObject(engine::Ref* object, const std::string& name);
    static engine::Array* dictionaryAllKeys(engine::Dictionary* dictionary);
    // Indents JSON text for the log (four spaces a level).
    static std::string formatJson(const std::string& text);

    // ---- JSON reading: false on a syntax error, never throws ----
    static bool readIntoJSON(const std::vector<char>& bytes, picojson::value& value, bool print = false);
    static bool readIntoJSON(const std::string& bytes, picojson::value& value, bool print = false);
    static bool readIntoJSON(const char* bytes, std::size_t size, picojson::value& value, bool print = false);
    // The same, with the lists on the routes handed to their readers instead
    // of the tree (see engine::json::ListRoute).
    static bool readIntoJSON(const std::vector<char>& bytes, picojson::value& value,
                             const engine::json::ListRoute* routes, std::size_t count);
    static bool readIntoJSON(const std::string& bytes, picojson::value& value, const engine::json::ListRoute* routes,
                             std::size_t count);
    // False when there is no response or its body is empty.
    static bool httpResponseToJSON(engine::network::HttpResponse* response, picojson::value& value,
                                   bool print = false);
    static bool httpResponseToJSON(engine::network::HttpResponse* response, picojson::value& value,
                                   const engine::json::ListRoute* routes, std::size_t count);
    // The file at `path` as given (no search paths); false when unreadable.
    static bool fileToJSON(const std::string& path, picojson::value& value, bool print = false);
    static void printJson(const picojson::value& value);

    // ---- video ----
    static void playVideoUrl(const std::string& url);
    // Plays download root + "common/" + file in the given rectangle.
    static void playVideoWithRect(const std::string& file, float x, float y, float width, float height);

    // ---- gameplay recording ----
    static void onKamcordView();
    static void onKamcordWatchView();
    static void onRecording();
    static void onStopRecording();
    static void onPauseRecording();
    static void onResumeRecording();
};
