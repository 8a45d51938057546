#include "engine/context.h"

#include "engine/director.h"
#include "engine/input.h"
#include "engine/ref.h"
#include "engine/scheduler.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

namespace engine {

namespace {
Context* g_current = nullptr;
} // namespace

// The pieces in their order. Those that hold objects let go of them first (scenes exit, nodes
// lose their actions, timers and listeners, caches drop their textures), while every piece
// after them is still there to take what that releases. Their resets run before their pieces
// go, so that a scene leaving asks the director it ran under, not a new one.
void Context::tearDown() {
    if (director.made()) director.get().reset();
    director.destroy();
    application.destroy();
    if (scheduler.made()) scheduler.get().reset();
    scheduler.destroy();
    if (dispatcher.made()) dispatcher.get().reset();
    dispatcher.destroy();
    nodes.destroy();
    renderer.destroy();
    text.destroy();
    particles.destroy();
    if (textures.made()) textures.get().reset();
    textures.destroy();
    soundChecks.destroy();
    audio.destroy();
    host.destroy();
    settings.destroy();
    files.destroy();
    random.destroy();
    observer.destroy();
    misuse.destroy();
    log.destroy();
    pool.destroy(); // drains
}

bool Context::empty() const {
#define ENGINE_PIECE_MADE(Type, name) || name.made()
    return !(false ENGINE_CONTEXT_PIECES(ENGINE_PIECE_MADE));
#undef ENGINE_PIECE_MADE
}

Context::~Context() {
    // A step may use a piece torn down before it (a texture released late logs): that piece is
    // made again, and the next round takes it. Each round has less to release.
    for (int round = 0; round < 4 && !empty(); ++round) tearDown();
    // The render thread count is a process-wide atomic (the render threads read it); a new
    // context starts from the default count all the same.
    resetRenderThreads();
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
