/*
 * Plays the host platform inside the process: requests are recorded with their arguments and
 * answered from settable fields, computed digests or an in-memory map of secrets. note appends to
 * the call list under the mutex, and the query methods return copies taken under the same mutex.
 * The secret methods also use it to guard the map. The answer fields are read without the lock, so
 * they need to be set before other threads call in. A temporary folder lasts as long as the
 * object.
 */
#include "engine/host/FakeHost.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/host/Digest.h"
#include "engine/host/SecretFile.h"

namespace engine {
namespace host {

FakeHost::FakeHost() {
    std::error_code ec;
    // The error_code form does not throw for a missing temporary folder; it gives an empty path,
    // and /tmp is used instead.
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/fakehost-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer ending in a null
    // character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // If no folder can be made, m_tempDir stays empty and storagePath keeps its earlier value.
    if (::mkdtemp(name.data())) {
        m_tempDir = name.data();
        storagePath = m_tempDir + "/";
    }
}

FakeHost::~FakeHost() {
    // An empty name means the constructor made no folder, so there is nothing to delete.
    if (!m_tempDir.empty()) {
        std::error_code ec;
        // With the error_code argument a file that cannot be deleted is reported there rather than
        // thrown out of the destructor.
        std::filesystem::remove_all(m_tempDir, ec);
    }
}

// Takes the mutex itself, and std::mutex is not recursive, so no method may call it while holding
// the lock.
void FakeHost::note(const std::string& name, std::vector<std::string> args) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(Call{name, std::move(args)});
}

std::vector<FakeHost::Call> FakeHost::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

std::vector<FakeHost::Call> FakeHost::callsNamed(const std::string& name) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Call> found;
    for (const Call& call : m_calls) {
        if (call.name == name) found.push_back(call);
    }
    return found;
}

// Does no locking of its own because callsNamed already locks.
std::size_t FakeHost::countOf(const std::string& name) const { return callsNamed(name).size(); }

void FakeHost::clearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

std::string FakeHost::vendorId() {
    note("vendorId");
    return vendorIdValue;
}

std::string FakeHost::bundleVersion() {
    note("bundleVersion");
    return bundleVersionValue;
}

std::string FakeHost::userAgent() {
    note("userAgent");
    return userAgentValue;
}

std::string FakeHost::sha1OfText(const std::string& text) {
    note("sha1OfText", {text});
    // The call is recorded either way; scriptSha1 only chooses between the fixed answer and a real
    // digest.
    return scriptSha1 ? sha1Value : sha1Hex(text);
}

std::string FakeHost::sha256OfFile(const std::string& path) {
    note("sha256OfFile", {path});
    return scriptSha256 ? sha256Value : sha256HexOfFile(path);
}

std::string FakeHost::externalStoragePath() {
    note("externalStoragePath");
    return storagePath;
}

int64_t FakeHost::externalStorageSpace(const std::string& path) {
    note("externalStorageSpace", {path});
    return storageSpace;
}

bool FakeHost::createExternalFolder(const std::string& path) {
    note("createExternalFolder", {path});
    // A scripted refusal returns before the disk is touched, but the request has already been
    // noted.
    if (!createFolderResult) return false;
    return makeDirectories(path, 0755);
}

void FakeHost::sendTweet(const std::string& text) { note("sendTweet", {text}); }
void FakeHost::sendLine(const std::string& text) { note("sendLine", {text}); }
void FakeHost::sendFacebook(const std::string& text) { note("sendFacebook", {text}); }
void FakeHost::sendMail(const std::string& subject, const std::string& body) { note("sendMail", {subject, body}); }

void FakeHost::setLocalNotification(const std::string& text, const std::string& key, int delaySeconds) {
    note("setLocalNotification", {text, key, std::to_string(delaySeconds)});
}

void FakeHost::setProductData(const std::vector<std::string>& productIds, const std::string& playerId) {
    std::vector<std::string> args = productIds;
    // The player comes last: products "a" and "b" with player "p" are recorded as a, b, p.
    args.push_back(playerId);
    note("setProductData", std::move(args));
}

void FakeHost::purchaseItem(const std::string& productId) { note("purchaseItem", {productId}); }

bool FakeHost::openUrl(const std::string& url) {
    note("openUrl", {url});
    return openUrlResult;
}

void FakeHost::signIn() { note("signIn"); }
void FakeHost::openLeaderBoard() { note("openLeaderBoard"); }
void FakeHost::postLeaderBoard(int score) { note("postLeaderBoard", {std::to_string(score)}); }

void FakeHost::playUrl(const std::string& url, bool flag) { note("playUrl", {url, flag ? "true" : "false"}); }

void FakeHost::playFile(const std::string& path, bool flag, int x, int y, int width, int height) {
    // Numbers and flags are recorded as text, so a width of 320 has to be looked for as "320".
    note("playFile", {path, flag ? "true" : "false", std::to_string(x), std::to_string(y), std::to_string(width),
                      std::to_string(height)});
}

void FakeHost::showView() { note("showView"); }
void FakeHost::showWatchView() { note("showWatchView"); }
void FakeHost::record() { note("record"); }
void FakeHost::stopRecording() { note("stopRecording"); }
void FakeHost::pause() { note("pause"); }
void FakeHost::resume() { note("resume"); }

bool FakeHost::storeSecret(const std::string& key, const std::string& value) {
    note("storeSecret", {key});  // the value is never recorded
    // Locked only after note has returned, since note locks the same mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    secrets[key] = value;
    return true;
}

bool FakeHost::loadSecret(const std::string& key, std::string& value) {
    note("loadSecret", {key});
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = secrets.find(key);
    if (it == secrets.end()) {
        // Cleared on a miss, so the caller cannot mistake its old content for a stored secret.
        value.clear();
        return false;
    }
    value = it->second;
    return true;
}

bool FakeHost::eraseSecret(const std::string& key) {
    note("eraseSecret", {key});
    std::lock_guard<std::mutex> lock(m_mutex);
    // Erasing a key that is not there does nothing and still counts as success.
    secrets.erase(key);
    return true;
}

}  // namespace host
}  // namespace engine
