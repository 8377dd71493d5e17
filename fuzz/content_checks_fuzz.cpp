// Fuzz target of the content checks. The first byte picks what the rest is:
//   even: a downloaded archive, checked and unpacked into the content folder;
//   odd:  a version document or manifest, judged, then stored as the base
//         manifest and put through the after-download check (which deletes
//         what "removefiles" names).
// Nothing may be written or deleted outside the content folder, an archive
// that unpacks must have passed the check, and the unpacker's work folder
// never stays behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <picojson.h>

#include "FuzzSupport.h"
#include "Network/DownloadManager.h"
#include "Network/NetworkConstants.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/platform/ZipUtils.h"

namespace fs = std::filesystem;

namespace {

void writeBytes(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Everything under `root` except the content folder, as "path size" lines.
std::string outsideContent(const std::string& root) {
    std::string listing;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        std::string p = it->path().string();
        if (p.rfind(root + "content", 0) == 0) {
            it.disable_recursion_pending();
            continue;
        }
        listing += p + " " + std::to_string(it->is_regular_file(ec) ? it->file_size(ec) : 0) + "\n";
    }
    return listing;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzzsupport::Environment& env = fuzzsupport::environment();
    const std::string content = env.root + "content/";
    std::error_code ec;
    fs::remove_all(content, ec);
    fs::create_directories(content + "dlc", ec);
    std::ofstream(content + "dlc/installed.png") << "installed";
    std::ofstream(env.root + "sentinel.txt") << "outside";
    fs::create_directories(env.root + "writable", ec);
    const std::string before = outsideContent(env.root);

    if ((data[0] & 1) == 0) {
        const std::string archive = env.root + "in.zip";
        writeBytes(archive, data + 1, size - 1);
        const std::string withArchive = outsideContent(env.root);
        engine::ZipLimits limits;
        limits.maxEntryBytes = 8 * 1024 * 1024;
        limits.maxTotalBytes = 16 * 1024 * 1024;
        engine::ZipCheck check = engine::checkZip(archive, limits);
        std::string error;
        bool unpacked = engine::unzipTo(archive, content, limits, error);
        if (unpacked && !check.ok) std::abort();  // unpacked what the check refused
        if (!unpacked) {
            std::ifstream in(content + "dlc/installed.png");
            std::string kept;
            in >> kept;
            if (kept != "installed") std::abort();  // a refused archive replaced an installed file
        }
        if (fs::exists(content + engine::kZipWorkFolder)) std::abort();
        if (outsideContent(env.root) != withArchive) std::abort();
        fs::remove(archive, ec);
    } else {
        picojson::value doc;
        if (Utilities::readIntoJSON(reinterpret_cast<const char*>(data + 1), size - 1, doc)) {
            bool document = DownloadManager::isVersionDocument(doc);
            bool safe = DownloadManager::manifestPathsSafe(doc);
            if (document && !doc.is<picojson::object>()) std::abort();
            (void)safe;
        }
        writeBytes(content + Constants::DLC_JSON, data + 1, size - 1);
        engine::UserDefault::getInstance()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, content);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        DownloadManager::sharedManager()->filesIntact();
        if (outsideContent(env.root) != before) std::abort();  // deleted or wrote outside the content folder
    }
    env.host.clearCalls();
    return 0;
}
