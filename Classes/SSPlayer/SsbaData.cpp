#include "SSPlayer/SsbaData.h"

#include <cmath>
#include <cstring>

namespace ssba {

namespace {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#error "the .ssba reader assumes a little-endian host"
#endif

// Bounds-checked little-endian reader over a byte block. Every read goes
// through memcpy, so fields at any offset are read without misaligned loads.
// Once a read fails the cursor stays failed and answers zeros.
class Cursor {
public:
    Cursor(const std::vector<uint8_t>& bytes, std::size_t position)
        : m_data(bytes.data()), m_size(bytes.size()), m_pos(position), m_ok(position <= bytes.size()) {}

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_pos; }
    const uint8_t* data() const { return m_data; }

    template <class T>
    T read() {
        T value{};
        if (!m_ok || m_size - m_pos < sizeof(T)) {
            m_ok = false;
            return value;
        }
        std::memcpy(&value, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }
    uint16_t u16() { return read<uint16_t>(); }
    int16_t i16() { return read<int16_t>(); }
    uint32_t u32() { return read<uint32_t>(); }
    int32_t i32() { return read<int32_t>(); }
    float f32() { return read<float>(); }

    bool skip(std::size_t count) {
        if (!m_ok || m_size - m_pos < count) {
            m_ok = false;
            return false;
        }
        m_pos += count;
        return true;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos;
    bool m_ok;
};

template <class T>
bool readAt(const std::vector<uint8_t>& bytes, std::size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// Reads the zero-terminated text at `offset`; false when the offset lies
// outside the data or no terminator follows before the end.
bool readText(const std::vector<uint8_t>& bytes, uint32_t offset, std::string& out) {
    if (offset >= bytes.size()) return false;
    const void* end = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
    if (!end) return false;
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    out.assign(begin, static_cast<const char*>(end));
    return true;
}

std::string describe(const char* what, long long value) {
    return std::string(what) + " (" + std::to_string(value) + ")";
}

// Reads one part record at the cursor. `partCount` bounds the part index.
bool readPartRecord(Cursor& c, int partCount, PartRecord& r, std::string* reason) {
    r = PartRecord();
    r.flags = c.u32();
    r.partIndex = c.u16();
    r.srcX = c.i16();
    r.srcY = c.i16();
    r.srcWidth = c.i16();
    r.srcHeight = c.i16();
    r.posX = c.i16();
    r.posY = c.i16();
    if (!c.ok()) {
        if (reason) *reason = "part record runs past the end of the file";
        return false;
    }
    if (r.partIndex >= partCount) {
        if (reason) *reason = describe("part record names a part that does not exist", r.partIndex);
        return false;
    }
    if (r.srcWidth < 0 || r.srcHeight < 0) {
        if (reason) *reason = "part record has a negative source size";
        return false;
    }
    r.originX = (r.flags & kOriginX) ? c.i16() : r.srcWidth / 2;
    r.originY = (r.flags & kOriginY) ? c.i16() : r.srcHeight / 2;
    if (r.flags & kRotation) r.rotation = c.f32();
    if (r.flags & kScaleX) r.scaleX = c.f32();
    if (r.flags & kScaleY) r.scaleY = c.f32();
    if (r.flags & kOpacity) r.opacity = c.u16() & 0xFF;
    static const uint32_t offsetFlags[4] = {kOffsetTopLeft, kOffsetTopRight, kOffsetBottomLeft,
                                            kOffsetBottomRight};
    for (int i = 0; i < 4; ++i) {
        if (r.flags & offsetFlags[i]) {
            r.cornerDx[i] = c.i16();
            r.cornerDy[i] = c.i16();
        }
    }
    if (r.flags & kColorMask) {
        r.hasColorBlendFunc = true;
        r.colorBlendFunc = c.u16();
        if (r.flags & kColorAll) {
            uint32_t all = c.u32();
            for (uint32_t& corner : r.cornerColors) corner = all;
        }
        static const uint32_t colorFlags[4] = {kColorTopLeft, kColorTopRight, kColorBottomLeft,
                                               kColorBottomRight};
        for (int i = 0; i < 4; ++i) {
            if (r.flags & colorFlags[i]) r.cornerColors[i] = c.u32();
        }
    }
    if (!c.ok()) {
        if (reason) *reason = "part record runs past the end of the file";
        return false;
    }
    if (!std::isfinite(r.rotation) || !std::isfinite(r.scaleX) || !std::isfinite(r.scaleY)) {
        if (reason) *reason = "part record holds a number that is not finite";
        return false;
    }
    return true;
}

bool readUserDataRecord(Cursor& c, int partCount, UserDataRecord& u, std::string* reason) {
    u.flags = c.u16();
    u.partIndex = c.u16();
    u.integer = 0;
    for (int32_t& v : u.rect) v = 0;
    for (int32_t& v : u.point) v = 0;
    u.text.clear();
    if (!c.ok()) {
        if (reason) *reason = "user-data record runs past the end of the file";
        return false;
    }
    if (u.partIndex >= partCount) {
        if (reason) *reason = describe("user-data record names a part that does not exist", u.partIndex);
        return false;
    }
    if (u.flags & kUserInteger) u.integer = c.i32();
    if (u.flags & kUserRect) {
        for (int32_t& v : u.rect) v = c.i32();
    }
    if (u.flags & kUserPoint) {
        for (int32_t& v : u.point) v = c.i32();
    }
    if (u.flags & kUserText) {
        // Length, the bytes, a zero byte and a pad byte when the length is even.
        std::size_t length = c.u16();
        std::size_t start = c.position();
        std::size_t stored = length + 1 + ((length % 2 == 0) ? 1 : 0);
        if (c.skip(stored)) {
            // Exactly n bytes are taken; the terminator in the file is not relied on.
            u.text.assign(reinterpret_cast<const char*>(c.data() + start), length);
        }
    }
    if (!c.ok()) {
        if (reason) *reason = "user-data record runs past the end of the file";
        return false;
    }
    return true;
}

}  // namespace

bool isSafeImageName(const std::string& name) {
    if (!name.empty() && name[0] == '/') return false;
    if (name.find('\\') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

std::shared_ptr<const Animation> Animation::parse(const uint8_t* data, std::size_t size,
                                                  std::string* reason) {
    if (!data) size = 0;
    return parse(size ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(), reason);
}

std::shared_ptr<const Animation> Animation::parse(std::vector<uint8_t> bytes, std::string* reason) {
    std::shared_ptr<Animation> animation(new Animation());
    animation->m_bytes = std::move(bytes);
    if (!animation->load(reason)) return nullptr;
    return animation;
}

bool Animation::load(std::string* reason) {
    auto fail = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    const std::vector<uint8_t>& b = m_bytes;
    if (b.size() < kHeaderSize) {
        return fail(describe("file is shorter than its header", static_cast<long long>(b.size())));
    }

    uint32_t partTable = 0, frameTable = 0, imageList = 0;
    int16_t partCount = 0, frameCount = 0, fps = 0;
    readAt(b, 12, m_headerFlags);
    readAt(b, 16, partTable);
    readAt(b, 20, frameTable);
    readAt(b, 24, imageList);
    readAt(b, 28, partCount);
    readAt(b, 30, frameCount);
    readAt(b, 32, fps);
    if (partCount < 0) return fail(describe("negative part count", partCount));
    if (frameCount <= 0) return fail(describe("the animation has no frames", frameCount));
    if (fps <= 0) return fail(describe("frames per second must be positive", fps));
    m_fps = fps;

    // Image-name list: offsets of names, ended by a 0 entry.
    for (std::size_t at = imageList;; at += 4) {
        uint32_t nameOffset = 0;
        if (!readAt(b, at, nameOffset)) return fail("image-name list runs past the end of the file");
        if (nameOffset == 0) break;
        std::string name;
        if (!readText(b, nameOffset, name)) return fail(describe("image name outside the file", nameOffset));
        if (!isSafeImageName(name)) return fail("image name leaves the content folder: " + name);
        m_imageNames.push_back(std::move(name));
    }

    // Part table.
    if (partTable > b.size() ||
        (b.size() - partTable) / kPartEntrySize < static_cast<std::size_t>(partCount)) {
        return fail("part table runs past the end of the file");
    }
    m_parts.resize(static_cast<std::size_t>(partCount));
    for (int i = 0; i < partCount; ++i) {
        std::size_t entry = partTable + static_cast<std::size_t>(i) * kPartEntrySize;
        uint32_t nameOffset = 0;
        int16_t parent = 0, image = 0;
        uint16_t hidden = 0, blendType = 0;
        readAt(b, entry, nameOffset);
        readAt(b, entry + 6, parent);
        readAt(b, entry + 8, image);
        readAt(b, entry + 10, hidden);
        readAt(b, entry + 12, blendType);
        PartInfo& part = m_parts[static_cast<std::size_t>(i)];
        if (!readText(b, nameOffset, part.name)) return fail(describe("part name outside the file", i));
        if (i > 0) {
            // A parent must come before its child (transforms accumulate in index order).
            if (parent < 0 || parent >= i) return fail(describe("part has an invalid parent index", i));
            part.parentIndex = parent;
        }
        part.imageIndex = image;
        part.hidden = hidden != 0;
        part.blendType = blendType;
    }

    // Frame table and every frame's records.
    if (frameTable > b.size() ||
        (b.size() - frameTable) / kFrameEntrySize < static_cast<std::size_t>(frameCount)) {
        return fail("frame table runs past the end of the file");
    }
    m_frames.resize(static_cast<std::size_t>(frameCount));
    std::size_t total = 0;
    for (int f = 0; f < frameCount; ++f) {
        std::size_t entry = frameTable + static_cast<std::size_t>(f) * kFrameEntrySize;
        int16_t records = 0, users = 0;
        readAt(b, entry + 8, records);
        readAt(b, entry + 10, users);
        if (records < 0 || users < 0) return fail(describe("frame has a negative record count", f));
        total += static_cast<std::size_t>(records) + static_cast<std::size_t>(users);
    }
    if (total > kMaxTotalRecords) return fail(describe("the frames hold too many records", static_cast<long long>(total)));
    PartRecord record;
    UserDataRecord userData;
    for (int f = 0; f < frameCount; ++f) {
        std::size_t entry = frameTable + static_cast<std::size_t>(f) * kFrameEntrySize;
        FrameEntry& frame = m_frames[static_cast<std::size_t>(f)];
        int16_t records = 0, users = 0;
        readAt(b, entry, frame.recordOffset);
        readAt(b, entry + 4, frame.userDataOffset);
        readAt(b, entry + 8, records);
        readAt(b, entry + 10, users);
        frame.recordCount = records;
        frame.userDataCount = users;

        std::string why;
        if (records > 0) {
            Cursor c(b, frame.recordOffset);
            for (int r = 0; r < records; ++r) {
                if (!readPartRecord(c, partCount, record, &why)) return fail(why + describe(" in frame", f));
            }
        }
        if (users > 0) {
            Cursor c(b, frame.userDataOffset);
            for (int u = 0; u < users; ++u) {
                if (!readUserDataRecord(c, partCount, userData, &why)) {
                    return fail(why + describe(" in frame", f));
                }
            }
        }
    }
    return true;
}

bool Animation::readFrame(int frame, std::vector<PartRecord>& out) const {
    out.clear();
    if (frame < 0 || frame >= frameCount()) return false;
    const FrameEntry& entry = m_frames[static_cast<std::size_t>(frame)];
    out.resize(static_cast<std::size_t>(entry.recordCount));
    Cursor c(m_bytes, entry.recordOffset);
    for (int r = 0; r < entry.recordCount; ++r) {
        // Checked when parsed, so this cannot fail; a short result is still
        // safer than trusting that.
        if (!readPartRecord(c, partCount(), out[static_cast<std::size_t>(r)], nullptr)) {
            out.resize(static_cast<std::size_t>(r));
            break;
        }
    }
    return true;
}

bool Animation::readUserData(int frame, std::vector<UserDataRecord>& out) const {
    out.clear();
    if (frame < 0 || frame >= frameCount()) return false;
    const FrameEntry& entry = m_frames[static_cast<std::size_t>(frame)];
    out.resize(static_cast<std::size_t>(entry.userDataCount));
    Cursor c(m_bytes, entry.userDataOffset);
    for (int u = 0; u < entry.userDataCount; ++u) {
        if (!readUserDataRecord(c, partCount(), out[static_cast<std::size_t>(u)], nullptr)) {
            out.resize(static_cast<std::size_t>(u));
            break;
        }
    }
    return true;
}

int Animation::partRecordCount(int frame) const {
    if (frame < 0 || frame >= frameCount()) return 0;
    return m_frames[static_cast<std::size_t>(frame)].recordCount;
}

int Animation::userDataCount(int frame) const {
    if (frame < 0 || frame >= frameCount()) return 0;
    return m_frames[static_cast<std::size_t>(frame)].userDataCount;
}

int Animation::findPart(const std::string& name) const {
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ssba
