// The runner's trace: one line per engine, audio, host and log event on an output stream, each
// starting with the simulated time ("%.3f ").
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace runner {

class Trace {
public:
    using Clock = std::function<double()>;

    // Hooks every observer; lines go to `out` (not owned). Log lines are traced too (and no
    // longer go to the default log sink).
    void install(std::FILE* out, Clock clock);
    // Removes every hook this trace installed.
    void uninstall();
    ~Trace() { uninstall(); }

    void line(const std::string& text);

private:
    std::FILE* out_ = nullptr;
    Clock clock_;
};

} // namespace runner
