// Worker threads shared by the compositor and the PNG encoder.
//
//   setRenderThreads(1);                          // everything on the calling thread
//   parallelFor(count, renderThreads(), [&](int i) { ... });
//
// The pool starts its threads on first use of more than one, never before, so a build that has
// no threads (a browser without -pthread) runs correctly as long as it asks for one. Building
// with ENGINE_SINGLE_THREAD removes the threads altogether: every request is run in order on the
// caller.
#pragma once

#include <functional>

namespace engine {

// Threads that parallelFor may use (1 = the calling thread only). Default: the machine's cores,
// up to 4; 1 under ENGINE_SINGLE_THREAD.
void setRenderThreads(int threads);
int renderThreads();
// The default thread count again (engine::resetAll); started threads stay, idle.
void resetRenderThreads();

// Runs job(0 .. count-1) on up to `threads` threads (the caller's included) and returns when all
// are done. Jobs must not call parallelFor themselves.
void parallelFor(int count, int threads, const std::function<void(int)>& job);

} // namespace engine
