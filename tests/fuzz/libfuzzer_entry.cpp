// libFuzzer's entry point for one harness, chosen at build time (NAILSPA_FUZZ_HARNESS).
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::NAILSPA_FUZZ_HARNESS(data, size);
    return 0;
}
