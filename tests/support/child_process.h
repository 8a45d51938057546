// The end-to-end tests' way of playing a program: as a child process in a folder of its own,
// with what it printed collected. No shell is involved, so no argument needs quoting.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ChildOutcome {
    int status = -1; // exit status; 128 + the signal for a killed child; -1 when it did not start
    std::string out, err;
    std::string all() const { return out + err; }
};

// Runs `argv` (argv[0] is looked up on PATH when it has no slash) in the folder `dir`, standard
// input from /dev/null, standard output and error through the files dir/stdout and dir/stderr.
ChildOutcome runChild(std::vector<std::string> argv, const std::filesystem::path& dir);

std::string readText(const std::filesystem::path& p);
void writeText(const std::filesystem::path& p, const std::string& text);

// One line of the runner's trace: the simulated time, then the event.
struct TraceLine {
    double time;
    std::string text;
};
// The trace lines of the runner's standard output. Lines that do not start with a time (the Java
// host stand-in's own prints) are passed over.
std::vector<TraceLine> traceLines(const std::string& out);

} // namespace test_support
