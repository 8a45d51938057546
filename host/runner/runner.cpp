#include "host/runner/runner.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/frame.h"
#include "engine/headless_driver.h"
#include "engine/host.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "host/runner/dump.h"
#include "host/runner/options.h"
#include "host/runner/record.h"
#include "host/runner/script.h"
#include "host/runner/shots.h"
#include "host/runner/trace.h"
#if NAILSPA_RUNNER_HAVE_JVM
#include "host/jvm/jvm.h"
#endif
#if NAILSPA_RUNNER_HAVE_SDL
#include "engine/platform/sdl_audio.h"
#endif

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace runner {
namespace {

namespace fs = std::filesystem;
using engine::platform::Event;
using engine::platform::EventKind;

constexpr const char* kTitle = "Nail Spa";
// Headless without a script: long enough to see the first screens.
constexpr int64_t kUnscriptedHeadlessFrames = 10 * engine::kFramesPerSecond;

// Exit statuses.
constexpr int kOk = 0, kFailure = 1, kUsage = 2;

struct Failure {
    int status;
    std::string message;
};

// Whether `path` can be written (created, or replaced when it is a file), so that a bad
// --record path is reported before the session is played, not after it.
bool canWrite(const std::string& path) {
    std::error_code ec;
    fs::path p(path);
    if (fs::exists(p, ec)) return !fs::is_directory(p, ec) && ::access(path.c_str(), W_OK) == 0;
    fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

// Headless sessions play nothing, yet a broken sound file is logged as with a window.
void installCheckingRecorder() {
    auto audio = std::make_unique<engine::RecordingAudio>();
    audio->setDecodeCheck(true);
    engine::setAudioBackend(std::move(audio));
}

std::string recordingError(const std::string& path) {
    return "cannot write the recording " + path + ": check that its folder exists and is writable";
}

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// One session: the platform, the driver, and what the script asks for.
class Session {
public:
    Session(const Options& options, std::vector<Command> script)
        : options_(options), script_(std::move(script)) {}
    ~Session() { tearDown(); }

    int run();

private:
    void setUp();
    void tearDown();
    int mainLoop();
    void playScript();
    void play(const Command& c);
    void frame();
    void pollPlatform();
    void inject(const Command& c);
    void present();
    // Simulated time; what happens during a frame step is stamped with the time it ends at.
    double now() const {
        if (!driver_) return 0;
        return driver_->time() + (stepping_ ? engine::kFrameSeconds : 0);
    }
    bool over() const { return quit_ || engine::Director::instance().hasEnded(); }
    [[noreturn]] void fail(int status, std::string message) { throw Failure{status, message}; }

    const Options& options_;
    std::vector<Command> script_;
    std::unique_ptr<engine::platform::Platform> platform_;
    std::unique_ptr<engine::HeadlessDriver> driver_;
    Trace trace_;
    Recorder recorder_;
    Shots shots_;
    engine::FrameComposer composer_; // the window's frames, reusing one buffer
    bool quit_ = false;
    bool stepping_ = false;
    bool firstFrameLogged_ = false;
    double startTime_ = 0;
};

void Session::setUp() {
    bool headless = options_.headless;
    if (!options_.record.empty() && !canWrite(options_.record))
        fail(kFailure, recordingError(options_.record));
#if NAILSPA_RUNNER_HAVE_SDL
    platform_ = headless ? engine::platform::createHeadless() : engine::platform::createWindow();
#else
    platform_ = headless ? engine::platform::createHeadless() : nullptr;
#endif
    std::string error;
    if (!platform_ || !platform_->open(options_.width, options_.height, kTitle, error))
        fail(kFailure, error.empty() ? "no window back end in this build: use --headless" : error);

    if (options_.trace) trace_.install(stdout, [this] { return now(); });

    std::string assets = options_.assets.empty() ? executableDir() + "/assets" : options_.assets;
    if (!fs::is_directory(assets))
        fail(kFailure, "no asset folder at " + assets +
                           ": build the placeholder pack with `make build`, or pass --assets DIR");
    engine::setAssetSearchPath({assets});

    std::string writable = options_.writable.empty() ? defaultWritableDir() : options_.writable;
    if (writable.empty())
        fail(kFailure, "no writable directory: set HOME or XDG_DATA_HOME, or pass --writable DIR");
    if (!engine::setWritableDirectory(writable))
        fail(kFailure, "cannot create the writable directory " + writable +
                           ": pass --writable DIR with a folder you can write to");

    // A clock seed fits --seed's range, so a recording can name it for its replay.
    auto clock = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    uint32_t seed = options_.seed ? *options_.seed
                    : headless    ? 1u
                                  : uint32_t(clock ^ (clock >> 32));
    engine::seedRandom(seed);
    recorder_.setSession(seed, options_.width, options_.height);

#if NAILSPA_RUNNER_HAVE_SDL
    if (!headless)
        engine::platform::installSdlAudioOrRecording();
    else
        installCheckingRecorder();
#else
    installCheckingRecorder();
#endif

    driver_ = std::make_unique<engine::HeadlessDriver>(
        engine::Size(float(options_.width), float(options_.height)));
    // The drawing step of every frame: render targets are always drawn (the game reads them);
    // a frame is composed only when a window shows it.
    engine::Director::instance().setDrawHook([this] {
        if (platform_->presents())
            present();
        else
            engine::flushRenderer();
    });
}

// Releases every scene and the application while the engine's singletons still live, whether
// the session ended normally or not. Nothing of this is traced.
void Session::tearDown() {
    trace_.uninstall();
    engine::Director::instance().reset();
    delete engine::Application::instance();
    platform_.reset();
}

void Session::present() {
    composer_.compose();
    engine::Image frame = composer_.image();
    if (frame.empty()) return;
    platform_->present({frame.rgba.data(), frame.width, frame.height, frame.width * 4});
    if (!firstFrameLogged_ && platform_->framesPresented() > 0) {
        firstFrameLogged_ = true;
        engine::logf("window", "first frame presented (%dx%d frame in a %dx%d window)", frame.width,
                     frame.height, platform_->width(), platform_->height());
    }
}

// Everything that reaches the engine as input goes through here, so that it is recorded.
void Session::inject(const Command& c) {
    if (!options_.record.empty()) recorder_.note(driver_->frames(), c);
    engine::HeadlessDriver& d = *driver_;
    engine::Vec2 at(c.x, c.y);
    switch (c.kind) {
    case CommandKind::Down:
        d.touchDown(c.touchId, at);
        break;
    case CommandKind::Move:
        d.touchMove(c.touchId, at);
        break;
    case CommandKind::Up:
        d.touchUp(c.touchId, at);
        break;
    case CommandKind::Key:
        d.key(c.keyCode);
        break;
    case CommandKind::Background:
        d.enterBackground();
        break;
    case CommandKind::Foreground:
        d.enterForeground();
        break;
    default:
        break;
    }
}

void Session::pollPlatform() {
    platform_->poll([this](const Event& e) {
        Command c;
        engine::Vec2 design = engine::Director::instance().viewToDesign({e.x, e.y});
        c.x = design.x;
        c.y = design.y;
        c.touchId = e.touchId;
        switch (e.kind) {
        case EventKind::TouchBegan:
            c.kind = CommandKind::Down;
            break;
        case EventKind::TouchMoved:
            c.kind = CommandKind::Move;
            break;
        case EventKind::TouchEnded:
        case EventKind::TouchCancelled:
            c.kind = CommandKind::Up;
            break;
        case EventKind::Key:
            c.kind = CommandKind::Key;
            c.keyCode = e.keyCode;
            break;
        case EventKind::Background:
            c.kind = CommandKind::Background;
            break;
        case EventKind::Foreground:
            c.kind = CommandKind::Foreground;
            break;
        case EventKind::Quit:
            quit_ = true;
            return;
        }
        inject(c);
    });
}

// One frame: platform input, one director step of 1/60 s, and real-time pacing with a window.
void Session::frame() {
    if (over()) return;
    if (platform_->presents()) pollPlatform();
    if (over()) return;
    stepping_ = true;
    driver_->step();
    stepping_ = false;
    if (platform_->presents()) platform_->sleepUntil(startTime_ + driver_->time());
}

void Session::play(const Command& c) {
    auto frames = [this](int64_t n) {
        for (int64_t i = 0; i < n && !over(); ++i) frame();
    };
    std::string error;
    switch (c.kind) {
    case CommandKind::Wait:
        frames(c.frames);
        break;
    case CommandKind::Tap: {
        Command down = c, up = c;
        down.kind = CommandKind::Down;
        up.kind = CommandKind::Up;
        inject(down);
        frame();
        if (!over()) inject(up);
        break;
    }
    case CommandKind::Drag: {
        Command e = c;
        e.kind = CommandKind::Down;
        inject(e);
        int64_t n = c.frames > 0 ? c.frames : 1;
        e.kind = CommandKind::Move;
        for (int64_t i = 1; i <= n && !over(); ++i) {
            frame();
            float t = float(i) / float(n);
            e.x = c.x + (c.x2 - c.x) * t;
            e.y = c.y + (c.y2 - c.y) * t;
            if (!over()) inject(e);
        }
        frame();
        e.kind = CommandKind::Up;
        e.x = c.x2;
        e.y = c.y2;
        if (!over()) inject(e);
        break;
    }
    case CommandKind::Shot:
        if (!shots_.shot(c.file, error)) fail(kFailure, error);
        break;
    case CommandKind::Sheet:
        if (!shots_.sheet(c.file, error)) fail(kFailure, error);
        break;
    case CommandKind::Dump: {
        std::ofstream out(c.file, std::ios::binary);
        out << dumpTree(engine::Director::instance().runningScene());
        if (!out.flush())
            fail(kFailure, "cannot write the dump " + c.file +
                               ": check that its folder exists and is writable");
        break;
    }
    default:
        inject(c);
        break;
    }
}

void Session::playScript() {
    for (const Command& c : script_) {
        if (over()) return;
        play(c);
    }
}

int Session::mainLoop() {
    startTime_ = platform_->now();
    if (!options_.script.empty()) {
        playScript();
    } else if (!platform_->presents()) {
        for (int64_t i = 0; i < kUnscriptedHeadlessFrames && !over(); ++i) frame();
    } else {
        while (!over()) frame();
    }
    return kOk;
}

int Session::run() {
    setUp();

    void* env = nullptr;
#if NAILSPA_RUNNER_HAVE_JVM
    if (!options_.noHost) {
        host::JvmOptions jvm;
        jvm.adRatio = options_.adRatio;
        if (host::startJvm(jvm)) env = host::jvmEnv();
    }
#endif
    engine::setHostEnvironment(static_cast<JNIEnv*>(env));
    engine::callApplicationInit(env);
    engine::Application* app = engine::Application::instance();
    if (!app) fail(kFailure, "the application-init hook created no application");

    engine::Application::setMainLoop([this] { return mainLoop(); });
    int status = app->run();

    if (!options_.record.empty() && !recorder_.save(options_.record, driver_->frames()))
        fail(kFailure, recordingError(options_.record));
    return status;
}

void shutDown() {
#if NAILSPA_RUNNER_HAVE_JVM
    host::stopJvm();
#endif
    std::fflush(stdout);
}

} // namespace

int runMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        std::fprintf(stderr, "nailspa: %s\nTry 'nailspa --help' for the options.\n", error.c_str());
        return kUsage;
    }
    if (options.help) {
        std::fputs(usage(), stdout);
        return kOk;
    }
    std::vector<Command> script;
    if (!options.script.empty() && !loadScript(options.script, script, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kUsage;
    }

    int status = kOk;
    try {
        Session session(options, std::move(script));
        status = session.run();
    } catch (const Failure& f) {
        std::fflush(stdout);
        std::fprintf(stderr, "nailspa: %s\n", f.message.c_str());
        status = f.status;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "nailspa: %s; please report this with the command that caused it\n",
                     e.what());
        status = kFailure;
    }
    shutDown();
    return status;
}

} // namespace runner
