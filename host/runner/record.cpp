/*
 * Stores commands under absolute frame numbers and turns these into relative waits when the script
 * text is built.
 */
#include "host/runner/record.h"

#include <cstdio>

namespace runner {

void Recorder::note(uint64_t frame, Command command) {
    command.line = 0;
    entries_.push_back({frame, std::move(command)});
}

std::string Recorder::script(uint64_t endFrame) const {
    std::string out = "# recorded by nailspa --record; replay with: --script FILE --seed " +
                      std::to_string(seed_) + " --size " + std::to_string(width_) + "x" +
                      std::to_string(height_) + "\n";
    uint64_t at = 0;
    auto waitUntil = [&](uint64_t frame) {
        // Commands of the same frame get no wait between them, and the unsigned subtraction below
        // cannot wrap. Commands at frames 5, 5 and 8 with the end at 10 give waits of 5, 3 and 2.
        if (frame <= at) return;
        Command wait;
        wait.kind = CommandKind::Wait;
        wait.frames = static_cast<int64_t>(frame - at);
        out += formatCommand(wait) + "\n";
        at = frame;
    };
    for (const Entry& e : entries_) {
        waitUntil(e.frame);
        out += formatCommand(e.command) + "\n";
    }
    waitUntil(endFrame);
    return out;
}

bool Recorder::save(const std::string& path, uint64_t endFrame) const {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::string text = script(endFrame);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose() comes first so that the file is closed even after a short write; it also flushes,
    // so its failure counts too.
    return std::fclose(f) == 0 && ok;
}

} // namespace runner
