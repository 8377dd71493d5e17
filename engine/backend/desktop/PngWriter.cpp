/*
 * Encodes RGBA pixels as a PNG under a temporary name beside the target, then renames it into
 * place. The vector overload checks the buffer length and passes on to the pointer overload, which
 * owns the file from opening to rename or removal, while writeRows does the libpng work on the
 * open stream.
 */
#include "engine/backend/desktop/PngWriter.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace engine {

namespace {

bool writeRows(std::FILE* file, const unsigned char* rgba, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor lives in this frame.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 3 a row takes 12 bytes, so row 2 starts at byte
    // 24.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgba + stride * static_cast<std::size_t>(y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// The length of rgba cannot be checked here, so the caller must provide width * height * 4
// readable bytes.
bool writePngFile(const std::string& path, const unsigned char* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0 || path.empty()) return false;
    // Own temporary name per process: several writers of one path never mix.
    std::string temp = path + ".part" + std::to_string(static_cast<long>(::getpid()));
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    bool ok = writeRows(file, rgba, width, height);
    // fclose stands first so that it runs even after a failed write; it flushes buffered bytes, so
    // a full disk may show only here.
    ok = (std::fclose(file) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(temp.c_str());
    return ok;
}

bool writePngFile(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    // Widened before multiplying, so the product cannot overflow int; 2 by 3 pixels need exactly
    // 24 bytes.
    if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return false;
    return writePngFile(path, rgba.data(), width, height);
}

}  // namespace engine
