// The story scripts of the content pack: one for every quest of the fixture
// master database that plays a story before its battle and every stage
// ending, each ending with its tap screen, every picture they name in the
// pack, and every line type and control code used somewhere.
#include <gtest/gtest.h>

#include <set>

#include "Data/MasterRow.h"
#include "Data/SQLiteManager.h"
#include "Story/StoryRoad.h"
#include "Story/StoryScene.h"
#include "Story/StoryScriptReader.h"
#include "StoryTestSupport.h"
#include "engine/platform/FileUtils.h"

namespace {

using namespace storytest;

// Takes the bare story name, without folder or extension: 0010 reads dlc/story/0010.txt.
std::string scriptOf(const std::string& name) {
    return engine::FileUtils::getInstance()->getStringFromFile("dlc/story/" + name + ".txt");
}

// Works in two passes: the story names are gathered into a set, so rows sharing a story check it
// once, and then each script is read. Line types and control codes add up over all scripts and are
// judged only after the loop.
TEST(StoryContentTest, EveryFixtureStoryIsThereEndsWithATapAndNamesPicturesOfThePack) {
    StoryEnvironment env;
    // These two are seeded by hand, so they are checked whether or not a row below yields them.
    std::set<std::string> names{"0010", "0011"};
    engine::Array* quests = SQLiteManager::sharedInstance()->selectRows(
        "select * from quests where questcategory_id in (1, 2)");
    ASSERT_NE(quests, nullptr);
    for (engine::Ref* object : *quests) {
        auto* row = static_cast<engine::Dictionary*>(object);
        names.insert(StoryRoad::questStoryName(MasterRow::readInt(row, "questcategory_id"),
                                               MasterRow::readInt(row, "category_id"),
                                               MasterRow::readInt(row, "quest_level")));
    }
    // The rows belong to the array, so they must not be used after this release; the set keeps its
    // own strings.
    quests->release();
    engine::Array* stages = SQLiteManager::sharedInstance()->selectRows(
        "select * from queststages where questcategory_id in (1, 2)");
    ASSERT_NE(stages, nullptr);
    for (engine::Ref* object : *stages) {
        auto* row = static_cast<engine::Dictionary*>(object);
        names.insert(StoryRoad::stageStoryName(MasterRow::readInt(row, "questcategory_id"),
                                               MasterRow::readInt(row, "category_id"),
                                               MasterRow::readInt(row, "area_no"), MasterRow::readInt(row, "stage_no")));
    }
    stages->release();

    engine::FileUtils* files = engine::FileUtils::getInstance();
    // The pattern must hold exactly one integer conversion. For a wipe of type 3 the animation
    // pattern below becomes dlc/named_ssba/story_performance_3.ssba.
    auto picture = [&](const char* pattern, int n) {
        char path[96];
        std::snprintf(path, sizeof path, pattern, n);
        return files->isFileExist(path);
    };
    std::set<int> types;
    std::set<int> codes;
    for (const std::string& name : names) {
        // Adds the story name to each failure message inside the loop, which would otherwise not
        // tell which script is at fault.
        SCOPED_TRACE(name);
        // A failed ASSERT leaves the whole test, so later stories go unchecked; the EXPECT checks
        // further down let the loop carry on.
        ASSERT_TRUE(files->isFileExist("dlc/story/" + name + ".txt"));
        std::vector<story::StoryLine> lines = story::readStoryScript(scriptOf(name));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().type, story::kStoryLineEnd);
        for (const story::StoryLine& line : lines) {
            // Recorded before the switch, so types without a case of their own still count towards
            // the final comparison.
            types.insert(line.type);
            switch (line.type) {
                case story::kStoryLineTalk:
                    EXPECT_TRUE(picture(StoryLayer::kBalloonPicture, line.balloon)) << line.balloon;
                    // An id of 0 means that side has no portrait, and the speakers below follow
                    // the same rule.
                    for (int id : {line.portraitLeft, line.portraitRight})
                        if (id != 0) EXPECT_TRUE(picture(StoryLayer::kPortraitPicture, id)) << id;
                    for (int id : {line.speakerLeft, line.speakerRight}) {
                        if (id == 0) continue;
                        engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow(
                            "select * from cardcharacters where id = ?", {id});
                        EXPECT_FALSE(MasterRow::isEmpty(row)) << "speaker " << id;
                    }
                    for (const story::StoryTextPiece& piece : story::readStoryText(line.text, "名"))
                        if (piece.kind == story::StoryTextPiece::Code) codes.insert(piece.code.number);
                    break;
                case story::kStoryLineWipe:
                    EXPECT_TRUE(picture(StoryLayer::kBackgroundPicture, line.backgroundBack));
                    EXPECT_TRUE(picture(StoryLayer::kBackgroundPicture, line.backgroundForward));
                    EXPECT_TRUE(picture("dlc/named_ssba/story_performance_%d.ssba", line.wipeType));
                    break;
                case story::kStoryLineLoadBg:
                    EXPECT_TRUE(picture(StoryLayer::kBackgroundPicture, line.background));
                    break;
                default:
                    break;
            }
        }
    }
    // Equality works both ways: a missing type fails, and so does an extra one such as 6. The
    // codes below are only checked for presence, so a script may use others as well.
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5}));
    // Every control code of the script format, a font size among them.
    for (int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 32, 50, 51, 52, 60, 61, 70, 71, 80, 81, 82, 83, 84,
                     85, 86, 87, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 101, 102, 30})
        EXPECT_TRUE(codes.count(code)) << "#" << code;
}

}  // namespace
