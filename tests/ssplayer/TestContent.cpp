/*
 * Gives a test a private folder on disk and points the engine's shared FileUtils at it for as long
 * as the object lives. The constructor swaps the package root and search paths and the destructor
 * puts them back, so the objects have to be destroyed in reverse order of creation. Encoded
 * animations, text and particle plists go through writeBytes, which also clears the file lookup
 * cache, while pictures are encoded straight to disk with libpng.
 */
#include "TestContent.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "support/TestFolders.h"

namespace sstest {

namespace fs = std::filesystem;

TestContent::TestContent() {
    // A fresh folder in the test's own one for each content set.
    static int counter = 0;
    // The counter lives for the whole process, so the sets become content-1/, content-2/ and so
    // on. The trailing slash matters because the write methods append names directly to m_root.
    m_root = testsupport::testFolder() + "content-" + std::to_string(++counter) + "/";
    fs::remove_all(m_root);
    fs::create_directories(m_root);
    auto* files = engine::FileUtils::getInstance();
    // Both values must be read before the setters below, or the destructor would restore this
    // folder instead of the earlier state.
    m_savedSearchPaths = files->getSearchPaths();
    m_savedPackageRoot = files->getPackageRoot();
    files->setPackageRoot(m_root);
    files->setSearchPaths({m_root});
}

TestContent::~TestContent() {
    engine::TextureCache::getInstance()->removeAllTextures();
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths(m_savedSearchPaths);
    files->setPackageRoot(m_savedPackageRoot);
    // The error_code overload reports a failed delete without throwing; an exception leaving a
    // destructor would end the process.
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

// The colour is packed as 0xRRGGBBAA: 0xFF800040 gives red 255, green 128, blue 0 and alpha 64. If
// the file cannot be opened, nothing is written and the caller is not told.
void TestContent::writePng(const std::string& name, int width, int height, unsigned rgba) {
    fs::path path = m_root + name;
    fs::create_directories(path.parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handler given, libpng reports a fatal error by jumping back here with a
    // nonzero value, so this branch frees its structures and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        row[x * 4 + 0] = static_cast<png_byte>(rgba >> 24);
        row[x * 4 + 1] = static_cast<png_byte>(rgba >> 16);
        row[x * 4 + 2] = static_cast<png_byte>(rgba >> 8);
        row[x * 4 + 3] = static_cast<png_byte>(rgba);
    }
    // One row buffer serves the whole height because every line is the same.
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void TestContent::writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path path = m_root + name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    engine::FileUtils::getInstance()->purgeCachedEntries();
}

void TestContent::writeSsba(const std::string& name, const ssba_writer::Animation& animation) {
    writeBytes(name, ssba_writer::write(animation));
}

void TestContent::writeText(const std::string& name, const std::string& text) {
    writeBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void TestContent::writeParticle(const std::string& name, const std::string& texture, float duration,
                                int maxParticles, float life) {
    // Builds one plist pair: angle and 90 become <key>angle</key><real>90</real>. Values are not
    // escaped, so a texture name must not contain & or <.
    auto entry = [](const char* key, const std::string& value, const char* kind = "real") {
        return std::string("<key>") + key + "</key><" + kind + ">" + value + "</" + kind + ">\n";
    };
    std::string body;
    body += entry("maxParticles", std::to_string(maxParticles), "integer");
    body += entry("duration", std::to_string(duration));
    body += entry("particleLifespan", std::to_string(life));
    body += entry("particleLifespanVariance", "0");
    body += entry("speed", "100");
    body += entry("speedVariance", "0");
    body += entry("angle", "90");
    body += entry("angleVariance", "0");
    body += entry("gravityx", "0");
    body += entry("gravityy", "-50");
    body += entry("startParticleSize", "8");
    body += entry("finishParticleSize", "2");
    body += entry("startColorRed", "1");
    body += entry("startColorGreen", "0.5");
    body += entry("startColorBlue", "0");
    body += entry("startColorAlpha", "1");
    body += entry("finishColorRed", "1");
    body += entry("finishColorGreen", "0.5");
    body += entry("finishColorBlue", "0");
    body += entry("finishColorAlpha", "0");
    body += entry("sourcePositionVariancex", "0");
    body += entry("sourcePositionVariancey", "0");
    body += entry("emitterType", "0");
    body += entry("blendFuncSource", "770", "integer");
    body += entry("blendFuncDestination", "1", "integer");
    body += entry("textureFileName", texture, "string");
    writeText(name,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\"><dict>\n" +
                  body + "</dict></plist>\n");
}

}  // namespace sstest
