// Writes RGBA8 pixels (top row first) to a PNG file with libpng.
#pragma once

#include <string>
#include <vector>

namespace engine {

// Answers false when the size does not match the pixels or the file cannot
// be written. The file appears complete or not at all (temp + rename).
bool writePngFile(const std::string& path, const unsigned char* rgba, int width, int height);
bool writePngFile(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height);

}  // namespace engine
