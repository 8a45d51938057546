// Replays each fuzz harness over its seed corpus (and any crash inputs kept beside it): the
// properties of harnesses.h must hold for every file, under the sanitizers of the test build.
#include "harnesses.h"

#include "tests/support/engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Entry {
    const char* name; // also the corpus folder
    fuzz::Harness run;
};
const Entry kHarnesses[] = {
    {"script", fuzz::script},       {"options", fuzz::options}, {"settings", fuzz::settings},
    {"particles", fuzz::particles}, {"picture", fuzz::picture},
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.name;
}

// Each harness on a fresh engine: what one leaves (a log sink, cached descriptions) is gone.
class Corpus : public test_support::FreshEngine, public ::testing::WithParamInterface<Entry> {};

TEST_P(Corpus, EveryFileKeepsTheProperty) {
    const Entry& h = GetParam();
    fs::path dir = fs::path(NAILSPA_SOURCE_DIR) / "tests/fuzz/corpus" / h.name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no seeds in " << dir;
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        h.run(bytes.data(), bytes.size()); // aborts when a property breaks
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, ::testing::ValuesIn(kHarnesses),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
