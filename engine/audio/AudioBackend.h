// Sound output behind the audio engine. The engine owns ids, volumes and the
// music state; a back end only plays what it is told. The headless and test
// build uses RecordingAudioBackend; the desktop build plugs in its own.
#pragma once

#include <string>
#include <vector>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts the output device. Called before the first sound and again after
    // close(). Answers false when no device could be opened.
    virtual bool open() = 0;
    // Why the last open() failed ("" when it did not say).
    virtual std::string openError() const { return std::string(); }
    // Stops everything and releases the device and all loaded data.
    virtual void close() = 0;

    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    // Starts a stream under the engine's id; false when the file cannot be played.
    virtual bool playEffect(unsigned id, const std::string& path, bool loop, float volume) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;

    virtual bool playMusic(const std::string& path, bool loop, float volume) = 0;
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    // False once a non-looping track has run out (or nothing plays).
    virtual bool isMusicActive() const = 0;
};

// Records every call for assertions; every file "plays".
class RecordingAudioBackend : public AudioBackend {
public:
    enum class Kind {
        Open,
        Close,
        PreloadEffect,
        UnloadEffect,
        PlayEffect,
        StopEffect,
        StopAllEffects,
        EffectsVolume,
        PlayMusic,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        MusicVolume,
    };
    struct Call {
        Kind kind;
        std::string path;     // play/preload: the resolved path
        bool loop = false;    // play calls
        unsigned id = 0;      // effect calls
        float volume = 0.0f;  // play and volume calls
        bool releaseData = false;  // StopMusic
    };

    bool open() override;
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
    bool isMusicActive() const override { return m_musicActive; }

    const std::vector<Call>& calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // Calls of one kind, in order.
    std::vector<Call> callsOf(Kind kind) const;
    static const char* kindName(Kind kind);
    // Tests: lets a non-looping track "finish".
    void finishMusic() { m_musicActive = false; }

private:
    std::vector<Call> m_calls;
    bool m_musicActive = false;
};

}  // namespace engine
