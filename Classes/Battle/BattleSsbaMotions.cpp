/*
 * Builds a table of motion lengths and effect-point flags for a card and caches it under the card
 * id and the extraMotions flag, so each pair is built once until clear(). The default table is
 * filled in first, and loaded motions overwrite only the entries they can supply.
 */
#include "Battle/BattleSsbaMotions.h"

#include <cstdio>

#include "SSPlayer/SsbaCache.h"

namespace battle {

MotionTablePtr SsbaMotionSource::motionsFor(int cardId, bool extraMotions) {
    auto key = std::make_pair(cardId, extraMotions);
    auto it = m_tables.find(key);
    if (it != m_tables.end()) return it->second;
    char stem[16];
    char folder[32];
    std::snprintf(stem, sizeof stem, "%05d", cardId);
    std::snprintf(folder, sizeof folder, "dlc/ss/%05d/", cardId);
    std::shared_ptr<ssba::MotionSet> set = SsbaCache::loadSsDataSet(cardId, stem, folder, extraMotions);
    int count = extraMotions ? ssba::kMaxMotionCount : ssba::kBaseMotionCount;
    auto table = std::make_shared<MotionTable>(*DefaultMotionSource::makeTable(count));
    if (set) {
        for (std::size_t i = 0; i < set->size() && i < table->motions.size(); ++i) {
            const auto& animation = (*set)[i];
            if (!animation) continue;
            MotionInfo& info = table->motions[i];
            int fps = animation->framesPerSecond() > 0 ? animation->framesPerSecond() : 30;
            if (animation->frameCount() > 0)
                info.length = static_cast<float>(animation->frameCount()) / static_cast<float>(fps);
            int part = animation->findPart("ep_01");
            if (part >= 0) {
                for (const ssba::PartRecord& record : animation->frameRecords(0)) {
                    if (record.partIndex == part && (record.posX != 0 || record.posY != 0)) info.hasEffectPoint = true;
                }
            }
        }
    }
    // A failed load is cached too, as plain defaults, so it is not retried before clear().
    m_tables.emplace(key, table);
    return table;
}

}  // namespace battle
