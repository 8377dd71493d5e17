/*
 * Serialises an Animation into one byte vector in which tables refer to names, records and user
 * data by offset from the start. write() appends the header with blank offsets, then names, image
 * list, part table, an empty frame table and the frame contents, and fills in the blanks once the
 * positions are known. Record length depends on the flags, so writeRecord() alone defines the
 * layout, and recordSize() measures by calling it. makeSample() builds input for write() from a
 * few numbers.
 */
#include "SsbaWriter.h"

#include <cstring>
#include <fstream>

namespace ssba_writer {

namespace {

// A growing byte buffer that copies values in the machine's own byte order, which gives the
// little-endian format on a little-endian machine. Numbers add two or four bytes and text is
// padded, so offsets stay even.
class Buffer {
public:
    std::vector<uint8_t> bytes;
    std::size_t size() const { return bytes.size(); }
    void u16(uint16_t v) { raw(&v, 2); }
    // Keeps the low 16 bits, so -1 is stored as FFFF.
    void i16(int v) { u16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void raw(const void* p, std::size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void pad2() {
        if (bytes.size() % 2) bytes.push_back(0);
    }
    // Zero-terminated text, padded to an even length; answers its offset.
    uint32_t text(const std::string& s) {
        // The offset is taken before anything is appended. "root" takes four bytes, a zero and one
        // pad byte; "a.png" with its zero is already even.
        auto at = static_cast<uint32_t>(bytes.size());
        raw(s.data(), s.size());
        bytes.push_back(0);
        pad2();
        return at;
    }
};

// Both tables are indexed by corner in the same order as the arrays in Record: top-left,
// top-right, bottom-left, bottom-right.
const uint32_t kOffsetFlags[4] = {0x400, 0x800, 0x1000, 0x2000};
const uint32_t kColorFlags[4] = {0x8000, 0x10000, 0x20000, 0x40000};

// The record carries no length or field markers, so a reader has to derive both from the flags and
// this exact order. The fixed part takes 18 bytes; flags 0x40, 0x80, 0x100 and 0x200 together add
// 14, giving 32.
void writeRecord(Buffer& out, const Record& r) {
    out.u32(r.flags);
    out.u16(static_cast<uint16_t>(r.partIndex));
    out.i16(r.srcX);
    out.i16(r.srcY);
    out.i16(r.srcWidth);
    out.i16(r.srcHeight);
    out.i16(r.posX);
    out.i16(r.posY);
    if (r.flags & 0x10) out.i16(r.originX);
    if (r.flags & 0x20) out.i16(r.originY);
    if (r.flags & 0x40) out.f32(r.rotation);
    if (r.flags & 0x80) out.f32(r.scaleX);
    if (r.flags & 0x100) out.f32(r.scaleY);
    if (r.flags & 0x200) out.u16(static_cast<uint16_t>(r.opacity));
    for (int i = 0; i < 4; ++i) {
        if (r.flags & kOffsetFlags[i]) {
            out.i16(r.cornerDx[i]);
            out.i16(r.cornerDy[i]);
        }
    }
    // 0x7C000 combines 0x4000 with the four corner colour flags. Any of them brings the blend
    // function with it, so 0x4000 alone adds 2 + 4 bytes.
    if (r.flags & 0x7C000) {
        out.u16(static_cast<uint16_t>(r.colorBlendFunc));
        if (r.flags & 0x4000) out.u32(r.colorAll);
        for (int i = 0; i < 4; ++i) {
            if (r.flags & kColorFlags[i]) out.u32(r.cornerColors[i]);
        }
    }
}

void writeUserData(Buffer& out, const UserData& u) {
    out.u16(u.flags);
    out.u16(static_cast<uint16_t>(u.partIndex));
    if (u.flags & 0x1) out.i32(u.integer);
    if (u.flags & 0x2) {
        for (int32_t v : u.rect) out.i32(v);
    }
    if (u.flags & 0x4) {
        for (int32_t v : u.point) out.i32(v);
    }
    if (u.flags & 0x8) {
        // The stored length leaves out the closing zero and the padding.
        out.u16(static_cast<uint16_t>(u.text.size()));
        out.raw(u.text.data(), u.text.size());
        out.bytes.push_back(0);
        // An even text length plus the zero is odd, so a second zero follows: "hit" takes 4 bytes
        // after the length and "even" takes 6.
        if (u.text.size() % 2 == 0) out.bytes.push_back(0);
    }
}

}  // namespace

// Writes a default record into a scratch buffer; field values do not matter because each field has
// a fixed width.
std::size_t recordSize(uint32_t flags) {
    Record r;
    r.flags = flags;
    Buffer b;
    writeRecord(b, r);
    return b.size();
}

// Overwrites existing bytes only; an offset whose value would run past the end is ignored and the
// vector does not grow. memcpy allows addresses that are not aligned.
void putU16(std::vector<uint8_t>& bytes, std::size_t offset, uint16_t value) {
    if (offset + 2 <= bytes.size()) std::memcpy(bytes.data() + offset, &value, 2);
}

void putU32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value) {
    if (offset + 4 <= bytes.size()) std::memcpy(bytes.data() + offset, &value, 4);
}

std::vector<uint8_t> write(const Animation& a, Layout* layoutOut) {
    Buffer out;
    Layout layout;
    // Header: 12 bytes the player does not read, then the fields; padded to 36.
    out.raw("SSBA\0\0\0\0\1\0\0\0", 12);
    out.u32(a.headerFlags);
    // These three blanks sit at offsets 16, 20 and 24, the positions the patches at the end of
    // this function use.
    out.u32(0);  // part table, patched below
    out.u32(0);  // frame table
    out.u32(0);  // image list
    // A negative override means the real count, while 0 is written as given.
    out.i16(a.partCountOverride >= 0 ? a.partCountOverride : static_cast<int>(a.parts.size()));
    out.i16(a.frameCountOverride >= 0 ? a.frameCountOverride : static_cast<int>(a.frames.size()));
    out.i16(a.fps);
    out.pad2();
    out.u16(0);

    // Names go first so that the image list and part table can be written with final offsets.
    std::vector<uint32_t> imageNameOffsets;
    for (const std::string& name : a.images) imageNameOffsets.push_back(out.text(name));
    std::vector<uint32_t> partNameOffsets;
    for (const Part& p : a.parts) partNameOffsets.push_back(out.text(p.name));

    layout.imageList = static_cast<uint32_t>(out.size());
    for (uint32_t o : imageNameOffsets) out.u32(o);
    // The header holds no image count; a zero closes the list instead, and no name can have offset
    // 0 because the header is there.
    out.u32(0);

    layout.partTable = static_cast<uint32_t>(out.size());
    // Each entry takes 16 bytes.
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        const Part& p = a.parts[i];
        out.u32(partNameOffsets[i]);
        out.u16(0);
        out.i16(p.parent);
        out.i16(p.image);
        out.u16(p.hidden ? 1 : 0);
        out.u16(static_cast<uint16_t>(p.blendType));
        out.u16(0);
    }

    layout.frameTable = static_cast<uint32_t>(out.size());
    // Reserves 12 bytes a frame, because where a frame's records start depends on the sizes of all
    // those before it.
    for (std::size_t f = 0; f < a.frames.size(); ++f) {
        for (int k = 0; k < 6; ++k) out.u16(0);
    }
    for (std::size_t f = 0; f < a.frames.size(); ++f) {
        const Frame& frame = a.frames[f];
        auto records = static_cast<uint32_t>(out.size());
        for (const Record& r : frame.records) writeRecord(out, r);
        auto users = static_cast<uint32_t>(out.size());
        for (const UserData& u : frame.userData) writeUserData(out, u);
        // An entry holds the record offset, user-data offset and the two counts at +0, +4, +8 and
        // +10; frame 2 starts 24 bytes into the table. An empty frame gets two equal offsets and
        // zero counts.
        std::size_t entry = layout.frameTable + f * 12;
        putU32(out.bytes, entry, records);
        putU32(out.bytes, entry + 4, users);
        putU16(out.bytes, entry + 8, static_cast<uint16_t>(frame.records.size()));
        putU16(out.bytes, entry + 10, static_cast<uint16_t>(frame.userData.size()));
        layout.recordOffsets.push_back(records);
        layout.userDataOffsets.push_back(users);
    }
    putU32(out.bytes, 16, layout.partTable);
    putU32(out.bytes, 20, layout.frameTable);
    putU32(out.bytes, 24, layout.imageList);
    if (layoutOut) *layoutOut = layout;
    return out.bytes;
}

bool writeFile(const Animation& animation, const std::string& path) {
    std::vector<uint8_t> bytes = write(animation);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

Animation makeSample(int parts, int frames, int fps, uint32_t headerFlags,
                     const std::vector<std::string>& images) {
    Animation a;
    a.headerFlags = headerFlags;
    a.fps = fps;
    a.images = images;
    // Counting an empty list as one image avoids a division by zero below and gives each part
    // image 0.
    int imageCount = images.empty() ? 1 : static_cast<int>(images.size());
    for (int i = 0; i < parts; ++i) {
        Part p;
        p.name = i == 0 ? "root" : "part" + std::to_string(i);
        // Builds a binary tree: parts 1 and 2 hang under 0, parts 3 and 4 under 1. A parent thus
        // comes before its children.
        p.parent = i == 0 ? -1 : (i - 1) / 2;
        p.image = i % imageCount;
        a.parts.push_back(p);
    }
    for (int f = 0; f < frames; ++f) {
        Frame frame;
        for (int i = 0; i < parts; ++i) {
            Record r;
            r.flags = 0x40 | 0x80 | 0x100 | 0x200;
            // Varies the record length between parts: 3, 8 and 13 get a colour, 4 and 11 get two
            // corner offsets, and 18 is the first with both.
            if (i % 5 == 3) r.flags |= 0x4000;
            if (i % 7 == 4) r.flags |= 0x400 | 0x2000;
            r.partIndex = i;
            // Walks a grid of 16-pixel cells, 16 to a row: part 17 is cut from (16, 16).
            r.srcX = (i * 16) % 256;
            r.srcY = ((i * 16) / 256) * 16;
            r.srcWidth = 16;
            r.srcHeight = 16;
            // Eight parts to a row, shifted by 0 to 4 with the frame: part 9 in frame 7 is at (12,
            // 10).
            r.posX = (i % 8) * 10 + f % 5;
            r.posY = (i / 8) * 10;
            r.rotation = static_cast<float>((f * 3 + i) % 360);
            r.scaleX = 1.0f + 0.01f * static_cast<float>(f % 10);
            r.scaleY = 1.0f;
            r.opacity = 200 + (f + i) % 56;
            r.colorBlendFunc = i % 4;
            r.colorAll = 0x80FF8040u;
            r.cornerDx[0] = 1;
            r.cornerDy[0] = -1;
            r.cornerDx[3] = -2;
            r.cornerDy[3] = 2;
            frame.records.push_back(r);
        }
        a.frames.push_back(frame);
    }
    return a;
}

}  // namespace ssba_writer
