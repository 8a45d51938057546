// Fuzz harnesses: each takes one input, runs it through a parser or decoder and checks a
// property of the result, aborting (with a line on stderr) when it does not hold. libFuzzer
// drives them in `make fuzz` (libfuzzer_entry.cpp); corpus_test.cpp replays their seed corpora
// (corpus/NAME/) in `make test` with the normal compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

using Harness = void (*)(const uint8_t* data, size_t size);

void script(const uint8_t* data, size_t size);    // runner scripts: parse, format, parse
void options(const uint8_t* data, size_t size);   // runner options, NUL-separated words
void settings(const uint8_t* data, size_t size);  // settings store: load, save, load
void particles(const uint8_t* data, size_t size); // particle descriptions, then a simulation
void picture(const uint8_t* data, size_t size);   // PNG / JPEG: decode, encode, decode

// A broken property: says which and stops, so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* harness, const char* what) {
    std::fprintf(stderr, "fuzz %s: %s\n", harness, what);
    std::abort();
}
#define FUZZ_CHECK(harness, cond)                                                                  \
    do {                                                                                           \
        if (!(cond)) ::fuzz::fail(harness, #cond);                                                 \
    } while (0)

// True when `text` is a message fit for one line: no control bytes, not longer than `limit`.
inline bool isOneLine(const char* text, size_t length, size_t limit) {
    if (length > limit) return false;
    for (size_t i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7f) return false;
    return true;
}

} // namespace fuzz
