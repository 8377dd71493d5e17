#include "engine/platform/ZipUtils.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

std::string withSlash(const std::string& folder) {
    if (folder.empty() || folder.back() == '/') return folder;
    return folder + "/";
}

struct Archive {
    unzFile file = nullptr;
    explicit Archive(const std::string& path) : file(unzOpen64(path.c_str())) {}
    ~Archive() {
        if (file) unzClose(file);
    }
};

// Name and declared size of the current entry.
bool currentEntry(unzFile file, std::string& name, int64_t& size) {
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string buffer(static_cast<std::size_t>(info.size_filename) + 1, '\0');
    if (unzGetCurrentFileInfo64(file, &info, &buffer[0], static_cast<uLong>(buffer.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return false;
    buffer.resize(static_cast<std::size_t>(info.size_filename));
    name = buffer;
    size = static_cast<int64_t>(info.uncompressed_size);
    return true;
}

bool isFolderEntry(const std::string& name) { return !name.empty() && name.back() == '/'; }

// No existing symbolic link on the way from `root` to `relative`'s folder.
bool noLinkOnTheWay(const std::string& root, const std::string& relative) {
    std::string path = root;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) break;
        path += relative.substr(start, slash - start);
        struct stat st {};
        // Without the trailing '/', so lstat looks at a link itself.
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
        path += '/';
        start = slash + 1;
    }
    struct stat st {};
    std::string full = root + relative;
    if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return false;
    return true;
}

}  // namespace

bool isSafeRelativePath(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    std::size_t start = 0;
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
    int rc = unzGoToFirstFile(archive.file);
    if (rc != UNZ_OK) {
        check.error = "archive has no entries";
        return check;
    }
    while (rc == UNZ_OK) {
        std::string name;
        int64_t size = 0;
        if (!currentEntry(archive.file, name, size)) {
            check.error = "cannot read an entry's information";
            return check;
        }
        if (!isSafeRelativePath(name)) {
            check.error = "entry name leaves the content folder: " + name;
            return check;
        }
        if (!isFolderEntry(name)) {
            if (size < 0 || size > limits.maxEntryBytes) {
                check.error = "entry too large: " + name;
                return check;
            }
            if (unzOpenCurrentFile(archive.file) != UNZ_OK) {
                check.error = "cannot open entry " + name;
                return check;
            }
            unzCloseCurrentFile(archive.file);
            ++check.files;
            check.totalBytes += size;
            if (limits.maxTotalBytes > 0 && check.totalBytes > limits.maxTotalBytes) {
                check.error = "archive larger than declared";
                return check;
            }
        }
        rc = unzGoToNextFile(archive.file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        check.error = "damaged archive directory";
        return check;
    }
    check.ok = true;
    return check;
}

bool unzipTo(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
             std::string& error, int* filesWritten) {
    if (filesWritten) *filesWritten = 0;
    const std::string root = withSlash(targetFolder);
    std::error_code ec;
    fs::create_directories(root, ec);
    Archive archive(archivePath);
    if (!archive.file || unzGoToFirstFile(archive.file) != UNZ_OK) {
        error = "cannot open the archive";
        return false;
    }
    const std::string staging = root + ".unpack/";
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) {
        error = "cannot create the staging folder";
        return false;
    }
    auto cleanup = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
    };

    std::vector<std::string> staged;  // relative names, in archive order
    std::vector<char> buffer(256 * 1024);
    int64_t total = 0;
    int rc = UNZ_OK;
    while (rc == UNZ_OK) {
        std::string name;
        int64_t size = 0;
        if (!currentEntry(archive.file, name, size)) {
            error = "cannot read an entry's information";
            cleanup();
            return false;
        }
        if (!isSafeRelativePath(name)) {
            error = "entry name leaves the content folder: " + name;
            cleanup();
            return false;
        }
        if (isFolderEntry(name)) {
            const std::string folder = name.substr(0, name.size() - 1);
            if (!noLinkOnTheWay(root, folder)) {
                error = "a symbolic link is in the way of " + name;
                cleanup();
                return false;
            }
            fs::create_directories(root + folder, ec);
        } else {
            total += size;
            if (size < 0 || size > limits.maxEntryBytes ||
                (limits.maxTotalBytes > 0 && total > limits.maxTotalBytes)) {
                error = "entry too large: " + name;
                cleanup();
                return false;
            }
            if (unzOpenCurrentFile(archive.file) != UNZ_OK) {
                error = "cannot open entry " + name;
                cleanup();
                return false;
            }
            std::string stagedPath = staging + name;
            fs::create_directories(fs::path(stagedPath).parent_path(), ec);
            std::FILE* out = std::fopen(stagedPath.c_str(), "wb");
            bool ok = out != nullptr;
            int64_t written = 0;
            while (ok) {
                int n = unzReadCurrentFile(archive.file, buffer.data(), static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    ok = false;
                    break;
                }
                if (n == 0) break;
                written += n;
                if (written > size) {
                    ok = false;  // more data than declared
                    break;
                }
                if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n))
                    ok = false;
            }
            if (out && std::fclose(out) != 0) ok = false;
            if (unzCloseCurrentFile(archive.file) != UNZ_OK) ok = false;  // CRC mismatch
            if (written != size) ok = false;
            if (!ok) {
                error = "cannot unpack entry " + name;
                cleanup();
                return false;
            }
            staged.push_back(name);
        }
        rc = unzGoToNextFile(archive.file);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) {
        error = "damaged archive directory";
        cleanup();
        return false;
    }
    // Everything unpacked: move the files into place.
    for (const auto& name : staged) {
        if (!noLinkOnTheWay(root, name)) {
            error = "a symbolic link is in the way of " + name;
            cleanup();
            return false;
        }
        std::string finalPath = root + name;
        fs::create_directories(fs::path(finalPath).parent_path(), ec);
        if (std::rename((staging + name).c_str(), finalPath.c_str()) != 0) {
            error = "cannot move " + name + " into place";
            cleanup();
            return false;
        }
        if (filesWritten) ++*filesWritten;
    }
    cleanup();
    return true;
}

bool unzipFileAsync(const std::string& archivePath, const std::string& targetFolder, const ZipLimits& limits,
                    Ref* target, std::function<void(bool ok, const std::string& error)> done) {
    WeakRef<Ref> weak(target);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->retain();
    try {
        std::thread worker([=]() {
            std::string error;
            bool ok = unzipTo(archivePath, targetFolder, limits, error);
            scheduler->performFunctionInMainThread([=]() {
                if (weak.get() && done) done(ok, error);
                scheduler->release();
            });
        });
        worker.detach();
    } catch (...) {
        scheduler->release();
        return false;
    }
    return true;
}

}  // namespace engine
