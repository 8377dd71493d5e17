// Helpers for file-based engine tests: a temporary folder removed at the
// end, a guard restoring the FileUtils settings, and a PNG writer.
#pragma once

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace testsupport {

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/robolane-test-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) m_path = std::string(buffer.data()) + "/";
    }
    ~TempDir() {
        if (!m_path.empty()) engine::FileUtils::getInstance()->removeDirectory(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Ends with '/'.
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};

// Restores search paths, package root and writable path of FileUtils.
class FileUtilsGuard {
public:
    FileUtilsGuard()
        : m_searchPaths(engine::FileUtils::getInstance()->getSearchPaths()),
          m_packageRoot(engine::FileUtils::getInstance()->getPackageRoot()) {}
    ~FileUtilsGuard() {
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_searchPaths);
        files->setPackageRoot(m_packageRoot);
        files->setWritablePath("");
        files->purgeCachedEntries();
    }

private:
    std::vector<std::string> m_searchPaths;
    std::string m_packageRoot;
};

// Writes a file with plain stdio (outside the code under test); creates
// the parent folders.
inline bool writeRaw(const std::string& path, const std::string& bytes) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::string dir = path.substr(0, slash);
        for (std::size_t i = 1; i <= dir.size(); ++i) {
            if (i == dir.size() || dir[i] == '/') ::mkdir(dir.substr(0, i).c_str(), 0755);
        }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::string readRaw(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
    return out;
}

// Straight-alpha RGBA8 (or RGB8 when withAlpha is false) pixels, top row
// first, written as a PNG file. Creates parent folders.
inline bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& pixels,
                     bool withAlpha = true) {
    if (!writeRaw(path, "")) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    int ok = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

// A w x h picture filled with one straight-alpha colour.
inline bool writeSolidPng(const std::string& path, int width, int height, unsigned char r = 255,
                          unsigned char g = 255, unsigned char b = 255, unsigned char a = 255) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(r);
        pixels.push_back(g);
        pixels.push_back(b);
        pixels.push_back(a);
    }
    return writePng(path, width, height, pixels);
}

// Sorted entry names of a folder (without "." and "..").
inline std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (struct dirent* e = ::readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

inline bool isRoot() { return ::geteuid() == 0; }

}  // namespace testsupport
