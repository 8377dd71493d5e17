// Small command-line front end of the .ssba writer.
//
//   ssba_tool sample <out.ssba> [parts] [frames] [fps] [headerFlags] [image...]
//   ssba_tool seeds <folder>        writes a varied seed corpus for the fuzzer
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SsbaWriter.h"

using namespace ssba_writer;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: ssba_tool sample <out.ssba> [parts] [frames] [fps] [headerFlags] [image...]\n"
                 "       ssba_tool seeds <folder>\n");
    return 2;
}

bool writeBytes(const std::vector<uint8_t>& bytes, const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file of about 350 KB whose image list (16,000 entries) and part table
// (2,000 entries) all point at one 128 KB name: a reader that copies the name
// for every entry needs over 2 GB for it.
std::vector<uint8_t> oneLongNameEverywhere() {
    Animation a;
    a.images = {std::string(128 * 1024, 'n')};
    a.parts = {{a.images[0], -1, 0, false, 0}};
    a.frames.push_back(Frame());
    a.frames[0].records.push_back(Record());
    Layout layout;
    std::vector<uint8_t> bytes = write(a, &layout);
    uint32_t name = 0;
    std::memcpy(&name, bytes.data() + layout.imageList, 4);
    putU32(bytes, 24, static_cast<uint32_t>(bytes.size()));
    for (int i = 0; i < 16000; ++i) {
        bytes.resize(bytes.size() + 4);
        putU32(bytes, bytes.size() - 4, name);
    }
    bytes.resize(bytes.size() + 4, 0);
    const int parts = 2000;
    putU32(bytes, 16, static_cast<uint32_t>(bytes.size()));
    putU16(bytes, 28, static_cast<uint16_t>(parts));
    for (int i = 0; i < parts; ++i) {
        std::size_t entry = bytes.size();
        bytes.resize(entry + 16, 0);
        putU32(bytes, entry, name);
    }
    return bytes;
}

// 300 frames whose runs of 300 records each start one record later than the
// previous frame's, over 599 records in the file.
std::vector<uint8_t> overlappingRuns() {
    Animation a;
    a.images = {"a.png"};
    a.parts = {{"root", -1, 0, false, 0}};
    a.frames.resize(300);
    a.frames[0].records.assign(599, Record());
    Layout layout;
    std::vector<uint8_t> bytes = write(a, &layout);
    const auto step = static_cast<uint32_t>(recordSize(0));
    for (uint32_t f = 0; f < 300; ++f) {
        putU32(bytes, layout.frameTable + 12 * f, layout.recordOffsets[0] + step * f);
        putU16(bytes, layout.frameTable + 12 * f + 8, 300);
    }
    return bytes;
}

bool writeSeeds(const std::string& folder) {
    std::vector<Animation> seeds;
    seeds.push_back(makeSample(1, 1, 30, 0, {"a.png"}));
    seeds.push_back(makeSample(4, 3, 30, 0x8, {"a.png", "b.png"}));
    seeds.push_back(makeSample(3, 2, 60, 0x2 | 0x8, {"sub/c.png"}));
    seeds.push_back(makeSample(6, 2, 24, 0x1, {"a.png", "b.png", "c.png"}));
    // Every optional field and every user-data kind.
    Animation full = makeSample(2, 2, 30, 0x2, {"a.png"});
    for (Frame& frame : full.frames) {
        for (Record& r : frame.records) r.flags = 0x7FFF7;
        UserData u;
        u.flags = 0xF;
        u.partIndex = 1;
        u.integer = 7;
        u.text = "hit";
        frame.userData.push_back(u);
        u.text = "even";
        frame.userData.push_back(u);
    }
    seeds.push_back(full);
    bool ok = true;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        ok = writeFile(seeds[i], folder + "/seed" + std::to_string(i) + ".ssba") && ok;
    }
    ok = writeBytes(oneLongNameEverywhere(), folder + "/long-name.ssba") && ok;
    ok = writeBytes(overlappingRuns(), folder + "/overlapping-runs.ssba") && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string command = argv[1];
    if (command == "seeds") return writeSeeds(argv[2]) ? 0 : 1;
    if (command != "sample") return usage();
    int parts = argc > 3 ? std::atoi(argv[3]) : 8;
    int frames = argc > 4 ? std::atoi(argv[4]) : 30;
    int fps = argc > 5 ? std::atoi(argv[5]) : 30;
    auto flags = static_cast<uint32_t>(argc > 6 ? std::strtoul(argv[6], nullptr, 0) : 0);
    std::vector<std::string> images;
    for (int i = 7; i < argc; ++i) images.emplace_back(argv[i]);
    if (images.empty()) images.emplace_back("parts.png");
    if (parts < 1 || parts > 32767 || frames < 1 || frames > 32767 || fps < 1) return usage();
    if (!writeFile(makeSample(parts, frames, fps, flags, images), argv[2])) {
        std::fprintf(stderr, "ssba_tool: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
