/*
 * Gives each test a private folder in which the game runs as a child process. The constructor
 * links the asset pack into it, a test may then swap single assets, and play stores its script
 * there before handing over to run.
 */
#include "run.h"

#include <unistd.h>

namespace hardening {

const char* const kToSpa = "wait 4.5\ntap 377 524\nwait 3.5\ndump end.txt\n";
const char* const kToDecoration = "wait 4.5\ntap 377 524\nwait 3.5\ntap 708 898\nwait 3.5\n";

// The search resumes one character after each match, so overlaps count: "aa" occurs twice in
// "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

Scratch::Scratch(const std::string& name) {
    dir_ = fs::path(::testing::TempDir()) /
           ("nailspa_hardening_" + name + "_" + std::to_string(::getpid()));
    // Process ids recur, so a kept folder may already have this name.
    fs::remove_all(dir_);
    fs::create_directories(assets());
    for (const auto& e : fs::directory_iterator(fs::path(NAILSPA_BINARY_DIR) / "assets"))
        fs::create_symlink(e.path(), assets() / e.path().filename());
}

Scratch::~Scratch() {
    // A failed test leaves its folder behind even without keep().
    if (!keep_ && !::testing::Test::HasFailure()) fs::remove_all(dir_);
}

fs::path Scratch::packFile(const std::string& name) {
    return fs::path(NAILSPA_BINARY_DIR) / "assets" / name;
}

void Scratch::replaceAsset(const std::string& name, const std::string& bytes) {
    // The entry is a link into the pack; writing through it would overwrite the pack's own file.
    fs::remove(assets() / name);
    writeText(assets() / name, bytes);
}

Outcome Scratch::run(std::vector<std::string> args) const {
    std::vector<std::string> argv = {fs::path(NAILSPA_BINARY_DIR) / "nailspa",
                                     "--headless",
                                     "--no-host",
                                     "--trace",
                                     "--assets",
                                     assets(),
                                     "--writable",
                                     writable()};
    argv.insert(argv.end(), args.begin(), args.end());
    return test_support::runChild(std::move(argv), dir_);
}

Outcome Scratch::play(const std::string& script, std::vector<std::string> args) const {
    writeText(path("play.script"), script);
    args.insert(args.begin(), {"--script", path("play.script").string()});
    return run(args);
}

} // namespace hardening
