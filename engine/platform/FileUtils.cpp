#include "engine/platform/FileUtils.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "engine/base/Log.h"

namespace engine {

namespace {

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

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
    buffer.resize(static_cast<std::size_t>(n));
    std::size_t slash = buffer.rfind('/');
    if (slash == std::string::npos) return "./";
    return buffer.substr(0, slash + 1);
}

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
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && !isDir(partial)) {
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
            if (!isDir(partial)) return false;
        }
        pos = next + 1;
    }
    return isDir(path);
}

bool removeTree(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return false;
    bool ok = true;
    while (struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        ok = removeTree(withSlash(path) + entry->d_name) && ok;
    }
    ::closedir(dir);
    return ::rmdir(path.c_str()) == 0 && ok;
}

bool writeAll(int fd, const unsigned char* data, std::size_t size) {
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

std::atomic<unsigned> g_tempCounter{0};

}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

FileUtils::FileUtils() : m_packageRoot(programFolder() + "Resources/") {}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    std::lock_guard<std::mutex> lock(m_mutex);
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

std::string FileUtils::getWritablePath() {
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_writablePath.empty()) m_writablePath = defaultWritablePath();
        path = m_writablePath;
    }
    if (!isDir(path) && !makeDirs(path)) {
        logTag("FileUtils", "cannot create the writable folder %s", path.c_str());
    }
    return path;
}

bool FileUtils::isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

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
    m_cache.emplace(name, found);
    return found;
}

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cache.clear();
}

bool FileUtils::isFileExist(const std::string& name) { return isRegular(fullPathForFilename(name)); }

bool FileUtils::isDirectoryExist(const std::string& path) { return isDir(fullPathForFilename(path)); }

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& name) {
    std::vector<unsigned char> data;
    std::string path = fullPathForFilename(name);
    if (path.empty()) return data;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return data;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return data;
    }
    data.reserve(static_cast<std::size_t>(st.st_size));
    unsigned char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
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
    return getWritablePath() + path;
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& bytes, const std::string& path) {
    return writeDataToFile(bytes.data(), bytes.size(), path);
}

bool FileUtils::writeStringToFile(const std::string& text, const std::string& path) {
    return writeDataToFile(text.data(), text.size(), path);
}

bool FileUtils::writeDataToFile(const void* bytes, std::size_t size, const std::string& path) {
    std::string target = resolveForWrite(path);
    if (target.empty() || target.back() == '/') return false;
    std::string temp = target + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "_" +
                       std::to_string(g_tempCounter.fetch_add(1));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        logTag("FileUtils", "cannot write %s: %s", target.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, static_cast<const unsigned char*>(bytes), size);
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        logTag("FileUtils", "cannot write %s: %s", target.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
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
    bool ok = ::unlink(target.c_str()) == 0;
    purgeCachedEntries();
    return ok;
}

bool FileUtils::removeDirectory(const std::string& path) {
    std::string target = resolveForWrite(path);
    while (target.size() > 1 && target.back() == '/') target.pop_back();
    if (target.empty() || target == "/") return false;
    bool ok = removeTree(target);
    purgeCachedEntries();
    return ok;
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) {
    std::string a = resolveForWrite(from);
    std::string b = resolveForWrite(to);
    if (a.empty() || b.empty()) return false;
    bool ok = ::rename(a.c_str(), b.c_str()) == 0;
    purgeCachedEntries();
    return ok;
}

}  // namespace engine
