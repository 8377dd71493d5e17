/*
 * Plays sound effects and one music track through an exchangeable back end, and keeps the volumes
 * and the music state itself. Play and preload calls go through ensureOpen(), which opens the
 * output at first need; stop, unload and volume calls never open it. A failed open keeps the
 * engine silent until setBackend() brings another back end. Volumes set while closed are stored
 * and sent on opening, and end() keeps them for the next one. The second half is the recording
 * back end, which plays nothing and logs each command it receives.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace engine {

namespace {
// Returns the pointer by reference, so that getInstance() can fill it and destroyInstance() can
// empty it.
AudioEngine*& instanceSlot() {
    static AudioEngine* instance = nullptr;
    return instance;
}
float clampVolume(float v) {
    // The test is negated because comparisons with NaN are false; std::min(NaN, 1.0f) would pass
    // NaN on to the back end. 1.5 becomes 1 and -0.2 becomes 0.
    if (!(v >= 0.0f)) return 0.0f;  // also NaN
    return std::min(v, 1.0f);
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    AudioEngine*& slot = instanceSlot();
    if (!slot) slot = new AudioEngine();
    return slot;
}

void AudioEngine::destroyInstance() {
    AudioEngine*& slot = instanceSlot();
    if (slot) {
        // Closes the output before the back end is deleted. The next getInstance() builds a new
        // engine on the recording back end, so a real one must be set again.
        slot->end();
        delete slot;
        slot = nullptr;
    }
}

// Starting with a recorder means m_backend is never null, and setBackend() keeps that rule when
// given null.
AudioEngine::AudioEngine() : m_backend(std::make_unique<RecordingAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // Must run before the exchange, so that close() reaches the back end that was opened.
    end();
    m_backend = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
    // A new back end gets its own attempt at opening, even if the last one failed.
    m_silent = false;
}

std::string AudioEngine::resolve(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    if (!full.empty()) return full;
    return path;  // the back end reports it as unplayable when it is missing
}

bool AudioEngine::ensureOpen() {
    if (m_open) return true;
    if (m_silent) return false;
    if (!m_backend->open()) {
        // Tried once: without an output the game goes on without sound.
        m_silent = true;
        std::string why = m_backend->openError();
        // The reason is put in brackets only when there is one: "no sound output (busy); ..." or
        // "no sound output; ...".
        logTag("audio", "no sound output%s%s%s; the game goes on without sound", why.empty() ? "" : " (",
               why.c_str(), why.empty() ? "" : ")");
        return false;
    }
    m_open = true;
    // The setters only store a volume while the output is closed, so both are handed over here.
    m_backend->setEffectsVolume(m_effectsVolume);
    m_backend->setMusicVolume(m_musicVolume);
    return true;
}

void AudioEngine::preloadEffect(const std::string& path) {
    if (path.empty() || !ensureOpen()) return;
    m_backend->preloadEffect(resolve(path));
}

void AudioEngine::unloadEffect(const std::string& path) {
    // Does not open the output: close() releases all loaded data, so a closed back end has nothing
    // to unload.
    if (path.empty() || !m_open) return;
    m_backend->unloadEffect(resolve(path));
}

unsigned AudioEngine::playEffect(const std::string& path, bool loop) {
    if (path.empty() || !ensureOpen()) return 0;
    // The id is used up even if playing fails: if 5 fails, the caller gets 0 and the next effect
    // is 6. As stopEffect() ignores 0, a failed result can be passed to it.
    unsigned id = m_nextStreamId++;
    if (!m_backend->playEffect(id, resolve(path), loop, m_effectsVolume)) return 0;
    return id;
}

void AudioEngine::stopEffect(unsigned streamId) {
    if (streamId == 0 || !m_open) return;
    m_backend->stopEffect(streamId);
}

void AudioEngine::stopAllEffects() {
    if (m_open) m_backend->stopAllEffects();
}

void AudioEngine::setEffectsVolume(float volume) {
    m_effectsVolume = clampVolume(volume);
    if (m_open) m_backend->setEffectsVolume(m_effectsVolume);
}

void AudioEngine::preloadBackgroundMusic(const std::string& path) {
    // Music is streamed; opening the output is all a preload needs.
    if (!path.empty()) ensureOpen();
}

void AudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    if (path.empty() || !ensureOpen()) return;
    m_musicPath = path;
    m_musicPaused = false;
    // No stopMusic() is sent first, so a back end must accept a new track over a running one. If
    // it refuses, the music counts as not started and pause and resume do nothing.
    m_musicStarted = m_backend->playMusic(resolve(path), loop, m_musicVolume);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    m_musicStarted = false;
    m_musicPaused = false;
    if (m_open) m_backend->stopMusic(releaseData);
}

void AudioEngine::pauseBackgroundMusic() {
    // Passes on only the first of repeated pauses, so the back end sees pause and resume in turn.
    if (!m_open || !m_musicStarted || m_musicPaused) return;
    m_musicPaused = true;
    m_backend->pauseMusic();
}

void AudioEngine::resumeBackgroundMusic() {
    if (!m_open || !m_musicStarted || !m_musicPaused) return;
    m_musicPaused = false;
    m_backend->resumeMusic();
}

bool AudioEngine::isBackgroundMusicPlaying() const {
    // The back end is asked last because a track without loop can run out by itself while
    // m_musicStarted stays true.
    return m_open && m_musicStarted && !m_musicPaused && m_backend->isMusicActive();
}

void AudioEngine::setBackgroundMusicVolume(float volume) {
    m_musicVolume = clampVolume(volume);
    if (m_open) m_backend->setMusicVolume(m_musicVolume);
}

void AudioEngine::end() {
    // Cleared before the early return, so the state is reset even when nothing is open. m_silent
    // stays as it is: end() alone does not allow another try at opening.
    m_musicStarted = false;
    m_musicPaused = false;
    if (!m_open) return;
    m_backend->close();
    m_open = false;
}

// ---- RecordingAudioBackend ----

bool RecordingAudioBackend::open() {
    // The values follow the order of Call: kind, path, loop, id, volume, releaseData. Fields a
    // call does not use get neutral values.
    m_calls.push_back({Kind::Open, {}, false, 0, 0.0f, false});
    return true;
}

void RecordingAudioBackend::close() {
    m_musicActive = false;
    m_calls.push_back({Kind::Close, {}, false, 0, 0.0f, false});
}

void RecordingAudioBackend::preloadEffect(const std::string& path) {
    m_calls.push_back({Kind::PreloadEffect, path, false, 0, 0.0f, false});
}

void RecordingAudioBackend::unloadEffect(const std::string& path) {
    m_calls.push_back({Kind::UnloadEffect, path, false, 0, 0.0f, false});
}

bool RecordingAudioBackend::playEffect(unsigned id, const std::string& path, bool loop, float volume) {
    m_calls.push_back({Kind::PlayEffect, path, loop, id, volume, false});
    return true;
}

void RecordingAudioBackend::stopEffect(unsigned id) {
    m_calls.push_back({Kind::StopEffect, {}, false, id, 0.0f, false});
}

void RecordingAudioBackend::stopAllEffects() {
    m_calls.push_back({Kind::StopAllEffects, {}, false, 0, 0.0f, false});
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    m_calls.push_back({Kind::EffectsVolume, {}, false, 0, volume, false});
}

bool RecordingAudioBackend::playMusic(const std::string& path, bool loop, float volume) {
    // Stays true, looping or not, until stopMusic(), close() or finishMusic().
    m_musicActive = true;
    m_calls.push_back({Kind::PlayMusic, path, loop, 0, volume, false});
    return true;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
    m_musicActive = false;
    m_calls.push_back({Kind::StopMusic, {}, false, 0, 0.0f, releaseData});
}

void RecordingAudioBackend::pauseMusic() {
    // Leaves m_musicActive alone: a paused track is not finished, and the engine tracks the pause
    // itself.
    m_calls.push_back({Kind::PauseMusic, {}, false, 0, 0.0f, false});
}

void RecordingAudioBackend::resumeMusic() {
    m_calls.push_back({Kind::ResumeMusic, {}, false, 0, 0.0f, false});
}

void RecordingAudioBackend::setMusicVolume(float volume) {
    m_calls.push_back({Kind::MusicVolume, {}, false, 0, volume, false});
}

std::vector<RecordingAudioBackend::Call> RecordingAudioBackend::callsOf(Kind kind) const {
    // Copies the entries, so the result survives clearCalls() and later recording.
    std::vector<Call> out;
    for (const Call& c : m_calls)
        if (c.kind == kind) out.push_back(c);
    return out;
}

const char* RecordingAudioBackend::kindName(Kind kind) {
    switch (kind) {
        case Kind::Open: return "open";
        case Kind::Close: return "close";
        case Kind::PreloadEffect: return "preloadEffect";
        case Kind::UnloadEffect: return "unloadEffect";
        case Kind::PlayEffect: return "playEffect";
        case Kind::StopEffect: return "stopEffect";
        case Kind::StopAllEffects: return "stopAllEffects";
        case Kind::EffectsVolume: return "effectsVolume";
        case Kind::PlayMusic: return "playMusic";
        case Kind::StopMusic: return "stopMusic";
        case Kind::PauseMusic: return "pauseMusic";
        case Kind::ResumeMusic: return "resumeMusic";
        case Kind::MusicVolume: return "musicVolume";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace engine
