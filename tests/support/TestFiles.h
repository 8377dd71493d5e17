// File helpers shared by the test suites: a temporary folder removed at the
// end, plain-stdio reads and writes outside the code under test, PNG writers
// and a folder listing.
#pragma once

#include <dirent.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace testsupport {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it.
class TempDir {
public:
    explicit TempDir(const char* prefix = "robolane-test") {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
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

// Creates the folders leading to `file` (the last component is left alone).
inline void makeParents(const std::string& file) {
    for (std::size_t i = 1; i < file.size(); ++i) {
        if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0755);
    }
}

// Writes a file with plain stdio; creates the parent folders.
inline bool writeRaw(const std::string& path, const std::string& bytes) {
    makeParents(path);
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
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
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

inline bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool isRoot() { return ::geteuid() == 0; }

}  // namespace testsupport
