/*
 * Drives AudioEngine against a recording back end, so the checks read the exact calls that would
 * reach the sound output and no sound device is needed. A fresh engine is built for each test
 * because the engine is a process-wide singleton whose volumes, ids and music state would
 * otherwise carry over. The tests compare two views: what the engine reports through its getters,
 * and what it passed on to the back end. Calls that change nothing should show up in neither.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioEngine.h"

using namespace engine;
using Kind = RecordingAudioBackend::Kind;

namespace {

// Installs the recorder before a test touches the engine, so even the first lazy open is captured.
class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Destroying first drops an instance that code outside this fixture may have left behind,
        // so ids start again at 1 and the music state is idle.
        AudioEngine::destroyInstance();
        audio = AudioEngine::getInstance();
        auto backend = std::make_unique<RecordingAudioBackend>();
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // engine then owns the recorder, and rec must not be used once the instance is destroyed.
        rec = backend.get();
        audio->setBackend(std::move(backend));
    }
    void TearDown() override { AudioEngine::destroyInstance(); }

    // Reduces the recorded calls to their kinds in call order, for checks on sequence rather than
    // arguments.
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const auto& c : rec->calls()) out.push_back(c.kind);
        return out;
    }

    AudioEngine* audio = nullptr;
    RecordingAudioBackend* rec = nullptr;
};

}  // namespace

// Ids are handed out by playEffect alone: the preload before it uses none, so the two plays get 1
// and 2. Id 0 never names a stream, which lets callers keep it as "nothing playing".
TEST_F(AudioEngineTest, EffectIdsIncreaseFromOneAndAreRecorded) {
    audio->setEffectsVolume(0.9f);
    audio->preloadEffect("dlc/se/0001.mp3");
    EXPECT_EQ(audio->playEffect("dlc/se/9006.mp3", false), 1u);
    EXPECT_EQ(audio->playEffect("dlc/se/9020.mp3", true), 2u);
    audio->stopEffect(2);
    audio->stopEffect(0);  // "no stream" is ignored

    auto plays = rec->callsOf(Kind::PlayEffect);
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].id, 2u);
    EXPECT_TRUE(plays[1].loop);
    EXPECT_FALSE(plays[0].loop);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.9f);
    // Matched as a substring because the recorded path may carry a folder in front of the name the
    // caller gave.
    EXPECT_NE(plays[0].path.find("dlc/se/9006.mp3"), std::string::npos);
    auto stops = rec->callsOf(Kind::StopEffect);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, 2u);
    EXPECT_EQ(kinds().front(), Kind::Open);  // opened lazily on first use
}

// Walks through the music states and then counts back end calls. Two pauses and two resumes are
// requested, but just one of each may be recorded, because the engine filters requests that do not
// fit the current state.
TEST_F(AudioEngineTest, MusicStateFollowsPlayPauseResumeStop) {
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic("dlc/bgm/0012.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();  // second pause is not passed on
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();  // nothing to resume
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    EXPECT_EQ(rec->callsOf(Kind::PauseMusic).size(), 1u);
    EXPECT_EQ(rec->callsOf(Kind::ResumeMusic).size(), 1u);
    auto stops = rec->callsOf(Kind::StopMusic);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].releaseData);
    auto plays = rec->callsOf(Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_TRUE(plays[0].loop);
    // The path is still reported after the stop, in the form the caller passed in.
    EXPECT_EQ(audio->getBackgroundMusicPath(), "dlc/bgm/0012.mp3");

    audio->playBackgroundMusic("dlc/bgm/0001.mp3", false);
    // The track ends in the back end without a stop request, so the engine has to learn of it from
    // there instead of relying on its own last command.
    rec->finishMusic();  // a one-shot track ran out
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

// end() closes the output but keeps the engine object, its volumes, its id counter and its back
// end. That is why rec can still be read after the call.
TEST_F(AudioEngineTest, EndShutsDownAndALaterPlayStartsAgain) {
    audio->setBackgroundMusicVolume(0.5f);
    audio->setEffectsVolume(2.0f);  // clamped
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    audio->playBackgroundMusic("dlc/bgm/0003.mp3", true);
    unsigned first = audio->playEffect("dlc/se/0001.mp3");
    audio->end();
    EXPECT_FALSE(audio->isOpen());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->stopEffect(first);  // after end: nothing reaches the back end
    EXPECT_TRUE(rec->callsOf(Kind::StopEffect).empty());

    // Empties the log so that index 0 below is the first call of the restart and not the original
    // open.
    rec->clearCalls();
    unsigned second = audio->playEffect("dlc/se/0001.mp3");
    EXPECT_GT(second, first);  // ids are not reused after a restart
    EXPECT_TRUE(audio->isOpen());
    // Open, the music volume and the play itself make at least three calls. The assertion also
    // guards the index on the next line.
    ASSERT_GE(rec->calls().size(), 3u);
    EXPECT_EQ(rec->calls()[0].kind, Kind::Open);
    // volumes survive the shutdown and are handed to the re-opened output
    auto mv = rec->callsOf(Kind::MusicVolume);
    ASSERT_EQ(mv.size(), 1u);
    EXPECT_FLOAT_EQ(mv[0].volume, 0.5f);
    audio->playBackgroundMusic("dlc/bgm/0003.mp3", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
}
