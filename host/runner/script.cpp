/*
 * Turns script text into Command records and back. loadScript reads a bounded amount of text and
 * hands it to parseScript, which cuts it into lines and passes those that are neither blank nor
 * comments to parseLine. The parsing helpers return an empty string for success and otherwise the
 * reason, to which parseScript adds the file name and line number. formatCommand goes the other
 * way, so a change to a command's syntax belongs in both.
 */
#include "host/runner/script.h"

#include "engine/director.h"
#include "engine/input.h"
#include "engine/log.h"
#include "host/runner/number.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace runner {
namespace {

// The message in parseLine spells this limit out as 86400, so the two change together.
constexpr double kMaxSeconds = 24 * 3600; // a day of simulated time is plenty for one command
// Hours of recorded play are a few megabytes; more is not a script (or is /dev/zero).
constexpr size_t kMaxScriptBytes = size_t(64) << 20;

// Concatenation that keeps GCC 12's -Wrestrict false positive on `"..." + std::string` away.
std::string cat(std::initializer_list<std::string_view> parts) {
    std::string s;
    for (std::string_view p : parts) s.append(p);
    return s;
}

// The views point into the text of `s` and must not outlive it. Runs of blanks separate once, so
// no empty word is returned.
std::vector<std::string_view> splitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        if (i > start) words.push_back(s.substr(start, i - start));
    }
    return words;
}

// Carriage return is in the set so that lines ending in CR LF parse like those ending in LF.
std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Writes enough digits for framesFor to get the same count back. Four decimals are off by at most
// 0.00005 s, or 0.003 of a frame: 1 frame is written 0.0167, and 0.0167 * 60 = 1.002 rounds to 1.
std::string seconds(int64_t frames) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(frames) / engine::kFramesPerSecond);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // The point stops the loop above, so 600 frames go from 10.0000 to "10." and then to 10,
    // keeping the zero that counts.
    if (s.back() == '.') s.pop_back();
    return s;
}

// A key: "back", a letter (its capital's code) or a code, after any of "ctrl+" and "shift+".
std::string parseKey(std::string_view word, int& code) {
    std::string_view rest = word;
    int modifiers = 0;
    for (;;) {
        // Each modifier is taken once, in either order. A repeated one stays in `rest` and fails
        // the checks below, so ctrl+ctrl+z is refused.
        if (rest.starts_with("ctrl+") && !(modifiers & engine::kKeyCtrl)) {
            modifiers |= engine::kKeyCtrl;
            rest.remove_prefix(5);
        } else if (rest.starts_with("shift+") && !(modifiers & engine::kKeyShift)) {
            modifiers |= engine::kKeyShift;
            rest.remove_prefix(6);
        } else {
            break;
        }
    }
    int base = 0;
    // `z` and `90` both give 90, while a capital letter is not taken as a letter. Plain codes must
    // stay below kKeyCtrl, or they would run into the modifier bits added at the end.
    if (rest == "back")
        base = engine::kKeyBack;
    else if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z')
        base = rest[0] - 'a' + 'A';
    else if (!parseInt(rest, base) || base < 0 || base >= engine::kKeyCtrl)
        return cat({"'", engine::printable(word),
                    "' is not 'back', a letter or a key code (0 to 65535), after ctrl+ or "
                    "shift+"});
    code = base | modifiers;
    return "";
}

// Inverse of parseKey. Codes 65 to 90 are written as lower-case letters, so `key 65` comes back as
// `key a`, which parses to the same code.
std::string formatKey(int code) {
    std::string s;
    if (code & engine::kKeyCtrl) s += "ctrl+";
    if (code & engine::kKeyShift) s += "shift+";
    const int base = code & ~engine::kKeyModifiers;
    if (base == engine::kKeyBack)
        s += "back";
    else if (base >= 'A' && base <= 'Z')
        s += char(base - 'A' + 'a');
    else
        s += std::to_string(base);
    return s;
}

// Parses one non-comment line; returns "" on success or the reason it is bad.
std::string parseLine(std::string_view line, Command& c) {
    // The caller passes a trimmed line that is not empty, so w[0] exists and begins at offset 0 of
    // `line`; the file commands below rely on that offset too.
    std::vector<std::string_view> w = splitWords(line);
    std::string_view name = w[0];
    size_t nargs = w.size() - 1;

    auto floats = [&](size_t first, size_t count, float* dst[]) -> std::string {
        for (size_t i = 0; i < count; ++i)
            if (!parseFloat(w[first + i], *dst[i]))
                return cat({"'", engine::printable(w[first + i]), "' is not a number"});
        return "";
    };
    auto duration = [&](std::string_view word, int64_t& frames) -> std::string {
        float s = 0;
        if (!parseFloat(word, s) || s < 0 || s > kMaxSeconds)
            return cat(
                {"'", engine::printable(word), "' is not a duration in seconds (0 to 86400)"});
        frames = framesFor(s);
        return "";
    };
    auto usageOf = [&](const char* form) { return cat({name, " takes ", form}); };

    if (name == "wait") {
        c.kind = CommandKind::Wait;
        if (nargs != 1) return usageOf("S");
        return duration(w[1], c.frames);
    }
    if (name == "tap") {
        c.kind = CommandKind::Tap;
        if (nargs != 2) return usageOf("X Y");
        float* dst[] = {&c.x, &c.y};
        return floats(1, 2, dst);
    }
    if (name == "down" || name == "move" || name == "up") {
        c.kind = name == "down"   ? CommandKind::Down
                 : name == "move" ? CommandKind::Move
                                  : CommandKind::Up;
        if (nargs != 2 && nargs != 3) return usageOf("X Y [ID]");
        float* dst[] = {&c.x, &c.y};
        if (std::string e = floats(1, 2, dst); !e.empty()) return e;
        // Without an id, touchId keeps its default of 0, which is also the value formatCommand
        // leaves out.
        if (nargs == 3 && (!parseInt(w[3], c.touchId) || c.touchId < 0 || c.touchId > kMaxTouchId))
            return cat({"'", engine::printable(w[3]), "' is not a touch id (0 to ",
                        std::to_string(kMaxTouchId), ")"});
        return "";
    }
    if (name == "drag") {
        c.kind = CommandKind::Drag;
        if (nargs != 5) return usageOf("X1 Y1 X2 Y2 S");
        float* dst[] = {&c.x, &c.y, &c.x2, &c.y2};
        if (std::string e = floats(1, 4, dst); !e.empty()) return e;
        return duration(w[5], c.frames);
    }
    if (name == "key") {
        c.kind = CommandKind::Key;
        if (nargs != 1) return usageOf("back, a letter or a key code, after ctrl+ or shift+");
        return parseKey(w[1], c.keyCode);
    }
    if (name == "background" || name == "foreground") {
        c.kind = name == "background" ? CommandKind::Background : CommandKind::Foreground;
        if (nargs != 0) return cat({name, " takes no arguments"});
        return "";
    }
    if (name == "shot" || name == "windowshot" || name == "dump" || name == "sheet" ||
        name == "capture") {
        c.kind = name == "shot"         ? CommandKind::Shot
                 : name == "windowshot" ? CommandKind::WindowShot
                 : name == "dump"       ? CommandKind::Dump
                 : name == "sheet"      ? CommandKind::Sheet
                                        : CommandKind::Capture;
        // The word count only shows that a name is present. `shot my  file.png` keeps both inner
        // spaces, and a # after the first column belongs to the name, since it starts a comment
        // only at the start of a line.
        if (nargs == 0) return usageOf(c.kind == CommandKind::Capture ? "DIR" : "FILE");
        // The file name is the rest of the line, so names with spaces work.
        c.file = std::string(trim(line.substr(name.size())));
        return "";
    }
    return cat({"unknown command '", engine::printable(name), "'"});
}

} // namespace

// Halves round away from zero. 0.01 s is 0.6 of a frame and becomes 1, but 0.008 s is 0.48 and
// becomes 0, so a short positive duration can come out as no frames.
int64_t framesFor(double seconds) {
    return std::llround(seconds * engine::kFramesPerSecond);
}

bool parseScript(std::string_view text, const std::string& fileName, std::vector<Command>& out,
                 std::string& error) {
    out.clear();
    int lineNo = 0;
    size_t pos = 0;
    // The test is <= because a text that is empty or ends in a newline still has a last empty line
    // at pos == size, which substr accepts. Without a newline, nl becomes the size, so pos ends
    // one past it and the loop stops.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        Command c;
        c.line = lineNo;
        // The commands before the bad line are still in `out` on failure, so it is a whole script
        // only when the result is true.
        if (std::string reason = parseLine(line, c); !reason.empty()) {
            error = cat({fileName, ":", std::to_string(lineNo), ": ", reason});
            return false;
        }
        out.push_back(std::move(c));
    }
    return true;
}

bool loadScript(const std::string& path, std::vector<Command>& out, std::string& error) {
    // Pipes and /dev/stdin are fine; a folder is not, and nothing is read without bound.
    std::error_code ec;
    // On Linux a folder can be opened as a stream and fails only when read, so it is told apart
    // here. A path that does not exist gives false without throwing and is reported by the open
    // below.
    if (std::filesystem::is_directory(path, ec)) {
        error = cat({path, ": is a folder, not a script file"});
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = cat({path, ": cannot read the script file"});
        return false;
    }
    std::string text;
    char buf[65536];
    // The last block is usually short: read then fails but gcount is positive, so the block is
    // still taken, and the next pass ends the loop with 0.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        if (text.size() + size_t(in.gcount()) > kMaxScriptBytes) {
            error = cat({path, ": larger than ", std::to_string(kMaxScriptBytes >> 20),
                         " MB, not a script file"});
            return false;
        }
        text.append(buf, size_t(in.gcount()));
    }
    // Reaching the end of the input sets only eofbit and failbit. badbit means that reading itself
    // failed, and a script cut short must not be parsed as if it were whole.
    if (in.bad()) {
        error = cat({path, ": cannot read the script file"});
        return false;
    }
    return parseScript(text, path, out, error);
}

std::string formatCommand(const Command& c) {
    auto at = [&](std::string_view name) {
        std::string s = cat({name, " ", formatFloat(c.x), " ", formatFloat(c.y)});
        if (c.touchId != 0) s += cat({" ", std::to_string(c.touchId)});
        return s;
    };
    switch (c.kind) {
    case CommandKind::Wait:
        return cat({"wait ", seconds(c.frames)});
    case CommandKind::Tap:
        return cat({"tap ", formatFloat(c.x), " ", formatFloat(c.y)});
    case CommandKind::Down:
        return at("down");
    case CommandKind::Move:
        return at("move");
    case CommandKind::Up:
        return at("up");
    case CommandKind::Drag:
        return cat({"drag ", formatFloat(c.x), " ", formatFloat(c.y), " ", formatFloat(c.x2), " ",
                    formatFloat(c.y2), " ", seconds(c.frames)});
    case CommandKind::Key:
        return cat({"key ", formatKey(c.keyCode)});
    case CommandKind::Background:
        return "background";
    case CommandKind::Foreground:
        return "foreground";
    case CommandKind::Shot:
        return cat({"shot ", c.file});
    case CommandKind::WindowShot:
        return cat({"windowshot ", c.file});
    case CommandKind::Dump:
        return cat({"dump ", c.file});
    case CommandKind::Sheet:
        return cat({"sheet ", c.file});
    case CommandKind::Capture:
        return cat({"capture ", c.file});
    }
    return "";
}

} // namespace runner
