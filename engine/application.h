// Application: the game's delegate, called at launch, background and foreground.
//
// Start-up, in order:
//   1. the platform calls callApplicationInit(jniEnv) once (jniEnv is the JNI environment, or
//      nullptr on a host without a JVM); it keeps the environment for the host's methods
//      (engine/host.h) and calls applicationInitHook(), which the game defines
//      and which creates the one Application object with new (it registers itself as
//      instance(); the engine context deletes it with the rest, engine/context.h);
//   2. the platform calls Application::instance()->run(): initContextAttributes(), then
//      applicationDidFinishLaunching(), then the main loop until Director::end().
#pragma once

#include "engine/host.h"

#include <functional>

namespace engine {

// Pixel format of the drawing surface (stored; the software renderer needs nothing else).
struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    // The application created last, or nullptr.
    static Application* instance();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    // Called before the surface is created; the default keeps the stored attributes.
    virtual void initContextAttributes() {}

    static void setContextAttributes(const ContextAttributes& attributes);
    static const ContextAttributes& contextAttributes();

    // The main loop body: returns the exit status once the director has ended. The default loop
    // steps the director by 1/60 s of simulated time as fast as it can (headless).
    using MainLoop = std::function<int()>;
    static void setMainLoop(MainLoop loop);

    // Initialises the context attributes and launches; false when launching failed.
    bool launch();
    // launch(), then the main loop; the process exit status.
    int run();
};

// Defined by the game: creates its Application. Never called by the engine library itself.
void applicationInitHook(void* jniEnv);

// Whether callApplicationInit has run in this engine context (engine/context.h).
bool applicationInitRan();
void markApplicationInitRan();

// The platform's start-up, once per engine lifetime (until resetAll, engine/engine_state.h):
// hands the host's environment to the engine (setHostEnvironment), then calls
// applicationInitHook. Later calls return false and do nothing.
inline bool callApplicationInit(void* jniEnv) {
    if (applicationInitRan()) return false;
    markApplicationInitRan();
    setHostEnvironment(static_cast<JNIEnv*>(jniEnv));
    applicationInitHook(jniEnv);
    return true;
}

} // namespace engine
