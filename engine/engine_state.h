// The engine's process-wide state, and resetAll(), which puts every piece of it back as a fresh
// process has it. The runner's teardown and every test fixture (through tests/support) call it;
// nothing else needs to know the list below.
//
//   engine::resetAll();   // no scene, no application, empty caches, default services
//
// Each piece lives in its module, behind the module's own reset; resetAll() calls them in this
// order (scenes first, so that what they release on their way out still finds the services and
// lands in caches that are emptied after them):
//   director.cpp      the director: scenes, fade, input queue, view, window size, frame count,
//                     pause, end, draw hook; also drains the autorelease pool   Director::reset
//   application.cpp   the application (deleted), its attributes and main loop, and whether the
//                     init hook ran                                            resetApplication
//   scheduler.cpp     every node's actions and timers, pause, the step count  Scheduler::reset
//   input.cpp         listeners, touches, on/off, the listeners' arrival count
//                                                                          EventDispatcher::reset
//   node.cpp          the children's order of arrival                       resetOrderOfArrival
//   render_target.cpp draw lists not yet run, the render observer                resetRenderer
//   label.cpp         text textures and loaded fonts                                  resetText
//   particles.cpp     parsed particle descriptions (good and bad)   clearParticleDescriptionCache
//   texture.cpp       textures, pictures that failed to load, the budget    TextureCache::reset
//   sound_check.cpp   decode results of sound files                           forgetSoundChecks
//   audio.cpp         the back end (a new recorder), both volumes, the observer      resetAudio
//   host.cpp          the host's VM, methods reported missing, the observer           resetHost
//   settings.cpp      the settings store (not written)                            resetSettings
//   files.cpp         the asset search path, the writable directory                  resetFiles
//   random.cpp        the random source                                             resetRandom
//   thread_pool.cpp   the render thread count                                resetRenderThreads
//   observer.cpp      the engine observer's hooks                              observer() = {}
//   check.cpp         the misuse mode and the kinds already logged           resetMisuseChecks
//   log.cpp           the log sink, last: what the resets log reaches the caller's  setLogSink
//   ref.cpp           the autorelease pool, drained once more at the end
// Left as they are, since they change no result: the encoder's and the compositor's scratch
// buffers, the worker threads, the unpremultiply table, the MP3 decoder's one-time start, the
// compositor's check for SSSE3 (its paths give the same values with and without).
//
// A new piece of process-wide state (a cache, a mode, a counter) gets a reset in its module and
// a line here and in resetAll(); the two-runs test (tests/app) and the reset test
// (tests/engine_core) catch one that is forgotten when they cover it.
#pragma once

namespace engine {

// Every piece above back to its start. Game thread only, outside a frame step (inside one it is a
// misuse, engine/check.h, and does nothing); the application, if any, must have been made with new
// (it is deleted).
void resetAll();

} // namespace engine
