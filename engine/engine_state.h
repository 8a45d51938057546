// resetAll(): the engine as a fresh process has it. The runner's teardown and every test
// fixture (through tests/support) call it:
//
//   engine::resetAll();   // no scene, no application, empty caches, default services
//
// It destroys the current engine context and makes a new one (engine/context.h): the context
// owns the engine's process-wide state, every module's piece of it, and tears it down in one
// order (ENGINE_CONTEXT_PIECES).
//
// Left process-wide, since they change no result: the render thread count (an atomic that the
// render threads read; the teardown puts it back at its default), the encoder's and the
// compositor's scratch buffers, the worker threads, the unpremultiply table, the MP3 decoder's
// one-time start, the compositor's instruction set (read once), the texture ids (unique in the
// process, so that a GPU renderer's cache never mistakes a new texture for an old one), the texture
// destroy observer the GPU renderer installs once, and the registry of shared decoded pixels (empty
// once no texture holds any).
#pragma once

namespace engine {

// Every piece of engine state back to its start. Game thread only, outside a frame step (inside
// one it is a misuse, engine/check.h, and does nothing); the application, if any, must have been
// made with new (it is deleted).
void resetAll();

} // namespace engine
