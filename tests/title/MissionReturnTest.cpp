// The mission-resume save: file format, round trip, plistlib compatibility,
// atomic replacement and refusal of damaged or edited saves.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Battle/MissionReturnManager.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Plist.h"
#include "kit/KitTestSupport.h"

namespace {

// The file adds this number to most of the values it stores. Flags, list counts and slot numbers
// go in plain. Expected text is built from the constant, so a count of 2 appears as 2 while a
// quantity of 2 appears as 2 + K.
constexpr int K = MissionReturnManager::kStoreOffset;

// The store is one shared object for the whole process, so it is reset before and after each test.
// gtest builds a new fixture for each test, which means env is already in place when SetUp runs.
class MissionReturnTest : public ::testing::Test {
protected:
    void SetUp() override { store()->resetForTest(); }
    void TearDown() override { store()->resetForTest(); }
    static MissionReturnManager* store() { return MissionReturnManager::sharedManager(); }

    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The "data" JSON text of the file on disk.
    std::string savedData() {
        engine::Dictionary* root = engine::plist::readDictionary(MissionReturnManager::filePath());
        if (!root) return "<no plist>";
        return root->valueForKey("data")->getString();
    }
    // Puts text on disk without going through the store, which lets a test plant content the store
    // would not write itself. The default "null" is valid JSON, so the two side texts do not cause
    // a refusal when only the data text is under test. A failed ASSERT here returns from this
    // helper, not from the calling test.
    void writeSave(const std::string& data, const std::string& friends = "null", const std::string& others = "null") {
        engine::Dictionary* root = engine::Dictionary::create();
        root->setObject(engine::String::create(data), "data");
        root->setObject(engine::String::create(friends), "friendsData");
        root->setObject(engine::String::create(others), "othersData");
        ASSERT_TRUE(engine::plist::writeDictionary(root, MissionReturnManager::filePath()));
    }
    // Builds the mission that most tests start from. The refusal cases search for exact pieces of
    // the text it produces, such as a deck number of 2 or a level of 30, so changing a value here
    // means changing those cases too.
    void fillMission() {
        MissionReturnManager* s = store();
        s->missionReturnFlg = true;
        s->questCategoryId = 3;
        s->categoryId = 2;
        s->areaNo = 4;
        s->stageNo = 5;
        s->questNo = 6;
        s->selectDifficulity = 7;
        s->currentDeckNo = 2;
        s->currentWave = 3;
        s->skillStone = 11;
        s->zeltGold = 1200;
        s->parts = 13;
        s->tool = 14;
        // The highest accepted value: the refusal case with 100000 is one above it.
        s->vq = 99999;
        s->vqgetuplv = 10;
        s->rescue = 1;
        s->pbaseHp = 5000;
        s->ebaseHp = 123;
        s->vyriumCubeNum = 2;
        s->vyriumCubeFlg = false;
        s->tornadoNum = 0;
        s->tornadoFlg = true;
        s->time = 123.456789f;
        // Level 30 is the top of the accepted range, and 31 is refused. A slot that is not fielded
        // may hold level 0, as slots 1 and 3 do, but a fielded slot with level 0 makes the load
        // refuse the save.
        s->setUnitData(0, true, 30, 1);
        s->setUnitData(1, false, 0, 0);
        s->setUnitData(2, true, 1, 0);
        s->setUnitData(3, false, 0, 0);
        s->setUnitData(4, true, 7, 1);
        // Item 1001 with quantity 0 survives a save, while unit 10 with quantity 0 in the next
        // call does not: the two kinds of list treat zero differently.
        s->setGetingItems({{1001, 0}, {1002, 3}});
        s->setanotherGetItems({{10, 0}, {20, 1}, {30, 2}});
        s->setanotherGetItems_Passiveskill({{400, 1}});
        s->setanotherGetItems_Rune({{500, 4}});
        // Covers three paths: 2.4 loses its fraction in the file, 0.0 is left out, and 5.0 passes
        // unchanged.
        s->setdropItems({{1, 2.4f}, {2, 0.0f}, {3, 5.0f}});
        picojson::value friends, others;
        std::string err = picojson::parse(friends, std::string(R"([{"player_id":"p1","name":"友達"}])"));
        ASSERT_TRUE(err.empty());
        err = picojson::parse(others, std::string(R"({"k":1})"));
        ASSERT_TRUE(err.empty());
        s->setFriendsJsonValue(friends, others);
    }

    kittest::KitEnvironment env;
};

// The flag and the wave are set to other values first, so the checks prove that a load without a
// file writes the defaults and does not just leave memory alone.
TEST_F(MissionReturnTest, FreshInstallHasNothingToResume) {
    store()->missionReturnFlg = true;
    store()->currentWave = 4;
    store()->loadMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
    EXPECT_EQ(store()->currentWave, 1);
}

TEST_F(MissionReturnTest, DataTextFollowsTheFileFormat) {
    fillMission();
    std::string json = store()->dataJson();
    char expectedHead[512];
    std::snprintf(expectedHead, sizeof expectedHead,
                  "{\"missionReturnFlg\":1,\"questCategoryId\":%d,\"categoryId\":%d,\"areaNo\":%d,", 3 + K, 2 + K,
                  4 + K);
    // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
    // test.
    EXPECT_EQ(json.rfind(expectedHead, 0), 0u) << json;
    // Three number styles side by side: flags are a bare 0 or 1, a tornadoNum of 0 is written as
    // K, and the time is a plain decimal cut to six significant digits, so 123.456789 becomes
    // 123.457.
    EXPECT_NE(json.find("\"vyriumCubeFlg\":0,\"tornadoNum\":" + std::to_string(K) + ",\"tornadoFlg\":1,\"time\":123.457,"),
              std::string::npos)
        << json;
    // Slot numbers are plain, the values offset.
    EXPECT_NE(json.find("\"sortieId_0\":0,\"sortie_0\":" + std::to_string(1 + K)), std::string::npos);
    // Slot 4 was filled with level 7. Its id stays 4 in the text, and the level alone carries the
    // offset.
    EXPECT_NE(json.find("\"levelId_4\":4,\"level_4\":" + std::to_string(7 + K)), std::string::npos);
    // Got items are written whole, zero quantities included.
    EXPECT_NE(json.find("\"dropItemId_0\":" + std::to_string(1001 + K) + ",\"dropItemQuantity_0\":" + std::to_string(K)),
              std::string::npos);
    // Both got items count, including the one with quantity 0.
    EXPECT_NE(json.find("\"dropItemCnt\":2"), std::string::npos);
    // Drop lists leave out zero quantities and keep their numbering dense.
    EXPECT_NE(json.find("\"dropCardId_0\":" + std::to_string(20 + K)), std::string::npos);
    EXPECT_NE(json.find("\"dropCardId_1\":" + std::to_string(30 + K)), std::string::npos);
    // The input was 10 with 0, 20 with 1 and 30 with 2. Leaving out unit 10 moves 20 to index 0
    // and 30 to index 1, so index 2 must not exist and the count is 2. A gap in the numbering
    // would break the link between count and keys.
    EXPECT_EQ(json.find("dropCardId_2"), std::string::npos);
    EXPECT_NE(json.find("\"dropCardquantityCnt\":2"), std::string::npos);
    EXPECT_NE(json.find("\"dropquantity_0\":" + std::to_string(2 + K)), std::string::npos);
    // Drop 2 had quantity 0.0 and was left out, so drop 3 takes index 1. The line before shows 2.4
    // stored as 2 + K.
    EXPECT_NE(json.find("\"dropId_1\":" + std::to_string(3 + K)), std::string::npos);
    // The closing brace in the searched text pins this count as the last key of the object.
    EXPECT_NE(json.find("\"dropquantityCnt\":2}"), std::string::npos) << json;
    EXPECT_EQ(json.find(' '), std::string::npos);
}

// The reset between saving and loading empties memory, so the values checked afterwards have to
// come from the file.
TEST_F(MissionReturnTest, SaveAndLoadRoundTrip) {
    fillMission();
    ASSERT_TRUE(store()->saveMissionReturnData());
    store()->resetForTest();
    store()->loadMissionReturnData();
    MissionReturnManager* s = store();
    EXPECT_TRUE(s->missionReturnFlg);
    EXPECT_EQ(s->questCategoryId, 3);
    EXPECT_EQ(s->categoryId, 2);
    EXPECT_EQ(s->areaNo, 4);
    EXPECT_EQ(s->stageNo, 5);
    EXPECT_EQ(s->questNo, 6);
    EXPECT_EQ(s->selectDifficulity, 7);
    EXPECT_EQ(s->currentDeckNo, 2);
    EXPECT_EQ(s->currentWave, 3);
    EXPECT_EQ(s->skillStone, 11);
    EXPECT_EQ(s->zeltGold, 1200);
    EXPECT_EQ(s->parts, 13);
    EXPECT_EQ(s->tool, 14);
    EXPECT_EQ(s->vq, 99999);
    EXPECT_EQ(s->vqgetuplv, 10);
    EXPECT_EQ(s->rescue, 1);
    EXPECT_EQ(s->pbaseHp, 5000);
    EXPECT_EQ(s->ebaseHp, 123);
    EXPECT_EQ(s->vyriumCubeNum, 2);
    EXPECT_FALSE(s->vyriumCubeFlg);
    EXPECT_EQ(s->tornadoNum, 0);
    EXPECT_TRUE(s->tornadoFlg);
    EXPECT_FLOAT_EQ(s->time, 123.457f);  // six significant digits
    // Slots that are not fielded come back as explicit false entries and are not dropped from the
    // map.
    EXPECT_EQ(s->getSortieMap(), (std::map<int, bool>{{0, true}, {1, false}, {2, true}, {3, false}, {4, true}}));
    EXPECT_EQ(s->getLevelMap(), (std::map<int, int>{{0, 30}, {1, 0}, {2, 1}, {3, 0}, {4, 7}}));
    EXPECT_EQ(s->getFormMap(), (std::map<int, int>{{0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}));
    EXPECT_EQ(s->getGotItems(), (std::map<int, int>{{1001, 0}, {1002, 3}}));
    // Unit 10 had quantity 0 and is gone, while the got item 1001 with quantity 0 in the line
    // above is still there.
    EXPECT_EQ(s->getUnitDrops(), (std::map<int, int>{{20, 1}, {30, 2}}));
    EXPECT_EQ(s->getWeaponDrops(), (std::map<int, int>{{400, 1}}));
    EXPECT_EQ(s->getChipDrops(), (std::map<int, int>{{500, 4}}));
    EXPECT_EQ(s->getDropItems(), (std::map<int, float>{{1, 2.0f}, {3, 5.0f}}));
    // picojson keeps object members in a sorted map, so "name" is printed before "player_id"
    // although the input had them the other way round.
    EXPECT_EQ(s->getFriendsJsonValue().serialize(), R"([{"name":"友達","player_id":"p1"}])");
    EXPECT_EQ(s->getOthersJsonValue().serialize(), R"({"k":1})");
}

TEST_F(MissionReturnTest, FractionalDropQuantitiesComeBackAsTheFileKeepsThem) {
    // Quantity + offset in single precision, cut toward zero: around the offset
    // a float holds halves, so the sum is rounded to a half before the cut.
    struct Case {
        float quantity, loaded;
    } cases[] = {{2.8f, 3.0f}, {2.4f, 2.0f}, {2.7f, 2.0f}, {7.9f, 8.0f}, {1.2f, 1.0f}, {5.0f, 5.0f}};
    for (const Case& c : cases) {
        // The load at the end of the previous pass leaves drop 9 in the store, and setdropItems
        // keeps a quantity already held. Without the reset the next case would be ignored.
        store()->resetForTest();
        fillMission();
        store()->setdropItems({{9, c.quantity}});
        ASSERT_TRUE(store()->saveMissionReturnData());
        store()->resetForTest();
        store()->loadMissionReturnData();
        ASSERT_EQ(store()->getDropItems().count(9), 1u) << c.quantity;
        // Worked through: 2.8 rounds to 3.0 and stays 3, while 2.7 and 2.4 both round to 2.5 and
        // are cut to 2. 7.9 rounds to 8.0 and 1.2 to 1.0. The results depend on the size of the
        // offset, so another offset could change them.
        EXPECT_EQ(store()->getDropItems().at(9), c.loaded) << c.quantity;
    }
}

TEST_F(MissionReturnTest, LoadReplacesWhatIsInMemory) {
    fillMission();
    ASSERT_TRUE(store()->saveMissionReturnData());
    // Pools of another mission in memory are not merged into the save.
    store()->setanotherGetItems({{99, 9}});
    // Drop 1 is already held at 2.4 and a held quantity wins, so 7.0 is not taken. The 2.0 checked
    // below is the value as the file keeps it.
    store()->setdropItems({{1, 7.0f}});
    store()->loadMissionReturnData();
    EXPECT_EQ(store()->getUnitDrops(), (std::map<int, int>{{20, 1}, {30, 2}}));
    EXPECT_EQ(store()->getDropItems().at(1), 2.0f);
}

// The first quantity given for an id stands. The second call offers 9 for unit 1, which keeps its
// 5, and adds unit 2 because it was not held yet.
TEST_F(MissionReturnTest, SetOperationsKeepHeldQuantities) {
    store()->setanotherGetItems({{1, 5}});
    store()->setanotherGetItems({{1, 9}, {2, 3}});
    EXPECT_EQ(store()->getUnitDrops(), (std::map<int, int>{{1, 5}, {2, 3}}));
    store()->setdropItems({{7, 1.5f}});
    store()->setdropItems({{7, 4.0f}});
    EXPECT_EQ(store()->getDropItems().at(7), 1.5f);
    store()->setUnitData(5, true, 3, 1);  // no sixth slot
    // Slots run from 0 to 4. A number outside that range is ignored at both ends and leaves no
    // entry behind, so the map is still empty afterwards.
    store()->setUnitData(-1, true, 3, 1);
    EXPECT_TRUE(store()->getSortieMap().empty());
}

// Removing a mission overwrites the file with an empty "data" text and does not delete it. That
// differs from a refused save, whose file is gone after the load.
TEST_F(MissionReturnTest, RemovalLeavesAnEmptyDataEntry) {
    fillMission();
    ASSERT_TRUE(store()->saveMissionReturnData());
    store()->removeMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
    EXPECT_EQ(store()->currentWave, 1);
    EXPECT_EQ(store()->questNo, 6);  // the quest keys stay in memory
    EXPECT_TRUE(store()->getUnitDrops().empty());
    engine::Dictionary* root = engine::plist::readDictionary(MissionReturnManager::filePath());
    ASSERT_NE(root, nullptr);
    // A single key means that the friends and others texts were dropped together with the mission.
    EXPECT_EQ(root->count(), 1u);
    EXPECT_EQ(root->valueForKey("data")->getString(), "");
    // The flag is raised by hand so that the load has something to clear, which shows that an
    // empty "data" text counts as nothing to resume.
    store()->missionReturnFlg = true;
    store()->loadMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
}

// Wave 0 is lifted to 1 and the save stays usable, unlike a wave of 101, which makes the load
// refuse the whole save.
TEST_F(MissionReturnTest, WaveZeroLoadsAsOne) {
    fillMission();
    store()->currentWave = 0;
    ASSERT_TRUE(store()->saveMissionReturnData());
    store()->loadMissionReturnData();
    EXPECT_TRUE(store()->missionReturnFlg);
    EXPECT_EQ(store()->currentWave, 1);
}

// The drop lists are the optional tail of the format: without their keys they load as empty. Other
// keys are required, as the case that takes out stageNo shows.
TEST_F(MissionReturnTest, MissingListCountsReadAsEmpty) {
    fillMission();
    std::string json = store()->dataJson();
    // Cut the drop lists off after the got items.
    std::size_t cut = json.find(",\"dropCardId_0\"");
    ASSERT_NE(cut, std::string::npos);
    // The cut removes the closing brace as well, so it is put back to keep the text valid JSON.
    writeSave(json.substr(0, cut) + "}");
    store()->resetForTest();
    store()->loadMissionReturnData();
    EXPECT_TRUE(store()->missionReturnFlg);
    EXPECT_TRUE(store()->getUnitDrops().empty());
    EXPECT_TRUE(store()->getDropItems().empty());
    EXPECT_EQ(store()->getGotItems().size(), 2u);
}

// Reads the save with an independent parser, so an error shared by the engine's own writer and
// reader would still show. The script also checks the key order and takes the offset as an
// argument.
TEST_F(MissionReturnTest, PythonPlistlibReadsTheSave) {
    fillMission();
    ASSERT_TRUE(store()->saveMissionReturnData());
    std::string script = env.dataDir + "check.py";
    ASSERT_TRUE(kittest::writeText(script,
                                   "import json, plistlib, sys\n"
                                   "with open(sys.argv[1], 'rb') as f:\n"
                                   "    root = plistlib.load(f)\n"
                                   "assert list(root.keys()) == ['data', 'friendsData', 'othersData'], root.keys()\n"
                                   "data = json.loads(root['data'])\n"
                                   "k = int(sys.argv[2])\n"
                                   "assert data['missionReturnFlg'] == 1\n"
                                   "assert data['questNo'] - k == 6\n"
                                   "assert data['vq'] - k == 99999\n"
                                   "assert json.loads(root['friendsData'])[0]['name'] == '\\u53cb\\u9054'\n"
                                   "assert json.loads(root['othersData']) == {'k': 1}\n"
                                   "print('ok')\n"));
    // Error output goes into the same file as normal output, so a failed Python assertion appears
    // in the test message. The final "ok" proves that the script ran to its end.
    std::string command = "python3 " + script + " " + MissionReturnManager::filePath() + " " + std::to_string(K) +
                          " > " + env.dataDir + "out.txt 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << readFile(env.dataDir + "out.txt");
    EXPECT_EQ(readFile(env.dataDir + "out.txt"), "ok\n");
}

TEST_F(MissionReturnTest, FailedWriteKeepsThePreviousSave) {
    fillMission();
    ASSERT_TRUE(store()->saveMissionReturnData());
    std::string before = readFile(MissionReturnManager::filePath());
    // The save has to be well above the 64-byte limit set below, or the second write could fit and
    // nothing would fail.
    ASSERT_GT(before.size(), 256u);
    // Files may not grow beyond 64 bytes for a moment: the next write fails
    // part-way, as it would when the device runs out of room.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call returns an error that the store can handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The soft limit alone is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    store()->questNo = 9;
    // The result is kept and checked later, because the limit and the signal handler must be
    // restored before an assertion can leave the test or write output.
    bool written = store()->saveMissionReturnData();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(MissionReturnManager::filePath()), before);
    store()->resetForTest();
    store()->loadMissionReturnData();
    EXPECT_TRUE(store()->missionReturnFlg);
    // The failed save carried quest 9. Reading 6 shows that the earlier file is still whole and
    // loadable.
    EXPECT_EQ(store()->questNo, 6);
}

// ---- refused saves ----

struct BadSave {
    // Used as the test's name by the generator below, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::string from;  // text in a good save to replace
    std::string to;
};

class MissionReturnRefusalTest : public MissionReturnTest, public ::testing::WithParamInterface<BadSave> {};

// Makes one edit to a good save, so a refusal can be traced to that edit. A load is all or
// nothing: on refusal the stored mission is not taken even in part, and the file is deleted.
TEST_P(MissionReturnRefusalTest, DamagedSaveIsRefusedAndRemoved) {
    fillMission();
    std::string json = store()->dataJson();
    const BadSave& bad = GetParam();
    // Takes the first match, so each search text must be specific enough to hit the intended
    // place.
    std::size_t at = json.find(bad.from);
    ASSERT_NE(at, std::string::npos) << bad.from;
    json.replace(at, bad.from.size(), bad.to);
    writeSave(json);
    store()->resetForTest();
    // Loading a good save replaces the drop pools. This entry must survive, which shows that the
    // pools are not emptied before the save has been accepted.
    store()->setanotherGetItems({{77, 1}});
    store()->loadMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
    EXPECT_EQ(store()->currentWave, 1);
    EXPECT_EQ(store()->questNo, 1);  // nothing of the save was used
    EXPECT_EQ(store()->getUnitDrops(), (std::map<int, int>{{77, 1}}));
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(MissionReturnManager::filePath()));
}

// Gives a number as the file holds it. The sum is made in long long, so a large value cannot
// overflow int, and a negative argument gives a number below the offset that decodes back to a
// negative value.
std::string off(int v) { return std::to_string(static_cast<long long>(v) + K); }

// Offset values go through off(), while counts and flags are edited plain. Limits are tested one
// step outside, such as level 31 or energy 100000. CountBeyondEntries claims three entries where
// indexes 0 and 1 exist. MissingKey takes the comma along and MissingSlot renames its key, so both
// texts still parse and are refused for the missing value.
INSTANTIATE_TEST_SUITE_P(
    Cases, MissionReturnRefusalTest,
    ::testing::Values(
        BadSave{"BrokenJson", "}", ""},
        BadSave{"FormTwo", ("\"type_0\":" + off(1)), "\"type_0\":" + off(2)},
        BadSave{"FormMinusOne", ("\"type_0\":" + off(1)), "\"type_0\":" + off(-1)},
        BadSave{"LevelBeyondTable", ("\"level_0\":" + off(30)), "\"level_0\":" + off(31)},
        BadSave{"FieldedLevelZero", ("\"level_0\":" + off(30)), "\"level_0\":" + off(0)},
        BadSave{"SortieTwo", ("\"sortie_0\":" + off(1)), "\"sortie_0\":" + off(2)},
        BadSave{"NegativeCount", "\"dropCardquantityCnt\":2", "\"dropCardquantityCnt\":-1"},
        BadSave{"HugeCount", "\"dropCardquantityCnt\":2", "\"dropCardquantityCnt\":99999999"},
        BadSave{"CountBeyondEntries", "\"dropCardquantityCnt\":2", "\"dropCardquantityCnt\":3"},
        BadSave{"NegativeQuantity", ("\"dropCardquantity_0\":" + off(1)), "\"dropCardquantity_0\":" + off(-5)},
        BadSave{"EnergyBeyondLimit", ("\"vq\":" + off(99999)), "\"vq\":" + off(100000)},
        BadSave{"NegativeCubes", ("\"vyriumCubeNum\":" + off(2)), "\"vyriumCubeNum\":" + off(-1)},
        BadSave{"DeckSeven", ("\"currentDeckNo\":" + off(2)), "\"currentDeckNo\":" + off(7)},
        BadSave{"WaveBeyondLimit", ("\"currentWave\":" + off(3)), "\"currentWave\":" + off(101)},
        BadSave{"TextNumber", ("\"questNo\":" + off(6)), "\"questNo\":\"" + off(6) + "\""},
        BadSave{"FractionalNumber", ("\"questNo\":" + off(6)), "\"questNo\":" + off(6) + ".5"},
        BadSave{"FlagTwo", "\"tornadoFlg\":1", "\"tornadoFlg\":2"},
        BadSave{"MissingKey", ("\"stageNo\":" + off(5) + ","), ""},
        BadSave{"MissingSlot", ("\"type_4\":" + off(1)), "\"typeX_4\":" + off(1)},
        BadSave{"NegativeTime", "\"time\":123.457", "\"time\":-1"},
        BadSave{"NotAnObject", "{\"missionReturnFlg\"", "[{\"missionReturnFlg\""}),
    [](const ::testing::TestParamInfo<BadSave>& info) { return std::string(info.param.name); });

// The mission text is good here and the friends text breaks off. The three texts stand or fall
// together. There is no reset before the load, so the flag set by fillMission has to be cleared by
// the refusal.
TEST_F(MissionReturnTest, BadFriendsTextIsRefused) {
    fillMission();
    writeSave(store()->dataJson(), "[{\"a\":", "null");
    store()->loadMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(MissionReturnManager::filePath()));
}

TEST_F(MissionReturnTest, FileThatIsNoPropertyListIsRefused) {
    ASSERT_TRUE(kittest::writeText(MissionReturnManager::filePath(), "garbage <plist"));
    store()->missionReturnFlg = true;
    store()->loadMissionReturnData();
    EXPECT_FALSE(store()->missionReturnFlg);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(MissionReturnManager::filePath()));
}

}  // namespace
