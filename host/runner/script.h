// Runner scripts: one command a line; blank lines and lines starting with '#' are ignored.
// Positions are design units (origin bottom left); times are seconds of simulated time,
// played as frames of 1/60 s.
//
//   wait S | tap X Y | down X Y [ID] | move X Y [ID] | up X Y [ID] | drag X1 Y1 X2 Y2 S
//   key back | key N | key LETTER | background | foreground | shot FILE | dump FILE | sheet FILE
//   windowshot FILE | capture DIR
// A key may carry modifiers before it: key ctrl+z, key ctrl+shift+z (engine::kKeyCtrl, kKeyShift).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runner {

constexpr int kMaxTouchId = 99;

enum class CommandKind {
    Wait,
    Tap,
    Down,
    Move,
    Up,
    Drag,
    Key,
    Background,
    Foreground,
    Shot,
    WindowShot,
    Dump,
    Sheet,
    Capture
};

struct Command {
    CommandKind kind = CommandKind::Wait;
    int line = 0;       // 1-based line in the script, for messages
    int64_t frames = 0; // wait, drag: the duration in frames
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int touchId = 0;
    int keyCode = 0;
    std::string file; // shot, windowshot, dump, sheet, capture
    bool operator==(const Command&) const = default;
};

// Frames for a duration in seconds, rounded to the nearest frame.
int64_t framesFor(double seconds);

// Parses a whole script. On the first bad line returns false with `error` set to
// "FILE:LINE: reason".
bool parseScript(std::string_view text, const std::string& fileName, std::vector<Command>& out,
                 std::string& error);
// Reads and parses a script file; an unreadable file is reported as "FILE: reason".
bool loadScript(const std::string& path, std::vector<Command>& out, std::string& error);

// One command as a script line (no newline) that parses back to the same command.
std::string formatCommand(const Command& c);

} // namespace runner
