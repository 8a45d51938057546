/*
 * Routes sound requests from free functions to the installed back end, and implements the back end
 * that only records. A play request first resolves its name to a file that can be opened, then
 * goes to the back end, and reaches the observer only if the back end accepted it. The volumes
 * live in the context's audio state, clamped before they are stored, so they outlast a change of
 * back end. RecordingAudio keeps its own copies of what it was told, for inspection.
 */
#include "engine/audio.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/sound_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

void audioLog(const std::string& line) {
    log("audio", line);
}

} // namespace

namespace detail {
struct AudioState {
    std::unique_ptr<AudioBackend> backend = std::make_unique<RecordingAudio>();
    AudioObserver observer;
    float musicVolume = 1, effectsVolume = 1;
};
ENGINE_CONTEXT_PIECE(AudioState)
} // namespace detail

namespace {

detail::AudioState& state() {
    return context().audio.get();
}

// The readable file a sound name stands for, or "" (after one log line).
std::string resolveSound(const std::string& file) {
    // A name can resolve to a path that still cannot be opened, so the file is opened and closed
    // once as a test. The two failures log different lines, but callers see "" for both.
    std::string path = fullPathForFile(file);
    if (path.empty()) {
        audioLog("sound file not found: " + file);
        return "";
    }
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
        return path;
    }
    audioLog("sound file unreadable: " + file);
    return "";
}

// Passes both volumes whichever one changed, and runs after the new value is stored, so the
// observer sees current values.
void notifyVolume() {
    detail::AudioState& s = state();
    if (s.observer.volumeSet) s.observer.volumeSet(s.musicVolume, s.effectsVolume);
}

} // namespace

// --- RecordingAudio ---------------------------------------------------------------------------

bool RecordingAudio::decodes(const char* what, const std::string& name,
                             const std::string& path) const {
    std::string error;
    // With the check off the file is not decoded at all, so anything that could be opened is
    // accepted.
    if (!decodeCheck_ || soundDecodes(path, error)) return true;
    audioLog(std::string("cannot decode ") + what + " " + name + ": " + error);
    return false;
}

bool RecordingAudio::playMusic(const std::string& name, const std::string& path, bool loop,
                               float volume) {
    // A refused file returns before any state changes: the earlier music stays current and no
    // event is recorded.
    if (!decodes("music", name, path)) return false;
    music_ = name;
    musicLoop_ = loop;
    musicPaused_ = false;
    musicVolume_ = volume;
    // The values after the loop flag are pitch, pan, gain, volume and id. Events that have no
    // pitch, pan or gain of their own carry the neutral 1, 0, 1.
    events_.push_back({Kind::Music, name, loop, 1, 0, 1, volume, 0});
    return true;
}

void RecordingAudio::stopMusic() {
    music_.clear();
    musicPaused_ = false;
    events_.push_back({Kind::StopMusic, "", false, 1, 0, 1, musicVolume_, 0});
}

void RecordingAudio::pauseMusic() {
    // Pausing with no music leaves the flag alone, but the call is still recorded, here with an
    // empty file name.
    if (!music_.empty()) musicPaused_ = true;
    events_.push_back({Kind::PauseMusic, music_, musicLoop_, 1, 0, 1, musicVolume_, 0});
}

void RecordingAudio::resumeMusic() {
    musicPaused_ = false;
    events_.push_back({Kind::ResumeMusic, music_, musicLoop_, 1, 0, 1, musicVolume_, 0});
}

void RecordingAudio::setMusicVolume(float volume) {
    musicVolume_ = volume;
    events_.push_back({Kind::MusicVolume, "", false, 1, 0, 1, volume, 0});
}

EffectId RecordingAudio::playEffect(const std::string& name, const std::string& path, bool loop,
                                    float pitch, float pan, float gain, float effectsVolume) {
    if (!decodes("effect", name, path)) return 0;
    EffectId id = nextId_++;
    // Id 0 means nothing was played, so the counter skips it when it wraps: after 4294967295, with
    // a 32-bit unsigned, the next id is 1.
    if (nextId_ == 0) nextId_ = 1;
    effectsVolume_ = effectsVolume;
    active_.push_back(id);
    events_.push_back({Kind::Effect, name, loop, pitch, pan, gain, effectsVolume, id});
    return id;
}

void RecordingAudio::stopEffect(EffectId id) {
    // An id that is unknown or already stopped removes nothing, yet the event is still recorded.
    std::erase(active_, id);
    events_.push_back({Kind::StopEffect, "", false, 1, 0, 1, effectsVolume_, id});
}

void RecordingAudio::stopAllEffects() {
    active_.clear();
    events_.push_back({Kind::StopAllEffects, "", false, 1, 0, 1, effectsVolume_, 0});
}

void RecordingAudio::setEffectsVolume(float volume) {
    effectsVolume_ = volume;
    events_.push_back({Kind::EffectsVolume, "", false, 1, 0, 1, volume, 0});
}

// --- global engine ----------------------------------------------------------------------------

void setAudioBackend(std::unique_ptr<AudioBackend> backend) {
    detail::AudioState& s = state();
    if (!backend) backend = std::make_unique<RecordingAudio>();
    // The old back end is destroyed here along with whatever it was playing; only the two volumes
    // carry over. Pointers and references obtained earlier from recordingAudio() or audioBackend()
    // dangle from this point.
    s.backend = std::move(backend);
    s.backend->setMusicVolume(s.musicVolume);
    s.backend->setEffectsVolume(s.effectsVolume);
}

AudioBackend& audioBackend() {
    return *state().backend;
}

RecordingAudio* recordingAudio() {
    return dynamic_cast<RecordingAudio*>(state().backend.get());
}

void setAudioObserver(AudioObserver observer) {
    state().observer = std::move(observer);
}

void playBackgroundMusic(const std::string& file, bool loop) {
    std::string path = resolveSound(file);
    if (path.empty()) return;
    detail::AudioState& s = state();
    // The back end gets the caller's name for reporting and the resolved path for reading, plus
    // the stored volume, so new music starts at the current level.
    if (!s.backend->playMusic(file, path, loop, s.musicVolume)) {
        audioLog("cannot play music: " + file);
        return;
    }
    if (s.observer.musicStarted) s.observer.musicStarted(file, loop);
}

void stopBackgroundMusic() {
    state().backend->stopMusic();
}
void pauseBackgroundMusic() {
    state().backend->pauseMusic();
}
void resumeBackgroundMusic() {
    state().backend->resumeMusic();
}
bool isBackgroundMusicPlaying() {
    return state().backend->isMusicPlaying();
}

void setBackgroundMusicVolume(float volume) {
    detail::AudioState& s = state();
    s.musicVolume = clamp01(volume);
    s.backend->setMusicVolume(s.musicVolume);
    notifyVolume();
}

float backgroundMusicVolume() {
    return state().musicVolume;
}

EffectId playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    std::string path = resolveSound(file);
    if (path.empty()) return 0;
    detail::AudioState& s = state();
    // A NaN pan would pass through std::clamp unchanged, so it is replaced by the centre, 0. Other
    // values are limited to [-1, 1]: a pan of 2.5 becomes 1. Pitch is passed on as given.
    EffectId id = s.backend->playEffect(file, path, loop, pitch,
                                        std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f),
                                        clamp01(gain), s.effectsVolume);
    if (id == 0) {
        audioLog("cannot play effect: " + file);
        return 0;
    }
    if (s.observer.effectStarted) s.observer.effectStarted(file);
    return id;
}

void stopEffect(EffectId id) {
    // Id 0 is what a failed playEffect returns, so callers can pass its result here without
    // testing it.
    if (id != 0) state().backend->stopEffect(id);
}

void stopAllEffects() {
    state().backend->stopAllEffects();
}

void setEffectsVolume(float volume) {
    detail::AudioState& s = state();
    s.effectsVolume = clamp01(volume);
    s.backend->setEffectsVolume(s.effectsVolume);
    notifyVolume();
}

float effectsVolume() {
    return state().effectsVolume;
}

} // namespace engine
