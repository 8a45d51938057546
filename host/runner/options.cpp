/*
 * Turns the runner's argument list into an Options value, and supplies the help text and the
 * fallback writable folder. parseOptions walks the arguments once, left to right, with small
 * lambdas that share the current name, value and index, so `--name value` and `--name=value` end
 * in the same checks. It stops at the first bad argument with the message in `error`; `out` may
 * then be partly filled, so use it only after a true result. Paths are stored as given, without
 * looking at the disk.
 */
#include "host/runner/options.h"

#include "engine/log.h"
#include "host/runner/number.h"

#include <cstdlib>

namespace runner {
namespace {

// At four bytes a pixel, a 16384x16384 frame takes 2^30 bytes, which still fits a signed 32-bit
// int.
constexpr int kMaxWindowSide = 16384;
constexpr float kLeastAdRatio = 0.5f; // a banner takes at most half the screen

// Splits at the first 'x', so in "768x1024x2" the height text is "1024x2" and parseInt refuses it,
// as it does the empty side of "x1024". `w` and `h` are written only once both sides have passed.
bool parseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    long long a = 0, b = 0;
    if (!parseInt(s.substr(0, x), a) || !parseInt(s.substr(x + 1), b)) return false;
    if (a < 1 || b < 1 || a > kMaxWindowSide || b > kMaxWindowSide) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

} // namespace

// The defaults and limits quoted here are plain text: a change to Options' initial values or to
// kLeastAdRatio has to be repeated by hand.
const char* usage() {
    // README's option block is this text, line for line (tests/runner/parse_test.cpp checks it).
    return R"(usage: nailspa [options]
  --headless          no window: simulated time, 60 frames a simulated second, as fast as possible
  --script FILE       play the commands of FILE; with a window they play in real time
  --trace             print the trace on standard output
  --log               print the game's debug log on standard error (warnings are always printed)
  --seed N            seed of the random source (default: the clock with a window, 1 headless)
  --size WxH          window size in pixels (default: a window of the design's shape within 90 %
                      of the display's usable height; headless 768x1024); wider than tall gives
                      the 1024x768 design; frames are composed at the window's pixel size, so a
                      large window is sharp
  --assets DIR        the asset folder (default: the generated placeholder pack)
  --writable DIR      the writable directory (default: $XDG_DATA_HOME/nailspa, else
                      ~/.local/share/nailspa)
  --no-host           run without the Java host: all four host methods are missing
  --ad-ratio R        what the Java host stand-in answers to getAdScaleRatio, in [0.5, 1]
                      (default 1.0)
  --record FILE       write this session's input as a script that --script replays exactly
  --renderer gpu|software
                      what draws a window's frames (default gpu: OpenGL ES 3 or GL 3.3, else
                      the software compositor, with one log line); headless runs and shots use
                      the software compositor
  --help              this text
)";
}

bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error) {
    // Drops whatever the caller's object held, so options not given end at their defaults.
    out = Options{};
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Only the first '=' splits, so `--record=a=b` gives the value "a=b". An argument without
        // the leading "--" stays whole.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            // Kept apart from `value` because `--script=` has an empty value, yet must not swallow
            // the next argument.
            inlineValue = true;
        }
        auto flag = [&](bool& field) {
            if (inlineValue) {
                error = name + " takes no value";
                return false;
            }
            field = true;
            return true;
        };
        // Advances the loop's own `i`, so the value is not parsed again as an option; call it once
        // per option. The next argument is taken whatever it looks like: `--seed -5` reaches the
        // range check, and `--script --trace` names a script "--trace".
        auto take = [&]() {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        // Empty is refused because an empty string in Options means "not given".
        auto text = [&](std::string& field) {
            if (!take()) return false;
            if (value.empty()) {
                error = name + " needs a non-empty value";
                return false;
            }
            field = value;
            return true;
        };

        // A repeated option overwrites the earlier one: `--seed 1 --seed 2` leaves 2.
        bool ok = true;
        if (name == "--headless") {
            ok = flag(out.headless);
        } else if (name == "--trace") {
            ok = flag(out.trace);
        } else if (name == "--log") {
            ok = flag(out.log);
        } else if (name == "--no-host") {
            ok = flag(out.noHost);
        } else if (name == "--help" || name == "-h") {
            ok = flag(out.help);
        } else if (name == "--script") {
            ok = text(out.script);
        } else if (name == "--assets") {
            ok = text(out.assets);
        } else if (name == "--writable") {
            ok = text(out.writable);
        } else if (name == "--record") {
            ok = text(out.record);
        } else if (name == "--seed") {
            long long n = 0;
            ok = take();
            // `n` is wider than the seed, so 4294967296 is seen and refused here instead of
            // wrapping to 0 in the cast.
            if (ok && (!parseInt(value, n) || n < 0 || n > 0xffffffffLL)) {
                error = "--seed expects a whole number from 0 to 4294967295, not '" +
                        engine::printable(value) + "'";
                ok = false;
            }
            if (ok) out.seed = static_cast<uint32_t>(n);
        } else if (name == "--size") {
            ok = take();
            // Recorded separately because `--size 768x1024` equals the default, yet must stop a
            // window from being fitted to the display.
            out.sizeGiven = ok;
            if (ok && !parseSize(value, out.width, out.height)) {
                error = "--size expects WxH in pixels (each 1 to " +
                        std::to_string(kMaxWindowSide) + "), e.g. 768x1024, not '" +
                        engine::printable(value) + "'";
                ok = false;
            }
        } else if (name == "--renderer") {
            ok = take();
            // Each branch tests `ok` so that a missing value keeps the message take() has set.
            if (ok && value == "gpu")
                out.renderer = Renderer::Gpu;
            else if (ok && value == "software")
                out.renderer = Renderer::Software;
            else if (ok) {
                error =
                    "--renderer expects gpu or software, not '" + engine::printable(value) + "'";
                ok = false;
            }
        } else if (name == "--ad-ratio") {
            ok = take();
            // A scale that leaves room for a banner of at most half the screen; the game takes
            // other answers as 1.0.
            if (ok && (!parseFloat(value, out.adRatio) || !(out.adRatio >= kLeastAdRatio) ||
                       out.adRatio > 1)) {
                error = "--ad-ratio expects a number from 0.5 to 1, e.g. 0.9, not '" +
                        engine::printable(value) + "'";
                ok = false;
            }
        } else if (name.rfind("-", 0) == 0) {
            error = "unknown option '" + engine::printable(name) + "'";
            ok = false;
        } else {
            error = "unexpected argument '" + engine::printable(name) + "'";
            ok = false;
        }
        // Returning at once keeps the first error from being overwritten by a later argument's.
        if (!ok) return false;
    }
    return true;
}

// A variable set to the empty string counts as unset. With HOME=/root alone the result is
// /root/.local/share/nailspa; the path is only composed here, not created.
std::string defaultWritableDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/nailspa";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/nailspa";
    return "";
}

} // namespace runner
