// Sound effects and background music. Paths are resolved through FileUtils;
// stream ids are handed out by the engine, increasing from 1 and never reused
// during the process, so a stale id can never stop a newer stream.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioEngine {
public:
    static AudioEngine* getInstance();
    // Drops the shared engine (tests start over with a fresh recording back end).
    static void destroyInstance();

    // Replaces the back end (the engine owns it). The old one is closed first.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend* getBackend() const { return m_backend.get(); }

    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // Answers the stream id, or 0 when nothing could be started.
    unsigned playEffect(const std::string& path, bool loop = false);
    void stopEffect(unsigned streamId);
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float getEffectsVolume() const { return m_effectsVolume; }

    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float volume);
    float getBackgroundMusicVolume() const { return m_musicVolume; }
    const std::string& getBackgroundMusicPath() const { return m_musicPath; }

    // Shuts the output down (application in the background). Volumes are kept;
    // the next play or preload opens the output again.
    void end();
    bool isOpen() const { return m_open; }
    // True once the output could not be opened: it is not tried again (until
    // another back end is set) and everything plays silently.
    bool isSilent() const { return m_silent; }

private:
    AudioEngine();
    bool ensureOpen();
    static std::string resolve(const std::string& path);

    std::unique_ptr<AudioBackend> m_backend;
    bool m_open = false;
    bool m_silent = false;
    unsigned m_nextStreamId = 1;
    float m_effectsVolume = 1.0f;
    float m_musicVolume = 1.0f;
    std::string m_musicPath;
    bool m_musicStarted = false;
    bool m_musicPaused = false;
};

}  // namespace engine
