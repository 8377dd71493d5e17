// Reader of ".ssba" sprite animation files.
//
// The files come with downloaded content, so nothing in them is trusted: the
// whole file is checked once when it is parsed (header, image-name list, part
// table, and every part record and user-data record of every frame) and a file
// that fails any check is refused with a reason. The part records of every
// frame are decoded once, while checking, into the form the player's frame
// step reads, so stepping a frame neither decodes nor allocates. User data is
// decoded on demand through the same bounds-checked cursor.
//
// What a file can make the reader allocate is bounded by the file's own size
// (names copied, tables and decoded records together), so a small file whose
// entries all point at one long name or one long run is refused instead of
// growing without bound.
//
// This reader depends on the standard library only (it is also built into the
// fuzz target on its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ssba {

// Header flags.
constexpr uint32_t kHeaderNoBatchMask = 0x7;       // all clear: one batch node per texture
constexpr uint32_t kHeaderColorBlendShader = 0x2;  // every part sprite uses the colour-blend program
constexpr uint32_t kHeaderParentTransforms = 0x8;  // parent transforms are applied after each frame

// Part record flags.
constexpr uint32_t kFlipX = 0x1;
constexpr uint32_t kFlipY = 0x2;
constexpr uint32_t kHiddenInFrame = 0x4;
constexpr uint32_t kOriginX = 0x10;
constexpr uint32_t kOriginY = 0x20;
constexpr uint32_t kRotation = 0x40;
constexpr uint32_t kScaleX = 0x80;
constexpr uint32_t kScaleY = 0x100;
constexpr uint32_t kOpacity = 0x200;
constexpr uint32_t kOffsetTopLeft = 0x400;
constexpr uint32_t kOffsetTopRight = 0x800;
constexpr uint32_t kOffsetBottomLeft = 0x1000;
constexpr uint32_t kOffsetBottomRight = 0x2000;
constexpr uint32_t kOffsetMask = 0x3C00;
constexpr uint32_t kColorAll = 0x4000;
constexpr uint32_t kColorTopLeft = 0x8000;
constexpr uint32_t kColorTopRight = 0x10000;
constexpr uint32_t kColorBottomLeft = 0x20000;
constexpr uint32_t kColorBottomRight = 0x40000;
constexpr uint32_t kColorMask = 0x7C000;

// User-data record flags.
constexpr uint16_t kUserInteger = 0x1;
constexpr uint16_t kUserRect = 0x2;
constexpr uint16_t kUserPoint = 0x4;
constexpr uint16_t kUserText = 0x8;

// Corner order used for offsets and colours (the order of the file fields).
enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

// Default corner colour: white with alpha 0 (leaves the picture untinted).
constexpr uint32_t kDefaultCornerColor = 0x00FFFFFFu;

// Header sizes.
constexpr std::size_t kHeaderSize = 34;
constexpr std::size_t kPartEntrySize = 16;
constexpr std::size_t kFrameEntrySize = 12;

// Upper bound on the records walked while checking one file (all frames
// together), so a file whose frames all point at one long run cannot make the
// check run for minutes. Real animations stay far below it.
constexpr std::size_t kMaxTotalRecords = 4u * 1024u * 1024u;

// Memory a file may make the reader allocate: this many bytes per byte of the
// file, plus a fixed allowance. A well-formed file needs well under half of it
// (a decoded part record takes about six times its smallest form in the file).
constexpr std::size_t kMemoryPerFileByte = 16;
constexpr std::size_t kMemoryAllowance = 64u * 1024u;

struct PartInfo {
    std::string name;
    int parentIndex = -1;  // -1 for part 0
    int imageIndex = 0;    // may name no loaded picture: such a part is skipped
    bool hidden = false;
    int blendType = 0;     // 0 normal, 2 additive, other values draw like normal
};

struct PartRecord {
    uint32_t flags = 0;
    int partIndex = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int posX = 0, posY = 0;  // y is downward in the file
    int originX = 0, originY = 0;
    float rotation = 0.0f;   // clockwise in the file
    float scaleX = 1.0f, scaleY = 1.0f;
    int opacity = 255;
    int cornerDx[4] = {0, 0, 0, 0};
    int cornerDy[4] = {0, 0, 0, 0};
    bool hasColorBlendFunc = false;
    int colorBlendFunc = 0;
    uint32_t cornerColors[4] = {kDefaultCornerColor, kDefaultCornerColor, kDefaultCornerColor,
                                kDefaultCornerColor};  // ARGB

    bool hasCornerOffsets() const { return (flags & kOffsetMask) != 0; }
};

struct UserDataRecord {
    uint16_t flags = 0;
    int partIndex = 0;
    int32_t integer = 0;
    int32_t rect[4] = {0, 0, 0, 0};
    int32_t point[2] = {0, 0};
    std::string text;
};

// Checks that an image name from a file stays inside the folder it is joined
// to: no absolute path, no backslash, no ".." component.
bool isSafeImageName(const std::string& name);

// The decoded part records of one frame, in record order.
struct FrameRecords {
    const PartRecord* data = nullptr;
    std::size_t count = 0;
    const PartRecord* begin() const { return data; }
    const PartRecord* end() const { return data + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const PartRecord& operator[](std::size_t i) const { return data[i]; }
};

class Animation {
public:
    // Parses and checks a whole file. Null with a reason when it is refused.
    static std::shared_ptr<const Animation> parse(std::vector<uint8_t> bytes, std::string* reason);
    static std::shared_ptr<const Animation> parse(const uint8_t* data, std::size_t size,
                                                  std::string* reason);

    uint32_t headerFlags() const { return m_headerFlags; }
    int partCount() const { return static_cast<int>(m_parts.size()); }
    int frameCount() const { return static_cast<int>(m_frames.size()); }
    int framesPerSecond() const { return m_fps; }
    const std::vector<PartInfo>& parts() const { return m_parts; }
    const std::vector<std::string>& imageNames() const { return m_imageNames; }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

    bool usesBatchNodes() const { return (m_headerFlags & kHeaderNoBatchMask) == 0; }
    bool usesColorBlendShader() const { return (m_headerFlags & kHeaderColorBlendShader) != 0; }
    bool appliesParentTransforms() const { return (m_headerFlags & kHeaderParentTransforms) != 0; }

    // The part records of a frame, decoded at load; empty for a frame number
    // outside the animation. Valid as long as the animation.
    FrameRecords frameRecords(int frame) const;
    // Every decoded part record; frameRecords gives parts of it.
    const std::vector<PartRecord>& allRecords() const { return m_records; }
    // Copies the part records of a frame into `out` (cleared first; its
    // storage is reused). False for a frame number outside the animation.
    bool readFrame(int frame, std::vector<PartRecord>& out) const;
    // Decodes the user-data records of a frame. False outside the animation.
    bool readUserData(int frame, std::vector<UserDataRecord>& out) const;
    int partRecordCount(int frame) const;
    int userDataCount(int frame) const;

    // Index of the first part with that name (byte comparison), or -1.
    int findPart(const std::string& name) const;

private:
    struct FrameEntry {
        uint32_t recordOffset = 0;
        uint32_t userDataOffset = 0;
        int recordCount = 0;
        int userDataCount = 0;
        std::size_t firstRecord = 0;  // index of the frame's first record in m_records
    };

    Animation() = default;
    bool load(std::string* reason);

    std::vector<uint8_t> m_bytes;
    uint32_t m_headerFlags = 0;
    int m_fps = 0;
    std::vector<PartInfo> m_parts;
    std::vector<std::string> m_imageNames;
    std::vector<FrameEntry> m_frames;
    std::vector<PartRecord> m_records;  // every frame's part records; frames with the same run share them
};

using AnimationPtr = std::shared_ptr<const Animation>;

}  // namespace ssba
