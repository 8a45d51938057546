// Audio: one background music at a time and any number of sound effects, behind a settable back
// end. Files are found through the asset search path (engine/files.h); a missing or unreadable
// file logs one line and plays nothing, whatever the back end.
//
// Volumes are in [0, 1] and apply at once, also to what is already playing. An effect's loudness
// is its gain times the effects volume.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Id of a playing effect; 0 means "nothing was played".
using EffectId = unsigned;

// What a back end does. `name` is the file as the caller gave it, `path` the readable file it
// resolved to. The front end clamps volumes and owns their current values.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Replaces any music that is playing. Returns false when the file cannot be decoded.
    virtual bool playMusic(const std::string& name, const std::string& path, bool loop,
                           float volume) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    // Returns the new effect's id, or 0 when the file cannot be decoded or no voice is free.
    virtual EffectId playEffect(const std::string& name, const std::string& path, bool loop,
                                float pitch, float pan, float gain, float effectsVolume) = 0;
    virtual void stopEffect(EffectId id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Back end that plays nothing and remembers every call; tests and headless runs use it.
class RecordingAudio : public AudioBackend {
public:
    enum class Kind {
        Music,
        StopMusic,
        PauseMusic,
        ResumeMusic,
        MusicVolume,
        Effect,
        StopEffect,
        StopAllEffects,
        EffectsVolume
    };
    struct AudioEvent {
        Kind kind;
        std::string file; // as the caller named it (Music, Effect)
        bool loop = false;
        float pitch = 1, pan = 0, gain = 1;
        float volume = 0; // music volume (Music, MusicVolume) or effects volume (Effect, ...)
        EffectId id = 0;  // Effect, StopEffect
    };

    // When on, each file is decoded once (engine/sound_check.h) and one that does not decode is
    // logged and refused as a real back end would; off by default (tests use stand-in files).
    void setDecodeCheck(bool on) { decodeCheck_ = on; }

    const std::vector<AudioEvent>& events() const { return events_; }
    void clearEvents() { events_.clear(); }
    const std::string& currentMusic() const { return music_; } // "" when none
    bool musicLoops() const { return musicLoop_; }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    // Effects started and not stopped. Non-looping effects count as playing until stopped: the
    // recorder has no clock.
    size_t activeEffects() const { return active_.size(); }

    bool playMusic(const std::string& name, const std::string& path, bool loop,
                   float volume) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return !music_.empty() && !musicPaused_; }
    void setMusicVolume(float volume) override;
    EffectId playEffect(const std::string& name, const std::string& path, bool loop, float pitch,
                        float pan, float gain, float effectsVolume) override;
    void stopEffect(EffectId id) override;
    void stopAllEffects() override;
    void setEffectsVolume(float volume) override;

private:
    bool decodes(const char* what, const std::string& name, const std::string& path) const;

    bool decodeCheck_ = false;
    std::vector<AudioEvent> events_;
    std::string music_;
    bool musicLoop_ = false, musicPaused_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    EffectId nextId_ = 1;
    std::vector<EffectId> active_;
};

// Hooks for traces; each is optional. Called after the back end accepted the request.
struct AudioObserver {
    std::function<void(const std::string& file, bool loop)> musicStarted;
    std::function<void(const std::string& file)> effectStarted;
    std::function<void(float music, float effects)> volumeSet; // after either volume changed
};

// --- the global audio engine ----------------------------------------------------------------

// Installs a back end (the current volumes are applied to it). Null installs a RecordingAudio.
// Until a back end is installed, a RecordingAudio is used.
void setAudioBackend(std::unique_ptr<AudioBackend> backend);
AudioBackend& audioBackend();
// The installed back end when it is a RecordingAudio, else nullptr.
RecordingAudio* recordingAudio();
void setAudioObserver(AudioObserver observer);

void playBackgroundMusic(const std::string& file, bool loop = false);
void stopBackgroundMusic();
void pauseBackgroundMusic();
void resumeBackgroundMusic();
bool isBackgroundMusicPlaying();
void setBackgroundMusicVolume(float volume);
float backgroundMusicVolume();

EffectId playEffect(const std::string& file, bool loop = false, float pitch = 1.0f,
                    float pan = 0.0f, float gain = 1.0f);
void stopEffect(EffectId id);
void stopAllEffects();
void setEffectsVolume(float volume);
float effectsVolume();

} // namespace engine
