/*
 * Answers the raid screens' questions from the database and from plain numbers, keeping no state
 * between calls. The personal and group gauges share one helper and differ only in whether a
 * repeated prize is skipped.
 */
#include "Data/RaidRules.h"

#include <algorithm>
#include <cmath>

#include "Data/SQLiteManager.h"
#include "engine/base/Values.h"

namespace RaidRules {

namespace {

// SQLite's clock is in UTC, hence the nine hours. A missing start or end is replaced by the
// current time itself, which leaves that side of the window open; both ends are inclusive.
const char* kCurrentEvents =
    "select * from events where datetime('now','+9 hours') between coalesce(started_at, datetime('now','+9 hours')) "
    "and coalesce(ended_at, datetime('now','+9 hours'))";

int intOf(engine::Dictionary* row, const char* key) {
    const engine::String* v = row ? row->valueForKey(key) : nullptr;
    return v ? v->intValue() : 0;
}

// The highest prize sets the scale wherever it stands in the list. With 150 points and prizes 100,
// 200, 300 the fill is 0.5, the pins sit at 1/3, 2/3 and 1, only the first is reached, and toNext
// is 50.
Gauge gauge(long long points, const std::vector<long long>& prizes, bool skipEqual) {
    Gauge g;
    long long highest = 0;
    for (long long p : prizes) highest = std::max(highest, p);
    // No prize above 0: the gauge is full once anything is earned, empty otherwise.
    if (highest <= 0)
        g.fill = points > 0 ? 1.0f : 0.0f;
    else
        g.fill = points >= highest ? 1.0f : static_cast<float>(static_cast<double>(std::max(0LL, points)) / highest);
    long long previous = 0;
    bool nextFound = false;
    int number = 0;
    for (long long p : prizes) {
        // Only neighbours are compared: 100, 100, 200 gives two pins, while 100, 200, 100 gives
        // three.
        if (skipEqual && p == previous) continue;
        previous = p;
        Pin pin;
        pin.number = ++number;
        pin.fraction = highest > 0 ? static_cast<float>(static_cast<double>(std::max(0LL, p)) / highest) : 0.0f;
        pin.reached = p < points;
        g.pins.push_back(pin);
        if (!nextFound && p > points) {
            g.toNext = p - points;
            nextFound = true;
        }
    }
    return g;
}

}  // namespace

int currentRaidEventId() {
    engine::Array* events = SQLiteManager::sharedInstance()->selectRows(kCurrentEvents);
    if (!events) return 0;
    int found = 0;
    for (unsigned i = 0; i < events->count() && !found; ++i) {
        int id = intOf(dynamic_cast<engine::Dictionary*>(events->objectAtIndex(i)), "id");
        engine::Array* raids = SQLiteManager::sharedInstance()->selectRows(
            "select * from quests where questcategory_id = 6 and category_type = 'Event' and category_id = ?1", {id});
        // Each result array is released inside the loop, also when it is empty, before the next
        // event is tried.
        if (raids) {
            if (raids->count() > 0) found = id;
            raids->release();
        }
    }
    events->release();
    return found;
}

std::string raidQuestName(int eventId) {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
        "SELECT * FROM quests WHERE questcategory_id=6 and category_id =?1", {eventId});
    const engine::String* name = row ? row->valueForKey("name") : nullptr;
    return name ? name->getString() : std::string();
}

Gauge personalGauge(long long points, const std::vector<long long>& prizePoints) {
    return gauge(points, prizePoints, false);
}

Gauge groupGauge(long long total, const std::vector<long long>& scoreAmounts) { return gauge(total, scoreAmounts, true); }

int minutesLeft(double createdTs, long long now) {
    // NaN and positive infinity would pass the test below and come out as a full 60 minutes.
    if (!std::isfinite(createdTs)) return 0;
    // Created at 1000.9 with now at 1030: 1000 + 3600 - 1030 = 3570 seconds, or 59.5 minutes,
    // rounded up to 60. The cap of 60 matters when the creation time lies ahead of now.
    double left = std::trunc(createdTs) + 3600.0 - static_cast<double>(now);
    if (left <= 0) return 0;
    return static_cast<int>(std::min(60.0, std::ceil(left / 60.0)));
}

}  // namespace RaidRules
