// The content the local game server hands out: the version document per
// platform, zip archives of the content folder, the two manifests with
// their removal lists, and the master database; plus damaged variants
// for testing the client's refusal paths.
#pragma once

#include "Util.h"

#include <cstdint>
#include <string>
#include <vector>

namespace robolane_server {

class Content {
public:
    enum class Mode {
        Normal,
        BadChecksum,     // the version document lists a wrong checksum for the target file
        CorruptArchive,  // the target is served with one byte changed (checksum of the good bytes)
        DamagedArchive,  // the target is cut short and listed with the checksum of the cut bytes
        EvilEntry,       // the first archive carries an extra entry with the given name
        EvilManifest,    // the base manifest names the given entry in "addfiles" and "removefiles"
    };
    static bool modeFromName(const std::string& name, Mode& out);

    struct Settings {
        std::string contentDir;
        std::string masterPath;
        std::string version = "v0.0.7";
        std::vector<std::string> removeBase;
        std::vector<std::string> removeCommon;
        std::string appVersion;  // when set, the version document asks for an application update
        Mode mode = Mode::Normal;
        std::string target = "archive";  // "archive", an archive file name, a manifest name or "gamedata.db"
        std::string entryName = "../x";
        // When set, a first install (content "v0.0.1") is offered this version
        // first: the files under tutorialPrefixes. A client at that version is
        // then offered `version` with only the files it does not have yet;
        // any other client gets every file of `version`.
        std::string tutorialVersion;
        std::vector<std::string> tutorialPrefixes = {
            "common/bic/",        "common/fonts/",        "common/dlc/se/",     "common/dlc/bgm/",
            "common/dlc/battle/", "common/dlc/ss/",       "common/dlc/ssba/",   "common/dlc/named_ssba/",
            "common/dlc/chara/",  "common/dlc/tutorial/", "common/dlc/story/",  "common/dlc/header_footer/",
            "common/dlc/loading/", "common/dlc/mypage/",  "common/dlc/thumbnail/"};
    };

    struct File {
        std::string name;      // name under /content/<version>/
        std::string type;      // "zip", "json" or "db"
        std::string bytes;     // bytes as served
        std::string checksum;  // SHA-256 as listed in the version document
        int64_t fullSize = 0;  // bytes after unpacking
    };

    // Scans the content folder and builds every file; false with a reason when it cannot.
    bool build(const Settings& settings, std::string& error);
    const Settings& settings() const { return m_settings; }

    // The version document for a client that has `clientVersion` installed and whose
    // master database has the SHA-256 `dataVersion`; file URLs start with `baseUrl`.
    Json versionDocument(const std::string& clientVersion, const std::string& dataVersion,
                         const std::string& baseUrl) const;
    const File* find(const std::string& version, const std::string& name) const;
    const std::vector<File>& files() const { return m_files; }
    const File* master() const { return m_hasMaster ? &m_master : nullptr; }

    static bool writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                         std::string& error);

private:
    const std::vector<File>* filesFor(const std::string& version) const;

    Settings m_settings;
    std::vector<File> m_files;  // archives, then the manifests
    std::vector<File> m_tutorialFiles;  // the tutorial version
    std::vector<File> m_deltaFiles;     // from the tutorial version to the full one
    File m_master;
    bool m_hasMaster = false;
};

}  // namespace robolane_server
