// Web Audio back end: every sound of the asset folders is decoded once by the browser
// (decodeAudioData) when sound is installed, so the first tap plays at once; music and each
// effect play as buffer sources through gain nodes (effect gain, then the effects volume or the
// music volume), all into one analyser before the speakers. Looping buffers loop without a gap:
// the browser's MP3 decoder gives the stream without the encoder's padding.
//
// Browsers start an AudioContext suspended until the user touches the page; it is resumed on
// the first touch, click or key.
#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/platform/platform.h"

#include <emscripten.h>

#include <algorithm>
#include <filesystem>

// clang-format off
EM_JS(int, ns_audio_open, (), {
    const Context = typeof window !== 'undefined' && (window.AudioContext || window.webkitAudioContext);
    if (!Context) return 0;
    const ctx = new Context();
    const a = Module.nsAudio = { ctx: ctx, buffers: new Map(), effects: new Map(), music: null };
    a.analyser = ctx.createAnalyser();
    a.analyser.connect(ctx.destination);
    a.musicGain = ctx.createGain();
    a.effectsGain = ctx.createGain();
    a.musicGain.connect(a.analyser);
    a.effectsGain.connect(a.analyser);
    const resume = () => { if (ctx.state !== 'running') ctx.resume(); };
    for (const name of ['touchstart', 'touchend', 'mousedown', 'keydown'])
        window.addEventListener(name, resume, { capture: true, passive: true });
    // A hidden page gets no animation frames, so the game hears of its background only on its
    // return: the sound stops with the page itself, and comes back with it.
    document.addEventListener('visibilitychange', () => {
        if (document.hidden) {
            a.wasRunning = ctx.state === 'running';
            if (a.wasRunning) ctx.suspend();
        } else if (a.wasRunning) {
            ctx.resume();
        }
    });
    // The buffer of a path, decoded on first use; a promise until then.
    a.buffer = (path) => {
        let b = a.buffers.get(path);
        if (b === undefined) {
            let bytes;
            try { bytes = FS.readFile(path); } catch (e) { return null; }
            b = ctx.decodeAudioData(bytes.slice().buffer).then(
                (decoded) => { a.buffers.set(path, decoded); return decoded; },
                () => { a.buffers.set(path, null); console.warn('audio: cannot decode ' + path); return null; });
            a.buffers.set(path, b);
        }
        return b;
    };
    // Starts a source of `path` now, or as soon as its decoding ends.
    a.start = (path, setUp) => {
        const b = a.buffer(path);
        if (!b) return false;
        const go = (buffer) => { if (buffer) setUp(buffer); };
        if (b instanceof Promise) b.then(go); else go(b);
        return true;
    };
    a.playMusicFrom = (m, offset) => {
        const s = ctx.createBufferSource();
        s.buffer = m.buffer;
        s.loop = m.loop;
        s.connect(a.musicGain);
        s.onended = () => { if (m.source === s && !m.paused) m.ended = true; };
        m.source = s;
        m.offset = offset;
        m.startedAt = ctx.currentTime;
        s.start(0, offset);
    };
    return 1;
});

EM_JS(void, ns_audio_preload, (const char* path), {
    Module.nsAudio.buffer(UTF8ToString(path));
});

EM_JS(int, ns_audio_music, (const char* path, int loop, float volume), {
    const a = Module.nsAudio;
    if (a.music && a.music.source) a.music.source.stop();
    a.musicGain.gain.value = volume;
    const m = a.music = { source: null, loop: !!loop, offset: 0, startedAt: 0, paused: false, ended: false };
    return a.start(UTF8ToString(path), (buffer) => {
        if (a.music !== m) return;
        m.buffer = buffer;
        if (!m.paused) a.playMusicFrom(m, 0);
    }) ? 1 : 0;
});

EM_JS(void, ns_audio_music_control, (int what), {
    // 0 stop, 1 pause, 2 resume
    const a = Module.nsAudio;
    const m = a.music;
    if (!m) return;
    if (what === 0) {
        if (m.source) m.source.stop();
        a.music = null;
    } else if (what === 1 && !m.paused) {
        m.paused = true;
        if (m.source) {
            const played = m.offset + a.ctx.currentTime - m.startedAt;
            m.offset = m.loop ? played % m.buffer.duration : Math.min(played, m.buffer.duration);
            m.source.stop();
            m.source = null;
        }
    } else if (what === 2 && m.paused) {
        m.paused = false;
        if (m.buffer) a.playMusicFrom(m, m.offset);
    }
});

EM_JS(int, ns_audio_music_playing, (), {
    const m = Module.nsAudio.music;
    return m && !m.paused && !m.ended ? 1 : 0;
});

EM_JS(void, ns_audio_music_volume, (float volume), {
    Module.nsAudio.musicGain.gain.value = volume;
});

EM_JS(int, ns_audio_effect, (int id, const char* path, int loop, float pitch, float pan, float gain,
                             float effectsVolume), {
    const a = Module.nsAudio;
    a.effectsGain.gain.value = effectsVolume;
    const e = { source: null, stopped: false };
    a.effects.set(id, e);
    return a.start(UTF8ToString(path), (buffer) => {
        if (e.stopped) return;
        const s = a.ctx.createBufferSource();
        s.buffer = buffer;
        s.loop = !!loop;
        s.playbackRate.value = pitch;
        const g = a.ctx.createGain();
        g.gain.value = gain;
        const p = a.ctx.createStereoPanner();
        p.pan.value = pan;
        s.connect(g).connect(p).connect(a.effectsGain);
        s.onended = () => a.effects.delete(id);
        e.source = s;
        s.start();
    }) ? 1 : 0;
});

EM_JS(void, ns_audio_stop_effect, (int id), {
    // id 0: every effect
    const a = Module.nsAudio;
    const keys = id === 0 ? Array.from(a.effects.keys()) : [id];
    for (const key of keys) {
        const e = a.effects.get(key);
        if (!e) continue;
        e.stopped = true;
        if (e.source) e.source.stop();
        a.effects.delete(key);
    }
});

EM_JS(void, ns_audio_effects_volume, (float volume), {
    Module.nsAudio.effectsGain.gain.value = volume;
});
// clang-format on

namespace engine::platform {
namespace {

constexpr const char* kSoundExtensions[] = {".mp3", ".wav", ".ogg"};

class WebAudio final : public AudioBackend {
public:
    bool playMusic(const std::string&, const std::string& path, bool loop, float volume) override {
        return ns_audio_music(path.c_str(), loop, volume) != 0;
    }
    void stopMusic() override { ns_audio_music_control(0); }
    void pauseMusic() override { ns_audio_music_control(1); }
    void resumeMusic() override { ns_audio_music_control(2); }
    bool isMusicPlaying() const override { return ns_audio_music_playing() != 0; }
    void setMusicVolume(float volume) override { ns_audio_music_volume(volume); }

    EffectId playEffect(const std::string&, const std::string& path, bool loop, float pitch,
                        float pan, float gain, float effectsVolume) override {
        EffectId id = next_++;
        if (!ns_audio_effect(int(id), path.c_str(), loop, pitch, pan, gain, effectsVolume))
            return 0;
        return id;
    }
    void stopEffect(EffectId id) override {
        if (id != 0) ns_audio_stop_effect(int(id));
    }
    void stopAllEffects() override { ns_audio_stop_effect(0); }
    void setEffectsVolume(float volume) override { ns_audio_effects_volume(volume); }

private:
    EffectId next_ = 1;
};

bool isSound(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return std::find(std::begin(kSoundExtensions), std::end(kSoundExtensions), ext) !=
           std::end(kSoundExtensions);
}

} // namespace

bool installAudio() {
    if (!ns_audio_open()) {
        log("audio", "no Web Audio here; sound is recorded, not played");
        setAudioBackend(nullptr);
        return false;
    }
    std::error_code ec;
    for (const std::string& folder : assetSearchPath())
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec) && isSound(entry.path()))
                ns_audio_preload(entry.path().c_str());
    setAudioBackend(std::make_unique<WebAudio>());
    return true;
}

} // namespace engine::platform
