/*
 * Finds and reads game files through an ordered list of search paths, and replaces files by
 * writing a temporary and renaming it over the target. Reads resolve names with
 * fullPathForFilename, which remembers hits and misses, so writeDataToFile, createDirectory, the
 * removals and renameFile clear that cache. Relative names for writing skip the search paths and
 * go below the writable folder. m_mutex guards the paths, the cache and the list of recent reads,
 * while g_tempMutex guards the set of temporaries being written; the code here does not hold both
 * at once.
 */
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <set>

#include "engine/base/Log.h"

namespace engine {

namespace {

// An empty path becomes "/", the root of the file system, so the search path and writable path
// setters test for empty before calling this.
std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

// Follows symbolic links. The caller may read st only when this returns true.
bool statPath(const std::string& path, struct stat& st) {
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool existsAny(const std::string& path) {
    struct stat st;
    return statPath(path, st);
}

bool isRegular(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISREG(st.st_mode);
}

bool isDir(const std::string& path) {
    struct stat st;
    return statPath(path, st) && S_ISDIR(st.st_mode);
}

std::string programFolder() {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlink("/proc/self/exe", &buffer[0], buffer.size() - 1);
    if (n <= 0) return "./";
    // readlink adds no terminating zero, so the returned length alone marks the end. For
    // "/opt/game/run" the function gives "/opt/game/".
    buffer.resize(static_cast<std::size_t>(n));
    std::size_t slash = buffer.rfind('/');
    if (slash == std::string::npos) return "./";
    return buffer.substr(0, slash + 1);
}

// Takes the first usable base: XDG_DATA_HOME, then HOME, then a folder in /tmp carrying the user
// id. A variable counts only if it starts with "/", since a relative one would make the location
// depend on the current folder.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return withSlash(xdg) + "robolane/";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return withSlash(home) + ".local/share/robolane/";
    return "/tmp/robolane-" + std::to_string(static_cast<long>(::getuid())) + "/";
}

bool makeDirs(const std::string& path) {
    if (path.empty()) return false;
    if (isDir(path)) return true;
    std::string partial;
    std::size_t pos = 0;
    // Creates the folders from the top down by testing each longer prefix: "/a/b/" gives "", "/a",
    // "/a/b" and "/a/b/". The empty prefix of an absolute path is skipped.
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && !isDir(partial)) {
            // Another thread or process may create the folder after the test above, so EEXIST is
            // not a failure. The check that follows still refuses a plain file of that name.
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
            if (!isDir(partial)) return false;
        }
        pos = next + 1;
    }
    return isDir(path);
}

bool removeTree(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symbolic link is itself removed and the folder it points
    // to is left alone.
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        // The recursive call stands before "&& ok" so that one failed entry does not keep the
        // remaining ones from being removed.
        ok = removeTree(withSlash(path) + entry->d_name) && ok;
    }
    ::closedir(dir);
    return ::rmdir(path.c_str()) == 0 && ok;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
    // write may accept only part of the data: if it takes 4 of 10 bytes, the next round offers the
    // other 6. A size of 0 succeeds at once, which allows empty files.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps the temporary names of this process's threads apart; the process id in the name does the
// same between processes.
std::atomic<unsigned> g_tempCounter{0};

// Temporaries of atomic writes: "<name>.tmp<pid>_<n>". Those being written
// right now by this process are listed, so no thread removes another's.
std::mutex g_tempMutex;
std::set<std::string> g_tempsInFlight;

constexpr const char* kTempMark = ".tmp";

bool allDigits(const std::string& text, std::size_t from, std::size_t to) {
    // An empty range is not a number, so a name such as "a.tmp_1" is not taken for a temporary.
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// When `entry` is a temporary of ours, the name of the file it was for
// (empty otherwise) and the process that made it.
std::string tempOwner(const std::string& entry, long& pid) {
    // The last mark counts, so "a.tmp.tmp12_3" belongs to "a.tmp" and process 12. A mark at the
    // very start leaves no file name and is refused.
    std::size_t mark = entry.rfind(kTempMark);
    if (mark == std::string::npos || mark == 0) return std::string();
    std::size_t digits = mark + std::strlen(kTempMark);
    std::size_t underscore = entry.find('_', digits);
    // At most nine digits are accepted for the process id, which keeps the number within the range
    // of a 32-bit integer.
    if (underscore == std::string::npos || !allDigits(entry, digits, underscore) ||
        !allDigits(entry, underscore + 1, entry.size()) || underscore - digits > 9)
        return std::string();
    pid = std::strtol(entry.substr(digits, underscore - digits).c_str(), nullptr, 10);
    return entry.substr(0, mark);
}

// A temporary is stale when the process that made it is gone, or when it is
// this process's and no write of it is under way (a process id can come back
// after a restart).
bool staleTemp(const std::string& path, long pid) {
    // Reads g_tempsInFlight, so the caller must hold g_tempMutex, as sweepTemps does.
    if (pid == static_cast<long>(::getpid())) return g_tempsInFlight.count(path) == 0;
    if (pid <= 0) return true;
    // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH means it is
    // gone; a refusal for lack of permission means it is still running.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the stale temporaries in `folder` (ending with '/'): of the file
// named `only`, or of any file when `only` is empty. Only regular files whose
// names have the exact form of ours are touched.
int sweepTemps(const std::string& folder, const std::string& only) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    // Held for the whole scan. writeDataToFile creates and lists its temporary under this same
    // lock, so the scan cannot meet one that exists but is not listed yet.
    std::lock_guard<std::mutex> lock(g_tempMutex);
    while (struct dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        long pid = 0;
        std::string owner = tempOwner(name, pid);
        if (owner.empty() || (!only.empty() && owner != only)) continue;
        std::string path = folder + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (!staleTemp(path, pid)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

// "a/b.txt" gives "a/" and "b.txt"; a name without a slash gives an empty folder. Joining the two
// always restores the path.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Uses the path as given, without the writable folder, and empties an existing file. The 0600 mode
// applies only when the file is created. The caller closes the returned stream.
std::FILE* FileUtils::openForWriting(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    // A failed fdopen does not take over the descriptor, so it is closed here.
    if (!file) ::close(fd);
    return file;
}

int FileUtils::removeStaleTemporaries(const std::string& folder) { return sweepTemps(withSlash(folder), std::string()); }

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() : m_packageRoot(programFolder() + "Resources/") {}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty entry is kept as it is because lookup reads it as the package root. Cached results
    // depend on the list and its order, so the cache goes with it.
    m_searchPaths.clear();
    for (const std::string& p : paths) m_searchPaths.push_back(p.empty() ? std::string() : withSlash(p));
    m_cache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_searchPaths;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string entry = path.empty() ? std::string() : withSlash(path);
    if (front) {
        m_searchPaths.insert(m_searchPaths.begin(), entry);
    } else {
        m_searchPaths.push_back(entry);
    }
    m_cache.clear();
}

void FileUtils::setPackageRoot(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_packageRoot = withSlash(path);
    m_cache.clear();
}

std::string FileUtils::getPackageRoot() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packageRoot;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writablePath = path.empty() ? std::string() : withSlash(path);
}

// Only the fields are handled under the lock; the disk work runs after it is released. Recording
// the path as swept inside the lock lets just one thread do the first-use work, and switching to
// another path makes that work due again.
std::string FileUtils::getWritablePath() {
    std::string path;
    bool firstUse = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_writablePath.empty()) m_writablePath = defaultWritablePath();
        path = m_writablePath;
        firstUse = m_sweptWritablePath != path;
        m_sweptWritablePath = path;
    }
    // Checked on every call, so a folder deleted while the program runs is made again. On failure
    // the path is still returned, and the later write fails.
    if (!isDir(path) && !makeDirs(path)) {
        logTag("FileUtils", "cannot create the writable folder %s", path.c_str());
    }
    if (firstUse) {
        // The game's data folder is its owner's alone.
        struct stat st;
        // With a trailing slash lstat would follow a symbolic link; without it the link itself is
        // examined and fails the folder test below.
        std::string bare = path.size() > 1 && path.back() == '/' ? path.substr(0, path.size() - 1) : path;
        // The mode is changed only for a real folder that belongs to this user and grants
        // something to others, for example 0755, which becomes 0700.
        if (::lstat(bare.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
            st.st_uid == ::getuid() && (st.st_mode & 077) != 0)
            ::chmod(path.c_str(), st.st_mode & 0700);
        // At start: what a killed write left.
        removeStaleTemporaries(path);
    }
    return path;
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// The caller must hold m_mutex. A relative search path such as "hd/" is taken below the package
// root, and the root itself is tried last even when it is not listed. Folders match as well as
// files, which isDirectoryExist relies on.
std::string FileUtils::lookup(const std::string& name) const {
    if (isAbsolutePath(name)) return existsAny(name) ? name : std::string();
    for (const std::string& root : m_searchPaths) {
        std::string base = root.empty() ? m_packageRoot : (isAbsolutePath(root) ? root : m_packageRoot + root);
        std::string candidate = base + name;
        if (existsAny(candidate)) return candidate;
    }
    std::string candidate = m_packageRoot + name;
    if (existsAny(candidate)) return candidate;
    return std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty()) return std::string();
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_cache.find(name);
    if (it != m_cache.end()) return it->second;
    std::string found = lookup(name);
    // A miss is stored too, as an empty string, so repeated requests for an absent file cost no
    // disk access until the cache is cleared.
    m_cache.emplace(name, found);
    return found;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cache.clear();
}

std::vector<std::string> FileUtils::recentReads(std::size_t count) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::size_t size = m_recentReads.size();
    count = std::min(count, size);
    std::vector<std::string> out;
    // m_recentNext counts all recorded reads and its remainder is the ring position. With 16
    // slots, 20 reads and count 3 this visits slots 1, 2 and 3, oldest first. With nothing
    // recorded count is 0, so the modulo by zero is never reached.
    for (std::size_t i = 0; i < count; ++i) out.push_back(m_recentReads[(m_recentNext - count + i) % size]);
    return out;
}

bool FileUtils::isFileExist(const std::string& name) { return isRegular(fullPathForFilename(name)); }

bool FileUtils::isDirectoryExist(const std::string& path) { return isDir(fullPathForFilename(path)); }

// Gives an empty vector for a missing file, a failed read and an empty file alike; getFileSize
// tells a missing file apart by returning -1.
std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) {
    std::vector<unsigned char> data;
    std::string path = fullPathForFilename(name);
    if (path.empty()) return data;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    ++m_filesRead;
    {
        constexpr std::size_t kRecentReads = 16;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_recentReads.size() < kRecentReads) {
            m_recentReads.push_back(name);
        } else {
            m_recentReads[m_recentNext % kRecentReads] = name;
        }
        ++m_recentNext;
    }
    struct stat st;
    // Opening a folder read-only can succeed, so the type is checked here. Using the open
    // descriptor ties the answer to what will be read, even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return data;
    }
    // The size only saves reallocations; the loop reads to the actual end even if the file has
    // grown or shrunk.
    data.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // What was read so far is dropped, so a caller never receives a file cut short by an
            // error.
            data.clear();
            break;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& name) {
    std::vector<unsigned char> data = getDataFromFile(name);
    return std::string(data.begin(), data.end());
}

long long FileUtils::getFileSize(const std::string& name) {
    struct stat st;
    std::string path = fullPathForFilename(name);
    if (!statPath(path, st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::string FileUtils::resolveForWrite(const std::string& path) {
    if (path.empty()) return std::string();
    if (isAbsolutePath(path)) return path;
    // getWritablePath locks m_mutex, so this must not be called while holding it.
    return getWritablePath() + path;
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& bytes, const std::string& path) {
    return writeDataToFile(bytes.data(), bytes.size(), path);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) {
    return writeDataToFile(text.data(), text.size(), path);
}

// The folder of the target must already exist, since only the file is created here. On failure the
// old file keeps its content and the temporary is removed.
bool FileUtils::writeDataToFile(const void* bytes, std::size_t size, const std::string& path) {
    std::string target = resolveForWrite(path);
    if (target.empty() || target.back() == '/') return false;
    std::string folder, name;
    splitPath(target, folder, name);
    // What an earlier write of this file left when it was killed.
    sweepTemps(folder, name);
    std::string temp;
    int fd = -1;
    // O_EXCL makes open fail with EEXIST when the name is taken, and the next round tries a higher
    // counter. Other errors would simply repeat, so they end the loop.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = target + kTempMark + std::to_string(static_cast<long>(::getpid())) + "_" +
               std::to_string(g_tempCounter.fetch_add(1));
        std::lock_guard<std::mutex> lock(g_tempMutex);
        // Owner-only: the settings and saves hold the session and the player's state.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) g_tempsInFlight.insert(temp);
        else if (errno != EEXIST) break;
    }
    if (fd < 0) {
        logTag("FileUtils", "cannot write %s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    // Takes the temporary off the list on each way out below. By then it has been renamed or
    // unlinked.
    struct InFlight {
        std::string path;
        ~InFlight() {
            std::lock_guard<std::mutex> lock(g_tempMutex);
            g_tempsInFlight.erase(path);
        }
    } inFlight{temp};
    // The order matters: the data reaches the disk before the rename makes it visible, so readers
    // find either the old file or the complete new one. The temporary lies in the target's folder
    // because rename cannot cross file systems. Each call stands before "&& ok", so the descriptor
    // is closed even after a failed write.
    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        logTag("FileUtils", "cannot write %s: %s", target.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    // The cache may hold a miss for the name just written, which would hide the new file.
    purgeCachedEntries();
    return true;
}

bool FileUtils::createDirectory(const std::string& path) {
    std::string target = resolveForWrite(path);
    bool ok = makeDirs(target);
    if (ok) purgeCachedEntries();
    return ok;
}

bool FileUtils::removeFile(const std::string& path) {
    std::string target = resolveForWrite(path);
    if (target.empty()) return false;
    // unlink does not remove folders; removeDirectory is for those.
    bool ok = ::unlink(target.c_str()) == 0;
    purgeCachedEntries();
    return ok;
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::string target = resolveForWrite(path);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    // With trailing slashes stripped, "/" and "//" both arrive here as "/" and are refused. An
    // empty argument stays empty, so it cannot stand for the writable folder.
    if (target.empty() || target == "/") return false;
    bool ok = removeTree(target);
    purgeCachedEntries();
    return ok;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    std::string a = resolveForWrite(from);
    std::string b = resolveForWrite(to);
    if (a.empty() || b.empty()) return false;
    // An existing file at the destination is replaced. Moving between file systems fails, and
    // nothing is copied instead.
    bool ok = ::rename(a.c_str(), b.c_str()) == 0;
    purgeCachedEntries();
    return ok;
}

}  // namespace engine
