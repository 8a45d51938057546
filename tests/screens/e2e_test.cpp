// The screens end to end: `nailspa --headless` on the scripts of e2e/, checked on the trace.
// Expectations are trace lines (without their time) that must appear in this order; a time
// >= 0 must match within a frame.
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Line = test_support::TraceLine;

// Runs the real program as a child process on a named script and judges it by its exit status, its
// trace and the files it leaves. The fixture's play() builds the command line, waits for the
// outcome and packs it into a Played. The tests then use expectInOrder() for the sequence of
// events and count() for how often something happened, because the order check lets extra lines
// pass. TearDown() removes the run directories of tests that succeeded.
struct Expect {
    double time; // < 0: any time
    std::string text;
};

// The outcome of one run. dir is still there after the child has ended, so a test can read the
// files written into it.
struct Played {
    int status = -1;
    std::vector<Line> trace;
    std::string err;
    fs::path dir;

    // Counts lines whose whole text is equal, at any time; a line that merely contains the text
    // does not count.
    int count(const std::string& text) const {
        int n = 0;
        for (const Line& l : trace) n += l.text == text;
        return n;
    }
    std::string text() const {
        std::ostringstream s;
        for (const Line& l : trace) s << l.time << " " << l.text << "\n";
        return s.str();
    }
};

class ScreensE2E : public ::testing::Test {
protected:
    Played play(const std::string& script, bool host = false,
                const std::vector<std::string>& extra = {}) {
        Played run;
        // Script name and process id keep test processes that run side by side apart. Two runs of
        // the same script in one process share the directory, and the second clears it, so files
        // of the first must be read before that.
        run.dir = fs::path(::testing::TempDir()) /
                  ("nailspa_screens_e2e_" + script + "_" + std::to_string(::getpid()));
        fs::remove_all(run.dir);
        fs::create_directories(run.dir);
        std::vector<std::string> argv = {NAILSPA_RUNNER,
                                         "--headless",
                                         "--trace",
                                         "--assets",
                                         NAILSPA_ASSETS,
                                         "--writable",
                                         (run.dir / "w").string(),
                                         "--script",
                                         std::string(NAILSPA_SOURCE_DIR) + "/tests/screens/e2e/" +
                                             script + ".script"};
        // Runs without the host unless a test asks for it; only the level test does.
        if (!host) argv.push_back("--no-host");
        argv.insert(argv.end(), extra.begin(), extra.end());
        const test_support::ChildOutcome r = test_support::runChild(std::move(argv), run.dir);
        run.trace = test_support::traceLines(r.out);
        run.status = r.status;
        run.err = r.err;
        return run;
    }

    static void expectInOrder(const Played& run, const std::vector<Expect>& expects) {
        // The position carries over from one expectation to the next. The loop still steps forward
        // after a match, so a match at index 4 continues at 5 and one trace line cannot serve two
        // expectations.
        size_t at = 0;
        for (const Expect& e : expects) {
            bool found = false;
            for (; at < run.trace.size() && !found; ++at) {
                const Line& l = run.trace[at];
                // The tolerance of 0.02 s is a little more than one frame at 60 per second, about
                // 0.0167 s.
                found = l.text == e.text && (e.time < 0 || std::abs(l.time - e.time) < 0.02);
            }
            EXPECT_TRUE(found) << "missing, in order: " << e.time << " " << e.text << "\n"
                               << run.text();
            // A failed search has used up the trace, so all later expectations would fail as well
            // and only bury the first report.
            if (!found) return;
        }
    }

    void TearDown() override {
        // After a failure the directories stay for a look at the files. The names below are those
        // the tests give to play(), so a test with a new script needs its name added here.
        if (!HasFailure())
            for (const char* s : {"title", "exit", "home", "level"})
                fs::remove_all(
                    fs::path(::testing::TempDir()) /
                    ("nailspa_screens_e2e_" + std::string(s) + "_" + std::to_string(::getpid())));
    }
};

TEST_F(ScreensE2E, TitleScreenTakesItsTurnsAndStartsTheSpaOnce) {
    Played run = play("title");
    EXPECT_EQ(run.status, 0);
    expectInOrder(run, {{2.0, "music main screen sound.mp3 loop"},
                        {2.0, "replace MainScreen 0"},
                        {-1, "missing ShowFullScreenAd"},
                        {-1, "add ExitPopup MainScreen z=1000 tag=333"},
                        {-1, "effect pimple blast.mp3"},
                        {-1, "remove ExitPopup"},
                        {-1, "add ExitPopup MainScreen z=1000 tag=333"},
                        {-1, "remove ExitPopup"},
                        {-1, "effect Finsish sound.mp3"},
                        {-1, "effect main button select sound.mp3"},
                        {-1, "replace HandSpa 0.5"}});
    EXPECT_EQ(run.count("effect Finsish sound.mp3"), 1); // not while the popup was open
    // Two openings in all: the order check above would also accept a third, so the exact numbers
    // are checked apart.
    EXPECT_EQ(run.count("add ExitPopup MainScreen z=1000 tag=333"), 2);
    EXPECT_EQ(run.count("effect main button select sound.mp3"), 1);
    EXPECT_EQ(run.count("replace HandSpa 0.5"), 1);
    EXPECT_EQ(run.count("end"), 0);
}

TEST_F(ScreensE2E, ExitPopupYesEndsTheGameWithStatusZero) {
    Played run = play("exit");
    EXPECT_EQ(run.status, 0);
    // back() on an empty vector is undefined, so a run without a trace has to stop here.
    ASSERT_FALSE(run.trace.empty());
    EXPECT_EQ(run.trace.back().text, "end");
    expectInOrder(run, {{-1, "add ExitPopup MainScreen z=1000 tag=333"},
                        {-1, "effect pimple blast.mp3"},
                        {-1, "end"}});
}

TEST_F(ScreensE2E, HomeYesTappedTwiceLeavesOneNewTitleScreen) {
    Played run = play("home");
    EXPECT_EQ(run.status, 0);
    expectInOrder(run, {{-1, "replace HandSpa 0.5"},
                        {-1, "volume music=0 effects=0"},
                        {-1, "add HomeConfirmPopup HandSpa z=150 tag=2373"},
                        {-1, "replace MainScreen 0.5"}});
    std::ifstream dump(run.dir / "home_after.txt");
    std::string line;
    int titles = 0, others = 0;
    // The dump indents children, so two spaces mark the nodes directly below the root. A line "
    // MainScreen ..." is a title screen, any other line with exactly two spaces is something else
    // left on that level, and deeper lines are ignored. If the file is missing, titles stays 0 and
    // the test fails.
    while (std::getline(dump, line)) {
        if (line.rfind("  MainScreen ", 0) == 0)
            ++titles;
        else if (line.rfind("  ", 0) == 0 && line.rfind("   ", 0) != 0)
            ++others;
    }
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(others, 0);
}

// The level screen's advertisement is counted through the host stand-in, so this one runs with
// the Java VM (see CMakeLists.txt for its sanitizer options).
TEST_F(ScreensE2E, LevelScreenAsksForOneAdvertisementTwoSecondsIn) {
    // Unset and empty both mean that there is no Java VM to use, and the test is skipped, not
    // failed.
    if (!std::getenv("NAILSPA_TEST_JVM") || !*std::getenv("NAILSPA_TEST_JVM"))
        GTEST_SKIP() << "needs NAILSPA_TEST_JVM and a JDK";
    Played run = play("level", true);
    EXPECT_EQ(run.status, 0);
    double entered = -1;
    for (const Line& l : run.trace)
        if (l.text == "replace LevelScreen 0.5") entered = l.time;
    // Must stop here when the replacement was not found: a negative time means any time in Expect,
    // and entered + 2.0 would become 1.0, a wrong moment to look for.
    ASSERT_GE(entered, 0) << run.text();
    // The second advertisement is timed from the screen change: if that came at 5.0 s, the request
    // must come at 7.0 s, give or take 0.02.
    expectInOrder(run, {{-1, "host ShowFullScreenAd"}, // the play button's
                        {-1, std::string("host openURL ") + NAILSPA_STORE_URL},
                        {entered, "replace LevelScreen 0.5"},
                        {entered + 2.0, "host ShowFullScreenAd"}});
    // One from the play button and one from the level screen; a third would mean that a screen
    // asked again.
    EXPECT_EQ(run.count("host ShowFullScreenAd"), 2);
    EXPECT_EQ(run.count("replace LevelScreen 0.5"), 1);
    // The last line must not start with "replace", so the run does not finish on a change of
    // screen.
    EXPECT_EQ(run.trace.back().text.rfind("replace", 0), std::string::npos);

    // The stand-in's report of each call is on standard error only with --log.
    const std::string reported = "AppActivity: ShowFullScreenAd";
    EXPECT_EQ(run.err.find(reported), std::string::npos) << run.err;
    // The same script again with only --log added, so a difference on standard error comes from
    // that option.
    Played logged = play("level", true, {"--log"});
    EXPECT_NE(logged.err.find(reported), std::string::npos) << logged.err;
}

} // namespace
