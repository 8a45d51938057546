#include "engine/application.h"

#include "engine/director.h"

#include <utility>

namespace engine {

namespace {
Application* g_instance = nullptr;
ContextAttributes g_attributes;
Application::MainLoop g_loop;
bool g_initDone = false;
} // namespace

bool applicationInitRan() {
    return g_initDone;
}

void markApplicationInitRan() {
    g_initDone = true;
}

void resetApplication() {
    delete g_instance; // its destructor clears g_instance
    g_instance = nullptr;
    g_attributes = {};
    g_loop = {};
    g_initDone = false;
}

Application::Application() {
    g_instance = this;
}

Application::~Application() {
    if (g_instance == this) g_instance = nullptr;
}

Application* Application::instance() {
    return g_instance;
}

void Application::setContextAttributes(const ContextAttributes& a) {
    g_attributes = a;
}
const ContextAttributes& Application::contextAttributes() {
    return g_attributes;
}

void Application::setMainLoop(MainLoop loop) {
    g_loop = std::move(loop);
}

bool Application::launch() {
    initContextAttributes();
    return applicationDidFinishLaunching();
}

int Application::run() {
    if (!launch()) return 1;
    if (g_loop) return g_loop();
    Director& d = Director::instance();
    float dt =
        static_cast<float>(d.animationInterval() > 0 ? d.animationInterval() : kFrameSeconds);
    while (!d.hasEnded()) d.step(dt);
    d.step(dt); // releases what end() left behind
    return 0;
}

} // namespace engine
