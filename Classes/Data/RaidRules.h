// Rules of the raid screens apart from drawing: the raid event open now,
// the prize pins of the two gauges and the minutes a boss pass has left.
#pragma once

#include <string>
#include <vector>

namespace RaidRules {

// The first current event (Japan time windows of "events") that has raid
// quests; 0 when none has or the query fails.
int currentRaidEventId();
// The name of the event's raid quest; empty when there is none.
std::string raidQuestName(int eventId);

struct Pin {
    int number;      // 1, 2, ... (odd pins above the gauge, even below)
    float fraction;  // where along the gauge, 0..1
    bool reached;    // "get" / "achieved" mark
};

struct Gauge {
    float fill = 0.0f;  // 0..1 of the gauge
    std::vector<Pin> pins;
    long long toNext = 0;  // points to the next prize, 0 when none is above
};

// Personal gauge: every prize gets a pin; a prize exactly at the points is
// neither reached nor the next one.
Gauge personalGauge(long long points, const std::vector<long long>& prizePoints);
// Group gauge: a prize equal to the one before it (0 before the first) gets
// no pin and no number.
Gauge groupGauge(long long total, const std::vector<long long>& scoreAmounts);

// Minutes a pass created at `createdTs` has left at `now`: an hour from its
// creation, rounded up, never below 0.
int minutesLeft(double createdTs, long long now);

}  // namespace RaidRules
