// Fuzz target of the .ssba reader: any byte block must either be refused or
// parse into an animation whose every frame can be decoded and stepped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SSPlayer/SSFrameClock.h"
#include "SSPlayer/SsbaData.h"

// Parses the bytes and, when an animation comes back, reads every frame in two ways, as copied
// records and as the decoded run, and traps if their size or last flags differ. Part and parent
// indexes are used directly as subscripts, so parse must have refused any out of range. Then a
// frame clock is stepped forward and backward, its callbacks reading counts for the frames it
// reports. Values read go into one sum.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string reason;
    ssba::AnimationPtr animation = ssba::Animation::parse(data, size, &reason);
    if (!animation) return 0;
    std::vector<ssba::PartRecord> records;
    std::vector<ssba::UserDataRecord> userData;
    unsigned sum = 0;
    for (int f = 0; f < animation->frameCount(); ++f) {
        animation->readFrame(f, records);
        // The copy and the decoded run the player reads are the same records.
        ssba::FrameRecords decoded = animation->frameRecords(f);
        if (decoded.size() != records.size()) __builtin_trap();
        // The emptiness test comes first because size() - 1 would wrap round on an empty frame.
        if (!records.empty() && decoded[records.size() - 1].flags != records.back().flags) __builtin_trap();
        for (const ssba::PartRecord& r : records) {
            sum += static_cast<unsigned>(r.partIndex) + r.cornerColors[0];
            const ssba::PartInfo& part = animation->parts()[static_cast<std::size_t>(r.partIndex)];
            // A negative parent index means there is no parent to look up.
            if (part.parentIndex >= 0) sum += animation->parts()[static_cast<std::size_t>(part.parentIndex)].name.size();
        }
        animation->readUserData(f, userData);
        for (const ssba::UserDataRecord& u : userData) sum += static_cast<unsigned>(u.text.size());
    }
    // Out-of-range frames are refused, not read.
    animation->readFrame(-1, records);
    // Frames count from 0, so frameCount() is the first index past the end.
    animation->readFrame(animation->frameCount(), records);

    ssba::FrameClock clock;
    clock.playing = true;
    clock.loop = 2;
    // Four steps at most, since the clock need not reach its end; the last callback clears playing
    // and stops the loop early.
    for (int i = 0; i < 4 && clock.playing; ++i) {
        ssba::advanceFrameClock(clock, 0.5f, animation->framesPerSecond(), animation->frameCount(),
                                [&](int frame) {
                                    sum += static_cast<unsigned>(animation->userDataCount(frame));
                                    return true;
                                },
                                [&] { clock.playing = false; });
    }
    // The clock keeps its position from the first run but now steps backward. playing and
    // loopCount are set again because that run may have ended it.
    clock.step = -3.0f;
    clock.playing = true;
    clock.loopCount = 0;
    ssba::advanceFrameClock(clock, 0.25f, animation->framesPerSecond(), animation->frameCount(),
                            [&](int frame) {
                                sum += static_cast<unsigned>(animation->partRecordCount(frame));
                                return true;
                            },
                            [&] { clock.playing = false; });
    // The volatile store keeps the compiler from dropping the reads that feed the sum.
    volatile unsigned sink = sum;
    (void)sink;
    return 0;
}
