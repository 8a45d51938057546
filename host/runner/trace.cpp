/*
 * Turns engine, audio, host and log callbacks into timestamped text lines. install stores the
 * stream and clock, then sets lambdas that all end in Trace::line; uninstall puts empty observers
 * back. The lambdas hold this, so an installed Trace must stay at its address until uninstall,
 * which the destructor also calls.
 */
#include "host/runner/trace.h"

#include "engine/audio.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/observer.h"
#include "host/runner/dump.h"

namespace runner {
namespace {

// Screens and overlays are layers; sprites, labels and the scenes themselves are left out.
bool isTracedLayer(const engine::Node* node) {
    // A null node gives false, as dynamic_cast passes null through. The second cast is needed for
    // scenes that are layers too.
    return dynamic_cast<const engine::Layer*>(node) && !dynamic_cast<const engine::Scene*>(node);
}

} // namespace

void Trace::line(const std::string& text) {
    // Without a stream, before install or after uninstall, lines are dropped. A missing clock
    // prints as 0.000.
    if (!out_) return;
    std::fprintf(out_, "%.3f %s\n", clock_ ? clock_() : 0.0, text.c_str());
}

void Trace::install(std::FILE* out, Clock clock) {
    out_ = out;
    clock_ = std::move(clock);

    engine::EngineObserver& o = engine::observer();
    o.sceneRun = [this](engine::Scene* s) { line("run " + sceneName(s)); };
    o.sceneReplace = [this](engine::Scene* s, float fade) {
        line("replace " + sceneName(s) + " " + formatNumber(fade > 0 ? fade : 0));
    };
    o.childAdded = [this](engine::Node* child, engine::Node* parent, int z, int tag) {
        // Both ends must be traced layers, so a layer put straight into a scene gives no add line.
        if (!isTracedLayer(child) || !isTracedLayer(parent)) return;
        line("add " + nodeClassName(child) + " " + nodeClassName(parent) +
             " z=" + std::to_string(z) + " tag=" + std::to_string(tag));
    };
    o.childRemoved = [this](engine::Node* child, engine::Node* parent) {
        if (!isTracedLayer(child) || !isTracedLayer(parent)) return;
        line("remove " + nodeClassName(child));
    };
    o.dispatcherEnabled = [this](bool on) { line(on ? "input on" : "input off"); };
    o.engineEnded = [this] { line("end"); };

    engine::AudioObserver audio;
    audio.musicStarted = [this](const std::string& file, bool loop) {
        line("music " + file + (loop ? " loop" : " once"));
    };
    audio.effectStarted = [this](const std::string& file) { line("effect " + file); };
    audio.volumeSet = [this](float music, float effects) {
        line("volume music=" + formatNumber(music) + " effects=" + formatNumber(effects));
    };
    engine::setAudioObserver(std::move(audio));

    engine::HostObserver host;
    host.called = [this](const std::string& method, const std::string& arg) {
        line("host " + method + (arg.empty() ? "" : " " + arg));
    };
    host.missing = [this](const std::string& method) { line("missing " + method); };
    engine::setHostObserver(std::move(host));

    engine::setLogSink(
        [this](std::string_view, std::string_view text) { line("log " + std::string(text)); });
}

void Trace::uninstall() {
    // A Trace that is not installed must not clear hooks set by someone else; this also makes a
    // second call harmless.
    if (!out_) return;
    engine::observer() = engine::EngineObserver{};
    engine::setAudioObserver({});
    engine::setHostObserver({});
    engine::setLogSink({});
    // Flushed but not closed, because the stream belongs to the caller.
    std::fflush(out_);
    out_ = nullptr;
}

} // namespace runner
