// Fuzz target of the property-list reader and the mission-resume save read
// through it: any bytes either fail to parse or give a value whose written
// text reads back to the same value; the same bytes as the save file load
// (or are refused) without a fault, and what the store then saves loads again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "Battle/MissionReturnManager.h"
#include "FuzzSupport.h"
#include "engine/base/Ref.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Environment& env = fuzzsupport::environment();
    const char* text = reinterpret_cast<const char*>(data);
    if (engine::Ref* root = engine::plist::parseValue(text, size)) {
        // What the writer puts out reads back as the same value. (The first
        // write may normalise text the reader took as it came, such as bytes
        // that are no UTF-8, so it is the second write that must be stable.)
        std::string once = engine::plist::serialize(root);
        engine::Ref* first = engine::plist::parseValue(once.data(), once.size());
        std::string twice = first ? engine::plist::serialize(first) : std::string();
        engine::Ref* second = first ? engine::plist::parseValue(twice.data(), twice.size()) : nullptr;
        if (!first || !second || engine::plist::serialize(second) != twice) {
            std::fprintf(stderr, "written:\n%s\nread back:\n%s\n", twice.c_str(),
                         second ? engine::plist::serialize(second).c_str() : "(nothing)");
            std::abort();
        }
    }
    engine::plist::parseDictionary(text, size);
    engine::plist::parseArray(text, size);

    MissionReturnManager* save = MissionReturnManager::sharedManager();
    save->resetForTest();
    {
        std::ofstream out(MissionReturnManager::filePath(), std::ios::binary | std::ios::trunc);
        out.write(text, static_cast<std::streamsize>(size));
    }
    engine::FileUtils::getInstance()->purgeCachedEntries();
    save->loadMissionReturnData();
    if (save->missionReturnFlg) {
        int wave = save->currentWave;
        save->saveMissionReturnData();
        save->resetForTest();
        save->loadMissionReturnData();
        if (!save->missionReturnFlg || save->currentWave != wave) std::abort();  // the store's own save reads back
    }
    engine::AutoreleasePool::getInstance()->clear();
    env.host.clearCalls();
    return 0;
}
