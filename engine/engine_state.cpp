/*
 * Replaces the engine context with a new one, except during a frame step.
 */
#include "engine/engine_state.h"

#include "engine/check.h"
#include "engine/context.h"
#include "engine/director.h"

namespace engine {

void resetAll() {
    if (ENGINE_MISUSE(Director::instance().isStepping(),
                      "cannot reset the engine during a frame step: the scenes and the scheduler "
                      "are in use; call resetAll() between frames, after Director::step() "
                      "returns"))
        return;
    // A Director reference taken earlier dies with the old context; fetch it again.
    destroyContext();
    createContext();
}

} // namespace engine
