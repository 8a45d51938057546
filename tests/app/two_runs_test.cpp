// Two sessions of the runner in one process play the demo alike, line for line and pixel for
// pixel: the session's teardown (engine::resetAll, and the game's state with its application)
// leaves nothing of the first run to the second. A damaged picture and a damaged particle
// description make the caches that remember a failure speak in the trace.
#include "tests/support/game_fixture.h"

#include "host/runner/runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The first line where `b` differs from `a`, with both versions; "" when they are the same.
std::string firstDifference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool more = bool(std::getline(sa, la)), moreB = bool(std::getline(sb, lb));
        if (!more && !moreB) return "";
        if (more != moreB || la != lb)
            return "line " + std::to_string(n) + ": first run '" + (more ? la : "(end)") +
                   "', second run '" + (moreB ? lb : "(end)") + "'";
    }
}

struct Played {
    int status = -1;
    std::string trace;
    std::map<std::string, std::string> files; // what the run wrote in its folder: name -> bytes
};

class TwoRuns : public test_support::FreshGame {
protected:
    void SetUp() override {
        FreshGame::SetUp();
        root = fs::path(::testing::TempDir()) / ("nailspa_two_runs_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "assets");
        const fs::path pack = fs::path(NAILSPA_BINARY_DIR) / "assets";
        if (!fs::exists(pack / "Drop.png")) GTEST_SKIP() << "needs the generated asset pack";
        for (const auto& e : fs::directory_iterator(pack))
            fs::create_symlink(e.path(), root / "assets" / e.path().filename());
        damage("Drop.png", "\x89PNG\r\n\x1a\n broken");
        damage("cloth_stars.plist", "<plist><dict><key>maxParticles</key>");
    }
    void TearDown() override {
        FreshGame::TearDown();
        if (!HasFailure()) fs::remove_all(root);
    }
    void damage(const std::string& asset, const std::string& bytes) const {
        fs::remove(root / "assets" / asset);
        std::ofstream(root / "assets" / asset, std::ios::binary) << bytes;
    }

    // `nailspa --headless --no-host --trace ...` on tools/demo.script, in process, in the folder
    // `name` (where its shots go) with the same writable directory each time, emptied first.
    Played play(const std::string& name) const {
        const fs::path dir = root / name;
        fs::create_directories(dir);
        fs::remove_all(root / "writable");
        std::vector<std::string> args = {"nailspa",    "--headless",
                                         "--no-host",  "--trace",
                                         "--assets",   (root / "assets").string(),
                                         "--writable", (root / "writable").string(),
                                         "--script",   NAILSPA_SOURCE_DIR "/tools/demo.script"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        // The trace goes to standard output: into a file for the length of the run.
        const fs::path here = fs::current_path();
        fs::current_path(dir);
        std::fflush(stdout);
        const int saved = ::dup(1);
        const int out = ::open("trace.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::close(out);
        Played p;
        p.status = runner::runMain(int(args.size()), argv.data());
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
        fs::current_path(here);

        p.trace = readText(dir / "trace.txt");
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename() != "trace.txt")
                p.files[e.path().filename().string()] = readText(e.path());
        return p;
    }

    fs::path root;
};

TEST_F(TwoRuns, ASecondSessionInTheProcessPlaysTheDemoAsTheFirst) {
    const Played first = play("first");
    const Played second = play("second");
    ASSERT_EQ(first.status, 0) << first.trace;
    EXPECT_EQ(second.status, 0);
    // The damaged files were met, and logged by each run.
    EXPECT_NE(first.trace.find("cannot load picture " + (root / "assets/Drop.png").string()),
              std::string::npos)
        << first.trace;
    EXPECT_NE(first.trace.find("particle description cloth_stars.plist"), std::string::npos);
    EXPECT_EQ(firstDifference(first.trace, second.trace), "");
    EXPECT_GT(first.files.size(), 10u); // the demo's shots and sheet
    for (const auto& [file, bytes] : first.files) {
        SCOPED_TRACE(file);
        auto it = second.files.find(file);
        ASSERT_NE(it, second.files.end());
        EXPECT_TRUE(it->second == bytes) << "the second run's picture differs";
    }
}

} // namespace
