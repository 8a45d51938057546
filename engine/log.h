// The log: one line under a tag. Two kinds of line: warnings (what could not be done: a missing
// picture, a bad file) and debug lines (the game's own account of what it does, a line per touch).
// The default sink writes "TAG: line" to stderr, debug lines only while they are shown; tests
// and the runner may install their own, which receives every line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

using LogSink = std::function<void(std::string_view tag, std::string_view line)>;
// An empty sink restores the default.
void setLogSink(LogSink sink);
// Whether the default sink writes debug lines (it does unless told, and again after resetAll;
// the runner shows them with --log). Warnings are always written.
void showDebugLog(bool shown);

// A warning.
void log(std::string_view tag, std::string_view line);
void logf(std::string_view tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// A debug line.
void debugLog(std::string_view tag, std::string_view line);
void debugLogf(std::string_view tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// printf-style formatting into a string (any length).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Outside text fit for one log or message line: at most kMaxQuotedChars of it, the rest shown
// as "...", control and non-ASCII bytes as \xHH, so a bad file cannot flood or garble a line.
constexpr size_t kMaxQuotedChars = 40;
inline std::string printable(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size() && i < kMaxQuotedChars; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > kMaxQuotedChars) out += "...";
    return out;
}

} // namespace engine
