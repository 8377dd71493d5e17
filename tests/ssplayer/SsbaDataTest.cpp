/*
 * Builds small animation files in memory with the ssba_writer helpers, parses them with
 * ssba::Animation::parse, and checks either the decoded values or the refusal and its reason. Most
 * tests follow one path: fill a w::Animation, serialise it with w::write, optionally patch the
 * bytes, then parse and read back frames or user data. Patching relies on the w::Layout that
 * w::write fills in, because it tells where the tables and runs landed, and those offsets hold
 * only until bytes are inserted before them. The later tests cover damaged files, truncation, and
 * limits on the work and memory that a small file can demand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <limits>

#include "SSPlayer/SsbaData.h"
#include "SsbaWriter.h"

using ssba::Animation;
using ssba::PartRecord;
namespace w = ssba_writer;

namespace {

// Wraps the records in a one-frame animation with two parts, a root and a child, so part indexes 0
// and 1 are the valid ones for tests that use this helper.
w::Animation oneFrame(const std::vector<w::Record>& records, std::vector<w::UserData> userData = {}) {
    w::Animation a;
    a.images = {"a.png"};
    a.parts = {{"root", -1, 0, false, 0}, {"arm", 0, 0, false, 0}};
    w::Frame f;
    f.records = records;
    f.userData = std::move(userData);
    a.frames.push_back(f);
    return a;
}

// Points the parser at a local string when the caller passes no reason, so it gets a valid
// destination for its message either way. A caller that omits the argument loses the text and sees
// only the null result.
ssba::AnimationPtr parse(const std::vector<uint8_t>& bytes, std::string* reason = nullptr) {
    std::string local;
    return Animation::parse(bytes, reason ? reason : &local);
}

// Sets just the flags and the part index. A test that fills in an optional field must also pass
// that field's flag, since the flags decide which optional fields take up bytes in the file.
w::Record rec(uint32_t flags, int part = 0) {
    w::Record r;
    r.flags = flags;
    r.partIndex = part;
    return r;
}

}  // namespace

// Checks the writer's size arithmetic and the parser's stride together: a wrong length for the
// first record would make the second one decode from shifted bytes.
TEST(SsbaRecordLayout, RecordSizesFollowTheFlags) {
    // Sizes start from 18 fixed bytes. For 0x3C00, four corner offsets of 4 bytes give 18 + 16 =
    // 34. For 0x7C000, one 2-byte blend function and five 4-byte colours give 18 + 2 + 20 = 40.
    // The low four bits add nothing.
    struct Case {
        uint32_t flags;
        std::size_t size;
    } cases[] = {
        {0x0, 18},   {0x40, 22},  {0x10, 20},   {0x30, 22},   {0x200, 20},  {0x400, 22},
        {0x3C00, 34}, {0x4000, 24}, {0x8000, 24}, {0x7C000, 40}, {0x1 | 0x2 | 0x4 | 0x8, 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w::recordSize(c.flags), c.size) << std::hex << c.flags;
        // Two records back to back: the second one must be found right after the first.
        w::Record first = rec(c.flags, 0);
        first.rotation = 12.5f;
        // Uses a different part index and a scale other than the default 1.0, so a misplaced read
        // cannot pass by matching default values.
        w::Record second = rec(0x80, 1);
        second.scaleX = 3.25f;
        w::Layout layout;
        auto bytes = w::write(oneFrame({first, second}), &layout);
        auto animation = parse(bytes);
        ASSERT_TRUE(animation) << std::hex << c.flags;
        std::vector<PartRecord> records;
        ASSERT_TRUE(animation->readFrame(0, records));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].partIndex, 1);
        EXPECT_FLOAT_EQ(records[1].scaleX, 3.25f) << std::hex << c.flags;
    }
}

// Rotation is a 4-byte float, but records are aligned only to two bytes, so the parser has to cope
// with a float that straddles a 4-byte boundary.
TEST(SsbaRecordLayout, RotationAtAnOffsetThatIsNotAMultipleOfFour) {
    w::Record r = rec(0x40);
    r.rotation = -33.5f;
    w::Layout layout;
    auto bytes = w::write(oneFrame({r}), &layout);
    // With only 0x40 set, rotation is the first optional field and directly follows the 18 fixed
    // bytes.
    std::size_t rotationAt = layout.recordOffsets[0] + 18;
    ASSERT_EQ(rotationAt % 2, 0u);
    // Make sure the case really is unaligned; move the run by two bytes if not.
    if (rotationAt % 4 == 0) {
        // Offsets here are even, so one divisible by 4 leaves remainder 2 after the shift.
        // Inserting right before the records moves only what follows, which is why just the
        // frame's record offset and user-data offset are patched below.
        bytes.insert(bytes.begin() + layout.recordOffsets[0], {0, 0});
        w::putU32(bytes, layout.frameTable, layout.recordOffsets[0] + 2);
        w::putU32(bytes, layout.frameTable + 4, layout.userDataOffsets[0] + 2);
        rotationAt += 2;
    }
    // Guards the test itself: if the layout ever changed so that the float became aligned, the
    // check would stop here instead of passing without exercising the case.
    ASSERT_NE(rotationAt % 4, 0u);
    auto animation = parse(bytes);
    ASSERT_TRUE(animation);
    std::vector<PartRecord> records;
    animation->readFrame(0, records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].rotation, -33.5f);
}

// An absent origin falls back to half the source size, rounded down: width 10 gives 5, height 7
// gives 3, width 9 gives 4 and height 0 gives 0. The other absent fields take fixed defaults.
TEST(SsbaRecordLayout, DefaultsWhenOptionalFieldsAreAbsent) {
    w::Record even = rec(0);
    even.srcWidth = 10;
    even.srcHeight = 7;
    w::Record odd = rec(0);
    odd.srcWidth = 9;
    odd.srcHeight = 0;
    auto animation = parse(w::write(oneFrame({even, odd})));
    ASSERT_TRUE(animation);
    std::vector<PartRecord> r;
    animation->readFrame(0, r);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].originX, 5);
    EXPECT_EQ(r[0].originY, 3);
    EXPECT_EQ(r[1].originX, 4);
    EXPECT_EQ(r[1].originY, 0);
    EXPECT_EQ(r[0].rotation, 0.0f);
    EXPECT_EQ(r[0].scaleX, 1.0f);
    EXPECT_EQ(r[0].scaleY, 1.0f);
    EXPECT_EQ(r[0].opacity, 255);
    EXPECT_FALSE(r[0].hasColorBlendFunc);
    for (uint32_t c : r[0].cornerColors) EXPECT_EQ(c, ssba::kDefaultCornerColor);
}

TEST(SsbaRecordLayout, OpacityUsesTheLowEightBits) {
    w::Record r = rec(0x200);
    // The stored field is 16 bits wide. Of 0x1234 only 0x34 survives, so the upper byte must
    // neither clamp the result to 255 nor leak into it.
    r.opacity = 0x1234;
    auto animation = parse(w::write(oneFrame({r})));
    ASSERT_TRUE(animation);
    std::vector<PartRecord> out;
    animation->readFrame(0, out);
    EXPECT_EQ(out[0].opacity, 0x34);
}

// The 0x4000 bit supplies one colour for all four corners, and 0x8000, 0x10000, 0x20000 and
// 0x40000 supply top left, top right, bottom left and bottom right. A corner's own colour wins
// over the shared one, and a corner with neither gets the default.
TEST(SsbaRecordLayout, CornerColours) {
    struct Case {
        uint32_t flags;
        uint32_t expected[4];
    };
    const uint32_t all = 0x80102030, tl = 0xFF0000FF, tr = 0x11111111, bl = 0x22222222, br = 0x33333333;
    const uint32_t d = ssba::kDefaultCornerColor;
    Case cases[] = {
        {0x8000, {tl, d, d, d}},
        {0x4000, {all, all, all, all}},
        {0x4000 | 0x10000 | 0x40000, {all, tr, all, br}},
        {0x7C000, {tl, tr, bl, br}},
        {0x20000, {d, d, bl, d}},
    };
    for (const Case& c : cases) {
        // All five colours are filled in for each case, while the flags choose which are written.
        // For 0x4000 | 0x10000 | 0x40000 the file holds three colours, and the corners decode as
        // all, tr, all, br.
        w::Record r = rec(c.flags);
        r.colorBlendFunc = 3;
        r.colorAll = all;
        r.cornerColors[0] = tl;
        r.cornerColors[1] = tr;
        r.cornerColors[2] = bl;
        r.cornerColors[3] = br;
        auto animation = parse(w::write(oneFrame({r, rec(0x80, 1)})));
        ASSERT_TRUE(animation);
        std::vector<PartRecord> out;
        animation->readFrame(0, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_TRUE(out[0].hasColorBlendFunc);
        EXPECT_EQ(out[0].colorBlendFunc, 3);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[0].cornerColors[i], c.expected[i]) << std::hex << c.flags << " " << i;
        // The trailing record proves that the colour fields were consumed at their exact length,
        // with the blend function stored once however many colours follow it.
        EXPECT_EQ(out[1].partIndex, 1);
    }
}

TEST(SsbaRecordLayout, CornerOffsetsAndFlips) {
    // The corner bits start at 0x400 for corner 0, so 0x800 and 0x1000 select corners 1 and 2.
    // Corner 0 has no bytes in the record and must read as zero instead of taking the first stored
    // pair.
    w::Record r = rec(0x1 | 0x2 | 0x4 | 0x800 | 0x1000);
    r.cornerDx[1] = 3;
    r.cornerDy[1] = -4;
    r.cornerDx[2] = -5;
    r.cornerDy[2] = 6;
    auto animation = parse(w::write(oneFrame({r})));
    ASSERT_TRUE(animation);
    std::vector<PartRecord> out;
    animation->readFrame(0, out);
    EXPECT_TRUE(out[0].hasCornerOffsets());
    EXPECT_EQ(out[0].cornerDx[0], 0);
    EXPECT_EQ(out[0].cornerDx[1], 3);
    EXPECT_EQ(out[0].cornerDy[1], -4);
    EXPECT_EQ(out[0].cornerDx[2], -5);
    EXPECT_EQ(out[0].cornerDy[2], 6);
    // The three lowest bits carry no data of their own, so they must reach the reader unchanged
    // through the flags field.
    EXPECT_EQ(out[0].flags & 0x7u, 0x7u);
}

// Text is the variable-length part of a user-data record, so each length is followed by a second
// record that decodes correctly only if the padding was skipped exactly.
TEST(SsbaUserData, TextLengthsAndFollowingRecords) {
    for (std::string text : {"", "a", "abc", "abcd", "日本語"}) {
        w::UserData u;
        u.flags = 0x8;
        u.partIndex = 1;
        u.text = text;
        w::UserData next;
        next.flags = 0x1 | 0x2 | 0x4;
        next.integer = -7;
        next.rect[3] = 40;
        next.point[1] = 9;
        w::Layout layout;
        auto bytes = w::write(oneFrame({rec(0)}, {u, next}), &layout);
        // n bytes, a zero and a pad when n is even: (n rounded down to even) + 4 from the length field.
        std::size_t expected = 4 + (text.size() / 2 * 2) + 4;
        std::size_t nextAt = layout.userDataOffsets[0] + expected;
        uint16_t nextFlags = 0;
        // Checks the writer's placement before parsing, so a padding mistake shared by writer and
        // parser would still show up here.
        std::memcpy(&nextFlags, bytes.data() + nextAt, 2);
        EXPECT_EQ(nextFlags, 0x7) << text;
        auto animation = parse(bytes);
        ASSERT_TRUE(animation) << text;
        std::vector<ssba::UserDataRecord> out;
        ASSERT_TRUE(animation->readUserData(0, out));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].text, text);
        EXPECT_EQ(out[0].partIndex, 1);
        EXPECT_EQ(out[1].integer, -7);
        EXPECT_EQ(out[1].rect[3], 40);
        EXPECT_EQ(out[1].point[1], 9);
    }
}

// Sets distinct values for the counts, rate and part fields, so a field read from a neighbouring
// offset shows up as a mismatch.
TEST(SsbaHeader, TablesAndFlags) {
    w::Animation a = w::makeSample(5, 4, 24, 0x8, {"x.png", "sub/y.png"});
    a.parts[3].hidden = true;
    a.parts[2].blendType = 2;
    auto animation = parse(w::write(a));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->partCount(), 5);
    EXPECT_EQ(animation->frameCount(), 4);
    EXPECT_EQ(animation->framesPerSecond(), 24);
    EXPECT_TRUE(animation->appliesParentTransforms());
    EXPECT_TRUE(animation->usesBatchNodes());  // bits 0-2 clear
    EXPECT_EQ(animation->imageNames(), (std::vector<std::string>{"x.png", "sub/y.png"}));
    EXPECT_EQ(animation->parts()[0].parentIndex, -1);
    EXPECT_EQ(animation->parts()[4].parentIndex, 1);
    EXPECT_TRUE(animation->parts()[3].hidden);
    EXPECT_EQ(animation->parts()[2].blendType, 2);
    EXPECT_EQ(animation->findPart("part3"), 3);
    EXPECT_EQ(animation->findPart("nope"), -1);
    std::vector<PartRecord> out;
    // Four frames make 0 to 3 the valid indexes. Both the first index past the end and a negative
    // one are refused, and the output vector holds no records afterwards.
    EXPECT_FALSE(animation->readFrame(4, out));
    EXPECT_FALSE(animation->readFrame(-1, out));
    EXPECT_TRUE(out.empty());
}

// Two dots are refused only as a whole path component, so "a..b.png" and "..a.png" pass while
// "sub/.." does not. A leading slash or a backslash is refused too, and an empty name is accepted.
TEST(SsbaImageNames, SafeNames) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.png", true},         {"sub/a.png", true},   {"a..b.png", true},  {"..a.png", true},
        {"", true},              {"../a.png", false},   {"sub/../../a.png", false},
        {"..", false},           {"sub/..", false},     {"/etc/passwd", false},
        {"sub\\a.png", false},   {"..\\a.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ssba::isSafeImageName(c.name), c.safe) << c.name;
}

// Every kind of damage is refused with a reason (no player can be built).
TEST(SsbaRefusal, DamagedFilesAreRefused) {
    w::Animation base = w::makeSample(3, 2, 30, 0, {"a.png"});
    // Initialises flags, part index, integer, rectangle, point and text in that order. Flag 0x8
    // makes the text present, which gives the user-data cases below something to damage.
    base.frames[0].userData.push_back(w::UserData{0x8, 1, 0, {}, {}, "text"});
    w::Layout layout;
    const std::vector<uint8_t> good = w::write(base, &layout);
    // Without this check, a base file that was already invalid would make each case below pass for
    // the wrong reason.
    ASSERT_TRUE(parse(good));

    using Damage = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* what;
        Damage damage;
    };
    // Part entries are 16 bytes, so this is the second part. It is used because a parent must come
    // earlier in the table: index 1 would make the part its own parent, and -1 is accepted for the
    // root but not here.
    const std::size_t partEntry1 = layout.partTable + 16;
    const std::size_t rec0 = layout.recordOffsets[0];
    // Header fields are patched at fixed offsets: 16, 20 and 24 locate the part table, frame table
    // and image list, while 28, 30 and 32 hold the part count, frame count and frame rate. Values
    // near the 32-bit limit also test overflow: 0xFFFFFFF0 plus three 16-byte entries would wrap
    // to 0x20 and look in range.
    std::vector<Case> cases = {
        {"short header", [](auto& b) { b.resize(33); }},
        {"no frames", [](auto& b) { w::putU16(b, 30, 0); }},
        {"negative frames", [](auto& b) { w::putU16(b, 30, 0x8000); }},
        {"zero fps", [](auto& b) { w::putU16(b, 32, 0); }},
        {"negative fps", [](auto& b) { w::putU16(b, 32, 0xFFFF); }},
        {"negative part count", [](auto& b) { w::putU16(b, 28, 0xFFFF); }},
        {"part table outside", [](auto& b) { w::putU32(b, 16, 0xFFFFFFF0u); }},
        {"part table too long", [](auto& b) { w::putU16(b, 28, 3000); }},
        {"frame table outside", [](auto& b) { w::putU32(b, 20, static_cast<uint32_t>(b.size())); }},
        {"frame table too long", [](auto& b) { w::putU16(b, 30, 3000); }},
        {"image list outside", [](auto& b) { w::putU32(b, 24, 0x7FFFFFFFu); }},
        {"image name outside", [&](auto& b) { w::putU32(b, layout.imageList, static_cast<uint32_t>(b.size()) + 4); }},
        {"image name unterminated", [&](auto& b) {
             // The name starts on the file's last byte, so its offset is in range but no
             // terminating zero follows before the data ends.
             b.push_back('x');
             w::putU32(b, layout.imageList, static_cast<uint32_t>(b.size()) - 1);
         }},
        {"image list unterminated", [&](auto& b) {
             // The list is moved to the last four bytes, which are not 0.
             b.insert(b.end(), {36, 0, 0, 0});
             // The single entry, 36, is nonzero and therefore does not end the list. The size is
             // taken after the insertion, so the offset points at the new entry.
             w::putU32(b, 24, static_cast<uint32_t>(b.size()) - 4);
         }},
        {"part name outside", [&](auto& b) { w::putU32(b, partEntry1, 0xFFFFFF00u); }},
        {"parent after child", [&](auto& b) { w::putU16(b, partEntry1 + 6, 1); }},
        {"negative parent", [&](auto& b) { w::putU16(b, partEntry1 + 6, 0xFFFF); }},
        {"record run outside", [&](auto& b) { w::putU32(b, layout.frameTable, static_cast<uint32_t>(b.size())); }},
        {"record run too long", [&](auto& b) { w::putU16(b, layout.frameTable + 12 + 8, 400); }},
        {"negative record count", [&](auto& b) { w::putU16(b, layout.frameTable + 8, 0xFFFF); }},
        {"part index too large", [&](auto& b) { w::putU16(b, rec0 + 4, 3); }},
        {"negative source width", [&](auto& b) { w::putU16(b, rec0 + 10, 0xFFF0); }},
        {"rotation not a number", [&](auto& b) {
             float nan = std::numeric_limits<float>::quiet_NaN();
             uint32_t bits;
             std::memcpy(&bits, &nan, 4);
             w::putU32(b, rec0 + 18, bits);  // sample records carry a rotation first
         }},
        {"user-data run outside", [&](auto& b) { w::putU32(b, layout.frameTable + 4, 0xFFFFFFFEu); }},
        {"user-data text too long", [&](auto& b) { w::putU16(b, layout.userDataOffsets[0] + 4, 0xFFFF); }},
        {"user-data part too large", [&](auto& b) { w::putU16(b, layout.userDataOffsets[0] + 2, 9); }},
        {"user-data count too large", [&](auto& b) { w::putU16(b, layout.frameTable + 10, 50); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage does not accumulate and the captured
        // layout offsets still match the bytes.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        std::string reason;
        EXPECT_FALSE(parse(bytes, &reason)) << c.what;
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

TEST(SsbaRefusal, UnsafeImageNamesAreRefused) {
    for (const char* name : {"../x.png", "/abs/x.png", "a\\b.png", "a/../../b.png"}) {
        // The bad name comes second, after an acceptable one, so checking only the first image
        // would not be enough. The reason must quote the offending name.
        w::Animation a = w::makeSample(2, 1, 30, 0, {"ok.png", name});
        std::string reason;
        EXPECT_FALSE(parse(w::write(a), &reason)) << name;
        EXPECT_NE(reason.find(name), std::string::npos) << reason;
    }
}

TEST(SsbaRefusal, EveryTruncationIsRefusedOrReadable) {
    w::Animation a = w::makeSample(4, 3, 30, 0x8, {"a.png"});
    for (w::Frame& f : a.frames) {
        // Turns on each flag bit up to 0x40000 except 0x8, so cuts fall inside the optional fields
        // as well as the fixed part. The user data likewise carries all four of its kinds.
        for (w::Record& r : f.records) r.flags = 0x7FFF7;
        f.userData.push_back(w::UserData{0xF, 2, 5, {1, 2, 3, 4}, {5, 6}, "abc"});
    }
    const std::vector<uint8_t> good = w::write(a);
    ASSERT_TRUE(parse(good));
    std::vector<PartRecord> records;
    std::vector<ssba::UserDataRecord> userData;
    // Starts at zero bytes and stops one short of the full length, so the empty file is covered
    // and the intact one is not.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(n));
        auto animation = parse(cut);
        // The frame runs lie at the end, so every cut loses part of a run.
        EXPECT_FALSE(animation) << n;
    }
    // Direct pointer form: a null block with a size is an empty file.
    std::string reason;
    EXPECT_FALSE(Animation::parse(nullptr, 100, &reason));
}

// The frames ask for 2000 × 2100 = 4,200,000 record visits, although the run itself takes only
// 2100 × 18 = 37,800 bytes. File size alone therefore does not limit the checking work.
TEST(SsbaRefusal, RecordBudgetLimitsFramesSharingOneLongRun) {
    // 2000 frames that all point at one run of 2100 records exceed the budget
    // of records walked while checking.
    w::Animation a;
    a.images = {"a.png"};
    a.parts = {{"root", -1, 0, false, 0}};
    w::Frame f;
    f.records.assign(2100, rec(0));
    a.frames.push_back(f);
    for (int i = 1; i < 2000; ++i) a.frames.push_back(w::Frame());
    w::Layout layout;
    auto bytes = w::write(a, &layout);
    // Frame 0 already owns the run, so patching starts at 1. Each 12-byte frame entry has its
    // record offset at 0 and its record count at 8.
    for (int i = 1; i < 2000; ++i) {
        w::putU32(bytes, layout.frameTable + 12u * static_cast<unsigned>(i), layout.recordOffsets[0]);
        w::putU16(bytes, layout.frameTable + 12u * static_cast<unsigned>(i) + 8, 2100);
    }
    std::string reason;
    EXPECT_FALSE(parse(bytes, &reason));
    EXPECT_NE(reason.find("too many"), std::string::npos) << reason;
}

namespace {

// A one-part file whose image name and part name are both `name`, with
// `entries` image-list entries and `entries` part-table entries appended that
// all point at that one name.
std::vector<uint8_t> entriesSharingOneName(const std::string& name, int entries, bool imageList, bool partTable) {
    w::Animation a;
    a.images = {name};
    a.parts = {{name, -1, 0, false, 0}};
    a.frames.push_back(w::Frame());
    a.frames[0].records.push_back(rec(0));
    w::Layout layout;
    std::vector<uint8_t> bytes = w::write(a, &layout);
    uint32_t nameOffset = 0;
    // Takes the name's offset from the image list that w::write produced, so the appended entries
    // refer to existing text and add no copies of it.
    std::memcpy(&nameOffset, bytes.data() + layout.imageList, 4);
    if (imageList) {
        w::putU32(bytes, 24, static_cast<uint32_t>(bytes.size()));
        for (int i = 0; i < entries; ++i) {
            bytes.resize(bytes.size() + 4);
            w::putU32(bytes, bytes.size() - 4, nameOffset);
        }
        // A zero entry ends the image list. The part table needs no such marker because its length
        // comes from the header's count.
        bytes.insert(bytes.end(), {0, 0, 0, 0});
    }
    if (partTable) {
        w::putU32(bytes, 16, static_cast<uint32_t>(bytes.size()));
        w::putU16(bytes, 28, static_cast<uint16_t>(entries));
        for (int i = 0; i < entries; ++i) {
            std::size_t entry = bytes.size();
            // Zero filling leaves parent 0 in each entry, including the first. The accepted cases
            // below depend on the parser allowing that for part 0.
            bytes.resize(entry + 16, 0);
            w::putU32(bytes, entry, nameOffset);  // parent 0, image 0
        }
    }
    return bytes;
}

}  // namespace

// Checks that shared data cannot expand far beyond the file: 3000 entries naming one 20,000-byte
// string would need 60,000,000 bytes if each kept its own copy.
TEST(SsbaRefusal, MemoryIsBoundedByTheFileSize) {
    const std::string longName(20000, 'n');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    // Frames whose runs overlap, each starting one record later: 500 distinct
    // runs of 500 records over 999 records in the file.
    w::Animation overlapping;
    overlapping.images = {"a.png"};
    overlapping.parts = {{"root", -1, 0, false, 0}};
    overlapping.frames.resize(500);
    overlapping.frames[0].records.assign(999, rec(0));
    w::Layout layout;
    std::vector<uint8_t> overlappingBytes = w::write(overlapping, &layout);
    // Records without optional fields are 18 bytes, so moving by 18 × f lands on a record
    // boundary. The last frame covers records 499 to 998, exactly the end of the run. Decoding
    // each run separately would produce 500 × 500 = 250,000 records from 999 stored ones.
    for (unsigned f = 0; f < 500; ++f) {
        w::putU32(overlappingBytes, layout.frameTable + 12u * f, layout.recordOffsets[0] + 18u * f);
        w::putU16(overlappingBytes, layout.frameTable + 12u * f + 8, 500);
    }
    std::vector<Case> cases = {
        {"image-list entries at one long name", entriesSharingOneName(longName, 3000, true, false), false},
        {"part-table entries at one long name", entriesSharingOneName(longName, 3000, false, true), false},
        {"both at one long name", entriesSharingOneName(longName, 3000, true, true), false},
        {"runs overlapping record by record", overlappingBytes, false},
        // Sharing a short name is fine, as is one long name used once.
        {"part-table entries at one short name", entriesSharingOneName("arm", 3000, true, true), true},
        {"one long name", entriesSharingOneName(longName, 1, true, true), true},
    };
    for (const Case& c : cases) {
        std::string reason;
        ssba::AnimationPtr animation = parse(c.bytes, &reason);
        EXPECT_EQ(static_cast<bool>(animation), c.accepted) << c.what << ": " << reason;
        if (!c.accepted) {
            // Requires the memory limit to be the stated cause, so a refusal for some unrelated
            // defect in the built file would not pass.
            EXPECT_NE(reason.find("memory"), std::string::npos) << c.what << ": " << reason;
        }
    }
}

// Counterpart to the overlapping runs above: identical runs are accepted because their decoded
// records are kept once, even though the frames together refer to 2000 × 100 = 200,000 records.
TEST(SsbaRefusal, FramesSharingOneRunShareItsRecords) {
    // 2000 frames pointing at one run of 100 records: decoded once, read by all.
    w::Animation a;
    a.images = {"a.png"};
    a.parts = {{"root", -1, 0, false, 0}, {"arm", 0, 0, false, 0}};
    a.frames.resize(2000);
    for (int r = 0; r < 100; ++r) {
        // Position, rotation and part index all follow from r, so record 99 must show 99, 99.0 and
        // 99 % 2 = 1. This catches a run that is shared but decoded out of step.
        w::Record record = rec(0x40, r % 2);
        record.posX = r;
        record.rotation = static_cast<float>(r);
        a.frames[0].records.push_back(record);
    }
    w::Layout layout;
    std::vector<uint8_t> bytes = w::write(a, &layout);
    for (unsigned f = 1; f < 2000; ++f) {
        w::putU32(bytes, layout.frameTable + 12u * f, layout.recordOffsets[0]);
        w::putU16(bytes, layout.frameTable + 12u * f + 8, 100);
    }
    std::string reason;
    ssba::AnimationPtr animation = parse(bytes, &reason);
    ASSERT_TRUE(animation) << reason;
    ssba::FrameRecords first = animation->frameRecords(0);
    ssba::FrameRecords last = animation->frameRecords(1999);
    ASSERT_EQ(last.size(), 100u);
    // Equal begin positions show that both frames view the same stored records, which comparing
    // values alone could not prove.
    EXPECT_EQ(first.begin(), last.begin());
    EXPECT_EQ(last[99].posX, 99);
    EXPECT_EQ(last[99].partIndex, 1);
    EXPECT_FLOAT_EQ(last[99].rotation, 99.0f);
    // Frame indexes run from 0 to 1999. One outside that range yields an empty view, so a caller
    // can loop over the result without a separate check.
    EXPECT_TRUE(animation->frameRecords(2000).empty());
    EXPECT_TRUE(animation->frameRecords(-1).empty());
}
