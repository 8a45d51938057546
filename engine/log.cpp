#include "engine/log.h"

#include "engine/context.h"

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace detail {
struct LogState {
    LogSink sink;
};
ENGINE_CONTEXT_PIECE(LogState)
} // namespace detail

namespace {
LogSink& sink() {
    return context().log.get().sink;
}

std::string vformat(const char* fmt, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}
} // namespace

void setLogSink(LogSink s) {
    sink() = std::move(s);
}

void log(std::string_view tag, std::string_view line) {
    if (auto& s = sink()) {
        s(tag, line);
        return;
    }
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(tag.size()), tag.data(),
                 static_cast<int>(line.size()), line.data());
}

void logf(std::string_view tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    log(tag, line);
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

} // namespace engine
