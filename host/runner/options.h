// Command-line options of the `nailspa` runner.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace runner {

// What draws a window's frames: the GPU renderer (engine/gpu_renderer.h) or the compositor.
enum class Renderer { Gpu, Software };

struct Options {
    bool headless = false;
    std::string script; // empty: no script
    bool trace = false;
    bool log = false;             // the game's debug log on standard error
    std::optional<uint32_t> seed; // unset: the clock with a window, 1 headless
    int width = 768, height = 1024;
    bool sizeGiven = false; // --size was given; else a window fits the display
    std::string assets;     // empty: the generated pack beside the executable
    std::string writable;   // empty: $XDG_DATA_HOME/nailspa, else ~/.local/share/nailspa
    bool noHost = false;
    float adRatio = 1.0f;
    std::string record;                // empty: do not record
    Renderer renderer = Renderer::Gpu; // headless runs always use the compositor
    bool help = false;
};

// Parses argv[1..]. Returns false with a one-line `error` for an unknown option, a missing or
// malformed value, or a stray argument.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);

// The --help text.
const char* usage();

// Default writable directory from the environment, "" when neither variable is set.
std::string defaultWritableDir();

} // namespace runner
