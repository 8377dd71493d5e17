// Fuzz target of the settings file: any bytes stored as the settings file
// must load (the defaults and a warning when it is damaged) and answer every
// kind of read; some are then written back and must read again as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "engine/platform/UserDefault.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Environment& env = fuzzsupport::environment();
    const std::string path = env.root + "writable/UserDefault.json";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setFilePath(path);  // loads the file
    unsigned sum = 0;
    for (const char* key : {"k", "sessionID", "bgmVolume", "seVolume", "dlcVersion", "sortunitmode", "tutorialScene",
                            "gameCenterId", "", "values", "version"}) {
        sum += static_cast<unsigned>(settings->getStringForKey(key).size());
        sum += static_cast<unsigned>(settings->getIntegerForKey(key, 7));
        sum += static_cast<unsigned>(settings->getBoolForKey(key, true));
        float f = settings->getFloatForKey(key, 0.8f);
        double d = settings->getDoubleForKey(key, 0.8);
        sum += static_cast<unsigned>(f == f) + static_cast<unsigned>(d == d);
    }
    // Writing is slow (the file is synced): one input in eight is written back.
    if (size % 8 != 0) {
        env.host.clearCalls();
        return 0;
    }
    settings->setStringForKey("sessionID", "fuzz");
    settings->setIntegerForKey("sortunitmode", 19);
    settings->flush();
    settings->setFilePath(path);  // what was written reads back
    if (settings->getStringForKey("sessionID") != "fuzz" || settings->getIntegerForKey("sortunitmode", 0) != 19)
        std::abort();
    if (sum == 0xdeadbeef) std::abort();
    env.host.clearCalls();
    return 0;
}
