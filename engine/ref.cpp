#include "engine/ref.h"

namespace engine {

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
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
