// The content download: asks the server for the version document, builds
// the list of files, downloads each under a temporary name, checks its
// SHA-256 (and a manifest's paths) and only then moves it into place,
// unpacks the archives one after the other on a worker thread, deletes
// them, removes what the manifests declare obsolete, checks that what they
// declare is present, and records the installed content version.
//
// Nothing from the server is trusted with a path: archive entries and
// manifest entries that would leave the content folder are refused.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <picojson.h>

#include "Network/DLCFileData.h"
#include "engine/base/Ref.h"
#include "engine/network/HttpClient.h"

class DownloadManager : public engine::Ref {
public:
    using HttpClient = engine::network::HttpClient;
    using HttpResponse = engine::network::HttpResponse;

    static DownloadManager* sharedManager();

    // ---- the title screen's side ----
    struct TitleHooks {
        std::function<bool()> titleRunning;            // default: the running scene is the title scene
        std::function<void(int)> changeState;          // 5 unpacking, 6 download done
        std::function<void(int)> showMoreSpaceDialog;  // megabytes missing
    };
    static void setTitleHooks(TitleHooks hooks);

    void RequestForDLCData(bool forceFullSet);
    void checkTermsOfServiece(HttpClient* client, HttpResponse* response);
    void onDLCRequestComplete(engine::Ref* sender, const picojson::value& answer);
    void handleDLCData();
    void onDLCFileRequestComplete(HttpClient* client, HttpResponse* response);
    void unzipAllFiles();
    void onUnzipCallback(bool ok, const std::string& error);
    void finishUnzipOnThread(float dt);
    void initAfterDownload();
    bool filesIntact();
    bool verifyAssets(const picojson::value& manifest);
    void removeDlcContents();
    bool properFileExist(const std::string& path, const std::string& checksum);
    float getProgress();
    void initProperty();
    void showExitAppDiaog();

    // The version document's URL for this device and content state.
    std::string versionRequestUrl(bool forceFullSet);
    // True when the answer has the shape of a version document: an object
    // whose "dlcversion" and "gameversion" are objects (and "appversion" one
    // when present), whose texts are texts where given, and whose file
    // entries each name a file, its checksum, type and sizes. Nulls count as
    // the wrong type. What decides the download is looked at only then.
    static bool isVersionDocument(const picojson::value& answer);
    // True when a manifest's path lists are arrays of paths inside the content folder.
    static bool manifestPathsSafe(const picojson::value& manifest);

    virtual uint32_t getTotalSize() { return m_totalSize; }
    virtual void setTotalSize(uint32_t size) { m_totalSize = size; }
    virtual int getFilesNum() { return m_filesNum; }
    virtual void setFilesNum(int n) { m_filesNum = n; }
    virtual engine::Ref* getKeptSender() { return m_keptSender; }
    virtual void setKeptSender(engine::Ref* sender) { m_keptSender = sender; }
    virtual int getDownloadIndex() { return m_downloadIndex; }
    virtual int getUnzipIndex() { return m_unzipIndex; }

    const std::vector<DLCFileData>& getFiles() const { return m_files; }
    bool isRepairing() const { return m_repair; }
    bool lastCheckResult() const { return m_lastCheck; }
    bool isUnpacking() const { return m_unpacking; }
    // What the last step that stopped reported (tests, logs).
    const std::string& getLastError() const { return m_lastError; }
    void resetForTests();

private:
    DownloadManager();
    void retryVersionRequest();
    void retryInstall();
    void failInstall(const std::string& why);
    void changeTitleState(int state);
    bool titleRunning();
    std::string contentFolder();

    std::vector<DLCFileData> m_files;
    bool m_unzipResult = false;
    bool m_repair = false;
    bool m_lastCheck = true;
    bool m_unpacking = false;
    uint32_t m_totalSize = 0;
    int m_filesNum = 0;
    engine::Ref* m_keptSender = nullptr;
    int m_downloadIndex = 0;
    int m_unzipIndex = 0;
    int m_repairCount = 0;
    bool m_forced = false;
    std::string m_lastError;
};
