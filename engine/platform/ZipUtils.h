// Checking and unpacking of downloaded zip archives (zlib's minizip).
//
// Every entry name must be a plain relative path inside the target folder:
// no absolute path, no drive letter, no backslash, no ".." component. Entry
// sizes are capped, and an entry whose data is longer or shorter than its
// declared size, or whose CRC does not match, fails the archive. Unpacking
// first writes every file into a staging folder inside the target folder and
// moves the files into place only when the whole archive unpacked cleanly,
// so a damaged archive leaves the installed files as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

struct ZipLimits {
    int64_t maxEntryBytes = 512LL * 1024 * 1024;  // one entry, unpacked
    int64_t maxTotalBytes = 0;                     // all entries; 0: no limit
};

struct ZipCheck {
    bool ok = false;
    int files = 0;           // entries that are not folders
    int64_t totalBytes = 0;  // their declared unpacked sizes
    std::string error;
};

// True for a relative path that stays inside the folder it is appended to.
bool isSafeRelativePath(const std::string& name);

// Opens the archive and reads every entry's header (not the data).
ZipCheck checkZip(const std::string& archivePath, const ZipLimits& limits = ZipLimits());

// Unpacks the archive into `targetFolder` (ending with '/' or not) on the
// calling thread. False with a reason when the archive is refused.
bool unzipTo(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
             std::string& error, int* filesWritten = nullptr);

// Unpacks on a new worker thread; `done` runs on the main thread (through the
// scheduler's hand-off) when the target is still alive. False when the
// thread could not be started.
bool unzipFileAsync(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
                    Ref* target, std::function<void(bool ok, const std::string& error)> done);

}  // namespace engine
