/*
 * Serves the game on a workstation from a private data folder, which holds the vendor id, the
 * credentials file and the external storage folder. Purchases are completed by the local test
 * store, and links go to a launcher or to xdg-open. Purchase results and the end of a video are
 * reported through the Host notify functions within the call itself, so on the main thread the
 * listener runs before purchaseItem or playUrl returns. Sharing, notifications, the game service
 * and recording are just logged.
 */
#include "engine/host/desktop/DesktopHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "engine/base/Log.h"
#include "engine/host/Digest.h"
#include "engine/host/TestStore.h"

namespace engine {
namespace host {

namespace {

constexpr const char* kTag = "DesktopHost";

// An empty path stays empty; adding a slash would turn it into the root folder.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// Takes a single read of at most 256 bytes, which suits short files or the head of a longer one.
// Contents that are empty after trimming count as failure.
bool readSmallFile(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[256];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return false;
    out.assign(buffer, static_cast<std::size_t>(n));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return !out.empty();
}

// 32 digits are the 16 random bytes that vendorId() generates.
bool isHexId(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Finds the program in PATH before forking (nothing after fork allocates).
std::string findProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // Empty entries are skipped: with PATH "/a::/b" the candidates lie in "/a" and then "/b".
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

}  // namespace

// Relative values of either variable are ignored, so the result is an absolute path ending in '/'.
// With HOME=/home/u and no XDG_DATA_HOME it is "/home/u/.local/share/robolane/".
std::string DesktopHost::defaultDataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "robolane/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return withSlash(home) + ".local/share/robolane/";
    return "/tmp/robolane/";
}

// The trailing slash added here is relied on wherever a file name is appended to m_dataFolder.
DesktopHost::DesktopHost(const std::string& dataFolder)
    : m_dataFolder(withSlash(dataFolder.empty() ? defaultDataFolder() : dataFolder)) {
    m_secrets.setPath(m_dataFolder + "credentials");
}

// Looks in memory first, then in the file, and creates a new id last. A file whose content is not
// a valid id is replaced.
std::string DesktopHost::vendorId() {
    if (!m_vendorId.empty()) return m_vendorId;
    std::string path = m_dataFolder + "vendor_id";
    std::string id;
    if (readSmallFile(path, id) && isHexId(id)) {
        m_vendorId = id;
        return m_vendorId;
    }
    id = randomHex(16);
    // Nothing is remembered on this failure, so the next call tries again.
    if (id.empty() || !makeDirectories(m_dataFolder.substr(0, m_dataFolder.size() - 1), 0700)) return {};
    // Written under a temporary name and renamed, so a reader never sees half an id.
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string line = id + "\n";
        // A short write counts as failure, which keeps a truncated id from being renamed into
        // place.
        bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        ok = (::close(fd) == 0) && ok;
        if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
            ::unlink(temp.c_str());
            logTag(kTag, "could not keep the vendor id");
        }
    }
    // The id is kept even when saving failed, so it stays the same for the life of this object.
    m_vendorId = id;
    return m_vendorId;
}

std::string DesktopHost::sha1OfText(const std::string& text) { return sha1Hex(text); }

std::string DesktopHost::sha256OfFile(const std::string& path) { return sha256HexOfFile(path); }

// Creates the folder on demand, so a path that is returned exists at that moment.
std::string DesktopHost::externalStoragePath() {
    std::string path = m_dataFolder + "external/";
    if (!makeDirectories(path.substr(0, path.size() - 1), 0700)) return {};
    return path;
}

int64_t DesktopHost::externalStorageSpace(const std::string& path) {
    struct statvfs info {};
    // The game passes the storage kind ("sdcard", "rom") or nothing rather
    // than a folder: all of them mean the external storage folder here.
    std::string folder = path;
    if (folder.empty() || folder == "sdcard" || folder == "rom") folder = externalStoragePath();
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return 0;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, too many for 32
    // bits.
    return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// Trailing slashes are removed, so "a/b//" becomes "a/b", but a lone "/" is kept.
bool DesktopHost::createExternalFolder(const std::string& path) {
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return makeDirectories(folder, 0700);  // the player's alone, as every folder of the game
}

void DesktopHost::sendTweet(const std::string& text) { logTag(kTag, "sendTweet: %s", text.c_str()); }
void DesktopHost::sendLine(const std::string& text) { logTag(kTag, "sendLine: %s", text.c_str()); }
void DesktopHost::sendFacebook(const std::string& text) { logTag(kTag, "sendFacebook: %s", text.c_str()); }

void DesktopHost::sendMail(const std::string& subject, const std::string& body) {
    // The body is represented by its length; its text does not go to the log.
    logTag(kTag, "sendMail: %s (%zu bytes)", subject.c_str(), body.size());
}

void DesktopHost::setLocalNotification(const std::string& text, const std::string& key, int delaySeconds) {
    logTag(kTag, "setLocalNotification %s in %d s: %s", key.c_str(), delaySeconds, text.c_str());
}

void DesktopHost::setProductData(const std::vector<std::string>& productIds, const std::string& playerId) {
    logTag(kTag, "setProductData: %zu products for the local test store", productIds.size());
    // purchaseItem() writes this player id into the receipt, so setProductData() has to be called
    // before it.
    m_storePlayerId = playerId;
}

std::string DesktopHost::testStoreName() { return TestStore::kName; }

// Relies on the MemAvailable line lying within the first 256 bytes of the file, where Linux puts
// it near the top. "MemAvailable:    8123456 kB" becomes "free 8123456 kB"; without that line the
// result is empty.
std::string DesktopHost::freeMemoryText() {
    std::string text;
    if (!readSmallFile("/proc/meminfo", text)) return {};
    size_t at = text.find("MemAvailable:");
    if (at == std::string::npos) return {};
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string digits;
    for (char c : line)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits.empty() ? std::string() : "free " + digits + " kB";
}

void DesktopHost::purchaseItem(const std::string& productId) {
    // A key held by this object takes precedence; otherwise the key file is read anew for each
    // purchase.
    std::string key = m_storeKey.empty() ? TestStore::keyFromEnvironment() : m_storeKey;
    // The receipt wants milliseconds: 1700000000 seconds become 1700000000000. The cast comes
    // before the multiplication so that a narrow time_t cannot overflow.
    std::string receipt = TestStore::makeReceipt(key, TestStore::newOrderId(), productId, m_storePlayerId,
                                                 static_cast<int64_t>(std::time(nullptr)) * 1000);
    if (receipt.empty()) {
        logTag(kTag, "purchaseItem %s: the local test store has no signing key or no product", productId.c_str());
        Host::notifyPurchaseFailed("test store unavailable");
        return;
    }
    logTag(kTag, "purchaseItem %s: completed by the local test store", productId.c_str());
    Host::notifyPurchaseSucceeded(receipt);
}

bool DesktopHost::isOpenableUrl(const std::string& url) {
    std::size_t schemeEnd;
    auto startsWith = [&url](const char* prefix) {
        std::size_t n = std::char_traits<char>::length(prefix);
        // Demanding more than the prefix guarantees that url[schemeEnd] below is a real character.
        if (url.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        }
        return true;
    };
    if (startsWith("https://")) {
        schemeEnd = 8;
    } else if (startsWith("http://")) {
        schemeEnd = 7;
    } else {
        return false;
    }
    // A host must follow; no blanks or control characters anywhere.
    if (url[schemeEnd] == '/' || url[schemeEnd] == '?' || url[schemeEnd] == '#') return false;
    for (char c : url) {
        // The unsigned value keeps bytes from 0x80 up, as in UTF-8 text, from turning negative and
        // being taken for control characters.
        auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7f) return false;
    }
    return true;
}

bool DesktopHost::launchBrowser(const std::string& url) {
    std::string program = findProgram("xdg-open");
    if (program.empty()) {
        logTag(kTag, "openUrl: xdg-open not found");
        return false;
    }
    // execv() wants writable, null-terminated arrays. They are built before the fork because
    // another thread may hold the allocator's lock at that moment, and the child would then wait
    // for it forever.
    std::vector<char> programArg(program.begin(), program.end());
    programArg.push_back('\0');
    std::vector<char> urlArg(url.begin(), url.end());
    urlArg.push_back('\0');
    char* argv[] = {programArg.data(), urlArg.data(), nullptr};
    // Double fork: the browser helper is adopted by init, so nothing is left to reap.
    pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The helper's standard streams go to /dev/null, so its output does not mix with the
            // game's.
            int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
            }
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::_exit(grandchild < 0 ? 1 : 0);
    }
    // Waits for the middle process, which exits right after the second fork, so the game is not
    // held up while the browser runs. A wait interrupted by a signal is repeated.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // True means that the helper process was started. A failing execv() ends that process with
    // 127, which is not seen here.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool DesktopHost::openUrl(const std::string& url) {
    // The check comes before the choice of launcher, so a custom launcher receives accepted
    // addresses only.
    if (!isOpenableUrl(url)) {
        logTag(kTag, "openUrl: refused a link that is not http or https");
        return false;
    }
    return m_launcher ? m_launcher(url) : launchBrowser(url);
}

void DesktopHost::signIn() { logTag(kTag, "signIn: no game service on this platform"); }
void DesktopHost::openLeaderBoard() { logTag(kTag, "openLeaderBoard"); }
void DesktopHost::postLeaderBoard(int score) { logTag(kTag, "postLeaderBoard %d", score); }

void DesktopHost::playUrl(const std::string& url, bool flag) {
    logTag(kTag, "playUrl %s: no video player, finished at once", url.c_str());
    // Reporting the end right away lets a game that waits for movieFinished go on.
    Host::notifyMovieFinished();
}

void DesktopHost::playFile(const std::string& path, bool flag, int x, int y, int width, int height) {
    logTag(kTag, "playFile %s at %d,%d %dx%d: no video player, finished at once", path.c_str(), x, y, width, height);
    Host::notifyMovieFinished();
}

void DesktopHost::showView() { logTag(kTag, "recording: showView"); }
void DesktopHost::showWatchView() { logTag(kTag, "recording: showWatchView"); }
void DesktopHost::record() { logTag(kTag, "recording: record"); }
void DesktopHost::stopRecording() { logTag(kTag, "recording: stopRecording"); }
void DesktopHost::pause() { logTag(kTag, "recording: pause"); }
void DesktopHost::resume() { logTag(kTag, "recording: resume"); }

bool DesktopHost::storeSecret(const std::string& key, const std::string& value) {
    bool ok = m_secrets.store(key, value);
    // The key is logged but the value is left out, as credentials must not reach the log.
    if (!ok) logTag(kTag, "could not store the credential %s", key.c_str());
    return ok;
}

bool DesktopHost::loadSecret(const std::string& key, std::string& value) { return m_secrets.load(key, value); }

// Also true when there was no such credential, since SecretFile::erase() treats a missing key as
// done.
bool DesktopHost::eraseSecret(const std::string& key) { return m_secrets.erase(key); }

}  // namespace host
}  // namespace engine
