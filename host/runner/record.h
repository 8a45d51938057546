// Records the input of a session as a script that replays it frame for frame.
#pragma once

#include "host/runner/script.h"

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

class Recorder {
public:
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
};

} // namespace runner
