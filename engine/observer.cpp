/*
 * Hands out the trace hooks, which live as one piece of the engine context.
 */
#include "engine/observer.h"

#include "engine/context.h"

namespace engine {

namespace detail {
ENGINE_CONTEXT_PIECE(EngineObserver)
} // namespace detail

EngineObserver& observer() {
    return context().observer.get();
}

} // namespace engine
