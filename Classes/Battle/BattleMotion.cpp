/*
 * Hands out motion tables with fixed lengths, built on the first request for a card id and
 * mirrored flag and then served from a map. The card id only selects the map entry; it does not
 * alter the lengths, and the effect point flag keeps its default of false.
 */
#include "Battle/BattleMotion.h"

namespace battle {

MotionTablePtr DefaultMotionSource::makeTable(int count) {
    auto table = std::make_shared<MotionTable>();
    table->motions.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Every set of 11 repeats the same lengths: index 24 gives 24 % 11 = 2, a 0.5 second
        // swing.
        int k = i % 11;
        MotionInfo& info = table->motions[static_cast<std::size_t>(i)];
        switch (k) {
            case 0: case 1: case 10: info.length = 1.0f; break;    // stand, move, retreat
            case 2: case 7: case 9: info.length = 0.5f; break;     // swings
            case 3: case 4: case 5: info.length = 0.3f; break;     // hits
            case 6: info.length = 0.5f; break;                     // transformation
            case 8: info.length = 1.0f; break;                     // death
            default: info.length = 0.5f; break;
        }
    }
    return table;
}

MotionTablePtr DefaultMotionSource::motionsFor(int cardId, bool extraMotions) {
    auto key = std::make_pair(cardId, extraMotions);
    auto it = m_tables.find(key);
    if (it != m_tables.end()) return it->second;
    MotionTablePtr table = makeTable(extraMotions ? 44 : 22);
    m_tables.emplace(key, table);
    return table;
}

}  // namespace battle
