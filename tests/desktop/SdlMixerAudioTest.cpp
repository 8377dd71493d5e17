// SDL2_mixer sound output on the dummy audio driver: effects by stream id,
// stale ids, bad files, MP3 music, and reopening after the output was shut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DesktopTestSupport.h"
#include "engine/audio/AudioEngine.h"
#include "engine/backend/desktop/SdlMixerAudioBackend.h"
#include "engine/base/Log.h"

using namespace engine;

namespace {

// Writes the low 16 bits of v, low byte first, whatever the byte order of the host; higher bits
// are dropped. 22050 (0x5622) becomes 0x22, 0x56.
void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}

// The low half goes first, so all four bytes come out little-endian as WAV needs: 44100 (0xAC44)
// becomes 44 AC 00 00.
void put32(std::vector<unsigned char>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// A mono 16-bit tone of `seconds` as a WAV file.
std::string writeTone(const std::string& name, double seconds) {
    const uint32_t rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::vector<unsigned char> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows this field: 36 bytes of headers plus two per sample. Two
    // seconds make 44100 samples, so 88236.
    put32(wav, 36 + samples * 2);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The format chunk is 16 bytes and its field order is fixed: PCM, one channel, sample rate,
    // bytes per second, bytes per sample frame, bits per sample. The byte rate and frame size must
    // change along with the channel count or sample width.
    put32(wav, 16);
    put16(wav, 1);
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        auto s = static_cast<int16_t>(6000.0 * std::sin(2.0 * 3.14159265 * 440.0 * i / rate));
        // The cast keeps the two's complement bits of negative samples: -1 is stored as FF FF.
        put16(wav, static_cast<uint16_t>(s));
    }
    std::string path = desktoptest::picturesDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty path tells the caller that the file could not be created.
    if (!f) return std::string();
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    return path;
}

// Plain text under a sound file's name: the file exists and opens, so a refusal to play it comes
// from decoding and not from a missing file.
std::string writeGarbage(const std::string& name) {
    std::string path = desktoptest::picturesDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    std::fputs("this is not a sound file at all", f);
    std::fclose(f);
    return path;
}

std::string mp3Fixture() { return std::string(ROBOLANE_TEST_DATA_DIR) + "/desktop/tone.mp3"; }

// Gives each test its own opened backend, so streams and loaded effects do not carry over from one
// test to the next. A skip in SetUp keeps the test body from running, so the bodies can rely on an
// open output.
class SdlMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No sound card needed (an explicit choice of the caller wins).
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        backend = std::make_unique<SdlMixerAudioBackend>();
        if (!backend->open()) GTEST_SKIP() << "SDL2_mixer cannot open the dummy audio driver here";
    }
    void TearDown() override { backend.reset(); }
    std::unique_ptr<SdlMixerAudioBackend> backend;
};

}  // namespace

// The caller picks the stream ids. The tone lasts two seconds so that the unlooped stream is still
// sounding when it is checked; stopping it must leave the other stream of the same chunk alone.
TEST_F(SdlMixerTest, EffectsPlayAndStopByStreamId) {
    std::string tone = writeTone("tone-2s.wav", 2.0);
    ASSERT_FALSE(tone.empty());
    ASSERT_TRUE(backend->playEffect(1, tone, false, 1.0f));
    ASSERT_TRUE(backend->playEffect(2, tone, true, 0.5f));
    EXPECT_TRUE(backend->isEffectPlaying(1));
    EXPECT_TRUE(backend->isEffectPlaying(2));
    EXPECT_EQ(backend->loadedEffectCount(), 1);  // one chunk for both
    backend->stopEffect(1);
    EXPECT_FALSE(backend->isEffectPlaying(1));
    EXPECT_TRUE(backend->isEffectPlaying(2));
    backend->stopAllEffects();
    EXPECT_FALSE(backend->isEffectPlaying(2));
    EXPECT_EQ(backend->playingEffectCount(), 0);
}

TEST_F(SdlMixerTest, AStaleIdDoesNotStopTheStreamThatTookItsChannel) {
    std::string tone = writeTone("tone-loop.wav", 0.5);
    ASSERT_TRUE(backend->playEffect(1, tone, true, 1.0f));
    backend->stopEffect(1);
    ASSERT_TRUE(backend->playEffect(2, tone, true, 1.0f));  // likely on the channel stream 1 had
    // Stream 1 has already been stopped, so this must do nothing, even if its old channel now
    // plays stream 2.
    backend->stopEffect(1);
    EXPECT_TRUE(backend->isEffectPlaying(2));
    backend->stopEffect(2);
    EXPECT_FALSE(backend->isEffectPlaying(2));
}

TEST_F(SdlMixerTest, MissingOrDamagedFilesDoNotPlay) {
    std::string garbage = writeGarbage("garbage.wav");
    EXPECT_FALSE(backend->playEffect(1, desktoptest::picturesDir() + "no-such-sound.wav", false, 1.0f));
    EXPECT_FALSE(backend->playEffect(2, garbage, false, 1.0f));
    EXPECT_FALSE(backend->playEffect(3, "", false, 1.0f));
    EXPECT_FALSE(backend->playMusic(garbage, true, 1.0f));
    EXPECT_FALSE(backend->isMusicActive());
    // A failed load must leave no entry behind in the count.
    EXPECT_EQ(backend->loadedEffectCount(), 0);
}

TEST_F(SdlMixerTest, UnloadingAPlayingEffectStopsIt) {
    std::string tone = writeTone("tone-unload.wav", 2.0);
    backend->preloadEffect(tone);
    EXPECT_EQ(backend->loadedEffectCount(), 1);
    // Looped, so the stream cannot run out by itself and only the unloading can end it.
    ASSERT_TRUE(backend->playEffect(7, tone, true, 1.0f));
    backend->unloadEffect(tone);
    EXPECT_EQ(backend->loadedEffectCount(), 0);
    EXPECT_FALSE(backend->isEffectPlaying(7));
    // Loads again on demand.
    EXPECT_TRUE(backend->playEffect(8, tone, false, 1.0f));
}

TEST_F(SdlMixerTest, Mp3MusicPlaysPausesAndStops) {
    ASSERT_TRUE(backend->playMusic(mp3Fixture(), true, 0.8f));
    EXPECT_TRUE(backend->isMusicActive());
    backend->pauseMusic();
    backend->resumeMusic();
    EXPECT_TRUE(backend->isMusicActive());
    backend->stopMusic(true);
    EXPECT_FALSE(backend->isMusicActive());
    // MP3 effects decode too.
    EXPECT_TRUE(backend->playEffect(1, mp3Fixture(), false, 1.0f));
}

TEST_F(SdlMixerTest, OutputReopensAfterClose) {
    std::string tone = writeTone("tone-reopen.wav", 1.0);
    ASSERT_TRUE(backend->playMusic(mp3Fixture(), true, 1.0f));
    // Closed while music is playing, so the close has to end the music too; the same object is
    // then opened again.
    backend->close();
    EXPECT_FALSE(backend->isOpen());
    EXPECT_FALSE(backend->isMusicActive());
    EXPECT_FALSE(backend->playEffect(1, tone, false, 1.0f));  // closed: nothing plays
    ASSERT_TRUE(backend->open());
    EXPECT_TRUE(backend->playEffect(2, tone, false, 1.0f));
    EXPECT_TRUE(backend->playMusic(mp3Fixture(), true, 1.0f));
}

TEST(SdlMixerEngine, BackgroundMusicComesBackAfterTheEngineEnds) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Drops any engine left by an earlier test, so this one starts without its backend or state.
    AudioEngine::destroyInstance();
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setBackend(std::make_unique<SdlMixerAudioBackend>());
    audio->playBackgroundMusic(mp3Fixture(), true);
    // Checked only after music has been asked for, then the engine is destroyed before skipping so
    // that later tests do not inherit it.
    if (!audio->isOpen()) {
        AudioEngine::destroyInstance();
        GTEST_SKIP() << "SDL2_mixer cannot open the dummy audio driver here";
    }
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->end();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->playBackgroundMusic(mp3Fixture(), true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    unsigned id = audio->playEffect(mp3Fixture());
    EXPECT_NE(id, 0u);
    AudioEngine::destroyInstance();
}

TEST(SdlMixerAudio, WithoutAnOutputTheEngineTriesOnceAndSaysSoInOneLine) {
    // An audio driver that cannot open: SDL then reports no device.
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    std::string previous = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Has to exist before the first sound is requested, or the line reporting the failure would be
    // missed.
    engine::Log::Capture log;
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->setBackend(std::make_unique<engine::SdlMixerAudioBackend>());
    for (int i = 0; i < 20; ++i) audio->playEffect("dlc/se/9006.mp3");
    audio->playBackgroundMusic("dlc/bgm/9002.mp3", true);
    EXPECT_TRUE(audio->isSilent());
    EXPECT_FALSE(audio->isOpen());
    int lines = 0;
    // Adds 1 for a matching line and 0 otherwise. The 21 requests above must yield one match, and
    // the size check below rules out other lines.
    for (const std::string& line : log.lines()) lines += line.find("no sound output") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(log.lines().size(), 1u);
    // A new back end is tried again.
    audio->setBackend(nullptr);
    EXPECT_FALSE(audio->isSilent());
    // The environment still names the driver that cannot open, so the output expected here does
    // not depend on it.
    audio->playEffect("dlc/se/9006.mp3");
    EXPECT_TRUE(audio->isOpen());
    audio->end();
    // Put back because the other tests set the variable without overwriting: a leftover bad name
    // would make them skip.
    if (saved) setenv("SDL_AUDIODRIVER", previous.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
}
