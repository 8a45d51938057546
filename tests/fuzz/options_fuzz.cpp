// Options: NUL-separated words. Accepted options are within their ranges; a refusal is one short
// printable line.
#include "harnesses.h"
#include "host/runner/options.h"

#include <cmath>
#include <string>
#include <vector>

namespace fuzz {

void options(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    runner::Options o;
    std::string error;
    if (!runner::parseOptions(args, o, error)) {
        FUZZ_CHECK("options", !error.empty());
        FUZZ_CHECK("options", isOneLine(error.data(), error.size(), 300));
        return;
    }
    FUZZ_CHECK("options", o.adRatio >= 0.5f && o.adRatio <= 1);
    FUZZ_CHECK("options", o.width >= 1 && o.width <= 16384 && o.height >= 1 && o.height <= 16384);
}

} // namespace fuzz
