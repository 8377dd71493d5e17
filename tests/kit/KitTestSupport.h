// Shared set-up of the kit tests: a temporary package root and data folder,
// the fake host, a recording audio back end, a fixed clock and a fresh
// settings store, all put back afterwards.
#pragma once

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Misc/misc.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"

namespace kittest {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kFixedNow = 1700000000;

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/robolane-kit-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) m_path = std::string(buffer.data()) + "/";
    }
    ~TempDir() {
        if (!m_path.empty()) engine::FileUtils::getInstance()->removeDirectory(m_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

inline void makeParents(const std::string& file) {
    for (std::size_t i = 1; i < file.size(); ++i) {
        if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0755);
    }
}

// Writes a small opaque RGBA picture of one colour.
inline bool writePng(const std::string& path, int width, int height, unsigned char grey = 200) {
    makeParents(path);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4, grey);
    for (std::size_t x = 3; x < row.size(); x += 4) row[x] = 255;
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

inline bool writeText(const std::string& path, const std::string& text) {
    makeParents(path);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fwrite(text.data(), 1, text.size(), out);
    return std::fclose(out) == 0;
}

inline bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Everything a kit test touches, fresh for each test.
class KitEnvironment {
public:
    KitEnvironment() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        packageRoot = m_temp.path() + "pkg/";
        dataDir = m_temp.path() + "data/";
        ::mkdir(packageRoot.c_str(), 0755);
        ::mkdir(dataDir.c_str(), 0755);

        engine::host::Host::setCurrent(&host);
        clock.set(kFixedNow);
        engine::Clock::setCurrent(&clock);

        auto* files = engine::FileUtils::getInstance();
        m_savedSearchPaths = files->getSearchPaths();
        m_savedPackageRoot = files->getPackageRoot();
        files->setPackageRoot(packageRoot);
        files->setWritablePath(dataDir);
        files->setSearchPaths({});
        files->purgeCachedEntries();
        engine::TextureCache::getInstance()->removeAllTextures();

        engine::UserDefault::getInstance()->setFilePath(dataDir + "UserDefault.json");

        engine::AudioEngine::destroyInstance();
        auto backend = std::make_unique<engine::RecordingAudioBackend>();
        audio = backend.get();
        engine::AudioEngine::getInstance()->setBackend(std::move(backend));

        misc::resetState();
    }

    ~KitEnvironment() {
        engine::AutoreleasePool::getInstance()->clear();
        engine::AudioEngine::destroyInstance();
        engine::TextureCache::getInstance()->removeAllTextures();
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_savedSearchPaths);
        files->setPackageRoot(m_savedPackageRoot);
        files->setWritablePath("");
        files->purgeCachedEntries();
        engine::UserDefault::getInstance()->setFilePath(dataDir + "UserDefault.json");
        engine::Clock::setCurrent(nullptr);
        engine::host::Host::setEvents(nullptr);
        engine::host::Host::setCurrent(nullptr);
        misc::resetState();
    }

    KitEnvironment(const KitEnvironment&) = delete;
    KitEnvironment& operator=(const KitEnvironment&) = delete;

    // The Android profile of the layout helpers, as start-up sets it.
    static void useAndroidScreen() {
        misc::setDisplaySize(1280, 720);
        misc::setScreenSize(960, 640);
        misc::setDeviceType(3);
    }

    bool addPicture(const std::string& relativePath, int width = 4, int height = 4) {
        return writePng(packageRoot + relativePath, width, height);
    }

    // Calls recorded by the audio back end of one kind.
    std::vector<engine::RecordingAudioBackend::Call> audioCalls(engine::RecordingAudioBackend::Kind kind) const {
        return audio->callsOf(kind);
    }

private:
    TempDir m_temp;  // removed last
    std::vector<std::string> m_savedSearchPaths;
    std::string m_savedPackageRoot;

public:
    std::string packageRoot;  // ends with '/'
    std::string dataDir;      // ends with '/'
    engine::host::FakeHost host;
    engine::ManualClock clock;
    engine::RecordingAudioBackend* audio = nullptr;  // owned by the audio engine
};

}  // namespace kittest
