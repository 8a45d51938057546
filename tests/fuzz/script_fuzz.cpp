// Scripts: whatever parses formats back to text that parses to the same commands; whatever
// does not gives one short printable line.
#include "harnesses.h"
#include "host/runner/script.h"

#include <string>
#include <vector>

namespace fuzz {

void script(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<runner::Command> commands;
    std::string error;
    if (!runner::parseScript(text, "f", commands, error)) {
        // "f:LINE: " and a reason quoting at most a few cut words.
        FUZZ_CHECK("script", !error.empty());
        FUZZ_CHECK("script", isOneLine(error.data(), error.size(), 400));
        return;
    }
    std::string formatted;
    for (const runner::Command& c : commands) {
        // File names are the rest of their line, kept as written (newlines cannot be in them).
        formatted += runner::formatCommand(c) + "\n";
    }
    std::vector<runner::Command> again;
    FUZZ_CHECK("script", runner::parseScript(formatted, "f", again, error));
    FUZZ_CHECK("script", again.size() == commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        runner::Command want = commands[i];
        want.line = again[i].line;
        FUZZ_CHECK("script", again[i] == want);
    }
}

} // namespace fuzz
