#include "engine/context.h"

#include "engine/director.h"
#include "engine/input.h"
#include "engine/label.h"
#include "engine/ref.h"
#include "engine/render_target.h"
#include "engine/scheduler.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

namespace engine {

namespace {
Context* g_current = nullptr;
} // namespace

// Each step in the order of the member list; the modules whose state is not in a piece yet are
// put back by their resets in the same order.
Context::~Context() {
    Director::instance().reset();
    application.destroy();
    Scheduler::instance().reset();
    EventDispatcher::instance().reset();
    nodes.destroy();
    resetRenderer();
    resetText();
    particles.destroy();
    TextureCache::instance().reset();
    soundChecks.destroy();
    audio.destroy();
    host.destroy();
    settings.destroy();
    files.destroy();
    random.destroy();
    resetRenderThreads();
    observer.destroy();
    misuse.destroy();
    log.destroy();
    AutoreleasePool::current().drain();
    // A piece that a later step used again is made anew; the members' destruction takes it.
}

Context& createContext() {
    destroyContext();
    g_current = new Context;
    return *g_current;
}

void destroyContext() {
    if (!g_current) return;
    delete g_current; // current while it tears down: its pieces stay reachable
    g_current = nullptr;
}

Context& context() {
    if (!g_current) g_current = new Context;
    return *g_current;
}

} // namespace engine
