// All motion players of one unit; swaps the shown player when the unit
// changes motion.
#pragma once

#include <string>

#include "SSPlayer/SsbaCache.h"
#include "engine/base/Ref.h"

class SSPlayer;

class SSPlayerList : public engine::Ref {
public:
    // Autoreleased, or null when building fails. The players load their own
    // files (each owns its data); `cache` is accepted as the battle passes
    // it, and is not drawn from.
    static SSPlayerList* create(int tag, const std::string& stem, const std::string& folder, SsbaCache* cache);
    ~SSPlayerList() override;
    bool init(int tag, const std::string& stem, const std::string& folder, SsbaCache* cache);

    // Whether folder + stem + "_0_100.ssba" exists; stored in the list.
    bool checkAddMotions(const std::string& stem, const std::string& folder);

    // Shows motion `index` in place of `player` (see the notes in the source).
    // An index outside the players loaded changes nothing.
    void changeAnimation(SSPlayer*& player, int index);
    int getAnimationType() const { return m_currentIndex; }

    int getPlayerCount() const { return m_playerCount; }
    bool hasExtraMotions() const { return m_extraMotions; }
    bool usesCache() const { return m_useCache; }
    SSPlayer* getPlayer(int index) const;

private:
    SSPlayer* m_players[ssba::kMaxMotionCount] = {};
    int m_currentIndex = -1;
    int m_playerCount = 0;
    bool m_extraMotions = false;
    bool m_useCache = false;
};
