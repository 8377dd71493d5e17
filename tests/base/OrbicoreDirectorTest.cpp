// The power-core timer: charge levels from the injectable clock, the local
// notification asked once per collection, another player's core by Japan
// day (year included), the stored form under its owner and owner switches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Base/OrbicoreDirector.h"
#include "kit/KitTestSupport.h"
#include "engine/platform/UserDefault.h"

namespace {

class OrbicoreDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        core()->reset();
        engine::UserDefault::getInstance()->setStringForKey(OrbicoreDirector::kStorageKey, "");
        core()->setOwnerPlayerId("OWNER");
    }
    void TearDown() override {
        core()->reset();
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    static OrbicoreDirector* core() { return OrbicoreDirector::sharedInstance(); }
    std::vector<std::string> notifications() {
        std::vector<std::string> out;
        for (const auto& c : env.host.callsNamed("setLocalNotification")) out.push_back(c.args[1] + " " + c.args[2]);
        return out;
    }
    // Seconds of a local wall-clock time in the zone now set.
    static long long local(int year, int month, int day, int hour, int minute) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_isdst = -1;
        return static_cast<long long>(std::mktime(&tm));
    }
    kittest::KitEnvironment env;
};

TEST_F(OrbicoreDirectorTest, TheOwnersCoreChargesALevelAnHourAndAsksForOneNotificationPerCollection) {
    const long long t = 1000000;
    core()->setLastStopeTime("OWNER", t);
    struct Case {
        long long after;
        int level;
    };
    for (const Case& c : {Case{30, 0}, Case{3630, 1}, Case{7230, 2}, Case{10830, 3}, Case{99999, 3}})
        EXPECT_EQ(core()->getLevel("OWNER", t + c.after), c.level) << c.after;
    // Read again and again (the footer, the background): still the one notification, 10770 s ahead.
    EXPECT_EQ(notifications(), std::vector<std::string>{"orbi_max 10770"});
    EXPECT_EQ(env.host.callsNamed("setLocalNotification")[0].args[0], OrbicoreDirector::kNotificationText);

    // A new collection asks again; a clock set back before it reads level 0 and a full wait.
    core()->setLastStopeTime("OWNER", t + 20000);
    EXPECT_EQ(core()->getLevel("OWNER", t + 10000), 0);
    EXPECT_EQ(core()->getLevel("OWNER", t + 10001), 0);
    EXPECT_EQ(notifications(), (std::vector<std::string>{"orbi_max 10770", "orbi_max 10800"}));

    // Never collected here: charged; a stored 0 reads full.
    EXPECT_EQ(core()->getLevel("NEVER", t), 3);
    core()->setLastStopeTime("OWNER", 0);
    EXPECT_EQ(core()->getLevel("OWNER", t), 3);
    EXPECT_EQ(notifications().size(), 2u);
    // The clock of the program.
    core()->setLastStopeTime("OWNER");
    EXPECT_EQ(core()->lastStopeTime("OWNER"), static_cast<long long>(kittest::kFixedNow));
}

// Another player's core reads empty for the rest of the Japan day it was collected on (the server allows one
// collection a Japan day), whatever the device's time zone.
TEST_F(OrbicoreDirectorTest, AnotherPlayersCoreReadsEmptyOnTheJapanDayItWasCollectedOnly) {
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    const long long lateEvening = local(2026, 12, 26, 23, 59);  // Japan time
    const long long midnight = local(2026, 12, 27, 0, 0);
    const long long yearLater = local(2027, 12, 26, 23, 59);
    struct Case {
        const char* what;
        long long at;
        int level;
    };
    const Case cases[] = {
        {"at once", lateEvening, 0},
        {"a minute before midnight passes", lateEvening + 59, 0},
        {"after midnight", midnight, 3},
        {"the same day a year later", yearLater, 3},
        {"a clock set back", lateEvening - 86400 * 3, 0},
    };
    for (const char* zone : {"JST-9", "UTC", "PST8PDT", "NZST-12"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        core()->setLastStopeTime("FRIEND", lateEvening);
        for (const Case& c : cases) EXPECT_EQ(core()->getLevel("FRIEND", c.at), c.level) << zone << ": " << c.what;
    }
    EXPECT_TRUE(notifications().empty()) << "only the own core notifies";
}

TEST_F(OrbicoreDirectorTest, TheStoredFormKeepsEachOwnersTimesApart) {
    core()->setLastStopeTime("OWNER", 1700000000);
    core()->setLastStopeTime("FRIEND", 88200);
    core()->saveToLocalStorage();
    std::string stored = engine::UserDefault::getInstance()->getStringForKey(OrbicoreDirector::kStorageKey, "");
    EXPECT_NE(stored.find("\"OWNER\":\"1700000000\""), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"m_ownerPlayerId\":\"OWNER\""), std::string::npos) << stored;

    // Another account on the device starts from its own record, not from these times.
    core()->setOwnerPlayerId("SECOND");
    core()->loadFromLocalStorage();
    EXPECT_FALSE(core()->hasEntry("FRIEND"));
    core()->setLastStopeTime("SECOND", 5000);
    core()->saveToLocalStorage();
    // Back to the first account: its record is still there.
    core()->setOwnerPlayerId("OWNER");
    core()->loadFromLocalStorage();
    EXPECT_EQ(core()->lastStopeTime("FRIEND"), 88200);
    EXPECT_EQ(core()->lastStopeTime("OWNER"), 1700000000);
    EXPECT_FALSE(core()->hasEntry("SECOND"));

    // Damaged or foreign stored texts leave the times as they are.
    const char* damaged[] = {"", "{", "[1,2]", R"({"m_ownerPlayerId": 5, "OWNER": "1"})",
                             R"({"m_ownerPlayerId": "OTHER", "OWNER": "1"})"};
    for (const char* text : damaged) {
        engine::UserDefault::getInstance()->setStringForKey(OrbicoreDirector::kStorageKey, text);
        core()->loadFromLocalStorage();
        EXPECT_EQ(core()->lastStopeTime("OWNER"), 1700000000) << text;
    }
    // Entries of the owner with unreadable times are left out.
    engine::UserDefault::getInstance()->setStringForKey(
        OrbicoreDirector::kStorageKey,
        R"({"m_ownerPlayerId": "OWNER", "A": "12", "B": "x", "C": 7, "D": "-5", "E": "1e400"})");
    core()->loadFromLocalStorage();
    EXPECT_EQ(core()->lastStopeTime("A"), 12);
    for (const char* id : {"B", "C", "D", "E", "OWNER"}) EXPECT_FALSE(core()->hasEntry(id)) << id;
}

}  // namespace
