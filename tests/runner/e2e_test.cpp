// The runner end to end: `nailspa_sample` (the runner with the sample application) run as a
// child process on scripts, checking its exit status, trace, shots, dumps and recordings.
#include "engine/compositor.h"
#include "engine/draw_capture.h"
#include "engine/image.h"
#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Outcome = test_support::ChildOutcome;
using test_support::readText;
using test_support::writeText;

// 128 kbit/s at 44.1 kHz: a 4-byte header and 413 bytes of zero side information and data.
std::string silentMp3() {
    std::string frame = std::string("\xff\xfb\x90\x00", 4) + std::string(413, '\0');
    return frame + frame + frame + frame;
}

class Runner : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("nailspa_runner_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "assets");
        // Headless runs decode every sound once: four silent MPEG-1 layer III frames.
        writeText(dir_ / "assets/tap.mp3", silentMp3());
        writeText(dir_ / "assets/music.mp3", silentMp3());
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    // Runs the sample runner with the test's asset and writable folders (unless overridden).
    Outcome run(std::vector<std::string> args, const std::vector<std::string>& prefix = {},
                bool defaults = true) {
        if (defaults) {
            std::vector<std::string> base = {"--no-host", "--assets", path("assets").string(),
                                             "--writable", path("data").string()};
            args.insert(args.begin(), base.begin(), base.end());
        }
        std::vector<std::string> argv = prefix;
        argv.push_back(NAILSPA_SAMPLE_RUNNER);
        argv.insert(argv.end(), args.begin(), args.end());
        return test_support::runChild(std::move(argv), dir_);
    }

    Outcome script(const std::string& text, std::vector<std::string> args = {}) {
        writeText(path("play.script"), text);
        args.insert(args.begin(), {"--headless", "--trace", "--script", path("play.script")});
        return run(args);
    }

    static engine::Image loadPng(const fs::path& p) {
        std::string bytes = readText(p);
        engine::Image img;
        std::string error;
        decodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), img, error);
        return img;
    }
    static std::array<int, 3> pixel(const engine::Image& img, int x, int y) {
        const uint8_t* p = &img.rgba[(size_t(y) * img.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    fs::path dir_;
};

// Taps, the overlay, a fading scene change, background and foreground, and the end, with the
// times of a 60 frames a second clock: input is delivered in the next frame and stamped with
// the time that frame ends at; background and foreground act at once.
TEST_F(Runner, TraceFollowsTheSession) {
    Outcome r = script("# sample session\n"
                       "wait 0.5\n"
                       "tap 384 512\n"
                       "tap 10 10\n"
                       "key back\n"
                       "wait 0.1\n"
                       "key back\n"
                       "wait 0.1\n"
                       "tap 384 512\n"
                       "tap 384 512\n"
                       "wait 0.6\n"
                       "background\n"
                       "wait 0.5\n"
                       "foreground\n"
                       "key back\n"
                       "wait 0.1\n"
                       "tap 100 100\n"
                       "wait 5\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "0.000 music music.mp3 loop\n"
                     "0.000 run SampleScreen\n"
                     "0.517 effect tap.mp3\n"
                     "0.517 log tap 1 at 384.00,512.00\n"
                     "0.550 add SamplePopup SampleScreen z=100 tag=333\n"
                     "0.650 remove SamplePopup\n"
                     "0.750 effect tap.mp3\n"
                     "0.750 log tap 2 at 384.00,512.00\n"
                     "0.767 effect tap.mp3\n"
                     "0.767 log tap 3 at 384.00,512.00\n"
                     "0.767 replace SampleScreen 0.5\n"
                     "0.767 input off\n"
                     "1.267 input on\n"
                     "1.367 volume music=0 effects=1\n"
                     "1.367 volume music=0 effects=0\n"
                     "1.867 volume music=1 effects=0\n"
                     "1.867 volume music=1 effects=1\n"
                     "1.883 add SamplePopup SampleScreen z=100 tag=333\n"
                     "1.983 log bye\n"
                     "1.983 end\n");
}

// Shots come at the design size of the window's shape; dumps list the running scene's tree.
TEST_F(Runner, ShotsDumpsAndSheetAtTheDesignSize) {
    struct Case {
        const char* size;
        int w, h;
    };
    for (Case c :
         {Case{"768x1024", 768, 1024}, Case{"1024x768", 1024, 768}, Case{"600x600", 768, 1024}}) {
        SCOPED_TRACE(c.size);
        fs::remove_all(path("sub dir"));
        Outcome r = script("wait 0.1\n"
                           "shot a.png\n"
                           "dump tree.txt\n"
                           "key back\n"
                           "wait 0.1\n"
                           "shot sub dir/b.png\n"
                           "sheet sheet.png\n",
                           {"--size", c.size});
        // "sub dir" does not exist: the run stops there, after the first shot and the dump.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write the shot sub dir/b.png"), std::string::npos) << r.err;
        fs::create_directories(path("sub dir"));
        r = script(readText(path("play.script")), {"--size", c.size});
        ASSERT_EQ(r.status, 0) << r.err;

        engine::Image a = loadPng(path("a.png")), b = loadPng(path("sub dir/b.png"));
        ASSERT_EQ(a.width, c.w);
        ASSERT_EQ(a.height, c.h);
        ASSERT_EQ(b.width, c.w);
        // The button at the centre is red, then covered by the overlay's blue panel.
        EXPECT_EQ(pixel(a, c.w / 2, c.h / 2), (std::array<int, 3>{200, 40, 40}));
        EXPECT_EQ(pixel(b, c.w / 2, c.h / 2), (std::array<int, 3>{40, 60, 200}));
        EXPECT_EQ(pixel(a, c.w / 2, c.h - 3), (std::array<int, 3>{240, 220, 200}));

        engine::Image sheet = loadPng(path("sheet.png"));
        EXPECT_GT(sheet.width, 2 * c.w / 4);
        EXPECT_GT(sheet.height, c.h / 4);

        std::string tree = readText(path("tree.txt"));
        std::string mid = std::to_string(c.w / 2) + "," + std::to_string(c.h / 2);
        EXPECT_EQ(tree.rfind("Scene \"\" pos=0,0 scale=1,1 rot=0 op=255 tint=255,255,255 vis=1 "
                             "z=0 tag=-1 act=0\n  SampleScreen \"\" pos=0,0",
                             0),
                  0u)
            << tree;
        EXPECT_NE(tree.find("\n    Sprite \"\" pos=" + mid +
                            " scale=1,1 rot=0 op=255 "
                            "tint=255,255,255 vis=1 z=1 tag=1 act=0\n"),
                  std::string::npos)
            << tree;
        EXPECT_NE(tree.find("\n    Label \"taps 0\" pos="), std::string::npos) << tree;
        EXPECT_NE(tree.find("tint=20,20,20 vis=1 z=3 tag=-1 act=0\n"), std::string::npos);
        EXPECT_NE(tree.find("z=2 tag=-1 act=1\n"), std::string::npos) << tree;
    }
}

// The seed decides where the sample's stars go: equal seeds, equal trees.
TEST_F(Runner, SeedMakesRunsRepeat) {
    auto tree = [&](const char* seed) {
        Outcome r = script("wait 0.2\ndump tree.txt\n", {"--seed", seed});
        EXPECT_EQ(r.status, 0) << r.err;
        return readText(path("tree.txt"));
    };
    std::string one = tree("7");
    EXPECT_EQ(tree("7"), one);
    EXPECT_NE(tree("8"), one);
}

TEST_F(Runner, BadInputGivesStatusAndReason) {
    writeText(path("bad.script"), "wait 1\n\njump 3\n");
    struct Case {
        std::vector<std::string> args;
        bool defaults;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate"}, true, 2, "nailspa: unknown option '--frobnicate'"},
        {{"--size", "wide"}, true, 2, "--size expects WxH"},
        {{"--headless", "--script", path("bad.script").string()},
         true,
         2,
         path("bad.script").string() + ":3: unknown command 'jump'"},
        {{"--headless", "--script", path("none.script").string()},
         true,
         2,
         path("none.script").string() + ": cannot read"},
        {{"--headless", "--no-host", "--assets", path("nothing").string()},
         false,
         1,
         "no asset folder at " + path("nothing").string()},
        {{"--headless", "--no-host", "--assets", path("assets").string(), "--writable",
          path("assets/tap.mp3/x").string()},
         false,
         1,
         "cannot create the writable directory"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.args, {}, c.defaults);
        EXPECT_EQ(r.status, c.status) << c.args[0] << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--record FILE"), std::string::npos);
}

// A recorded session replays to the same trace, line for line.
// The application's debug lines reach standard error only with --log; a warning (a sound that
// does not decode) always does. A trace takes both, as log lines, whatever --log says.
TEST_F(Runner, DebugLogOnStandardErrorOnlyWithLog) {
    writeText(path("assets/tap.mp3"), "not a sound");
    const std::string debug = "tap 1 at 384.00,512.00", warning = "cannot decode effect tap.mp3";
    struct Case {
        std::vector<std::string> args;
        bool debugOnErr, warningOnErr;
    };
    const Case cases[] = {
        {{}, false, true},
        {{"--log"}, true, true},
        {{"--trace"}, false, false},
        {{"--trace", "--log"}, false, false},
    };
    writeText(path("play.script"), "wait 0.5\ntap 384 512\nwait 0.1\n");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--script", path("play.script").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const bool traced = !c.args.empty() && c.args[0] == "--trace";
        SCOPED_TRACE(c.args.empty() ? "no option" : c.args.back());
        EXPECT_EQ(r.err.find("sample: " + debug) != std::string::npos, c.debugOnErr) << r.err;
        EXPECT_EQ(r.err.find("audio: " + warning) != std::string::npos, c.warningOnErr) << r.err;
        EXPECT_EQ(r.out.find("log " + debug) != std::string::npos, traced) << r.out;
        EXPECT_EQ(r.out.find("log " + warning) != std::string::npos, traced) << r.out;
    }
}

TEST_F(Runner, RecordThenReplayGivesTheSameTrace) {
    Outcome first = script("wait 0.3\n"
                           "down 300 500 2\n"
                           "tap 384 512\n"
                           "move 320 500 2\n"
                           "up 330 500 2\n"
                           "drag 290 470 470 560 0.25\n"
                           "key back\n"
                           "wait 0.2\n"
                           "key 27\n"
                           "key ctrl+shift+z\n"
                           "background\n"
                           "wait 0.1\n"
                           "foreground\n"
                           "key back\n"
                           "tap 384 512\n"
                           "wait 0.7\n",
                           {"--seed", "5", "--record", path("rec.script").string()});
    ASSERT_EQ(first.status, 0) << first.err;
    std::string recorded = readText(path("rec.script"));
    EXPECT_EQ(recorded.rfind("# recorded by nailspa --record; replay with: --script FILE --seed 5 "
                             "--size 768x1024\n",
                             0),
              0u)
        << recorded;
    EXPECT_NE(recorded.find("\nmove "), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nkey 27\n"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("\nkey ctrl+shift+z\n"), std::string::npos) << recorded;

    Outcome replay =
        run({"--headless", "--trace", "--seed", "5", "--script", path("rec.script").string()});
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(replay.out, first.out);
    EXPECT_NE(first.out.find("log tap 1 at"), std::string::npos) << first.out;
}

// The window back end under a virtual X server: the session runs for a second and shows frames,
// in a window that fits a 1080-pixel-high display: 90 % of its height, of the design's shape.
TEST_F(Runner, WindowShowsFramesUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    writeText(path("one.script"), "wait 1\ntap 384 512\nwait 0.1\n");
    // SDL loads and unloads the X11 and D-Bus client libraries itself; what they keep at exit
    // cannot be told apart, so leak checking is off for this child (address errors still abort).
    std::string asan = "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0";
    Outcome r = run({"--trace", "--script", path("one.script").string()},
                    {"env", asan, "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("0.000 log frames are drawn on the GPU ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.017 log first frame presented ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" in a 729x972 window)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1.017 log tap 1 at 384.00,512.00"), std::string::npos) << r.out;
}

// Without a GL driver the window cannot make a context: one log line says so and the
// compositor draws its frames.
TEST_F(Runner, WindowWithoutGlDrawsWithTheCompositorUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    writeText(path("one.script"), "wait 0.2\n");
    std::string asan = "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"; // as above
    Outcome r = run({"--trace", "--size", "384x512", "--script", path("one.script").string()},
                    {"env", asan, "LIBGL_DRIVERS_PATH=/nonexistent", "xvfb-run", "-a", "-s",
                     "-screen 0 1920x1080x24"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("0.000 log no OpenGL context ("), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("): frames are drawn by the software compositor"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("drawn on the GPU"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("log first frame presented (384x512 frame"), std::string::npos) << r.out;
}

// Window shots taken after frames were shown: drawn on the GPU and read back, they hold the
// picture the compositor makes headless at the same moment (within half a level on average,
// eight at most, per channel).
TEST_F(Runner, WindowShotsOnTheGpuMatchTheCompositorUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    auto play = [&](const char* file, std::vector<std::string> args,
                    std::vector<std::string> prefix) {
        writeText(path("shots.script"), std::string("wait 0.5\nwindowshot ") + file + "\n");
        args.insert(args.end(), {"--trace", "--seed", "3", "--size", "384x512", "--script",
                                 path("shots.script").string()});
        return run(args, prefix);
    };
    std::string asan = "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0"; // as above
    Outcome window =
        play("window.png", {}, {"env", asan, "xvfb-run", "-a", "-s", "-screen 0 1920x1080x24"});
    ASSERT_EQ(window.status, 0) << window.err << window.out;
    ASSERT_NE(window.out.find("log frames are drawn on the GPU ("), std::string::npos)
        << window.out;
    Outcome headless = play("headless.png", {"--headless"}, {});
    ASSERT_EQ(headless.status, 0) << headless.err;

    engine::Image gpu = loadPng(path("window.png")), soft = loadPng(path("headless.png"));
    ASSERT_EQ(gpu.width, 384);
    ASSERT_EQ(gpu.height, 512);
    ASSERT_EQ(gpu.rgba.size(), soft.rgba.size());
    double sum = 0;
    int most = 0;
    for (size_t i = 0; i < gpu.rgba.size(); ++i) {
        int d = std::abs(int(gpu.rgba[i]) - int(soft.rgba[i]));
        sum += d;
        most = std::max(most, d);
    }
    EXPECT_LE(sum / double(gpu.rgba.size()), 0.5);
    EXPECT_LE(most, 8);
}

// A window twice the design size: shots keep the design size, window shots have the window's,
// composed at that size (the same picture, each design pixel over two by two).
TEST_F(Runner, WindowShotsAreComposedAtTheWindowSize) {
    Outcome r = script("wait 0.1\nshot a.png\nwindowshot b.png\n", {"--size", "1536x2048"});
    ASSERT_EQ(r.status, 0) << r.err;
    engine::Image a = loadPng(path("a.png")), b = loadPng(path("b.png"));
    ASSERT_EQ(a.width, 768);
    ASSERT_EQ(a.height, 1024);
    ASSERT_EQ(b.width, 1536);
    ASSERT_EQ(b.height, 2048);
    for (auto [x, y] : {std::pair{384, 512}, std::pair{384, 1021}, std::pair{10, 10}})
        EXPECT_EQ(pixel(b, 2 * x + 1, 2 * y + 1), pixel(a, x, y)) << x << "," << y;
}

// A capture holds the frame's display list: replayed, it gives the shot taken at that moment.
TEST_F(Runner, CaptureReplaysToTheShot) {
    Outcome r = script("wait 0.1\nshot a.png\ncapture frames/a\n");
    ASSERT_EQ(r.status, 0) << r.err;
    engine::Capture capture;
    std::string error;
    ASSERT_TRUE(engine::loadCapture(path("frames/a").string(), capture, error)) << error;
    ASSERT_FALSE(capture.lists.empty());
    const engine::CapturedList& frame = capture.lists.back();
    EXPECT_EQ(frame.name, "frame");
    engine::Image shot = loadPng(path("a.png"));
    ASSERT_EQ(frame.width, shot.width);
    ASSERT_EQ(frame.height, shot.height);
    std::vector<uint8_t> px(size_t(frame.width) * frame.height * 4);
    engine::executeDrawList(
        frame.list, engine::Surface{px.data(), frame.width, frame.height, size_t(frame.width) * 4},
        1);
    int worst = 0;
    for (int y = 0; y < shot.height; ++y) // the frame is stored bottom row first
        for (int x = 0; x < shot.width; ++x)
            for (int c = 0; c < 3; ++c)
                worst = std::max(
                    worst,
                    std::abs(int(px[(size_t(shot.height - 1 - y) * shot.width + x) * 4 + c]) -
                             int(shot.rgba[(size_t(y) * shot.width + x) * 4 + c])));
    EXPECT_EQ(worst, 0);
}

} // namespace
