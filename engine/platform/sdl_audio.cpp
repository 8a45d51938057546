/*
 * Plays music and sound effects through SDL2_mixer as an engine audio back end. Installation tries
 * to open the device and hands the engine either this back end or, on failure, the recording one.
 * One music track is held at a time, while effects are decoded on first use, cached by path and
 * mixed on a fixed set of channels. A table parallel to those channels remembers the last effect
 * started on each, which is how an id leads back to its channel.
 */
#include "engine/platform/sdl_audio.h"

#include "engine/log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace engine::platform {
namespace {

void sdlAudioLog(const std::string& line) {
    log("audio", line);
}

constexpr int kFrequency = 44100;
constexpr int kChunkSize = 2048;
constexpr int kVoices = 32;

int mixVolume(float v) {
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

class SdlAudio final : public AudioBackend {
public:
    ~SdlAudio() override {
        // When open() failed it has already undone its own steps, so there is nothing to close.
        if (!opened_) return;
        // Playback stops before the chunks and music are freed, because the mixer reads their
        // samples while they play.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string& error) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kChunkSize) != 0) {
            // The message is read before the shutdown calls, which could replace SDL's last error.
            error = Mix_GetError();
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(kVoices);
        // One entry per mixer channel, so a channel number indexes voices_ directly.
        voices_.assign(kVoices, Voice{});
        opened_ = true;
        return true;
    }

    bool playMusic(const std::string& name, const std::string& path, bool loop,
                   float volume) override {
        // The old track is freed before the new one loads, so after a failed load music_ is null
        // and nothing plays.
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            sdlAudioLog("cannot decode music " + name + ": " + Mix_GetError());
            return false;
        }
        Mix_VolumeMusic(mixVolume(volume));
        // The music call counts plays (1 is once) while Mix_PlayChannel below counts repeats (0 is
        // once); -1 loops forever in both.
        if (Mix_PlayMusic(music_, loop ? -1 : 1) != 0) {
            sdlAudioLog("cannot play music " + name + ": " + Mix_GetError());
            return false;
        }
        return true;
    }
    void stopMusic() override { Mix_HaltMusic(); }
    void pauseMusic() override { Mix_PauseMusic(); }
    void resumeMusic() override { Mix_ResumeMusic(); }
    // A paused track still counts as playing for Mix_PlayingMusic, hence the second test.
    bool isMusicPlaying() const override { return Mix_PlayingMusic() && !Mix_PausedMusic(); }
    void setMusicVolume(float volume) override { Mix_VolumeMusic(mixVolume(volume)); }

    EffectId playEffect(const std::string& name, const std::string& path, bool loop, float,
                        float pan, float gain, float effectsVolume) override {
        Mix_Chunk* chunk = loadChunk(name, path);
        if (!chunk) return 0;
        // Channel -1 asks for the first free one; with all 32 busy the call fails and the effect
        // is dropped with id 0.
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kVoices) return 0;
        // Pitch is not supported by SDL2_mixer; effects play at their own rate.
        Mix_Volume(channel, mixVolume(gain * effectsVolume));
        // Maps pan -1..1 to 0..255: -1 gives right 0 and left 255, 0 gives 128 and 127, 1 gives
        // 255 and 0.
        Uint8 right = static_cast<Uint8>(std::lround((pan + 1) * 127.5f));
        Mix_SetPanning(channel, static_cast<Uint8>(255 - right), right);
        EffectId id = nextId_++;
        // 0 means "not played" to callers, so the counter skips it.
        if (nextId_ == 0) nextId_ = 1;
        voices_[channel] = {id, gain};
        return id;
    }
    void stopEffect(EffectId id) override {
        for (int c = 0; c < kVoices; ++c)
            if (voices_[c].id == id && Mix_Playing(c)) Mix_HaltChannel(c);
    }
    void stopAllEffects() override { Mix_HaltChannel(-1); }
    void setEffectsVolume(float volume) override {
        // Each effect's own gain is kept in its voice so that a new overall volume can be applied
        // without losing it.
        for (int c = 0; c < kVoices; ++c) Mix_Volume(c, mixVolume(voices_[c].gain * volume));
    }

private:
    struct Voice {
        EffectId id = 0;
        float gain = 1;
    };

    Mix_Chunk* loadChunk(const std::string& name, const std::string& path) {
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        // Failures are not cached, so a later call tries the file again.
        if (!chunk) {
            sdlAudioLog("cannot decode effect " + name + ": " + Mix_GetError());
            return nullptr;
        }
        chunks_[path] = chunk;
        return chunk;
    }

    bool opened_ = false;
    Mix_Music* music_ = nullptr;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::vector<Voice> voices_;
    EffectId nextId_ = 1;
};

} // namespace

std::unique_ptr<AudioBackend> createSdlAudio(std::string& error) {
    auto audio = std::make_unique<SdlAudio>();
    if (!audio->open(error)) return nullptr;
    return audio;
}

bool installAudio() {
    return installSdlAudioOrRecording();
}

bool installSdlAudioOrRecording() {
    std::string error;
    std::unique_ptr<AudioBackend> audio = createSdlAudio(error);
    if (!audio) {
        sdlAudioLog("no audio device (" + error + "); sound is recorded, not played");
        setAudioBackend(std::make_unique<RecordingAudio>());
        return false;
    }
    setAudioBackend(std::move(audio));
    return true;
}

} // namespace engine::platform
