/*
 * Keeps the current application object, the surface attributes and the main loop in one piece of
 * the engine context, and takes the program from launch to exit status. The constructor registers
 * the object there, so instance() is null until one exists. run() launches first and returns 1 if
 * that fails; otherwise it hands over to the installed loop, or steps the director itself until it
 * has ended.
 */
#include "engine/application.h"

#include "engine/context.h"
#include "engine/director.h"

#include <utility>

namespace engine {

namespace detail {
struct ApplicationState {
    Application* instance = nullptr; // made with new by the init hook; deleted here
    ContextAttributes attributes;
    Application::MainLoop loop;
    bool initRan = false;
    ApplicationState() = default;
    ApplicationState(const ApplicationState&) = delete;
    ApplicationState& operator=(const ApplicationState&) = delete;
    ~ApplicationState() { delete instance; }
};
ENGINE_CONTEXT_PIECE(ApplicationState)
} // namespace detail

namespace {
detail::ApplicationState& state() {
    return context().application.get();
}
} // namespace

bool applicationInitRan() {
    return state().initRan;
}

void markApplicationInitRan() {
    state().initRan = true;
}

Application::Application() {
    state().instance = this;
}

Application::~Application() {
    // While its piece is being destroyed the application is no longer reachable through it.
    if (!context().application.made()) return;
    // A later Application may have registered itself since, and its pointer must survive this
    // one's destruction.
    if (state().instance == this) state().instance = nullptr;
}

Application* Application::instance() {
    return state().instance;
}

void Application::setContextAttributes(const ContextAttributes& a) {
    state().attributes = a;
}
const ContextAttributes& Application::contextAttributes() {
    return state().attributes;
}

void Application::setMainLoop(MainLoop loop) {
    state().loop = std::move(loop);
}

bool Application::launch() {
    initContextAttributes();
    return applicationDidFinishLaunching();
}

int Application::run() {
    if (!launch()) return 1;
    if (const MainLoop& loop = state().loop) return loop();
    Director& d = Director::instance();
    // An interval of zero or less falls back to kFrameSeconds, so simulated time always advances.
    float dt =
        static_cast<float>(d.animationInterval() > 0 ? d.animationInterval() : kFrameSeconds);
    while (!d.hasEnded()) d.step(dt);
    d.step(dt); // releases what end() left behind
    return 0;
}

} // namespace engine
