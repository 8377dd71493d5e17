/*
 * Brings the game's content up to date: asks the server for a version document, downloads the
 * files it lists one by one, unpacks them, then checks the result. Control runs as a chain of
 * callbacks, from RequestForDLCData through handleDLCData and unzipAllFiles to initAfterDownload,
 * and m_files, m_downloadIndex and m_unzipIndex carry the position between them. A file counts as
 * downloaded only when its SHA-256 matches the document, so a repeated run picks up the files
 * already on disk. If the final check finds files missing, the full set is requested again a
 * limited number of times before the player is asked what to do.
 */
#include "Network/DownloadManager.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "Data/SQLiteManager.h"
#include "Network/NetworkConstants.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkScreens.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "engine/base/Log.h"
#include "engine/host/SecretFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/ZipUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scheduler.h"

namespace fs = std::filesystem;

namespace {

// The hooks live in a function static, so they exist from the first use on. Members may be unset,
// and callers test each one before calling it.
DownloadManager::TitleHooks& hooks() {
    static DownloadManager::TitleHooks h;
    return h;
}

// Gives a shared null value for a missing key or a non-object, so lookups can be chained without
// checks between them. The reference otherwise points into `v`, which must outlive it.
const picojson::value& member(const picojson::value& v, const char* key) {
    static const picojson::value null;
    if (!v.is<picojson::object>()) return null;
    const auto& o = v.get<picojson::object>();
    auto it = o.find(key);
    return it == o.end() ? null : it->second;
}

std::string text(const picojson::value& v) { return v.is<std::string>() ? v.get<std::string>() : std::string(); }

// Missing, negative and NaN values become 0. The cap comes before the cast because converting a
// double beyond the int64 range is undefined behaviour; 9.0e15 also lies below 2^53, where doubles
// still hold whole numbers exactly.
int64_t number(const picojson::value& v) {
    if (!v.is<double>()) return 0;
    double d = v.get<double>();
    if (!(d >= 0)) return 0;
    if (d > 9.0e15) return static_cast<int64_t>(9.0e15);
    return static_cast<int64_t>(d);
}

// A missing list passes, but anything else that is not an array fails, and one bad entry refuses
// the whole list.
bool safeList(const picojson::value& list) {
    if (list.is<picojson::null>()) return true;
    if (!list.is<picojson::array>()) return false;
    for (const auto& e : list.get<picojson::array>())
        if (!e.is<std::string>() || !engine::isSafeRelativePath(e.get<std::string>())) return false;
    return true;
}

// Tells a key that holds null from one that is absent, which member() cannot, since it returns
// null for both.
bool has(const picojson::value& v, const char* key) {
    return v.is<picojson::object>() && v.get<picojson::object>().count(key) > 0;
}

// Absent, or present with the type T.
template <class T>
bool optional(const picojson::value& v, const char* key) {
    // A key present with a JSON null fails here: has() finds it, and null is not a T.
    return !has(v, key) || member(v, key).is<T>();
}

bool sizeValue(const picojson::value& v) {
    if (!v.is<double>()) return false;
    double d = v.get<double>();
    return d >= 0 && d <= 9.0e15;  // NaN fails too
}

// The download size is required, the unpacked size is optional. A missing "full_filesize" later
// reads as 0, which unzipAllFiles takes as undeclared.
bool fileEntry(const picojson::value& e) {
    return e.is<picojson::object>() && member(e, "filename").is<std::string>() &&
           member(e, "checksum").is<std::string>() && member(e, "filetype").is<std::string>() &&
           sizeValue(member(e, "filesize")) && (!has(e, "full_filesize") || sizeValue(member(e, "full_filesize")));
}

// Space needed by the list from `first` on, plus a small reserve; saturates
// instead of overflowing on absurd declared sizes.
int64_t spaceNeeded(const std::vector<DLCFileData>& files, std::size_t first, bool download) {
    // With each size limited to 9.0e15 by number(), one step adds at most 1.8e16. The sum is at
    // most about 4.6e18 before a step, so it cannot pass INT64_MAX before the test below stops it.
    const int64_t cap = INT64_MAX / 2;
    int64_t need = 1024;
    for (std::size_t i = first; i < files.size(); ++i) {
        // Before downloading, both the archive and its contents must fit; before unpacking, the
        // archive is already on disk. For one file of 10 bytes that unpacks to 30, the result is
        // 1064 in the first case and 1054 in the second.
        need += (download ? files[i].filesize : 0) + files[i].fullFilesize;
        if (need > cap) return cap;
    }
    return need;
}

// Whole megabytes, rounded toward zero, for the more-space dialog.
int megabytes(int64_t bytes) {
    int64_t mb = bytes / 1048576;
    return mb > INT32_MAX ? INT32_MAX : static_cast<int>(mb);
}

// Flushes at once, so the value does not depend on a later flush to reach storage.
void settingsWrite(const char* key, const std::string& value) {
    engine::UserDefault* s = engine::UserDefault::getInstance();
    s->setStringForKey(key, value);
    s->flush();
}

}  // namespace

// The instance is not deleted here, so the network callbacks, the scheduler entry and the unpack
// worker's lambda can keep a plain pointer to it.
DownloadManager* DownloadManager::sharedManager() {
    static DownloadManager* instance = new DownloadManager();
    return instance;
}

DownloadManager::DownloadManager() = default;

void DownloadManager::setTitleHooks(TitleHooks h) { hooks() = std::move(h); }

// The title hooks are kept; a test that needs others has to set them itself.
void DownloadManager::resetForTests() {
    m_files.clear();
    m_unzipResult = false;
    m_repair = false;
    m_lastCheck = true;
    m_unpacking = false;
    m_totalSize = 0;
    m_filesNum = 0;
    m_keptSender = nullptr;
    m_downloadIndex = 0;
    m_unzipIndex = 0;
    m_repairCount = 0;
    m_forced = false;
    m_lastError.clear();
}

// A hook, when set, overrides the real screen check.
bool DownloadManager::titleRunning() {
    if (hooks().titleRunning) return hooks().titleRunning();
    return NetworkScreens::titleShowing();
}

// States are dropped unless the title is showing. This code sends 5 before each unpack or install
// step and 6 once the content has passed its check.
void DownloadManager::changeTitleState(int state) {
    if (!titleRunning()) return;
    if (hooks().changeState) hooks().changeState(state);
}

// A non-empty result ends in a slash, and callers rely on that when they append relative names
// directly.
std::string DownloadManager::contentFolder() {
    std::string root = Utilities::getDeviceDLCWriteablePath();
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}

// Leaves m_files, the two indexes and the repair state alone. The repair count in particular has
// to survive the new request that a repair starts, or the limit would not be reached.
void DownloadManager::initProperty() {
    m_totalSize = 0;
    m_filesNum = 0;
    m_unpacking = false;
}

// ---- version request ----

std::string DownloadManager::versionRequestUrl(bool forceFullSet) {
    // The default version asks for the full set; otherwise the server is told which version the
    // device has.
    std::string version = forceFullSet ? std::string(Constants::DLC_VERSION_DEFAULT_VALUE) : Utilities::getDlcVersion();
    int device = Utilities::getDeviceType();
    const char* platform = "android";
    if (device == 0 || device == 1) platform = "iphone";
    else if (device == 2) platform = "ipad";
    // Small tablets use the phone set: without it on the device, fetch the full set.
    if (device == 1) {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        std::string folder = engine::UserDefault::getInstance()->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH);
        if (!folder.empty() && folder.back() == '/') folder.pop_back();
        if (view && view->getFrameSize().width <= 1024 &&
            !engine::FileUtils::getInstance()->isDirectoryExist(folder + "/iphone"))
            version = Constants::DLC_VERSION_DEFAULT_VALUE;
    }
    // Only a content folder already known has a master database to name; the
    // first content answer decides where the folder goes.
    std::string root = engine::UserDefault::getInstance()->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH);
    if (!root.empty() && root.back() != '/') root += '/';
    std::string dataVersion;
    if (!root.empty() && engine::FileUtils::getInstance()->isFileExist(root + Constants::DB_PATH))
        dataVersion = Utilities::getSHA256WithFile(root + Constants::DB_PATH);
    // For version "1.2" on an unlisted device type the path ends in "1.2/android.json". The data
    // version is the SHA-256 of the installed master database, and stays empty when there is none.
    std::string url = ServerConfig::versionUrl() + version + "/" + platform + ".json" + "?dataversion=" +
                      Utilities::urlEncode(dataVersion) + "&appversion=" +
                      Utilities::urlEncode(Utilities::getBundleVersion());
    // Tests the final version rather than forceFullSet, because the small-tablet branch and the
    // stored version can lead to the default value as well.
    if (version == Constants::DLC_VERSION_DEFAULT_VALUE)
        url += std::string("&tutorialversion=") + Constants::DLC_TUTORIAL_DEFAULT_VALUE;
    return url;
}

void DownloadManager::RequestForDLCData(bool forceFullSet) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    std::string path = settings->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH);
    // This block only logs whether the storage folder is there; the request goes out either way.
    if (!path.empty() && settings->getStringForKey(Constants::DLC_ANDROID_ENVIRONMENT) == "sdcard") {
        if (engine::FileUtils::getInstance()->isDirectoryExist(path)) {
            engine::log("has storage = %s", path.c_str());
        } else {
            engine::log("has no storage =  %s", path.c_str());
        }
    }
    initProperty();
    // Kept because the retry callbacks take no arguments and have to repeat the same kind of
    // request.
    m_forced = forceFullSet;
    NetworkManager::sharedInstance()->NetworkRequestGet(
        versionRequestUrl(forceFullSet), "DLC_REQUEST", this,
        engine::network::httpresponse_selector(&DownloadManager::checkTermsOfServiece));
}

void DownloadManager::retryVersionRequest() { RequestForDLCData(m_forced); }

// Three outcomes: a valid document goes on to the list, an answer of the wrong shape gets an error
// dialog, and a failed request goes to receivedError. The last two offer retryVersionRequest.
void DownloadManager::checkTermsOfServiece(HttpClient*, HttpResponse* response) {
    NetworkManager* net = NetworkManager::sharedInstance();
    picojson::value answer;
    bool ok = net->onNetworkRequestComplete(response);
    bool parsed = Utilities::httpResponseToJSON(response, answer);
    if (ok && parsed && isVersionDocument(answer)) {
        m_keptSender = nullptr;
        onDLCRequestComplete(m_keptSender, answer);
        return;
    }
    if (ok) {
        // An answer, but not a version document: nothing in it decides anything.
        engine::log("DownloadManager: the version answer has the wrong shape");
        net->showErrorDialog(response, JP::TXT_CONST_NETWORK_FAILED, this,
                             engine::callfunc_selector(&DownloadManager::retryVersionRequest));
        return;
    }
    net->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, this,
                       engine::callfunc_selector(&DownloadManager::retryVersionRequest));
}

// ---- the list ----

bool DownloadManager::isVersionDocument(const picojson::value& answer) {
    if (!answer.is<picojson::object>()) return false;
    if (!optional<picojson::object>(answer, "appversion") ||
        !optional<std::string>(member(answer, "appversion"), "version"))
        return false;
    const picojson::value& dlc = member(answer, "dlcversion");
    const picojson::value& game = member(answer, "gameversion");
    if (!dlc.is<picojson::object>() || !game.is<picojson::object>()) return false;
    if (!optional<std::string>(dlc, "version")) return false;
    // The object check above must come first, as picojson's contains() requires an object. A
    // version needs a "dlcfiles" array, though an empty one will do.
    if (dlc.contains("version")) {
        const picojson::value& files = member(dlc, "dlcfiles");
        if (!files.is<picojson::array>()) return false;
        for (const picojson::value& e : files.get<picojson::array>())
            if (!fileEntry(e)) return false;
    } else if (has(dlc, "dlcfiles")) {
        return false;  // files without a version to name them by
    }
    if (!optional<std::string>(game, "filename")) return false;
    // A master database without a checksum is refused, since the download could not be verified.
    if (game.contains("filename") && !member(game, "checksum").is<std::string>()) return false;
    return true;
}

// Turns the document into m_files: content entries in the server's order, then the master
// database. That order is kept for download and unpacking, so the database is installed after the
// archives.
void DownloadManager::onDLCRequestComplete(engine::Ref*, const picojson::value& answer) {
    const picojson::value& dlc = member(answer, "dlcversion");
    const picojson::value& game = member(answer, "gameversion");
    bool hasContent = member(dlc, "version").is<std::string>();
    bool hasMaster = member(game, "filename").is<std::string>();
    bool skipAll = m_repair && m_lastCheck;
    uint32_t total = 0;
    std::string root;

    if (hasContent) {
        m_files.clear();
        const picojson::value& list = member(dlc, "dlcfiles");
        const picojson::array empty;
        const picojson::array& entries = list.is<picojson::array>() ? list.get<picojson::array>() : empty;
        m_filesNum = static_cast<int>(entries.size());
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        // The first answer with files settles the content folder, and later runs keep it. This has
        // to happen before contentFolder() is called below. An empty card path is recorded as
        // "rom".
        if (!entries.empty() && settings->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH).empty()) {
            std::string path = Utilities::getAndroidSDCardPath();
            settings->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, path);
            settings->setStringForKey(Constants::DLC_ANDROID_ENVIRONMENT, path.empty() ? "rom" : "sdcard");
            settings->flush();
            engine::log(path.empty() ? "rom path = %s" : "sdcard path = %s", path.c_str());
            if (!path.empty() && !engine::FileUtils::getInstance()->isDirectoryExist(path))
                engine::FileUtils::getInstance()->createDirectory(path);
        }
        root = contentFolder();
        std::string version = text(member(dlc, "version"));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const picojson::value& e = entries[i];
            DLCFileData f;
            f.filename = text(member(e, "filename"));
            f.checksum = text(member(e, "checksum"));
            f.filetype = text(member(e, "filetype"));
            f.filesize = number(member(e, "filesize"));
            f.fullFilesize = number(member(e, "full_filesize"));
            std::string name;
            // For version "1.5", an archive at index 2 becomes "DLC_1.5_2.zip"; the index counts
            // manifests too. Manifests get one of two fixed names, which are the names filesIntact
            // and removeDlcContents look for.
            if (f.filetype.find("json") == std::string::npos) {
                name = "DLC_" + version + "_" + std::to_string(i) + ".zip";
            } else {
                name = f.filename.find("common") != std::string::npos ? Constants::DLC_COMMON_JSON
                                                                     : Constants::DLC_JSON;
            }
            // The version text comes from the server and becomes part of a file name, so the name
            // is checked before it is joined to the content folder.
            if (!engine::isSafeRelativePath(name) || f.filename.empty() || f.checksum.empty()) {
                m_lastError = "unusable entry in the version document";
                engine::log("DownloadManager: unusable entry %zu in the version document", i);
                failInstall(m_lastError);
                return;
            }
            f.localPath = root + name;
            total += static_cast<uint32_t>(f.filesize) + static_cast<uint32_t>(f.fullFilesize);
            if (!skipAll) m_files.push_back(f);
        }
    }
    if (hasMaster) {
        // Still empty when the answer held no content, as only that branch sets it.
        if (root.empty()) root = contentFolder();
        DLCFileData f;
        f.filename = text(member(game, "filename"));
        f.checksum = text(member(game, "checksum"));
        f.filetype = "DB";
        f.localPath = root + Constants::DB_PATH;
        f.filesize = Constants::DLC_DB_FILESIZE;
        f.fullFilesize = 0;
        if (!skipAll) m_files.push_back(f);
        ++m_filesNum;
    }
    // With nothing to fetch, the installed content is still checked, so files that have gone
    // missing start a repair.
    if ((!hasContent && !hasMaster) || m_files.empty()) {
        initAfterDownload();
        return;
    }
    m_totalSize = total;
    m_downloadIndex = 0;
    handleDLCData();
}

// ---- downloading ----

void DownloadManager::handleDLCData() {
    NetworkManager* net = NetworkManager::sharedInstance();
    net->setExitAppObject(this);
    net->setExitAppCallFunc(engine::callfunc_selector(&DownloadManager::handleDLCData));
    if (m_downloadIndex < 0 || m_downloadIndex >= static_cast<int>(m_files.size())) return;

    // Counts from the current file on, so the demand shrinks as files complete. With two files of
    // 10 bytes unpacking to 30, it is 1104 at the first and 1064 at the second.
    int64_t need = spaceNeeded(m_files, static_cast<std::size_t>(m_downloadIndex), true);
    int64_t free = Utilities::getDeviceFreeDiskSpace();
    if (free < need) {
        int mb = megabytes(need);
        engine::log("DownloadManager: %d MB more space needed", mb);
        if (titleRunning() && hooks().showMoreSpaceDialog) hooks().showMoreSpaceDialog(mb);
        return;
    }

    const DLCFileData& f = m_files[static_cast<std::size_t>(m_downloadIndex)];
    // A file left by an earlier run is used again when its checksum matches. This call then moves
    // to the next file, or to unpacking after the last one, without a request.
    if (properFileExist(f.localPath, f.checksum)) {
        if (m_downloadIndex + 1 < static_cast<int>(m_files.size())) {
            ++m_downloadIndex;
            handleDLCData();
        } else {
            m_unzipIndex = 0;
            unzipAllFiles();
        }
        return;
    }
    // The content folders are the player's alone (0700).
    engine::host::makeDirectories(fs::path(f.localPath).parent_path().string(), 0700);
    // Downloaded beside its place and moved there only once it is checked.
    net->NetworkRequestFile(f.filename, f.localPath + Constants::DLC_DOWNLOAD_SUFFIX, f.checksum, "GetDlc", this,
                            engine::network::httpresponse_selector(&DownloadManager::onDLCFileRequestComplete));
}

// Judges the download by the hash of the file on disk, not by the response status, so a truncated
// file or an error page saved in its place fails like any other mismatch.
void DownloadManager::onDLCFileRequestComplete(HttpClient*, HttpResponse* response) {
    if (m_downloadIndex < 0 || m_downloadIndex >= static_cast<int>(m_files.size())) return;
    const DLCFileData& f = m_files[static_cast<std::size_t>(m_downloadIndex)];
    std::string temp = f.localPath + Constants::DLC_DOWNLOAD_SUFFIX;
    // Prefers the path carried by the request; the name built above serves when there is no
    // response or request.
    if (response && response->getHttpRequest()) temp = response->getHttpRequest()->getRequestDataText();

    bool good = Utilities::getSHA256WithFile(temp) == f.checksum;
    if (!good) engine::log("serverhash %s", f.checksum.c_str());
    // Tested before the rename, so a refused manifest does not replace the one whose lists decide
    // which files are checked and deleted.
    if (good && f.isManifest()) {
        picojson::value manifest;
        if (!Utilities::fileToJSON(temp, manifest) || !manifest.is<picojson::object>() || !manifestPathsSafe(manifest)) {
            engine::log("DownloadManager: manifest refused (its paths leave the content folder)");
            good = false;
        }
    }
    // The master database stays under its temporary name until every archive
    // before it has been unpacked (its own unpack step moves it into place).
    bool deferred = f.filetype == "DB";
    if (good && !deferred && std::rename(temp.c_str(), f.localPath.c_str()) != 0) {
        engine::log("DownloadManager: cannot move the download into place");
        good = false;
    }
    // The index stays where it is, so the next handleDLCData fetches this same file again.
    if (!good) {
        std::remove(temp.c_str());
        NetworkManager::sharedInstance()->showDownloadFailedDialog();
        return;
    }
    if (m_downloadIndex + 1 < static_cast<int>(m_files.size())) {
        // A "complete" from an earlier run is not taken back when a later update downloads more
        // files.
        if (engine::UserDefault::getInstance()->getStringForKey(Constants::TUTORIAL_DLC_KEY) != "complete")
            settingsWrite(Constants::TUTORIAL_DLC_KEY, "not_complete");
        ++m_downloadIndex;
        handleDLCData();
    } else {
        settingsWrite(Constants::TUTORIAL_DLC_KEY, "complete");
        m_unzipIndex = 0;
        unzipAllFiles();
    }
}

// An empty checksum counts as no match whatever is on disk, and the file is hashed only if it
// exists.
bool DownloadManager::properFileExist(const std::string& path, const std::string& checksum) {
    if (checksum.empty() || !engine::FileUtils::getInstance()->isFileExist(path)) return false;
    return Utilities::getSHA256WithFile(path) == checksum;
}

bool DownloadManager::manifestPathsSafe(const picojson::value& manifest) {
    return safeList(member(manifest, "addfiles")) && safeList(member(manifest, "removefiles"));
}

// ---- unpacking ----

void DownloadManager::unzipAllFiles() {
    m_unzipResult = false;
    m_unpacking = true;
    if (m_unzipIndex < 0 || m_unzipIndex >= static_cast<int>(m_files.size())) return;
    const DLCFileData& f = m_files[static_cast<std::size_t>(m_unzipIndex)];
    // What one archive may unpack to: never more than the fixed ceiling, nor
    // than the version document declares, nor (below) than the free space.
    engine::ZipLimits limits;
    limits.maxEntryBytes = Constants::DLC_MAX_ENTRY_BYTES;
    limits.maxTotalBytes = f.fullFilesize > 0 ? f.fullFilesize : engine::kZipTotalCeilingBytes;
    int64_t unpacked = 0;
    if (f.isArchive()) {
        engine::ZipCheck check = engine::checkZip(f.localPath, limits);
        if (!check.ok) {
            engine::log("DownloadManager: archive refused: %s", check.error.c_str());
            // A refused archive is of no use: the next attempt downloads it again.
            std::remove(f.localPath.c_str());
            failInstall(check.error);
            return;
        }
        unpacked = check.totalBytes;
    }
    // The declared sizes of what is left, or what this archive really holds
    // when that is more (a document may declare nothing).
    int64_t need = spaceNeeded(m_files, static_cast<std::size_t>(m_unzipIndex), false);
    // If the document declares no size and the archive holds 50,000,000 bytes, the need rises from
    // 1,024 to 50,001,024.
    if (unpacked + 1024 > need) need = unpacked + 1024;
    int64_t free = Utilities::getDeviceFreeDiskSpace();
    if (free < need) {
        engine::log("dlc needSpace = %.2f", static_cast<double>(need) / 1048576.0);
        if (titleRunning() && hooks().showMoreSpaceDialog) hooks().showMoreSpaceDialog(megabytes(need));
        m_lastError = "not enough space to unpack";
        return;
    }
    changeTitleState(5);
    if (!f.isArchive()) {
        bool ok = true;
        std::string temp = f.localPath + Constants::DLC_DOWNLOAD_SUFFIX;
        // Only the database has work left here. A manifest was moved into place after its
        // download, and a database that already matched has no temporary file, so both report
        // success at once.
        if (f.filetype == "DB" && engine::FileUtils::getInstance()->isFileExist(temp)) {
            // Checked once more: the file waited on disk since its download.
            ok = Utilities::getSHA256WithFile(temp) == f.checksum && std::rename(temp.c_str(), f.localPath.c_str()) == 0;
            if (!ok) std::remove(temp.c_str());
            // Caches of master records compare the generation, not the file.
            if (ok) SQLiteManager::sharedInstance()->databaseReplaced();
        }
        onUnzipCallback(ok, ok ? std::string() : std::string("cannot install the master database"));
        return;
    }
    // The worker holds to the same bound: what it may write fits in the free space.
    if (free - 1024 < limits.maxTotalBytes) limits.maxTotalBytes = free - 1024 > 0 ? free - 1024 : 1;
    std::string root = contentFolder();
    bool started = engine::unzipFileAsync(f.localPath, root, limits, this,
                                          [this](bool ok, const std::string& error) { onUnzipCallback(ok, error); });
    // Without a worker there is no callback to wait for, so the failure is reported here.
    if (!started) failInstall("cannot start the unpack thread");
}

// Meeting point of the worker and the files that need no unpacking. Going through the scheduler
// also keeps a run of such files from nesting one call inside another.
void DownloadManager::onUnzipCallback(bool ok, const std::string& error) {
    m_unzipResult = ok;
    if (!ok) m_lastError = error;
    // Always on the main thread here; the next step runs in the next frame.
    engine::Director::getInstance()->getScheduler()->scheduleSelector(
        engine::schedule_selector(&DownloadManager::finishUnzipOnThread), this, 0.0f, 0, 0.0f, false);
}

void DownloadManager::finishUnzipOnThread(float) {
    // Must come before unzipAllFiles, which can schedule this same selector again at once;
    // unscheduling afterwards would cancel that new entry and stop the chain.
    engine::Director::getInstance()->getScheduler()->unscheduleSelector(
        engine::schedule_selector(&DownloadManager::finishUnzipOnThread), this);
    // Drops cached lookups so that later existence tests see what was just unpacked.
    engine::FileUtils::getInstance()->purgeCachedEntries();
    if (!m_unzipResult) {
        engine::log("DownloadManager: unpacking failed: %s", m_lastError.c_str());
        // A failed archive may still match its checksum. Left on disk, it would pass
        // properFileExist and be used again on the next attempt.
        if (m_unzipIndex >= 0 && m_unzipIndex < static_cast<int>(m_files.size()) &&
            m_files[static_cast<std::size_t>(m_unzipIndex)].isArchive())
            std::remove(m_files[static_cast<std::size_t>(m_unzipIndex)].localPath.c_str());
        failInstall(m_lastError);
        return;
    }
    ++m_unzipIndex;
    if (m_unzipIndex < static_cast<int>(m_files.size())) {
        unzipAllFiles();
        return;
    }
    // Archives are deleted only after the last step. If the third of three fails, the first two
    // still match their checksums and a retry need not download them again.
    for (const auto& f : m_files) {
        if (!f.isArchive()) continue;
        if (std::remove(f.localPath.c_str()) != 0 && engine::FileUtils::getInstance()->isFileExist(f.localPath))
            engine::log("File delete : ERROR while deleteng zips PATH %s", f.localPath.c_str());
    }
    initAfterDownload();
}

// ---- after the download ----

bool DownloadManager::verifyAssets(const picojson::value& manifest) {
    const picojson::value& add = member(manifest, "addfiles");
    if (!add.is<picojson::array>()) return true;
    std::string root = contentFolder();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const auto& e : add.get<picojson::array>()) {
        if (!e.is<std::string>() || !engine::isSafeRelativePath(e.get<std::string>())) return false;
        std::string path = root + e.get<std::string>();
        engine::logDebug("filePath %s", path.c_str());
        if (!files->isFileExist(path)) return false;
    }
    return true;
}

// Deletes what the installed manifests list for removal. Paths are tested again because the
// manifests are read from disk here, and a file that is already gone is not logged as a failure.
void DownloadManager::removeDlcContents() {
    std::string root = contentFolder();
    for (const char* name : {Constants::DLC_JSON, Constants::DLC_COMMON_JSON}) {
        picojson::value manifest;
        if (!Utilities::fileToJSON(root + name, manifest)) continue;
        const picojson::value& remove = member(manifest, "removefiles");
        if (!remove.is<picojson::array>()) continue;
        for (const auto& e : remove.get<picojson::array>()) {
            if (!e.is<std::string>() || !engine::isSafeRelativePath(e.get<std::string>())) {
                engine::log("DownloadManager: removal outside the content folder refused");
                continue;
            }
            std::string path = root + e.get<std::string>();
            if (std::remove(path.c_str()) != 0 && engine::FileUtils::getInstance()->isFileExist(path))
                engine::log("failed Deleted File! %s", path.c_str());
        }
    }
    engine::FileUtils::getInstance()->purgeCachedEntries();
}

// A missing or unreadable manifest is skipped and does not fail the check, so a device without
// content passes. The removals run after both manifests are checked, whatever the outcome.
bool DownloadManager::filesIntact() {
    bool result = true;
    std::string root = contentFolder();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const char* name : {Constants::DLC_JSON, Constants::DLC_COMMON_JSON}) {
        std::string path = root + name;
        if (!files->isFileExist(path)) continue;
        picojson::value manifest;
        if (!Utilities::fileToJSON(path, manifest)) continue;
        if (!verifyAssets(manifest)) result = false;
    }
    removeDlcContents();
    m_lastCheck = result;
    return result;
}

// Every pass ends here, with or without downloads. If DLC_REPAIR_MAX were 2, two failed checks
// would each request the full set and a third would show the install dialog.
void DownloadManager::initAfterDownload() {
    if (!filesIntact()) {
        if (m_repairCount < Constants::DLC_REPAIR_MAX) {
            ++m_repairCount;
            m_repair = true;
            engine::log("DownloadManager: content incomplete; fetching the full set");
            RequestForDLCData(true);
        } else {
            failInstall("content still incomplete after a full-set download");
        }
        return;
    }
    // A passed check ends the repair, so later content answers are taken in full again.
    m_repair = false;
    m_repairCount = 0;
    if (titleRunning()) {
        picojson::value manifest;
        if (Utilities::fileToJSON(contentFolder() + Constants::DLC_JSON, manifest)) {
            const picojson::value& v = member(manifest, "new_version");
            // Stored only after the check has passed, so an install that breaks off leaves the
            // earlier version in the settings.
            if (v.is<std::string>()) settingsWrite(Constants::DLC_VERSION_KEY, v.get<std::string>());
        }
        changeTitleState(6);
    }
    initProperty();
}

// The reason is kept in m_lastError and is not shown: the dialog has a fixed text and offers a
// retry or leaving the app.
void DownloadManager::failInstall(const std::string& why) {
    m_lastError = why;
    NetworkDialog::show(NetworkDialog::errorQuestion(
        JP::TXT_DOWNLOAD_INSTALL_FAILED, this, engine::callfunc_selector(&DownloadManager::retryInstall), this,
        engine::callfunc_selector(&DownloadManager::showExitAppDiaog)));
}

// The player's retry grants a fresh allowance of repairs. It asks for the full set again if the
// failed attempt did, or if a repair was under way.
void DownloadManager::retryInstall() {
    m_repairCount = 0;
    RequestForDLCData(m_forced || m_repair);
}

float DownloadManager::getProgress() {
    float p;
    if (m_unpacking) {
        // The file being unpacked counts as done: with 4 files, index 0 gives 0.25 and index 3
        // gives 1.0. With no files the result is 1.0 and the division is avoided.
        p = m_filesNum > 0 ? static_cast<float>(m_unzipIndex + 1) / static_cast<float>(m_filesNum) : 1.0f;
    } else {
        p = NetworkManager::sharedInstance()->getHttpClient()->getProgressOfDownload();
    }
    // After the last of 4 files the index reaches 4, which would give 1.25.
    return p > 1.0f ? 1.0f : p;
}

void DownloadManager::showExitAppDiaog() { NetworkManager::sharedInstance()->showExitAppDialog(); }
