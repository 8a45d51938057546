/*
 * Hands out one shared hook set, built on first call.
 */
#include "engine/observer.h"

namespace engine {

EngineObserver& observer() {
    static EngineObserver o;
    return o;
}

} // namespace engine
