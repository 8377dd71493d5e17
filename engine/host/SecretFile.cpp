/*
 * Keeps credentials in a text file with one entry per line: the key in hex, a space, the value in
 * hex. Nothing is cached: load reads the whole file each time, and store and erase read it, change
 * the map and write a complete new file. These three take the mutex themselves, while readAll and
 * writeAll expect their caller to hold it.
 */
#include "engine/host/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "engine/host/Digest.h"

namespace engine {
namespace host {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes two digits to a byte, so "4a6F" gives "Jo". An odd length or a foreign character fails,
// and out may then hold a partial result, so use it only after true.
bool fromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = hexValue(hex[i]);
        int lo = hexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>((hi << 4) | lo));
    }
    return true;
}

std::string hexOf(const std::string& text) {
    return toHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// "a/b" gives "a", "/b" gives "/", and a bare "b" gives "." for the working directory.
std::string parentOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write() may take fewer bytes than asked, so the loop goes on from the count already done. A call
// interrupted by a signal is repeated.
bool writeFully(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Creates one prefix after another: for "/a/b" the empty prefix is skipped, then "/a" and "/a/b"
// are made. Existing entries are accepted and keep their mode. The stat at the end catches a path
// that exists but is not a folder.
bool makeDirectories(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    std::string current;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        current = path.substr(0, next);
        if (!current.empty()) {
            if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
        }
        pos = next + 1;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SecretFile::SecretFile(std::string path) : m_path(std::move(path)) {}

void SecretFile::setPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

std::string SecretFile::path() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

bool SecretFile::readAll(std::map<std::string, std::string>& entries) const {
    entries.clear();
    int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Other errors must fail, because store() would otherwise take the map as empty and replace
    // the existing entries.
    if (fd < 0) return errno == ENOENT;  // no file yet: an empty store
    struct stat st {};
    // The check uses the open descriptor, so it applies to the very file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // Access bits for group or others are removed: 0644 & 077 is 044, so such a file is set back
    // to 0600.
    if ((st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::string data;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        std::string line = data.substr(start, end - start);
        start = end + 1;
        std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;  // damaged line: skipped
        std::string key, value;
        // A line that does not decode is dropped as well, and the next writeAll() leaves it out
        // for good. For a repeated key the later line wins.
        if (fromHex(line.substr(0, space), key) && fromHex(line.substr(space + 1), value)) {
            entries[key] = value;
        }
    }
    return true;
}

bool SecretFile::writeAll(const std::map<std::string, std::string>& entries) const {
    std::string folder = parentOf(m_path);
    if (!makeDirectories(folder, 0700)) return false;
    std::string data;
    // Hex keeps blanks and line breaks inside a key or value from being taken for separators: "a
    // b" is written as 612062.
    for (const auto& entry : entries) {
        data += hexOf(entry.first);
        data += ' ';
        data += hexOf(entry.second);
        data += '\n';
    }
    // The temporary file sits in the same folder because rename() cannot move a file to another
    // file system.
    std::string tempPath = m_path + ".XXXXXX";
    std::vector<char> name(tempPath.begin(), tempPath.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());  // created with mode 0600
    if (fd < 0) return false;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    // The data is synced before the rename, so the final name does not come to point at contents
    // still waiting to be written.
    bool ok = writeFully(fd, data) && ::fsync(fd) == 0;
    // close() stands left of && so that the descriptor is released even after a failed write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(name.data(), m_path.c_str()) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

bool SecretFile::store(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_path.empty()) return false;
    std::map<std::string, std::string> entries;
    if (!readAll(entries)) return false;
    entries[key] = value;
    return writeAll(entries);
}

bool SecretFile::load(const std::string& key, std::string& value) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    value.clear();
    if (m_path.empty()) return false;
    std::map<std::string, std::string> entries;
    if (!readAll(entries)) return false;
    auto it = entries.find(key);
    if (it == entries.end()) return false;
    value = it->second;
    return true;
}

bool SecretFile::erase(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_path.empty()) return false;
    std::map<std::string, std::string> entries;
    if (!readAll(entries)) return false;
    // A key that is not there counts as erased, and the file is not rewritten.
    if (entries.erase(key) == 0) return true;
    return writeAll(entries);
}

}  // namespace host
}  // namespace engine
