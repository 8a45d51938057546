#include "engine/ref.h"

#include "engine/context.h"

namespace engine {

namespace detail {
ENGINE_CONTEXT_PIECE(AutoreleasePool)
} // namespace detail

AutoreleasePool& AutoreleasePool::current() {
    return context().pool.get();
}

void AutoreleasePool::drain() {
    // Releasing may destroy objects whose destructors autorelease others: loop until empty.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        std::swap(batch, objects_);
        for (Ref* r : batch) r->release();
    }
}

} // namespace engine
