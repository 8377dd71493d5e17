// Writer of ".ssba" animation files, for fixtures, tests, benchmarks and the
// fuzz seed corpus. Files are laid out exactly as the player reads them:
// little-endian, 2-byte aligned throughout, so 32-bit fields inside records
// often start at offsets that are not multiples of four.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ssba_writer {

struct Part {
    std::string name;
    int parent = -1;  // written for every part; the reader uses it from part 1 on
    int image = 0;
    bool hidden = false;
    int blendType = 0;
};

// One part record; `flags` decides which optional fields are written.
struct Record {
    uint32_t flags = 0;
    int partIndex = 0;
    int srcX = 0, srcY = 0, srcWidth = 16, srcHeight = 16;
    int posX = 0, posY = 0;
    int originX = 0, originY = 0;  // 0x10, 0x20
    float rotation = 0.0f;         // 0x40
    float scaleX = 1.0f;           // 0x80
    float scaleY = 1.0f;           // 0x100
    int opacity = 255;             // 0x200
    int cornerDx[4] = {0, 0, 0, 0};  // 0x400 top-left, 0x800 top-right, 0x1000 bottom-left, 0x2000 bottom-right
    int cornerDy[4] = {0, 0, 0, 0};
    int colorBlendFunc = 0;        // written when any colour flag is set
    uint32_t colorAll = 0;         // 0x4000
    uint32_t cornerColors[4] = {0, 0, 0, 0};  // 0x8000 top-left ... 0x40000 bottom-right
};

struct UserData {
    uint16_t flags = 0;
    int partIndex = 0;
    int32_t integer = 0;           // 0x1
    int32_t rect[4] = {0, 0, 0, 0};  // 0x2
    int32_t point[2] = {0, 0};     // 0x4
    std::string text;              // 0x8
};

struct Frame {
    std::vector<Record> records;
    std::vector<UserData> userData;
};

struct Animation {
    uint32_t headerFlags = 0;
    int fps = 30;
    std::vector<std::string> images;
    std::vector<Part> parts;
    std::vector<Frame> frames;
    // Written as given; tests may set counts that disagree with the vectors.
    int partCountOverride = -1;
    int frameCountOverride = -1;
};

// Where things went in a written file (for tests that damage a field).
struct Layout {
    uint32_t partTable = 0;
    uint32_t frameTable = 0;
    uint32_t imageList = 0;
    std::vector<uint32_t> recordOffsets;    // per frame
    std::vector<uint32_t> userDataOffsets;  // per frame
};

std::vector<uint8_t> write(const Animation& animation, Layout* layout = nullptr);
bool writeFile(const Animation& animation, const std::string& path);

// Size in bytes of one part record with these flags (used by tests).
std::size_t recordSize(uint32_t flags);

// Little-endian patch helpers for tests.
void putU16(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value);
void putU32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

// A ready-made animation: `parts` parts in a chain or flat under part 0, each
// frame moving and rotating them a little, all cut from image 0 of `images`.
Animation makeSample(int parts, int frames, int fps, uint32_t headerFlags,
                     const std::vector<std::string>& images);

}  // namespace ssba_writer
