// The engine context: the one object that owns the engine's process-wide state. Whoever runs
// the engine makes one and destroys it (the runner per session, each test, each benchmark):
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

class Settings;
struct EngineObserver;

namespace detail {

// One module's state type, with the two functions its module defines for it
// (ENGINE_CONTEXT_PIECE in the module's .cpp): a new default one, and its destruction.
#define ENGINE_DECLARE_PIECE(Type)                                                                 \
    Type* makePiece(Type*);                                                                        \
    void destroyPiece(Type*);

struct ApplicationState;
struct NodeState;
struct ParticleState;
struct SoundCheckState;
struct AudioState;
struct HostState;
struct FilesState;
struct RandomState;
struct MisuseState;
struct LogState;
ENGINE_DECLARE_PIECE(ApplicationState)
ENGINE_DECLARE_PIECE(NodeState)
ENGINE_DECLARE_PIECE(ParticleState)
ENGINE_DECLARE_PIECE(SoundCheckState)
ENGINE_DECLARE_PIECE(AudioState)
ENGINE_DECLARE_PIECE(HostState)
ENGINE_DECLARE_PIECE(Settings)
ENGINE_DECLARE_PIECE(FilesState)
ENGINE_DECLARE_PIECE(RandomState)
ENGINE_DECLARE_PIECE(EngineObserver)
ENGINE_DECLARE_PIECE(MisuseState)
ENGINE_DECLARE_PIECE(LogState)
#undef ENGINE_DECLARE_PIECE

// A module's state in one context: made at its first use, destroyed with the context (or
// earlier, by the context's teardown, in its order).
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
    // What the state's destruction does (it may use other pieces) happens with this one gone:
    // a use of it meanwhile makes a new one, which the context destroys in turn.
    void destroy() {
        if (T* p = std::exchange(p_, nullptr)) destroyPiece(p);
    }

private:
    T* p_ = nullptr;
};

} // namespace detail

// Its pieces in the order of their teardown (~Context): scenes and what holds objects first, so
// that what they release on their way out still finds the services; the log last, so that what
// the teardown logs reaches the caller's sink.
struct Context {
    Context() = default;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    detail::Piece<detail::ApplicationState> application; // the application, its attributes, loop
    detail::Piece<detail::NodeState> nodes;              // the children's order of arrival
    detail::Piece<detail::ParticleState> particles;      // parsed particle descriptions
    detail::Piece<detail::SoundCheckState> soundChecks;  // decode results of sound files
    detail::Piece<detail::AudioState> audio;             // back end, volumes, observer
    detail::Piece<detail::HostState> host;               // the host's VM, missing methods
    detail::Piece<Settings> settings;                    // the settings store (not written)
    detail::Piece<detail::FilesState> files;             // asset search path, writable folder
    detail::Piece<detail::RandomState> random;           // the random source
    detail::Piece<EngineObserver> observer;              // the engine observer's hooks
    detail::Piece<detail::MisuseState> misuse;           // misuse mode, kinds already logged
    detail::Piece<detail::LogState> log;                 // the log sink
};

// A new context, made current. There is one at a time: the current one, if any, is destroyed
// first.
Context& createContext();
// Destroys the current context, if any; none is current after.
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
