// Records the input of a session as a script that replays it frame for frame.
#pragma once

#include "host/runner/script.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

class Recorder {
public:
    // The session's seed and window size, named in the script's first line: a replay needs
    // the same ones.
    void setSession(uint32_t seed, int width, int height) {
        seed_ = seed;
        width_ = width;
        height_ = height;
    }
    // An input command delivered before frame `frame` was stepped.
    void note(uint64_t frame, Command command);
    // The script: each command preceded by the wait since the previous one, then a wait up
    // to `endFrame` so that the replay runs as long as the session did.
    std::string script(uint64_t endFrame) const;
    // Writes script(endFrame) to `path`; false when the file cannot be written.
    bool save(const std::string& path, uint64_t endFrame) const;

private:
    struct Entry {
        uint64_t frame;
        Command command;
    };
    std::vector<Entry> entries_;
    uint32_t seed_ = 1;
    int width_ = 768, height_ = 1024;
};

} // namespace runner
