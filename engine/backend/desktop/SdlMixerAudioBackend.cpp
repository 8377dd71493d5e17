/*
 * Plays effects and music by calling SDL_mixer through a table of function pointers that is filled
 * on first use. open() must succeed before anything sounds; until then the playing calls return
 * false and volumes are only remembered. An effect goes from its path to a cached chunk, then to a
 * mixer channel, and two tables tie channels and stream ids together in both directions. A stream
 * counts as live only while both tables agree and the mixer still reports its channel playing.
 * Music is separate: one loaded piece at a time, kept with its path so that it can be restarted
 * without loading again.
 */
#include "engine/backend/desktop/SdlMixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <type_traits>

#include "engine/base/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;

// SDL_mixer is loaded when sound is first opened, not with the program: its
// decoders' libraries (dozens, some with heavy start-up work) would
// otherwise be loaded and relocated by every run, headless ones included.
struct Mixer {
    // Each signature must match the SDL_mixer function bound to it below: the pointers are cast
    // from dlsym results, so the compiler cannot catch a mismatch.
    int (*Init)(int);
    void (*Quit)();
    int (*OpenAudio)(int, Uint16, int, int);
    void (*CloseAudio)();
    int (*AllocateChannels)(int);
    int (*Volume)(int, int);
    int (*VolumeMusic)(int);
    int (*HaltChannel)(int);
    int (*HaltMusic)();
    void (*FreeMusic)(Mix_Music*);
    void (*FreeChunk)(Mix_Chunk*);
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
    Mix_Music* (*LoadMUS)(const char*);
    int (*Playing)(int);
    Mix_Chunk* (*GetChunk)(int);
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
    int (*PlayMusic)(Mix_Music*, int);
    void (*PauseMusic)();
    void (*ResumeMusic)();
    int (*PlayingMusic)();
};

// The library's functions, or null (with the reason) when it cannot be loaded.
const Mixer* mixer(std::string* why = nullptr) {
    // Declared before `loaded` because the loader writes the reason into it. Both are static, so
    // loading is tried once per process and a later call after a failure gets the same answer and
    // reason.
    static std::string failure;
    static const Mixer* loaded = [] () -> const Mixer* {
        // RTLD_NOW resolves the library's undefined functions here, so a broken dependency fails
        // this call instead of a later one in mid-game.
        void* library = ::dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* error = ::dlerror();
            failure = error ? error : "libSDL2_mixer-2.0.so.0 not found";
            return nullptr;
        }
        static Mixer m;
        bool complete = true;
        // A missing function does not stop the binding; the table is rejected as a whole at the
        // end, and `failure` then names the last one missing.
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            if (!function) {
                complete = false;
                failure = std::string("SDL_mixer has no ") + name;
            }
        };
        bind(m.Init, "Mix_Init");
        bind(m.Quit, "Mix_Quit");
        bind(m.OpenAudio, "Mix_OpenAudio");
        bind(m.CloseAudio, "Mix_CloseAudio");
        bind(m.AllocateChannels, "Mix_AllocateChannels");
        bind(m.Volume, "Mix_Volume");
        bind(m.VolumeMusic, "Mix_VolumeMusic");
        bind(m.HaltChannel, "Mix_HaltChannel");
        bind(m.HaltMusic, "Mix_HaltMusic");
        bind(m.FreeMusic, "Mix_FreeMusic");
        bind(m.FreeChunk, "Mix_FreeChunk");
        bind(m.LoadWAV_RW, "Mix_LoadWAV_RW");
        bind(m.LoadMUS, "Mix_LoadMUS");
        bind(m.Playing, "Mix_Playing");
        bind(m.GetChunk, "Mix_GetChunk");
        bind(m.PlayChannelTimed, "Mix_PlayChannelTimed");
        bind(m.PlayMusic, "Mix_PlayMusic");
        bind(m.PauseMusic, "Mix_PauseMusic");
        bind(m.ResumeMusic, "Mix_ResumeMusic");
        bind(m.PlayingMusic, "Mix_PlayingMusic");
        return complete ? &m : nullptr;
    }();
    if (!loaded && why) *why = failure;
    return loaded;
}

// The loaded library; called only while the mixer is open (it was loaded then).
const Mixer& mix() { return *mixer(); }

// Maps 0..1 to the mixer's 0..128, rounding to nearest: 0.5 gives 64 and 0.3 (38.4) gives 38.
// Values outside are clamped, and NaN or an infinity becomes silence, since neither can be rounded
// to a usable int.
int mixerVolume(float volume) {
    float v = std::isfinite(volume) ? std::min(1.0f, std::max(0.0f, volume)) : 0.0f;
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() = default;

SdlMixerAudioBackend::~SdlMixerAudioBackend() { close(); }

// Brings things up in the order library, SDL audio subsystem, decoders, device; each failure
// undoes the earlier steps, sets m_openError and gives stderr back. Calling it while open changes
// nothing.
bool SdlMixerAudioBackend::open() {
    if (m_open) return true;
    m_openError.clear();
    // The sound libraries below SDL write their own lines to the error
    // output while they look for a device; they are kept aside and shown only
    // when a device opens (the caller reports a failure in one line).
    std::fflush(stderr);
    int saved = ::dup(STDERR_FILENO);
    std::FILE* aside = std::tmpfile();
    if (saved >= 0 && aside) ::dup2(::fileno(aside), STDERR_FILENO);
    // Must run exactly once on each way out, as it closes both descriptors. The first flush sends
    // buffered text to the temporary file before stderr is switched back; without it that text
    // would surface on the real stderr.
    auto restore = [&](bool replay) {
        std::fflush(stderr);
        if (saved >= 0 && aside) ::dup2(saved, STDERR_FILENO);
        if (saved >= 0) ::close(saved);
        if (aside) {
            if (replay) {
                std::rewind(aside);
                char buffer[1024];
                std::size_t n;
                while ((n = std::fread(buffer, 1, sizeof buffer, aside)) > 0) std::fwrite(buffer, 1, n, stderr);
            }
            std::fclose(aside);
        }
    };
    std::string why;
    if (!mixer(&why)) {
        m_openError = "no SDL_mixer: " + why;
        restore(false);
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_openError = std::string("no audio subsystem: ") + SDL_GetError();
        restore(false);
        return false;
    }
    int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    int got = mix().Init(wanted);
    // A missing MP3 decoder is not fatal. Its reason is copied at once, because later SDL calls
    // can overwrite the shared error text.
    std::string noMp3 = (got & MIX_INIT_MP3) == 0 ? Mix_GetError() : "";
    // 44.1 kHz stereo with buffers of 1024 sample frames, about 23 ms each.
    if (mix().OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        m_openError = std::string("no audio device: ") + Mix_GetError();
        mix().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        restore(false);
        return false;
    }
    restore(true);
    if (!noMp3.empty()) logTag("Audio", "MP3 decoding is not available: %s", noMp3.c_str());
    int channels = mix().AllocateChannels(kChannels);
    // One slot per channel, where 0 means that no stream owns it. The count comes from what the
    // mixer granted, not from what was asked for.
    m_channelOwner.assign(static_cast<std::size_t>(std::max(channels, 0)), 0u);
    m_streamChannel.clear();
    mix().Volume(-1, mixerVolume(m_effectsVolume));
    mix().VolumeMusic(mixerVolume(m_musicVolume));
    m_open = true;
    return true;
}

// Playback is halted before its data is freed, and the data is freed while the device is still
// open. Clearing both stream tables means ids from before the close are unknown after a reopen.
void SdlMixerAudioBackend::close() {
    if (!m_open) return;
    mix().HaltChannel(-1);
    mix().HaltMusic();
    if (m_music) {
        mix().FreeMusic(m_music);
        m_music = nullptr;
    }
    m_musicPath.clear();
    for (auto& c : m_chunks) mix().FreeChunk(c.second);
    m_chunks.clear();
    m_channelOwner.clear();
    m_streamChannel.clear();
    mix().CloseAudio();
    mix().Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

// Returns the cached chunk, loading it on first use. The map owns the chunks until unloadEffect or
// close. Failures are not cached, so the next request tries the file again.
Mix_Chunk* SdlMixerAudioBackend::chunkFor(const std::string& path) {
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    if (!m_open || path.empty()) return nullptr;
    // The final 1 makes the mixer close the file handle itself, whether or not loading succeeds.
    Mix_Chunk* chunk = mix().LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (!chunk) {
        logTag("Audio", "cannot load %s: %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    m_chunks[path] = chunk;
    return chunk;
}

void SdlMixerAudioBackend::preloadEffect(const std::string& path) { chunkFor(path); }

void SdlMixerAudioBackend::unloadEffect(const std::string& path) {
    auto it = m_chunks.find(path);
    if (it == m_chunks.end()) return;
    // A chunk must not be freed while a channel still plays it.
    for (int ch = 0; ch < static_cast<int>(m_channelOwner.size()); ++ch) {
        // Playing is asked as well because an idle channel can still report the last chunk it
        // played.
        if (mix().Playing(ch) && mix().GetChunk(ch) == it->second) mix().HaltChannel(ch);
    }
    mix().FreeChunk(it->second);
    m_chunks.erase(it);
}

// Drops ids whose channel has fallen silent or passed to another stream, so the map does not grow
// with each short effect. Needs the mixer open, since it asks Playing.
void SdlMixerAudioBackend::forgetFinishedStreams() {
    for (auto it = m_streamChannel.begin(); it != m_streamChannel.end();) {
        int ch = it->second;
        bool current = ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) &&
                       m_channelOwner[static_cast<std::size_t>(ch)] == it->first && mix().Playing(ch);
        it = current ? std::next(it) : m_streamChannel.erase(it);
    }
}

bool SdlMixerAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float volume) {
    if (!m_open) return false;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return false;
    forgetFinishedStreams();
    // The first -1 picks any free channel and the last sets no time limit. The loop count is of
    // extra repeats: 0 plays once, -1 repeats without end.
    int ch = mix().PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (ch < 0) {
        // Every channel busy: make room for more.
        int channels = mix().AllocateChannels(static_cast<int>(m_channelOwner.size()) + kChannels);
        // With 32 channels all busy, this grows the table to 64; the new slots start without an
        // owner.
        m_channelOwner.resize(static_cast<std::size_t>(std::max(channels, 0)), 0u);
        ch = mix().PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
        if (ch < 0) {
            logTag("Audio", "cannot play %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
    }
    if (ch >= static_cast<int>(m_channelOwner.size())) m_channelOwner.resize(static_cast<std::size_t>(ch) + 1, 0u);
    // Taking the slot cuts off its former owner. If stream 7 ended on channel 3 and stream 9 now
    // gets it, stopEffect(7) finds 9 there and leaves the channel alone.
    m_channelOwner[static_cast<std::size_t>(ch)] = id;
    m_streamChannel[id] = ch;
    // Set after starting because the channel is not known before, and it would otherwise keep the
    // volume of its previous sound.
    mix().Volume(ch, mixerVolume(volume));
    return true;
}

// Halts the channel only if this id still owns it; an unknown id is ignored.
void SdlMixerAudioBackend::stopEffect(unsigned id) {
    auto it = m_streamChannel.find(id);
    if (it == m_streamChannel.end()) return;
    int ch = it->second;
    if (ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) && m_channelOwner[static_cast<std::size_t>(ch)] == id) {
        mix().HaltChannel(ch);
        m_channelOwner[static_cast<std::size_t>(ch)] = 0;
    }
    m_streamChannel.erase(it);
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (m_open) mix().HaltChannel(-1);
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), 0u);
    m_streamChannel.clear();
}

// The value is kept even while closed, and open() applies it.
void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    m_effectsVolume = volume;
    if (m_open) mix().Volume(-1, mixerVolume(volume));
}

bool SdlMixerAudioBackend::isEffectPlaying(unsigned id) const {
    auto it = m_streamChannel.find(id);
    if (it == m_streamChannel.end() || !m_open) return false;
    int ch = it->second;
    return ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) &&
           m_channelOwner[static_cast<std::size_t>(ch)] == id && mix().Playing(ch);
}

// Playing(-1) answers with the number of channels now playing.
int SdlMixerAudioBackend::playingEffectCount() const { return m_open ? mix().Playing(-1) : 0; }

bool SdlMixerAudioBackend::playMusic(const std::string& path, bool loop, float volume) {
    if (!m_open) return false;
    mix().HaltMusic();
    // The same path reuses the loaded music and starts it over. After a failed load both members
    // are empty, so the next call loads afresh.
    if (!m_music || m_musicPath != path) {
        if (m_music) mix().FreeMusic(m_music);
        m_music = mix().LoadMUS(path.c_str());
        m_musicPath = m_music ? path : std::string();
        if (!m_music) {
            logTag("Audio", "cannot load music %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
    }
    setMusicVolume(volume);
    // Here the count is of plays, unlike for effects: 1 plays once, -1 repeats without end.
    if (mix().PlayMusic(m_music, loop ? -1 : 1) != 0) {
        logTag("Audio", "cannot play music %s: %s", path.c_str(), Mix_GetError());
        return false;
    }
    return true;
}

// Without releaseData the music stays loaded, so playMusic with the same path skips the load.
void SdlMixerAudioBackend::stopMusic(bool releaseData) {
    if (!m_open) return;
    mix().HaltMusic();
    if (releaseData && m_music) {
        mix().FreeMusic(m_music);
        m_music = nullptr;
        m_musicPath.clear();
    }
}

void SdlMixerAudioBackend::pauseMusic() {
    if (m_open) mix().PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
    if (m_open) mix().ResumeMusic();
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
    m_musicVolume = volume;
    if (m_open) mix().VolumeMusic(mixerVolume(volume));
}

// Paused music still counts as active, because the mixer reports it as playing.
bool SdlMixerAudioBackend::isMusicActive() const { return m_open && mix().PlayingMusic() != 0; }

}  // namespace engine
