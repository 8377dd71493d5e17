// Sound output through SDL2_mixer: effects as chunks on mixer channels,
// background music as one music stream (MP3, OGG, WAV...). Without a sound
// card, SDL_AUDIODRIVER=dummy gives a working silent device.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlMixerAudioBackend : public AudioBackend {
public:
    SdlMixerAudioBackend();
    ~SdlMixerAudioBackend() override;

    bool open() override;
    std::string openError() const override { return m_openError; }
    void close() override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    bool playEffect(unsigned id, const std::string& path, bool loop, float volume) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;
    bool playMusic(const std::string& path, bool loop, float volume) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float volume) override;
    bool isMusicActive() const override;

    bool isOpen() const { return m_open; }
    // Effect streams still sounding (tests).
    int playingEffectCount() const;
    // Whether the stream with this id is still sounding.
    bool isEffectPlaying(unsigned id) const;
    int loadedEffectCount() const { return static_cast<int>(m_chunks.size()); }

private:
    Mix_Chunk* chunkFor(const std::string& path);
    void forgetFinishedStreams();

    bool m_open = false;
    std::string m_openError;
    std::map<std::string, Mix_Chunk*> m_chunks;
    // Which stream owns each channel now; a stale id never stops a newer stream.
    std::vector<unsigned> m_channelOwner;
    std::map<unsigned, int> m_streamChannel;
    float m_effectsVolume = 1.0f;
    Mix_Music* m_music = nullptr;
    std::string m_musicPath;
    float m_musicVolume = 1.0f;
};

}  // namespace engine
