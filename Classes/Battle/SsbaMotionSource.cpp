/*
 * Builds tables of motion lengths and effect points per card and motion count, starting from the
 * default table and overwriting each entry whose motion file can be read. Finished tables stay in
 * m_tables, so repeated lookups share one table until clear(). Files come through the shared
 * motion cache where its set holds them, and preloading asks for that cache entry before it builds
 * the table.
 */
#include "Battle/SsbaMotionSource.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SSPlayer/SsbaCache.h"
#include "SSPlayer/SsbaData.h"
#include "engine/platform/FileUtils.h"

SsbaMotionSource* SsbaMotionSource::shared() {
    static SsbaMotionSource source;
    return &source;
}

namespace {

struct CardFiles {
    char stem[16];
    char folder[32];
    explicit CardFiles(int cardId) {
        // Card 123 gives the stem "00123" and the folder "dlc/ss/00123/", slash included, so file
        // names are joined to it directly.
        std::snprintf(stem, sizeof stem, "%05d", cardId);
        std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", cardId);
    }
};

// The cache entry a unit's motion list asks for (extra motions when the
// card has the file of motion 100).
SsbaCache::Entry cacheEntry(int cardId) {
    CardFiles files(cardId);
    bool extra = engine::FileUtils::getInstance()->isFileExist(std::string(files.folder) + files.stem + "_0_100.ssba");
    return SsbaCache::getInstance()->get(cardId, files.stem, files.folder, extra);
}

}  // namespace

battle::MotionTablePtr SsbaMotionSource::motionsFor(int cardId, bool extraMotions) {
    auto key = std::make_pair(cardId, extraMotions);
    auto found = m_tables.find(key);
    if (found != m_tables.end()) return found->second;
    int count = extraMotions ? ssba::kMaxMotionCount : ssba::kBaseMotionCount;
    battle::MotionTablePtr defaults = battle::DefaultMotionSource::makeTable(count);
    // The entries are overwritten in a copy, so the table makeTable returned is not altered.
    auto table = std::make_shared<battle::MotionTable>(*defaults);
    SsbaCache::Entry entry = cacheEntry(cardId);
    CardFiles files(cardId);
    std::vector<ssba::PartRecord> records;
    for (int index = 0; index < table->size(); ++index) {
        int form = 0, motion = 0;
        if (!ssba::motionFileOf(index, form, motion)) continue;
        // Read through the cache's set; an index the set does not hold (the
        // card has no extra motion files) is read on its own.
        ssba::AnimationPtr data;
        if (entry.motions && static_cast<std::size_t>(index) < entry.motions->size())
            data = (*entry.motions)[static_cast<std::size_t>(index)];
        else
            data = loadSsData(cardId, files.stem, files.folder, form, motion);
        // Skipping here keeps the default entry and guards the division below: 45 frames at 30 per
        // second give 1.5 seconds.
        if (!data || data->frameCount() <= 0 || data->framesPerSecond() <= 0) continue;
        battle::MotionInfo& info = table->motions[static_cast<std::size_t>(index)];
        info.length = static_cast<float>(data->frameCount()) / static_cast<float>(data->framesPerSecond());
        int point = data->findPart("ep_01");
        // Once a file is read its own data decides: a missing part, or one at (0, 0) in frame 0,
        // clears a default effect point.
        info.hasEffectPoint = false;
        if (point >= 0 && data->readFrame(0, records)) {
            for (const ssba::PartRecord& record : records)
                if (record.partIndex == point && (record.posX != 0 || record.posY != 0)) info.hasEffectPoint = true;
        }
    }
    m_tables.emplace(key, table);
    return table;
}

void SsbaMotionSource::preloadMotions(int cardId, bool extraMotions) {
    cacheEntry(cardId);
    motionsFor(cardId, extraMotions);
}
