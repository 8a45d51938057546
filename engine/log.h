// Debug log: one line under a tag. The default sink writes "TAG: line" to stderr; tests and the
// runner may install their own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

using LogSink = std::function<void(std::string_view tag, std::string_view line)>;
// An empty sink restores the default.
void setLogSink(LogSink sink);

void log(std::string_view tag, std::string_view line);
void logf(std::string_view tag, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// printf-style formatting into a string (any length).
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
