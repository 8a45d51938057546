// Every factory makes its object with a non-throwing allocation: when that fails it gives
// nullptr and leaks nothing; otherwise an autoreleased object that the pool alone holds.
#include "fixture.h"

#include "engine/label.h"
#include "engine/particles.h"
#include "engine/render_target.h"
#include "engine/sprite.h"
#include "engine/texture.h"

#include <functional>
#include <new>

namespace {
// Makes allocation fail on demand to test how the factories cope. The flag makes the replaced
// non-throwing operator new return nullptr, while ordinary new keeps working. Both tests walk the
// same table of factories: one with the flag set, expecting nullptr and an unchanged autorelease
// pool, the other without it, expecting an object with a single reference.
bool g_failNothrowNew = false;
} // namespace

// While g_failNothrowNew is set, every `new (std::nothrow)` of this program fails.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_failNothrowNew) return nullptr;
    // The function is noexcept, so a bad_alloc leaving it would terminate the program; it is
    // turned into nullptr instead.
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace core_test {
namespace {

struct Factory {
    const char* name;
    std::function<Ref*()> make;
};

// The entries are functions, so nothing is created until a test calls them with the engine
// started.
const Factory kFactories[] = {
    {"Node", [] { return Node::create(); }},
    {"Scene", [] { return Scene::create(); }},
    {"Sprite", [] { return Sprite::create(); }},
    {"Label", [] { return Label::create("A", "none.ttf", 12, {}); }},
    {"ParticleSystem", [] { return ParticleSystem::createWithConfig({}, nullptr); }},
    {"RenderTarget", [] { return RenderTarget::create(4, 4); }},
    {"Texture", [] { return Texture::create(2, 2); }},
    {"Texture with pixels",
     [] { return Texture::createWithPixels(1, 1, std::vector<uint8_t>(4, 255)); }},
    {"View", [] { return View::create("gameView"); }},
    {"TouchListener", [] { return TouchListener::create(); }},
    {"KeyListener", [] { return KeyListener::create(); }},
    {"MoveBy",
     [] {
         return MoveBy::create(1, {1, 1});
     }},
    {"Sequence", [] { return Sequence::create({Delay::create(1)}); }},
    {"RepeatForever", [] { return RepeatForever::create(Delay::create(1)); }},
    {"CallBack", [] { return CallBack::create([] {}); }},
};

class Creation : public EngineTest {};

TEST_F(Creation, EveryFactoryGivesNullptrWhenAllocationFails) {
    for (const Factory& f : kFactories) {
        SCOPED_TRACE(f.name);
        const size_t pooled = AutoreleasePool::current().size();
        // The flag is up just for the call. It also covers the inner Delay::create of Sequence and
        // RepeatForever.
        g_failNothrowNew = true;
        Ref* made = f.make();
        g_failNothrowNew = false;
        EXPECT_EQ(made, nullptr);
        // A changed size would mean that the failed call had still put something in the pool.
        EXPECT_EQ(AutoreleasePool::current().size(), pooled);
    }
}

TEST_F(Creation, EveryFactoryGivesAnObjectThePoolAloneHolds) {
    for (const Factory& f : kFactories) {
        SCOPED_TRACE(f.name);
        Ref* made = f.make();
        // Stops the test here on nullptr, because the next line dereferences the pointer.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->referenceCount(), 1u);
    }
}

} // namespace
} // namespace core_test
