#include "host/runner/runner.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/engine_state.h"
#include "engine/files.h"
#include "engine/frame.h"
#include "engine/frame_driver.h"
#include "engine/log.h"
#include "engine/platform/platform.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "host/runner/capture.h"
#include "host/runner/dump.h"
#include "host/runner/options.h"
#include "host/runner/record.h"
#include "host/runner/script.h"
#include "host/runner/shots.h"
#include "host/runner/trace.h"
#if NAILSPA_RUNNER_HAVE_JVM
#include "host/jvm/jvm.h"
#endif
#if NAILSPA_RUNNER_HAVE_WEB_HOST
#include "host/web/web_host.h"
#endif
#if NAILSPA_RUNNER_HAVE_GPU
#include "engine/gpu_renderer.h"
#endif

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace runner {
namespace {

namespace fs = std::filesystem;
using engine::platform::EventKind;
using engine::platform::PlatformEvent;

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

// The message of an unexpected exception, and where both kinds of failure are told.
Failure unexpected(const std::exception& e) {
    return {kFailure,
            std::string(e.what()) + "; please report this with the command that caused it"};
}
void report(const Failure& f) {
    std::fflush(stdout);
    std::fprintf(stderr, "nailspa: %s\n", f.message.c_str());
}

std::string executableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

// One session: the platform, the driver, and what the script asks for. The platform calls
// tick() once a frame: on the desktop from its own loop, in a browser from its animation
// frames, after run() has returned.
class Session {
public:
    Session(Options options, std::vector<Command> script)
        : options_(std::move(options)), script_(std::move(script)) {}
    ~Session() { tearDown(); }

    // Starts the session. Returns the exit status once it has ended, or nullopt while the
    // platform goes on calling tick() (a browser).
    std::optional<int> run();

private:
    void setUp();
    void tearDown();
    // One frame of the session; false once it is over (then finish() has run).
    bool tick();
    bool tickFrame();
    // Starts a script command: the instant ones are done at once, the others set what the
    // next frames do (a wait, a tap's touch-up, a drag's moves).
    void start(const Command& c);
    // After the frame the current command's `done`-th frame was: its input of that moment.
    void afterFrame();
    void finish();
    void frame();
    void pollPlatform();
    void inject(const Command& c);
    void present();
    // The GPU renderer in the window's context, or the log line that says why there is none.
    void startGpu();
    bool drawsOnGpu();
    void presentOnGpu();
    // The frame at w x h drawn on the GPU into a texture (window shots), or null.
    const engine::Texture* gpuFrame(int w, int h);
    // Simulated time; what happens during a frame step is stamped with the time it ends at.
    double now() const {
        if (!driver_) return 0;
        return driver_->time() + (stepping_ ? engine::kFrameSeconds : 0);
    }
    bool over() const { return quit_ || engine::Director::instance().hasEnded(); }
    [[noreturn]] void fail(int status, std::string message) { throw Failure{status, message}; }

    const Options options_;
    std::vector<Command> script_;
    size_t next_ = 0;        // the next script command to start
    Command current_;        // the command in progress, if frames_ > 0
    int64_t frames_ = 0;     // frames the current command still takes
    int64_t done_ = 0;       // frames of it already played
    int64_t unscripted_ = 0; // headless without a script: frames played
    bool finished_ = false;
    bool detached_ = false; // run() returned while the platform goes on calling tick()
    std::optional<Failure> failure_;
    std::unique_ptr<engine::platform::Platform> platform_;
    std::unique_ptr<engine::FrameDriver> driver_;
    Trace trace_;
    Recorder recorder_;
    Shots shots_;
    FrameCapture capture_;
    engine::FrameComposer composer_; // the window's frames, reusing one buffer
#if NAILSPA_RUNNER_HAVE_GPU
    std::unique_ptr<engine::GpuRenderer> gpu_;
#endif
    engine::DrawList frameList_;           // a GPU frame's list, kept for its capacity
    engine::Ptr<engine::Texture> gpuShot_; // window shots drawn on the GPU
    bool quit_ = false;
    bool stepping_ = false;
    bool firstFrameLogged_ = false;
};

void Session::setUp() {
    bool headless = options_.headless;
    engine::showDebugLog(options_.log);
    if (!options_.record.empty() && !canWrite(options_.record))
        fail(kFailure, recordingError(options_.record));
    platform_ = headless ? engine::platform::createHeadless() : engine::platform::createWindow();
    if (platform_ && !headless) platform_->requestGpu(options_.renderer == Renderer::Gpu);
    std::string error;
    // A window without --size asks its platform for the size that fits the display (0 x 0).
    bool fit = !headless && !options_.sizeGiven;
    if (!platform_ ||
        !platform_->open(fit ? 0 : options_.width, fit ? 0 : options_.height, kTitle, error))
        fail(kFailure, error.empty() ? "no window back end in this build: use --headless" : error);

    if (options_.trace) trace_.install(stdout, [this] { return now(); });
    startGpu();
    for (const Command& c : script_)
        if (c.kind == CommandKind::Capture) capture_.watch();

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
    recorder_.setSession(seed, platform_->width(), platform_->height());

    if (headless)
        installCheckingRecorder();
    else
        engine::platform::installAudio();

    driver_ = std::make_unique<engine::FrameDriver>(
        engine::Size(float(platform_->width()), float(platform_->height())));
    // The drawing step of every frame: render targets are always drawn (the game reads them);
    // a frame is composed only when a window shows it.
    engine::Director::instance().setDrawHook([this] {
        if (platform_->showsFrame())
            present();
        else
            engine::flushRenderer();
    });
}

// Puts the whole engine back as a fresh process has it (engine/engine_state.h): every scene and
// the application are released while the engine's services still live, and a next session in
// this process starts as the first did. Whether the session ended normally or not; nothing of
// this is traced.
void Session::tearDown() {
    trace_.uninstall();
    engine::resetAll();
    gpuShot_ = nullptr;
#if NAILSPA_RUNNER_HAVE_GPU
    if (gpu_) {
        const engine::GpuStats& g = gpu_->stats();
        engine::logf("window",
                     "GPU renderer: %llu frames, %llu draw calls, %llu uploads (%.1f MB), %llu "
                     "read back",
                     (unsigned long long)g.frames, (unsigned long long)g.draws,
                     (unsigned long long)g.uploads, double(g.uploadBytes) / (1 << 20),
                     (unsigned long long)g.readbacks);
    }
    gpu_.reset(); // while its context lives
#endif
    platform_.reset();
}

void Session::startGpu() {
    if (options_.headless || options_.renderer != Renderer::Gpu) return;
    if (!platform_->hasGpu()) {
        engine::log("window",
                    platform_->gpuError() + ": frames are drawn by the software compositor");
        return;
    }
#if NAILSPA_RUNNER_HAVE_GPU
    std::string error;
    gpu_ = engine::GpuRenderer::create(error);
    if (!gpu_) {
        engine::log("window",
                    "no GPU renderer (" + error + "): frames are drawn by the software compositor");
        return;
    }
    gpu_->install();
    engine::log("window", "frames are drawn on the GPU (" + gpu_->description() + ")");
    shots_.setWindowFrame([this](int w, int h) { return gpuFrame(w, h); });
#endif
}

// Follows the platform's context: lost, the compositor draws (the renderer logs both changes).
bool Session::drawsOnGpu() {
#if NAILSPA_RUNNER_HAVE_GPU
    if (!gpu_) return false;
    using Context = engine::platform::Platform::GpuContext;
    const Context state = platform_->gpuContext();
    if (state == Context::Lost && gpu_->ready()) gpu_->contextLost();
    std::string error;
    if (state == Context::Restored && !gpu_->ready() && !gpu_->contextRestored(error))
        engine::log("window", "the restored GPU context cannot be used (" + error +
                                  "): frames are drawn by the software compositor");
    return gpu_->ready();
#else
    return false;
#endif
}

// The frame list at the pixel size, on the GPU; the render targets' work first, as the
// compositor's frames have it.
void Session::presentOnGpu() {
#if NAILSPA_RUNNER_HAVE_GPU
    const int w = platform_->pixelWidth(), h = platform_->pixelHeight();
    engine::flushRenderer();
    engine::Director& d = engine::Director::instance();
    engine::TransitionState t = d.transition();
    const engine::Size design = d.viewDesignSize();
    engine::buildFrameList(t.scene, t.blackness, design, engine::frameView(design, w, h),
                           frameList_);
    gpu_->drawFrame(frameList_, w, h);
    frameList_.clear(); // holds no textures between frames
    platform_->presentDrawn();
    if (!firstFrameLogged_ && platform_->framesPresented() > 0) {
        firstFrameLogged_ = true;
        engine::logf("window", "first frame presented (%dx%d frame in a %dx%d window)", w, h,
                     platform_->width(), platform_->height());
    }
#endif
}

const engine::Texture* Session::gpuFrame(int w, int h) {
#if NAILSPA_RUNNER_HAVE_GPU
    if (!drawsOnGpu() || w <= 0 || h <= 0) return nullptr;
    engine::flushRenderer();
    if (!gpuShot_ || gpuShot_->width() != w || gpuShot_->height() != h)
        gpuShot_ = engine::Texture::create(w, h);
    engine::Director& d = engine::Director::instance();
    engine::TransitionState t = d.transition();
    const engine::Size design = d.viewDesignSize();
    engine::buildFrameList(t.scene, t.blackness, design, engine::frameView(design, w, h),
                           frameList_);
    const bool drawn = gpu_->drawInto(frameList_, *gpuShot_);
    frameList_.clear();
    return drawn ? gpuShot_.get() : nullptr; // read back when the shot reads its pixels
#else
    (void)w, (void)h;
    return nullptr;
#endif
}

void Session::present() {
    if (drawsOnGpu()) return presentOnGpu();
    composer_.compose(platform_->pixelWidth(), platform_->pixelHeight()); // sharp at any size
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
    engine::FrameDriver& d = *driver_;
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
    platform_->poll([this](const PlatformEvent& e) {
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

// One frame: platform input and one director step of 1/60 s (the platform paces it).
void Session::frame() {
    if (over()) return;
    if (platform_->presents()) pollPlatform();
    if (over()) return;
    capture_.frameBegins();
    stepping_ = true;
    driver_->step();
    stepping_ = false;
}

// A tap is its touch-down, one frame, its touch-up; a drag of n frames is its touch-down, then
// a move after each of n frames, then one frame more and its touch-up.
void Session::start(const Command& c) {
    std::string error;
    Command e = c;
    current_ = c;
    frames_ = 0;
    done_ = 0;
    switch (c.kind) {
    case CommandKind::Wait:
        frames_ = c.frames;
        break;
    case CommandKind::Tap:
    case CommandKind::Drag:
        e.kind = CommandKind::Down;
        inject(e);
        frames_ = c.kind == CommandKind::Tap ? 1 : std::max<int64_t>(c.frames, 1) + 1;
        break;
    case CommandKind::Shot:
    case CommandKind::WindowShot:
        if (!shots_.shot(c.file, c.kind == CommandKind::WindowShot, error)) fail(kFailure, error);
        break;
    case CommandKind::Sheet:
        if (!shots_.sheet(c.file, error)) fail(kFailure, error);
        break;
    case CommandKind::Capture:
        if (!capture_.write(c.file, error)) fail(kFailure, error);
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

void Session::afterFrame() {
    ++done_;
    if (over()) return;
    Command e = current_;
    if (current_.kind == CommandKind::Tap) {
        e.kind = CommandKind::Up;
        inject(e);
    } else if (current_.kind == CommandKind::Drag) {
        int64_t n = frames_ - 1; // the moves; the last frame ends in the touch-up
        if (done_ <= n) {
            float t = float(done_) / float(n);
            e.kind = CommandKind::Move;
            e.x = current_.x + (current_.x2 - current_.x) * t;
            e.y = current_.y + (current_.y2 - current_.y) * t;
        } else {
            e.kind = CommandKind::Up;
            e.x = current_.x2;
            e.y = current_.y2;
        }
        inject(e);
    }
}

bool Session::tickFrame() {
    if (over()) return false;
    if (options_.script.empty()) {
        if (!platform_->presents() && unscripted_++ >= kUnscriptedHeadlessFrames) return false;
        frame();
        return !over();
    }
    // Instant commands until one that takes a frame, or the script's end.
    while (done_ >= frames_) {
        if (next_ >= script_.size()) return false;
        start(script_[next_++]);
        if (over()) return false;
    }
    frame();
    afterFrame();
    return !over();
}

bool Session::tick() {
    if (finished_) return false;
    try {
        if (tickFrame()) return true;
    } catch (const Failure& f) {
        failure_ = f;
    } catch (const std::exception& e) {
        failure_ = unexpected(e);
    }
    finish();
    // Nobody waits for the status of a session that outlived run(): tell the failure here.
    if (failure_ && detached_) report(*failure_);
    return false;
}

// The end of the session, whoever ran its frames: the recording is written.
void Session::finish() {
    finished_ = true;
    if (failure_ || options_.record.empty()) return;
    if (!recorder_.save(options_.record, driver_->frames()))
        failure_ = Failure{kFailure, recordingError(options_.record)};
}

std::optional<int> Session::run() {
    setUp();

    void* env = nullptr;
#if NAILSPA_RUNNER_HAVE_JVM
    if (!options_.noHost) {
        host::JvmOptions jvm;
        jvm.adRatio = options_.adRatio;
        jvm.reportCalls = options_.log;
        if (host::startJvm(jvm)) env = host::jvmEnv();
    }
#elif NAILSPA_RUNNER_HAVE_WEB_HOST
    if (!options_.noHost) env = host::startWebHost(options_.adRatio, options_.log);
#endif
    engine::callApplicationInit(env);
    engine::Application* app = engine::Application::instance();
    if (!app) fail(kFailure, "the application-init hook created no application");

    bool ended = true;
    engine::Application::setMainLoop([this, &ended] {
        ended = platform_->run([this] { return tick(); });
        return kOk;
    });
    int status = app->run();
    if (!ended) {
        detached_ = true;
        return std::nullopt;
    }
    if (failure_) throw *failure_;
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
        auto session = std::make_unique<Session>(std::move(options), std::move(script));
        std::optional<int> ended = session->run();
        if (!ended) {
            // The browser plays the session's frames from now on: it lives as long as the page.
            static std::unique_ptr<Session> playing;
            playing = std::move(session);
            return kOk;
        }
        status = *ended;
    } catch (const Failure& f) {
        report(f);
        status = f.status;
    } catch (const std::exception& e) {
        Failure f = unexpected(e);
        report(f);
        status = f.status;
    }
    shutDown();
    return status;
}

} // namespace runner
