/*
 * Validates zip archives through minizip and unpacks them into a folder so that a failed run can
 * be undone. checkZip and unzipTo both begin with scanEntries, which walks the archive's directory
 * and builds the entry list; unzipTo then walks the archive a second time, extracting into "new"
 * under the work folder, and renames the results into the target while replaced files wait in
 * "old". Those phases must keep their order, because rolling back depends on "old" still existing.
 * unzipFileAsync runs the same code on a detached thread and hands the result to the scheduler,
 * with a mutex-guarded counter tracking running workers.
 */
#include "engine/platform/ZipUtils.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "engine/host/SecretFile.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::mutex g_workersMutex;
std::condition_variable g_workersDone;
// Read and written only under g_workersMutex, so a waiter can't miss the change to zero between
// testing the count and going to sleep.
int g_workersRunning = 0;

void workerStarted() {
    std::lock_guard<std::mutex> lock(g_workersMutex);
    ++g_workersRunning;
}

// The lock is dropped before notifying, so a woken waiter does not immediately block on a mutex
// this thread still holds.
void workerFinished() {
    {
        std::lock_guard<std::mutex> lock(g_workersMutex);
        --g_workersRunning;
    }
    g_workersDone.notify_all();
}

// An empty folder stays empty instead of becoming "/", which would be the file system's root;
// unzipTo relies on this to refuse a missing target.
std::string withSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

// Owns the minizip handle, so the many early returns in checkZip and unzipTo close it without
// further code. A failed open leaves `file` null, which callers test before use.
struct Archive {
    unzFile file = nullptr;
    explicit Archive(const std::string& path) : file(unzOpen64(path.c_str())) {}
    ~Archive() {
        if (file) unzClose(file);
    }
};

struct Entry {
    std::string name;
    int64_t size = 0;    // declared unpacked size
    int64_t packed = 0;  // declared packed size
    bool folder = false;
};

// Name and declared sizes of the current entry.
bool currentEntry(unzFile file, Entry& entry) {
    // Asks twice: the first call only learns the name's length, the second fills a buffer of that
    // size. The extra byte leaves room for the terminator minizip appends, and the resize below
    // drops it again.
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string buffer(static_cast<std::size_t>(info.size_filename) + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, &buffer[0], static_cast<uLong>(buffer.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    buffer.resize(static_cast<std::size_t>(info.size_filename));
    entry.name = buffer;
    // Zip has no separate folder record here: a name ending in '/' is what marks one.
    entry.folder = !buffer.empty() && buffer.back() == '/';
    // Sizes beyond the signed range are absurd: they fail the size checks.
    entry.size = info.uncompressed_size > static_cast<ZPOS64_T>(INT64_MAX) ? INT64_MAX
                                                                         : static_cast<int64_t>(info.uncompressed_size);
    entry.packed = info.compressed_size > static_cast<ZPOS64_T>(INT64_MAX) ? INT64_MAX
                                                                         : static_cast<int64_t>(info.compressed_size);
    return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the first component of the name is the work folder (letter case
// ignored: the content folder may live on a file system that ignores it).
bool underWorkFolder(const std::string& name) {
    // Without a '/', find gives npos and the whole name is compared. So ".UnPack/a" and ".UNPACK"
    // both match, while ".unpacked/a" fails on length.
    std::string first = name.substr(0, name.find('/'));
    std::string work = kZipWorkFolder;
    if (first.size() != work.size()) return false;
    for (std::size_t i = 0; i < first.size(); ++i)
        if (lower(first[i]) != work[i]) return false;
    return true;
}

// A caller can lower the ceiling but not raise it: 0, a negative value or 3 GiB all give 2 GiB,
// while 100 MiB is kept.
int64_t totalCap(const ZipLimits& limits) {
    if (limits.maxTotalBytes > 0 && limits.maxTotalBytes < kZipTotalCeilingBytes) return limits.maxTotalBytes;
    return kZipTotalCeilingBytes;
}

bool absurdRatio(int64_t unpacked, int64_t packed, const ZipLimits& limits) {
    if (unpacked <= limits.ratioFloorBytes) return false;
    // Data claimed to come from nothing is refused, which also keeps the division below from
    // dividing by zero.
    if (packed <= 0) return true;
    // Integer division rounds down, so the limit itself is refused: with maxRatio 200, 2,000,000
    // bytes from 10,000 give 200 and fail, while from 10,001 they give 199 and pass.
    return unpacked / packed >= limits.maxRatio;
}

int64_t fileBytes(const std::string& path) {
    struct stat st {};
    // The -1 makes scanEntries skip the whole-archive ratio, since there is no size to compare
    // with.
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Reads the archive's directory and applies every rule that needs no data.
// `openEach` also opens every file entry (the data's own header).
bool scanEntries(unzFile file, int64_t archiveBytes, const ZipLimits& limits, bool openEach,
                 std::vector<Entry>& entries, std::string& error) {
    int rc = unzGoToFirstFile(file);
    if (rc != UNZ_OK) {
        error = "archive has no entries";
        return false;
    }
    const int64_t cap = totalCap(limits);
    std::set<std::string> names;
    int64_t total = 0;
    while (rc == UNZ_OK) {
        Entry entry;
        if (!currentEntry(file, entry)) {
            error = "cannot read an entry's information";
            return false;
        }
        // Tested before the entry is added, so exactly maxEntries entries are accepted and the
        // next one is refused.
        if (static_cast<int>(entries.size()) >= limits.maxEntries) {
            error = "archive has too many entries";
            return false;
        }
        if (!isSafeRelativePath(entry.name)) {
            error = "entry name leaves the content folder: " + entry.name;
            return false;
        }
        if (underWorkFolder(entry.name)) {
            error = "entry name is reserved: " + entry.name;
            return false;
        }
        if (!entry.folder) {
            // Folder entries are not put in the set: repeating a folder is harmless, whereas a
            // repeated file would collide with its first copy in the work folder.
            if (!names.insert(entry.name).second) {
                error = "entry named twice: " + entry.name;
                return false;
            }
            if (entry.size < 0 || entry.size > limits.maxEntryBytes) {
                error = "entry too large: " + entry.name;
                return false;
            }
            if (absurdRatio(entry.size, entry.packed, limits)) {
                error = "entry expands beyond reason: " + entry.name;
                return false;
            }
            total += entry.size;  // each term is capped, so no overflow
            if (total > cap) {
                error = "archive larger than allowed";
                return false;
            }
            if (openEach) {
                if (unzOpenCurrentFile(file) != UNZ_OK) {
                    error = "cannot open entry " + entry.name;
                    return false;
                }
                unzCloseCurrentFile(file);
            }
        }
        entries.push_back(entry);
        rc = unzGoToNextFile(file);
    }
    // The loop also stops on a read error, so only the explicit end-of-list code counts as having
    // seen the full directory.
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        error = "damaged archive directory";
        return false;
    }
    // Compares the sum with the real file size rather than the declared packed sizes, so entries
    // that pass one by one can still be refused together, for example when several point at the
    // same packed bytes.
    if (archiveBytes >= 0 && absurdRatio(total, archiveBytes, limits)) {
        error = "archive expands beyond reason";
        return false;
    }
    return true;
}

// What a path inside the target folder holds now.
enum class Slot { Free, File, Blocked };

// A target path is usable when every existing component on the way is a
// real folder (no symbolic link, no file) and the path itself is absent or
// a regular file (or, for a folder, absent or a real folder).
Slot slotOf(const std::string& root, const std::string& relative, bool folder) {
    // For "a/b/c.png" the loop looks at "a" and "a/b", and the code after it looks at the full
    // path. A missing component is fine, as makeFolders can create it later.
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) break;
        struct stat st {};
        // Without the trailing '/', so lstat looks at a link itself.
        std::string path = root + relative.substr(0, slash);
        if (::lstat(path.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return Slot::Blocked;
        } else if (errno != ENOENT) {
            return Slot::Blocked;
        }
        start = slash + 1;
    }
    struct stat st {};
    std::string full = root + relative;
    if (::lstat(full.c_str(), &st) != 0) return errno == ENOENT ? Slot::Free : Slot::Blocked;
    // For a folder, Slot::File means that a real folder is already there; callers with folder
    // entries test only for Blocked.
    if (folder) return S_ISDIR(st.st_mode) ? Slot::File : Slot::Blocked;
    return S_ISREG(st.st_mode) ? Slot::File : Slot::Blocked;
}

// Creates `root` + each missing component of `relative` (a folder path),
// owner-only, recording what it made.
bool makeFolders(const std::string& root, const std::string& relative, std::vector<std::string>* made) {
    // An empty `relative`, as parentOf gives for a file at the top level, creates nothing and
    // succeeds. Empty components between doubled slashes are skipped.
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) slash = relative.size();
        if (slash > start) {
            std::string path = root + relative.substr(0, slash);
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) {
                if (!S_ISDIR(st.st_mode)) return false;
            } else {
                if (::mkdir(path.c_str(), 0700) != 0) return false;
                // Parents are recorded before their children, so walking the list backwards
                // removes the deepest folders first.
                if (made) made->push_back(path);
            }
        }
        start = slash + 1;
    }
    return true;
}

std::string parentOf(const std::string& relative) {
    std::size_t slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

// The work folder, fresh and a real folder (a link planted under its name is
// removed, never followed).
bool freshWorkFolder(const std::string& work) {
    std::error_code ec;
    // The trailing '/' is cut because a path ending in one makes the system resolve a link instead
    // of acting on the link itself. `work` must therefore end with '/'.
    std::string bare = work.substr(0, work.size() - 1);
    fs::remove_all(bare, ec);
    // The removal's error is ignored on purpose: if anything is left under the name, mkdir fails
    // here.
    if (::mkdir(bare.c_str(), 0700) != 0) return false;
    struct stat st {};
    return ::lstat(bare.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::mkdir((work + "new").c_str(), 0700) == 0 &&
           ::mkdir((work + "old").c_str(), 0700) == 0;
}

// Writes the current entry's data to `path`; false when the data is not what
// the directory declares.
bool writeEntry(unzFile file, const Entry& entry, const std::string& path, std::vector<char>& buffer) {
    if (unzOpenCurrentFile(file) != UNZ_OK) return false;
    // O_EXCL refuses a path that already exists, so one entry can't overwrite what another has
    // extracted.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    int64_t written = 0;
    while (ok) {
        int n = unzReadCurrentFile(file, buffer.data(), static_cast<unsigned>(buffer.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        // Reading must go on until 0 is returned, because minizip can judge the CRC at close only
        // once all the data has been read.
        if (n == 0) break;
        written += n;
        // Tested before writing, so no more than the declared size reaches the disk, however much
        // the data expands to.
        if (written > entry.size) {
            ok = false;  // more data than declared
            break;
        }
        const char* p = buffer.data();
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0) {
            ssize_t w = ::write(fd, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            // write may take fewer bytes than asked, so the loop continues with the rest.
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    // Some write errors surface only on close, so its result counts too.
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (unzCloseCurrentFile(file) != UNZ_OK) ok = false;  // CRC mismatch
    // Catches data that ends early. An empty entry passes with 0 equal to 0 and still leaves an
    // empty file.
    if (written != entry.size) ok = false;
    return ok;
}

}  // namespace

bool isSafeRelativePath(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be refused as control characters.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    std::size_t start = 0;
    // Compares whole components, so "a/../b" and "a/.." are refused while "..a" and "a..b" are
    // allowed.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0 && slash - start == 2) return false;
        start = slash + 1;
    }
    return true;
}

ZipCheck checkZip(const std::string& archivePath, const ZipLimits& limits) {
    ZipCheck check;
    Archive archive(archivePath);
    if (!archive.file) {
        check.error = "cannot open the archive";
        return check;
    }
    std::vector<Entry> entries;
    // On refusal the counts stay 0, since they are summed only after the scan has passed.
    if (!scanEntries(archive.file, fileBytes(archivePath), limits, true, entries, check.error)) return check;
    for (const Entry& e : entries) {
        if (e.folder) continue;
        ++check.files;
        check.totalBytes += e.size;
    }
    check.ok = true;
    return check;
}

bool unzipTo(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
             std::string& error, int* filesWritten) {
    if (filesWritten) *filesWritten = 0;
    const std::string root = withSlash(targetFolder);
    if (root.empty()) {
        error = "no target folder";
        return false;
    }
    Archive archive(archivePath);
    std::vector<Entry> entries;
    if (!archive.file) {
        error = "cannot open the archive";
        return false;
    }
    // Entries are not opened here because the extraction below opens every file anyway.
    if (!scanEntries(archive.file, fileBytes(archivePath), limits, false, entries, error)) return false;
    std::error_code ec;
    host::makeDirectories(root, 0700);  // the player's alone, parents too
    if (!fs::is_directory(root, ec)) {
        error = "cannot create the target folder";
        return false;
    }
    // The work folder sits inside the target because rename can't cross file systems; moving into
    // place is then a rename, not a copy.
    const std::string work = root + kZipWorkFolder + "/";
    const std::string fresh = work + "new/";
    const std::string old = work + "old/";
    auto cleanup = [&] {
        std::error_code ignored;
        fs::remove_all(work.substr(0, work.size() - 1), ignored);
    };
    if (!freshWorkFolder(work)) {
        cleanup();
        error = "cannot create the work folder";
        return false;
    }
    // Usable only once the work folder is this run's own, and after any rollback, since the
    // cleanup deletes the files set aside.
    auto fail = [&](const std::string& why) {
        error = why;
        cleanup();
        return false;
    };

    // 1. Every file into the work folder.
    std::vector<char> buffer(256 * 1024);
    int rc = unzGoToFirstFile(archive.file);
    for (const Entry& expected : entries) {
        Entry entry;
        // The limits and name checks were made on the first walk, so the second must yield the
        // same names and sizes in the same order, or unchecked entries could be written.
        if (rc != UNZ_OK || !currentEntry(archive.file, entry) || entry.name != expected.name ||
            entry.size != expected.size)
            return fail("damaged archive directory");
        if (!entry.folder) {
            if (!makeFolders(fresh, parentOf(entry.name), nullptr)) return fail("cannot unpack entry " + entry.name);
            if (!writeEntry(archive.file, entry, fresh + entry.name, buffer))
                return fail("cannot unpack entry " + entry.name);
        }
        rc = unzGoToNextFile(archive.file);
    }

    // 2. Every target path checked before anything is touched.
    for (const Entry& e : entries) {
        // "a/b/" becomes "a/b", so that slotOf treats "b" as the final component and sees a link
        // under that name as a link.
        std::string name = e.folder ? e.name.substr(0, e.name.size() - 1) : e.name;
        if (slotOf(root, name, e.folder) == Slot::Blocked)
            return fail("a link, file or folder is in the way of " + e.name);
    }

    // 3. Into place; what was there waits aside until the last move.
    struct Move {
        std::string name;
        bool hadOld = false;
        bool installed = false;
    };
    std::vector<Move> moves;
    std::vector<std::string> madeFolders;
    auto rollBack = [&](const std::string& why) {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            std::string finalPath = root + it->name;
            if (it->installed) ::unlink(finalPath.c_str());
            if (it->hadOld) std::rename((old + it->name).c_str(), finalPath.c_str());
        }
        // Files go first because rmdir removes only empty folders; a folder that something else
        // has since put a file in simply stays.
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) ::rmdir(it->c_str());
        return fail(why);
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            if (!makeFolders(root, e.name.substr(0, e.name.size() - 1), &madeFolders))
                return rollBack("cannot create the folder " + e.name);
            continue;
        }
        if (!makeFolders(root, parentOf(e.name), &madeFolders)) return rollBack("cannot create the folder of " + e.name);
        Slot slot = slotOf(root, e.name, false);  // looked at again: the folder may have changed since
        if (slot == Slot::Blocked) return rollBack("a link, file or folder is in the way of " + e.name);
        // Recorded before the first rename, with both flags false, so a failure at any step below
        // finds the entry in the list. The reference stays valid because nothing more is added
        // until the next round.
        moves.push_back({e.name});
        Move& move = moves.back();
        std::string finalPath = root + e.name;
        if (slot == Slot::File) {
            if (!makeFolders(old, parentOf(e.name), nullptr) ||
                std::rename(finalPath.c_str(), (old + e.name).c_str()) != 0)
                return rollBack("cannot move " + e.name + " aside");
            // Set only after the rename succeeded; otherwise rollBack would try to restore a file
            // that never moved.
            move.hadOld = true;
        }
        if (std::rename((fresh + e.name).c_str(), finalPath.c_str()) != 0)
            return rollBack("cannot move " + e.name + " into place");
        move.installed = true;
    }
    if (filesWritten) *filesWritten = static_cast<int>(moves.size());
    // From here on there is no way back, as this deletes the replaced files.
    cleanup();
    return true;
}

bool unzipFileAsync(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
                    Ref* target, std::function<void(bool ok, const std::string& error)> done) {
    WeakRef<Ref> weak(target);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    // Keeps the scheduler alive for the worker; the matching release is in the main-thread
    // function, or in the catch block if no thread starts.
    scheduler->retain();
    // Counted before the thread exists, so waitForUnzipWorkers called right after this function
    // can't see zero too early.
    workerStarted();
    try {
        std::thread worker([=]() {
            std::string error;
            bool ok = unzipTo(archivePath, targetFolder, limits, error);
            scheduler->performFunctionInMainThread([=]() {
                // The target is tested when the function runs on the main thread, not when the
                // unpacking ends, as it may go away in between.
                if (weak.get() && done) done(ok, error);
                scheduler->release();
            });
            // Must come after the hand-off: a waiter that sees zero may then rely on the result
            // being queued.
            workerFinished();
        });
        worker.detach();
    } catch (...) {
        workerFinished();
        scheduler->release();
        return false;
    }
    return true;
}

int unzipWorkersRunning() {
    std::lock_guard<std::mutex> lock(g_workersMutex);
    return g_workersRunning;
}

bool waitForUnzipWorkers(int timeoutMs) {
    std::unique_lock<std::mutex> lock(g_workersMutex);
    // The condition is tested before sleeping, so with no workers this returns true at once, even
    // with a timeout of 0.
    return g_workersDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_workersRunning == 0; });
}

}  // namespace engine
