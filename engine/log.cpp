#include "engine/log.h"

#include "engine/context.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace detail {
struct LogState {
    LogSink sink;
    bool debugShown = true; // debug lines on standard error when no sink takes them
};
ENGINE_CONTEXT_PIECE(LogState)
} // namespace detail

namespace {
LogSink& sink() {
    return context().log.get().sink;
}

bool& debugShown() {
    return context().log.get().debugShown;
}

void write(std::string_view tag, std::string_view line, bool debug) {
    if (auto& s = sink()) {
        s(tag, line);
        return;
    }
    if (debug && !debugShown()) return;
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(line.size()), line.data());
}

std::string vformat(const char* fmt, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminator, so 255 characters still fit the buffer while 256 take the
    // second pass. That pass needs args unread, hence the copy above.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}
} // namespace

void setLogSink(LogSink s) {
    sink() = std::move(s);
}

void showDebugLog(bool shown) {
    debugShown() = shown;
}

void log(std::string_view tag, std::string_view line) {
    write(tag, line, false);
}

void logf(std::string_view tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    write(tag, line, false);
}

void debugLog(std::string_view tag, std::string_view line) {
    write(tag, line, true);
}

void debugLogf(std::string_view tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    write(tag, line, true);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

} // namespace engine
