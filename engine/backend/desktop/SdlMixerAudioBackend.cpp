#include "engine/backend/desktop/SdlMixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;

int mixerVolume(float volume) {
    float v = std::isfinite(volume) ? std::min(1.0f, std::max(0.0f, volume)) : 0.0f;
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

SdlMixerAudioBackend::SdlMixerAudioBackend() = default;

SdlMixerAudioBackend::~SdlMixerAudioBackend() { close(); }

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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_openError = std::string("no audio subsystem: ") + SDL_GetError();
        restore(false);
        return false;
    }
    int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    int got = Mix_Init(wanted);
    std::string noMp3 = (got & MIX_INIT_MP3) == 0 ? Mix_GetError() : "";
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        m_openError = std::string("no audio device: ") + Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        restore(false);
        return false;
    }
    restore(true);
    if (!noMp3.empty()) logTag("Audio", "MP3 decoding is not available: %s", noMp3.c_str());
    int channels = Mix_AllocateChannels(kChannels);
    m_channelOwner.assign(static_cast<std::size_t>(std::max(channels, 0)), 0u);
    m_streamChannel.clear();
    Mix_Volume(-1, mixerVolume(m_effectsVolume));
    Mix_VolumeMusic(mixerVolume(m_musicVolume));
    m_open = true;
    return true;
}

void SdlMixerAudioBackend::close() {
    if (!m_open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (m_music) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
    }
    m_musicPath.clear();
    for (auto& c : m_chunks) Mix_FreeChunk(c.second);
    m_chunks.clear();
    m_channelOwner.clear();
    m_streamChannel.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_open = false;
}

Mix_Chunk* SdlMixerAudioBackend::chunkFor(const std::string& path) {
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    if (!m_open || path.empty()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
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
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
    }
    Mix_FreeChunk(it->second);
    m_chunks.erase(it);
}

void SdlMixerAudioBackend::forgetFinishedStreams() {
    for (auto it = m_streamChannel.begin(); it != m_streamChannel.end();) {
        int ch = it->second;
        bool current = ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) &&
                       m_channelOwner[static_cast<std::size_t>(ch)] == it->first && Mix_Playing(ch);
        it = current ? std::next(it) : m_streamChannel.erase(it);
    }
}

bool SdlMixerAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float volume) {
    if (!m_open) return false;
    Mix_Chunk* chunk = chunkFor(path);
    if (!chunk) return false;
    forgetFinishedStreams();
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0) {
        // Every channel busy: make room for more.
        int channels = Mix_AllocateChannels(static_cast<int>(m_channelOwner.size()) + kChannels);
        m_channelOwner.resize(static_cast<std::size_t>(std::max(channels, 0)), 0u);
        ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0) {
            logTag("Audio", "cannot play %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
    }
    if (ch >= static_cast<int>(m_channelOwner.size())) m_channelOwner.resize(static_cast<std::size_t>(ch) + 1, 0u);
    m_channelOwner[static_cast<std::size_t>(ch)] = id;
    m_streamChannel[id] = ch;
    Mix_Volume(ch, mixerVolume(volume));
    return true;
}

void SdlMixerAudioBackend::stopEffect(unsigned id) {
    auto it = m_streamChannel.find(id);
    if (it == m_streamChannel.end()) return;
    int ch = it->second;
    if (ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) && m_channelOwner[static_cast<std::size_t>(ch)] == id) {
        Mix_HaltChannel(ch);
        m_channelOwner[static_cast<std::size_t>(ch)] = 0;
    }
    m_streamChannel.erase(it);
}

void SdlMixerAudioBackend::stopAllEffects() {
    if (m_open) Mix_HaltChannel(-1);
    std::fill(m_channelOwner.begin(), m_channelOwner.end(), 0u);
    m_streamChannel.clear();
}

void SdlMixerAudioBackend::setEffectsVolume(float volume) {
    m_effectsVolume = volume;
    if (m_open) Mix_Volume(-1, mixerVolume(volume));
}

bool SdlMixerAudioBackend::isEffectPlaying(unsigned id) const {
    auto it = m_streamChannel.find(id);
    if (it == m_streamChannel.end() || !m_open) return false;
    int ch = it->second;
    return ch >= 0 && ch < static_cast<int>(m_channelOwner.size()) &&
           m_channelOwner[static_cast<std::size_t>(ch)] == id && Mix_Playing(ch);
}

int SdlMixerAudioBackend::playingEffectCount() const { return m_open ? Mix_Playing(-1) : 0; }

bool SdlMixerAudioBackend::playMusic(const std::string& path, bool loop, float volume) {
    if (!m_open) return false;
    Mix_HaltMusic();
    if (!m_music || m_musicPath != path) {
        if (m_music) Mix_FreeMusic(m_music);
        m_music = Mix_LoadMUS(path.c_str());
        m_musicPath = m_music ? path : std::string();
        if (!m_music) {
            logTag("Audio", "cannot load music %s: %s", path.c_str(), Mix_GetError());
            return false;
        }
    }
    setMusicVolume(volume);
    if (Mix_PlayMusic(m_music, loop ? -1 : 1) != 0) {
        logTag("Audio", "cannot play music %s: %s", path.c_str(), Mix_GetError());
        return false;
    }
    return true;
}

void SdlMixerAudioBackend::stopMusic(bool releaseData) {
    if (!m_open) return;
    Mix_HaltMusic();
    if (releaseData && m_music) {
        Mix_FreeMusic(m_music);
        m_music = nullptr;
        m_musicPath.clear();
    }
}

void SdlMixerAudioBackend::pauseMusic() {
    if (m_open) Mix_PauseMusic();
}

void SdlMixerAudioBackend::resumeMusic() {
    if (m_open) Mix_ResumeMusic();
}

void SdlMixerAudioBackend::setMusicVolume(float volume) {
    m_musicVolume = volume;
    if (m_open) Mix_VolumeMusic(mixerVolume(volume));
}

bool SdlMixerAudioBackend::isMusicActive() const { return m_open && Mix_PlayingMusic() != 0; }

}  // namespace engine
