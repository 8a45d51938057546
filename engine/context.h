// The engine context: the one object that owns the engine's process-wide state. Whoever runs
// the engine makes one and destroys it (the runner per session, each test and each benchmark,
// through engine::resetAll):
//
//   engine::createContext();  // becomes the current context
//   ...                       // scenes, caches, services: all in it
//   engine::destroyContext(); // scenes exit, caches empty, services go
//
// engine::resetAll() (engine/engine_state.h) is destroyContext of the current one, then
// createContext. A process that uses the engine before making a context gets one at its first
// use, so a tool that never resets needs no set-up.
//
// Each module keeps its state in a struct of its own .cpp and reaches it through its Piece in
// the current context; a piece is made at its first use, so a fresh context holds nothing and
// a cache or counter added to a module's struct is reset with the context without a line of
// its own anywhere. Game thread only, like the state it holds.
#pragma once

#include <utility>

namespace engine {

class AutoreleasePool;
class Director;
class EventDispatcher;
class Scheduler;
class Settings;
class TextureCache;
struct EngineObserver;

namespace detail {
struct ApplicationState;
struct NodeState;
struct RendererState;
struct TextState;
struct ParticleState;
struct SoundCheckState;
struct AudioState;
struct HostState;
struct FilesState;
struct RandomState;
struct MisuseState;
struct LogState;
} // namespace detail

// Every piece, in the order of the teardown: scenes and what holds objects first, so that what
// they release on their way out still finds the services and lands in caches that are emptied
// after them; the log next to last, so that what the teardown logs reaches the caller's sink;
// the autorelease pool last.
#define ENGINE_CONTEXT_PIECES(X)                                                                   \
    X(Director, director)                    /* scenes, fade, input queue, view, window, frames */ \
    X(detail::ApplicationState, application) /* the application, its attributes and loop */        \
    X(Scheduler, scheduler)                  /* every node's actions and timers, the step count */ \
    X(EventDispatcher, dispatcher)           /* listeners, touches, on/off, order of arrival */    \
    X(detail::NodeState, nodes)              /* the children's order of arrival */                 \
    X(detail::RendererState, renderer)       /* draw lists not yet run, the render observer */     \
    X(detail::TextState, text)               /* text textures, loaded fonts */                     \
    X(detail::ParticleState, particles)      /* parsed particle descriptions */                    \
    X(TextureCache, textures)                /* textures, failed pictures, the budget */           \
    X(detail::SoundCheckState, soundChecks)  /* decode results of sound files */                   \
    X(detail::AudioState, audio)             /* back end, volumes, observer */                     \
    X(detail::HostState, host)               /* the host's VM, missing methods, observer */        \
    X(Settings, settings)                    /* the settings store (not written) */                \
    X(detail::FilesState, files)             /* asset search path, writable folder, sync */        \
    X(detail::RandomState, random)           /* the random source */                               \
    X(EngineObserver, observer)              /* the engine observer's hooks */                     \
    X(detail::MisuseState, misuse)           /* misuse mode, kinds already logged */               \
    X(detail::LogState, log)                 /* the log sink */                                    \
    X(AutoreleasePool, pool)                 /* objects waiting for the end of the frame */

namespace detail {

// Each piece's type has these two, defined by its module (ENGINE_CONTEXT_PIECE in its .cpp): a
// new default one, and its destruction.
#define ENGINE_DECLARE_PIECE(Type, name)                                                           \
    Type* makePiece(Type*);                                                                        \
    void destroyPiece(Type*);
ENGINE_CONTEXT_PIECES(ENGINE_DECLARE_PIECE)
#undef ENGINE_DECLARE_PIECE

// A module's state in one context: made at its first use, destroyed with the context.
template <class T> class Piece {
public:
    Piece() = default;
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    ~Piece() { destroy(); }

    T& get() {
        if (!p_) p_ = makePiece(static_cast<T*>(nullptr));
        return *p_;
    }
    bool made() const { return p_ != nullptr; }
    // The state's destruction (which may use other pieces) runs with this one gone: a use of it
    // meanwhile makes a new one, which the context destroys in turn.
    void destroy() {
        if (T* p = std::exchange(p_, nullptr)) destroyPiece(p);
    }

private:
    T* p_ = nullptr;
};

} // namespace detail

struct Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

#define ENGINE_PIECE_MEMBER(Type, name) detail::Piece<Type> name;
    ENGINE_CONTEXT_PIECES(ENGINE_PIECE_MEMBER)
#undef ENGINE_PIECE_MEMBER

private:
    void tearDown();
    bool empty() const;
};

// A new context, made current. There is one at a time: the current one, if any, is destroyed
// first.
Context& createContext();
// Destroys the current context, if any; none is current after. Outside a frame step only, as
// resetAll.
void destroyContext();
// The current context; one is made if there is none.
Context& context();

} // namespace engine

// In a module's .cpp, inside namespace engine::detail: the two functions of its piece.
#define ENGINE_CONTEXT_PIECE(Type)                                                                 \
    Type* makePiece(Type*) {                                                                       \
        return new Type;                                                                           \
    }                                                                                              \
    void destroyPiece(Type* p) {                                                                   \
        delete p;                                                                                  \
    }
