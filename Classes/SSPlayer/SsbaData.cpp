/*
 * Turns the bytes of an animation file into checked, decoded tables and answers frame queries from
 * them. parse hands the bytes to load, which reads the header, image names, parts and frame
 * entries in that order and decodes part records last, because their part indices are tested
 * against the part count. Cursor walks the variable-length records, readAt fetches fields at known
 * offsets, and one MemoryBudget is shared by the whole load. Frames with an identical record run
 * point at the same stretch of m_records. User data is only checked during load; readUserData
 * decodes it again from m_bytes.
 */
#include "SSPlayer/SsbaData.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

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
    // Keeps a pointer into the vector, not a copy, so the bytes must outlive the cursor and must
    // not be resized meanwhile. A start past the end begins in the failed state; a start exactly
    // at the end is accepted, but the first read then fails.
    Cursor(const std::vector<uint8_t>& bytes, std::size_t position)
        : m_data(bytes.data()), m_size(bytes.size()), m_pos(position), m_ok(position <= bytes.size()) {}

    bool ok() const { return m_ok; }
    std::size_t position() const { return m_pos; }
    const uint8_t* data() const { return m_data; }

    template <class T>
    T read() {
        T value{};
        // m_pos never exceeds m_size while m_ok holds, so the subtraction cannot wrap, whereas
        // m_pos + sizeof(T) could. With 10 bytes and m_pos 8, a 4-byte read finds 2 left and fails
        // without moving.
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

    // Steps over bytes under the same test as read. A failed skip leaves the position alone but
    // marks the cursor failed, so a caller may check ok() once after several steps.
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

// Copies one field from an absolute offset. It returns false and leaves `out` as it was when the
// field does not fit, so callers that have already checked the range may ignore the result.
template <class T>
bool readAt(const std::vector<uint8_t>& bytes, std::size_t offset, T& out) {
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

// What one file may still make the reader allocate. Every allocation that a
// file's contents decide is charged here first.
class MemoryBudget {
public:
    // A file of 1000 bytes gets 1000 * 16 + 65536 = 81536 bytes to spend.
    explicit MemoryBudget(std::size_t fileSize)
        : m_left(fileSize * kMemoryPerFileByte + kMemoryAllowance) {}
    // A refused charge leaves the remainder unchanged. Nothing is ever given back, so the budget
    // limits the sum of all charges and not the peak.
    bool take(std::size_t bytes) {
        if (bytes > m_left) return false;
        m_left -= bytes;
        return true;
    }
    // Dividing first keeps count * each from wrapping round to a small number that would pass.
    // With 1000 bytes left and 300 each, 1000 / 300 = 3, so a count of 4 is refused.
    bool take(std::size_t count, std::size_t each) {
        if (each != 0 && count > m_left / each) return false;
        return take(count * each);
    }

private:
    std::size_t m_left;
};

// The two failures are kept apart so that load can give a different reason for a bad offset than
// for an exhausted budget.
enum class TextResult { kOk, kOutside, kOverBudget };

// Reads the zero-terminated text at `offset` into `out`, charging its copy to
// the budget. Outside when the offset lies outside the data or no terminator
// follows before the end.
TextResult readText(const std::vector<uint8_t>& bytes, uint32_t offset, std::string& out, MemoryBudget& budget) {
    if (offset >= bytes.size()) return TextResult::kOutside;
    const void* end = std::memchr(bytes.data() + offset, 0, bytes.size() - offset);
    if (!end) return TextResult::kOutside;
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + offset);
    const auto length = static_cast<std::size_t>(static_cast<const char*>(end) - begin);
    // The charge comes before the copy and includes the terminator, so even an empty name costs
    // one byte and many entries naming one long text are charged again each time.
    if (!budget.take(length + 1)) return TextResult::kOverBudget;
    out.assign(begin, length);
    return TextResult::kOk;
}

constexpr const char* kOverBudgetReason = "the file would need more memory than its size allows";

// Puts a value behind a message: "negative part count" with -3 becomes "negative part count (-3)".
// load also appends it to a record's reason, giving endings such as " in frame (7)".
std::string describe(const char* what, long long value) {
    return std::string(what) + " (" + std::to_string(value) + ")";
}

// Reads one part record at the cursor. `partCount` bounds the part index.
bool readPartRecord(Cursor& c, int partCount, PartRecord& r, std::string* reason) {
    // Every field returns to its default first, since an optional field is stored only when its
    // flag is set. The fixed part takes 18 bytes; flags 0x50 (kOriginX and kRotation) add 2 and 4,
    // making 24. Reading in any other order would shift all later fields and the records after
    // this one.
    r = PartRecord();
    r.flags = c.u32();
    r.partIndex = c.u16();
    r.srcX = c.i16();
    r.srcY = c.i16();
    r.srcWidth = c.i16();
    r.srcHeight = c.i16();
    r.posX = c.i16();
    r.posY = c.i16();
    // The fixed fields are checked before use, because a failed cursor answers zeros, and zero
    // would pass as a valid part index.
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
    // Without its flag an origin falls back to the middle of the source rectangle, rounded down: a
    // width of 33 gives 16. No bytes are consumed in that case.
    r.originX = (r.flags & kOriginX) ? c.i16() : r.srcWidth / 2;
    r.originY = (r.flags & kOriginY) ? c.i16() : r.srcHeight / 2;
    if (r.flags & kRotation) r.rotation = c.f32();
    if (r.flags & kScaleX) r.scaleX = c.f32();
    if (r.flags & kScaleY) r.scaleY = c.f32();
    // Two bytes are consumed but only the low one is kept, so the result stays within 0 to 255; a
    // stored 0x0180 becomes 128.
    if (r.flags & kOpacity) r.opacity = c.u16() & 0xFF;
    static const uint32_t offsetFlags[4] = {kOffsetTopLeft, kOffsetTopRight, kOffsetBottomLeft,
                                            kOffsetBottomRight};
    for (int i = 0; i < 4; ++i) {
        if (r.flags & offsetFlags[i]) {
            r.cornerDx[i] = c.i16();
            r.cornerDy[i] = c.i16();
        }
    }
    // Any colour flag brings a blend-function field ahead of the colours. The shared colour is
    // read first and fills all four corners, then single corners overwrite it. With kColorAll and
    // kColorTopRight set, corner 1 takes the second colour and the others keep the first.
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
    // One check covers all the optional reads above, since a failure among them sticks to the
    // cursor.
    if (!c.ok()) {
        if (reason) *reason = "part record runs past the end of the file";
        return false;
    }
    // A float field can hold NaN or infinity, which would spread through any transform computed
    // from it. The integer fields have no such values.
    if (!std::isfinite(r.rotation) || !std::isfinite(r.scaleX) || !std::isfinite(r.scaleY)) {
        if (reason) *reason = "part record holds a number that is not finite";
        return false;
    }
    return true;
}

// Reads one user-data record and advances the cursor to the next. All values are reset first
// because load passes the same object for every record, and a field whose flag is clear must not
// keep the previous record's value.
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
        // The stored size is always even: length 5 takes 5 + 1 = 6 bytes, and length 4 takes 4 + 1
        // + 1 = 6. Leaving out the pad would start the next record one byte early.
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

// Splits the name at each slash and refuses a component that is exactly "..". "a/../b" is refused
// at its second component, while "a..b" passes because its dots are part of a longer one. An empty
// name passes as well.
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
    // A null pointer counts as an empty file, which load then refuses as shorter than its header.
    if (!data) size = 0;
    return parse(size ? std::vector<uint8_t>(data, data + size) : std::vector<uint8_t>(), reason);
}

std::shared_ptr<const Animation> Animation::parse(std::vector<uint8_t> bytes, std::string* reason) {
    // The constructor is private, so std::make_shared cannot reach it and the object is created
    // with new. A load that fails partway leaves filled tables behind, but the object is dropped
    // here and no caller sees them.
    std::shared_ptr<Animation> animation(new Animation());
    animation->m_bytes = std::move(bytes);
    if (!animation->load(reason)) return nullptr;
    return animation;
}

// Fills all tables from m_bytes, or stops at the first failed check with a reason. `reason` may be
// null and is not touched on success.
bool Animation::load(std::string* reason) {
    auto fail = [reason](const std::string& why) {
        if (reason) *reason = why;
        return false;
    };
    const std::vector<uint8_t>& b = m_bytes;
    // The last header field is two bytes at offset 32, so 34 bytes cover all the header reads
    // below and their results need no check.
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

    MemoryBudget budget(b.size());

    // Image-name list: offsets of names, ended by a 0 entry.
    for (std::size_t at = imageList;; at += 4) {
        uint32_t nameOffset = 0;
        if (!readAt(b, at, nameOffset)) return fail("image-name list runs past the end of the file");
        if (nameOffset == 0) break;
        // Each entry is charged for its string object as well as its text, so a long list of
        // offsets to one short name still uses up the budget.
        if (!budget.take(sizeof(std::string))) return fail(kOverBudgetReason);
        std::string name;
        switch (readText(b, nameOffset, name, budget)) {
            case TextResult::kOk: break;
            case TextResult::kOutside: return fail(describe("image name outside the file", nameOffset));
            case TextResult::kOverBudget: return fail(kOverBudgetReason);
        }
        if (!isSafeImageName(name)) return fail("image name leaves the content folder: " + name);
        m_imageNames.push_back(std::move(name));
    }

    // Part table.
    if (partTable > b.size() ||
        (b.size() - partTable) / kPartEntrySize < static_cast<std::size_t>(partCount)) {
        return fail("part table runs past the end of the file");
    }
    // The table is known to fit in the file at this point, so the count is backed by real bytes
    // before memory is reserved for it.
    if (!budget.take(static_cast<std::size_t>(partCount), sizeof(PartInfo))) return fail(kOverBudgetReason);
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
        switch (readText(b, nameOffset, part.name, budget)) {
            case TextResult::kOk: break;
            case TextResult::kOutside: return fail(describe("part name outside the file", i));
            case TextResult::kOverBudget: return fail(kOverBudgetReason);
        }
        if (i > 0) {
            // A parent must come before its child (transforms accumulate in index order).
            if (parent < 0 || parent >= i) return fail(describe("part has an invalid parent index", i));
            // Part 0 skips this and keeps -1, whatever its entry holds. For part 3 only 0, 1 and 2
            // are accepted, which also rules out cycles.
            part.parentIndex = parent;
        }
        part.imageIndex = image;
        part.hidden = hidden != 0;
        part.blendType = blendType;
    }

    // Frame table.
    if (frameTable > b.size() ||
        (b.size() - frameTable) / kFrameEntrySize < static_cast<std::size_t>(frameCount)) {
        return fail("frame table runs past the end of the file");
    }
    if (!budget.take(static_cast<std::size_t>(frameCount), sizeof(FrameEntry))) return fail(kOverBudgetReason);
    m_frames.resize(static_cast<std::size_t>(frameCount));
    std::size_t total = 0;
    for (int f = 0; f < frameCount; ++f) {
        std::size_t entry = frameTable + static_cast<std::size_t>(f) * kFrameEntrySize;
        FrameEntry& frame = m_frames[static_cast<std::size_t>(f)];
        int16_t records = 0, users = 0;
        readAt(b, entry, frame.recordOffset);
        readAt(b, entry + 4, frame.userDataOffset);
        readAt(b, entry + 8, records);
        readAt(b, entry + 10, users);
        if (records < 0 || users < 0) return fail(describe("frame has a negative record count", f));
        frame.recordCount = records;
        frame.userDataCount = users;
        // Counts are at most 32767 each and so is the number of frames, so the sum stays below
        // 2^32 and cannot wrap even with a 32-bit size_t.
        total += static_cast<std::size_t>(records) + static_cast<std::size_t>(users);
    }
    // Shared runs count once per frame here: 1000 frames naming one run of 5000 records add up to
    // 5,000,000 and are refused, although the run would be decoded only once.
    if (total > kMaxTotalRecords) return fail(describe("the frames hold too many records", static_cast<long long>(total)));

    // Frames whose record run starts at the same offset with the same count
    // share one decoded run (and one check). The runs to decode are counted
    // and charged before anything is decoded.
    auto runKey = [](uint32_t offset, int count) {
        // The offset fills the bits above the low 16 and the count fills those: offset 0x200 with
        // count 3 gives 0x2000003. A count fits in 16 bits, so different pairs never share a key.
        return (static_cast<uint64_t>(offset) << 16) | static_cast<uint64_t>(static_cast<uint16_t>(count));
    };
    constexpr std::size_t kSetEntryCost = 4 * sizeof(void*) + sizeof(uint64_t);
    // Twice the frame count, because both `runs` and `checkedUserData` can gain one entry per
    // frame. The cost per entry is an estimate.
    if (!budget.take(static_cast<std::size_t>(frameCount) * 2, kSetEntryCost)) return fail(kOverBudgetReason);
    std::unordered_map<uint64_t, std::size_t> runs;  // run key to index of its first decoded record
    runs.reserve(static_cast<std::size_t>(frameCount));
    std::size_t decoded = 0;
    for (const FrameEntry& frame : m_frames) {
        if (frame.recordCount == 0) continue;
        // emplace succeeds only for a new key, so `decoded` grows once per distinct run. Frames
        // with runs (100, 3), (100, 3) and (100, 2) start at records 0, 0 and 3, and `decoded`
        // ends at 5.
        if (runs.emplace(runKey(frame.recordOffset, frame.recordCount), decoded).second) {
            decoded += static_cast<std::size_t>(frame.recordCount);
        }
    }
    if (!budget.take(decoded, sizeof(PartRecord))) return fail(kOverBudgetReason);
    // Sized once for all runs. Growing it later would invalidate the pointers that frameRecords
    // hands out.
    m_records.resize(decoded);

    std::unordered_set<uint64_t> checkedUserData;
    checkedUserData.reserve(static_cast<std::size_t>(frameCount));
    std::vector<bool> decodedRuns(m_records.empty() ? 0 : m_records.size(), false);
    UserDataRecord userData;
    for (int f = 0; f < frameCount; ++f) {
        FrameEntry& frame = m_frames[static_cast<std::size_t>(f)];
        std::string why;
        if (frame.recordCount > 0) {
            frame.firstRecord = runs[runKey(frame.recordOffset, frame.recordCount)];
            // Runs without records were left out, so no two distinct runs begin at the same index
            // and firstRecord alone tells whether a run is done.
            if (!decodedRuns[frame.firstRecord]) {
                decodedRuns[frame.firstRecord] = true;
                Cursor c(b, frame.recordOffset);
                for (int r = 0; r < frame.recordCount; ++r) {
                    PartRecord& record = m_records[frame.firstRecord + static_cast<std::size_t>(r)];
                    if (!readPartRecord(c, partCount, record, &why)) return fail(why + describe(" in frame", f));
                }
            }
        }
        // Only the first frame naming a user-data run walks it. The decoded values are discarded;
        // the pass exists to refuse bad records at load time.
        if (frame.userDataCount > 0 &&
            checkedUserData.insert(runKey(frame.userDataOffset, frame.userDataCount)).second) {
            Cursor c(b, frame.userDataOffset);
            for (int u = 0; u < frame.userDataCount; ++u) {
                if (!readUserDataRecord(c, partCount, userData, &why)) {
                    return fail(why + describe(" in frame", f));
                }
            }
        }
    }
    return true;
}

// Returns a view into m_records without copying. A frame number out of range and a frame without
// records both give an empty view.
FrameRecords Animation::frameRecords(int frame) const {
    FrameRecords out;
    if (frame < 0 || frame >= frameCount()) return out;
    const FrameEntry& entry = m_frames[static_cast<std::size_t>(frame)];
    if (entry.recordCount <= 0) return out;
    out.data = m_records.data() + entry.firstRecord;
    out.count = static_cast<std::size_t>(entry.recordCount);
    return out;
}

bool Animation::readFrame(int frame, std::vector<PartRecord>& out) const {
    out.clear();
    // Tested here too, since the view from frameRecords cannot tell a bad frame number from an
    // empty frame.
    if (frame < 0 || frame >= frameCount()) return false;
    FrameRecords records = frameRecords(frame);
    out.assign(records.begin(), records.end());
    return true;
}

bool Animation::readUserData(int frame, std::vector<UserDataRecord>& out) const {
    out.clear();
    if (frame < 0 || frame >= frameCount()) return false;
    const FrameEntry& entry = m_frames[static_cast<std::size_t>(frame)];
    out.resize(static_cast<std::size_t>(entry.userDataCount));
    Cursor c(m_bytes, entry.userDataOffset);
    for (int u = 0; u < entry.userDataCount; ++u) {
        // load ran this same decoder over the same bytes with the same part count, so no reason is
        // asked for. Should a record fail, the ones before it are kept and the result is still
        // true.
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

// A linear search over all parts, so a caller that needs a part on every frame does better to keep
// the index.
int Animation::findPart(const std::string& name) const {
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace ssba
