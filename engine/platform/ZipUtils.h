// Checking and unpacking of downloaded zip archives (zlib's minizip).
//
// Every entry name must be a plain relative path inside the target folder:
// no absolute path, no drive letter, no backslash, no ".." component, no
// name twice, and nothing under the unpacker's own working folder. Sizes are
// capped: each entry, the whole archive (never above a fixed ceiling,
// whatever the caller asks for), and the expansion of an entry and of the
// archive over their packed size. An entry whose data is longer or shorter
// than its declared size, or whose CRC does not match, fails the archive.
//
// Unpacking is all or nothing: every file is first written into a working
// folder, then every target path is checked (no symbolic link on the way, no
// folder where a file goes), and only then are the files moved into place,
// each replaced file kept aside until the last move succeeded. Any failure
// puts back what was there before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Ref.h"

namespace engine {

// The unpacked size of one archive is never allowed above this, whatever
// the limits passed in say.
constexpr int64_t kZipTotalCeilingBytes = 2LL * 1024 * 1024 * 1024;
// The unpacker's working folder inside the target folder. Entries under
// this name (in any letter case) are refused.
constexpr const char* kZipWorkFolder = ".unpack";

struct ZipLimits {
    int64_t maxEntryBytes = 512LL * 1024 * 1024;  // one entry, unpacked
    int64_t maxTotalBytes = 0;                     // all entries; 0 or above the ceiling: the ceiling
    int maxEntries = 100000;                       // entries of the archive, folders included
    // Unpacked over packed size, for an entry and for the whole archive;
    // only sizes above ratioFloorBytes are judged (small files of one byte
    // repeated are harmless).
    int64_t maxRatio = 200;
    int64_t ratioFloorBytes = 1024 * 1024;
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
// calling thread. False with a reason when the archive is refused; the
// target folder is then as it was.
bool unzipTo(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
             std::string& error, int* filesWritten = nullptr);

// Unpacks on a new worker thread; `done` runs on the main thread (through the
// scheduler's hand-off) when the target is still alive. False when the
// thread could not be started.
bool unzipFileAsync(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
                    Ref* target, std::function<void(bool ok, const std::string& error)> done);

// Unpack workers whose result has not yet been queued for the main thread.
int unzipWorkersRunning();
// Blocks until no unpack worker runs (their results are then queued for the
// main thread's next frame); false when `timeoutMs` passed first (tests, tools).
bool waitForUnzipWorkers(int timeoutMs);

}  // namespace engine
