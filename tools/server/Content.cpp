/*
 * Packs a content folder and an optional database file into in-memory files with checksums, then
 * tells a client which of them to download for the version it reports. build has to run first: it
 * fills the full, tutorial and delta lists, which versionDocument and find later read without
 * changing them. Archives pass through a temporary file, because the zip writer works on a path
 * while the result is kept as bytes. Damage modes come last in build, so they change files that
 * already have their regular checksum. The names given in build end up in the document's URLs, and
 * find looks up the same names again.
 */
#include "Content.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace robolane_server {

// The match is exact and case-sensitive. For an unknown name `out` keeps its old value, so a
// caller has to look at the result before using it.
bool Content::modeFromName(const std::string& name, Mode& out) {
    static const std::pair<const char*, Mode> names[] = {
        {"normal", Mode::Normal},
        {"bad_checksum", Mode::BadChecksum},
        {"corrupt_archive", Mode::CorruptArchive},
        {"damaged_archive", Mode::DamagedArchive},
        {"evil_entry", Mode::EvilEntry},
        {"evil_manifest", Mode::EvilManifest},
    };
    for (const auto& n : names)
        if (name == n.first) {
            out = n.second;
            return true;
        }
    return false;
}

// Entries are stored in the order given, so the caller's order is part of what decides the archive
// bytes. A failure stops the loop but still closes the archive, and the partial file is left for
// the caller to remove.
bool Content::writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries,
                       std::string& error) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        error = "cannot create archive " + path;
        return false;
    }
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info{};
        // A fixed date keeps the archive bytes (and so their checksum) the same on every build.
        info.tmz_date.tm_year = 1980;
        // Months count from 0 in this structure and days from 1, so the pair means January 1.
        info.tmz_date.tm_mon = 0;
        info.tmz_date.tm_mday = 1;
        // The final argument turns on zip64 for entries of 0xffffffff bytes or more. It must be
        // known here, because the local header is written before the data.
        if (zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, e.second.size() >= 0xffffffffu ? 1 : 0) != ZIP_OK) {
            ok = false;
            break;
        }
        // An empty file skips the write and still becomes an entry of length 0.
        if (!e.second.empty() &&
            zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size())) != ZIP_OK)
            ok = false;
        // Closing an entry flushes what the compressor still holds, so a write error may first
        // show up here.
        if (zipCloseFileInZip(zf) != ZIP_OK) ok = false;
        if (!ok) break;
    }
    // This writes the central directory, without which readers cannot list the entries. It also
    // runs after a failed entry, to release the handle.
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    if (!ok) error = "cannot write archive " + path;
    return ok;
}

static bool makeArchive(const std::vector<std::pair<std::string, std::string>>& entries, std::string& bytes,
                        std::string& error) {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string tmpl = (dir / "robolane-server-XXXXXX").string();
    // mkstemp replaces the X characters in place, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0) {
        error = "cannot create a temporary file";
        return false;
    }
    ::close(fd);
    std::string path(buf.data());
    ::unlink(path.c_str());
    // The file is read back only if writing succeeded, so a partial archive never reaches `bytes`.
    bool ok = Content::writeZip(path, entries, error) && readFile(path, bytes);
    ::unlink(path.c_str());
    return ok;
}

static Json textArray(const std::vector<std::string>& v) {
    JArray a;
    for (const auto& s : v) a.push_back(Json(s));
    return Json(a);
}

// Earlier results are cleared first, so build can be called again with other settings. After a
// false result the lists may be half filled and should not be served.
bool Content::build(const Settings& settings, std::string& error) {
    m_settings = settings;
    m_files.clear();
    m_tutorialFiles.clear();
    m_deltaFiles.clear();
    m_hasMaster = false;

    // Regular files of the content folder, relative names with "/", in byte order.
    // Symbolic links are not followed and odd names are left out.
    std::vector<std::pair<std::string, std::string>> base, common;
    // An empty folder setting is no error: the two manifests are still made, with empty lists of
    // added files.
    if (!settings.contentDir.empty()) {
        std::error_code ec;
        fs::path root(settings.contentDir);
        if (!fs::is_directory(root, ec)) {
            error = "content folder not found: " + settings.contentDir;
            return false;
        }
        std::vector<std::string> names;
        // The calls that take an error code do not throw. A failed step ends the loop through
        // `ec`, which is checked right after it, so a partly read folder is refused.
        for (fs::recursive_directory_iterator it(root, fs::directory_options::none, ec), end; !ec && it != end;
             it.increment(ec)) {
            std::error_code sec;
            if (!fs::is_regular_file(it->symlink_status(sec))) continue;
            std::string rel = fs::relative(it->path(), root, sec).generic_string();
            // The test looks for two dots anywhere in the name, so a harmless "a..b.png" is left
            // out as well as a real parent path.
            if (sec || rel.empty() || rel.find('\\') != std::string::npos || rel.find("..") != std::string::npos)
                continue;
            // The master database travels on its own ("gameversion"), never inside an archive.
            if (rel == "Db/gamedata.db") continue;
            names.push_back(rel);
        }
        if (ec) {
            error = "cannot read the content folder: " + ec.message();
            return false;
        }
        // Directory order is not defined by the library. Sorting makes archive and manifest order
        // repeatable, which the fixed entry date alone would not give.
        std::sort(names.begin(), names.end());
        for (const auto& rel : names) {
            std::string data;
            if (!readFile((root / rel).string(), data)) {
                error = "cannot read " + rel;
                return false;
            }
            (rel.rfind("common/", 0) == 0 ? common : base).emplace_back(rel, std::move(data));
        }
    }

    // Names are copied here, before EvilEntry adds its entry to `base`. That extra entry is
    // therefore in the archive but not in the manifest.
    std::vector<std::string> baseNames, commonNames;
    for (const auto& e : base) baseNames.push_back(e.first);
    for (const auto& e : common) commonNames.push_back(e.first);

    // The number in the name is the list's size at the time of the call: the first archive is
    // archive_0.zip and the next archive_1.zip. If there are no base files, the common archive
    // takes number 0.
    auto addArchive = [&](std::vector<File>& into, const std::string& prefix,
                          std::vector<std::pair<std::string, std::string>> entries) -> bool {
        File f;
        f.name = prefix + "archive_" + std::to_string(into.size()) + ".zip";
        f.type = "zip";
        for (const auto& e : entries) f.fullSize += static_cast<int64_t>(e.second.size());
        if (!makeArchive(entries, f.bytes, error)) return false;
        f.checksum = sha256Hex(f.bytes);
        into.push_back(std::move(f));
        return true;
    };
    // Manifests are appended after the archives, and their fullSize stays 0. An empty `newVersion`
    // leaves the member out, which is how the common manifests are made.
    auto addManifest = [&](std::vector<File>& into, const std::string& name, const std::vector<std::string>& add,
                           const std::vector<std::string>& remove, const std::string& newVersion) {
        JObject m;
        m["addfiles"] = textArray(add);
        m["removefiles"] = textArray(remove);
        if (!newVersion.empty()) m["new_version"] = Json(newVersion);
        File f;
        f.name = name;
        f.type = "json";
        f.bytes = Json(m).serialize();
        f.checksum = sha256Hex(f.bytes);
        into.push_back(std::move(f));
    };

    // The tutorial version and the step from it to the full one.
    if (!settings.tutorialVersion.empty() && settings.tutorialVersion != settings.version) {
        // A file belongs to the tutorial when its path starts with one of the prefixes; an empty
        // prefix would match every path.
        auto inTutorial = [&](const std::string& rel) {
            for (const auto& p : settings.tutorialPrefixes)
                if (rel.rfind(p, 0) == 0) return true;
            return false;
        };
        std::vector<std::pair<std::string, std::string>> tBase, tCommon, dBase, dCommon;
        std::vector<std::string> tBaseNames, tCommonNames;
        for (const auto& e : base) {
            if (inTutorial(e.first)) {
                tBase.push_back(e);
                tBaseNames.push_back(e.first);
            } else {
                dBase.push_back(e);
            }
        }
        for (const auto& e : common) {
            if (inTutorial(e.first)) {
                tCommon.push_back(e);
                tCommonNames.push_back(e.first);
            } else {
                dCommon.push_back(e);
            }
        }
        if (!tBase.empty() && !addArchive(m_tutorialFiles, "", tBase)) return false;
        if (!tCommon.empty() && !addArchive(m_tutorialFiles, "", tCommon)) return false;
        addManifest(m_tutorialFiles, "base_assets.json", tBaseNames, {}, settings.tutorialVersion);
        addManifest(m_tutorialFiles, "common_assets.json", tCommonNames, {}, "");
        // Delta files are offered under the full version's URL, where archive_0.zip and
        // base_assets.json are already taken. The prefix keeps the names apart, for example
        // from_v0.0.5_archive_0.zip for tutorial version v0.0.5.
        const std::string from = "from_" + settings.tutorialVersion + "_";
        if (!dBase.empty() && !addArchive(m_deltaFiles, from, dBase)) return false;
        if (!dCommon.empty() && !addArchive(m_deltaFiles, from, dCommon)) return false;
        // The delta manifest lists every base file of the full version, although the delta
        // archives hold only those outside the tutorial prefixes.
        addManifest(m_deltaFiles, from + "base_assets.json", baseNames, settings.removeBase, settings.version);
        addManifest(m_deltaFiles, from + "common_assets.json", commonNames, settings.removeCommon, "");
    }

    if (settings.mode == Mode::EvilEntry) base.emplace_back(settings.entryName, "x");
    if (!base.empty() && !addArchive(m_files, "", base)) return false;
    if (!common.empty() && !addArchive(m_files, "", common)) return false;

    std::vector<std::string> baseAdd = baseNames, baseRemove = settings.removeBase;
    if (settings.mode == Mode::EvilManifest) {
        baseAdd.push_back(settings.entryName);
        baseRemove.push_back(settings.entryName);
    }
    addManifest(m_files, "base_assets.json", baseAdd, baseRemove, settings.version);
    addManifest(m_files, "common_assets.json", commonNames, settings.removeCommon, "");

    // The flag is set only after the database was read and hashed, so a failed read never makes it
    // available through master() or find.
    if (!settings.masterPath.empty()) {
        if (!readFile(settings.masterPath, m_master.bytes)) {
            error = "cannot read the master database " + settings.masterPath;
            return false;
        }
        m_master.name = "gamedata.db";
        m_master.type = "db";
        m_master.checksum = sha256Hex(m_master.bytes);
        m_hasMaster = true;
    }

    // Damaged variants for the client's refusal paths.
    File* target = nullptr;
    // "archive" means the first zip of the full version. If nothing matches, `target` stays null
    // and no file is damaged; tutorial and delta files are never targets.
    if (settings.target == "archive") {
        for (auto& f : m_files)
            if (f.type == "zip") {
                target = &f;
                break;
            }
    } else if (settings.target == "gamedata.db") {
        target = m_hasMaster ? &m_master : nullptr;
    } else {
        for (auto& f : m_files)
            if (f.name == settings.target) target = &f;
    }
    if (target) {
        switch (settings.mode) {
        case Mode::BadChecksum:
            target->checksum = sha256Hex("not the served bytes");
            break;
        case Mode::CorruptArchive:
            // XOR with a value other than 0 always changes the byte. For 10 bytes it is the one at
            // index 5.
            if (!target->bytes.empty()) target->bytes[target->bytes.size() / 2] ^= 0x5a;
            break;
        case Mode::DamagedArchive:
            target->bytes.resize(target->bytes.size() / 2);
            target->checksum = sha256Hex(target->bytes);
            break;
        default:
            break;
        }
    }
    return true;
}

// Each of the three sections is always present and stays an empty object when it has nothing to
// offer. Versions are compared for equality, not order, so a client with a higher version is
// offered the configured one too.
Json Content::versionDocument(const std::string& clientVersion, const std::string& dataVersion,
                              const std::string& baseUrl) const {
    JObject doc;
    JObject app;
    if (!m_settings.appVersion.empty()) app["version"] = Json(m_settings.appVersion);
    doc["appversion"] = Json(app);

    JObject dlc;
    if (clientVersion != m_settings.version) {
        // A first install gets the tutorial version; a client at the tutorial
        // version gets what is new since; anyone else the whole version.
        const bool tutorial = !m_tutorialFiles.empty() && clientVersion == "v0.0.1";
        const bool step = !m_deltaFiles.empty() && clientVersion == m_settings.tutorialVersion;
        const std::string& offered = tutorial ? m_settings.tutorialVersion : m_settings.version;
        const std::vector<File>& files = tutorial ? m_tutorialFiles : step ? m_deltaFiles : m_files;
        dlc["version"] = Json(offered);
        JArray list;
        for (const auto& f : files) {
            JObject e;
            // The URL carries the offered version, not the client's, so find must search the delta
            // list under the full version.
            e["filename"] = Json(baseUrl + "/content/" + offered + "/" + f.name);
            e["checksum"] = Json(f.checksum);
            e["filesize"] = num(static_cast<int64_t>(f.bytes.size()));
            e["full_filesize"] = num(f.fullSize);
            e["filetype"] = Json(f.type);
            list.push_back(Json(e));
        }
        dlc["dlcfiles"] = Json(list);
    }
    doc["dlcversion"] = Json(dlc);

    JObject game;
    // The served bytes are hashed again here because BadChecksum may have replaced the listed
    // checksum. A client that already has these bytes is then not offered the database again.
    if (m_hasMaster && dataVersion != sha256Hex(m_master.bytes)) {
        game["filename"] = Json(baseUrl + "/content/" + m_settings.version + "/" + m_master.name);
        game["checksum"] = Json(m_master.checksum);
    }
    doc["gameversion"] = Json(game);
    return Json(doc);
}

const std::vector<Content::File>* Content::filesFor(const std::string& version) const {
    if (version == m_settings.version) return &m_files;
    if (!m_tutorialFiles.empty() && version == m_settings.tutorialVersion) return &m_tutorialFiles;
    return nullptr;
}

// The pointer refers into this object's lists and is valid until the next build. Full files are
// searched before delta files and the database.
const Content::File* Content::find(const std::string& version, const std::string& name) const {
    const std::vector<File>* files = filesFor(version);
    if (!files) return nullptr;
    for (const auto& f : *files)
        if (f.name == name) return &f;
    if (version == m_settings.version) {
        for (const auto& f : m_deltaFiles)
            if (f.name == name) return &f;
        if (m_hasMaster && name == m_master.name) return &m_master;
    }
    return nullptr;
}

}  // namespace robolane_server
