// engine::resetAll: each piece of process-wide state that a run changes is back at its start
// afterwards, so that a test or a second session never sees what the one before left.
#include "fixture.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/context.h"
#include "engine/engine_state.h"
#include "engine/files.h"
#include "engine/host.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/render_target.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace core_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Quiet : Application {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A folder of files the rows read: a picture, a broken picture and a broken description.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::path(testing::TempDir()) / "engine_state";
        fs::create_directories(d);
        std::ofstream(d / "broken.png") << "\x89PNG\r\n\x1a\n broken";
        std::ofstream(d / "broken.plist") << "<plist><dict><key>maxParticles</key>";
        RenderTarget* rt = RenderTarget::create(8, 8);
        rt->beginWithClear(Color4{10, 20, 30, 255});
        rt->end();
        flushRenderer();
        rt->saveToFile((d / "small.png").string(), true);
        return d;
    }();
    return dir;
}

// Log lines written while `fn` runs (the sink is empty again after it).
int linesDuring(const std::function<void()>& fn) {
    int n = 0;
    setLogSink([&n](std::string_view, std::string_view) { ++n; });
    fn();
    setLogSink({});
    return n;
}

int g_hostCalls = 0, g_sinkLines = 0;

struct Piece {
    const char* name;
    std::function<std::string()> observe; // what the piece is now, as text
    std::function<void()> change;         // moves it away from its start
    const char* needs = nullptr;          // a file the row needs; without it the row is left out
};

const Piece kPieces[] = {
    {"director",
     [] {
         const Director& d = Director::instance();
         return format("%g %llu %d %d %g", double(d.windowSize().width),
                       static_cast<unsigned long long>(d.frameCount()), d.isPaused(),
                       d.view() != nullptr, d.animationInterval());
     },
     [] {
         Director& d = Director::instance();
         d.setWindowSize({100, 200});
         d.setView(View::create("state"));
         d.setAnimationInterval(0.5);
         d.step(0.5f);
         d.pause();
     }},
    {"scheduler",
     [] {
         return format("%d %zu", Scheduler::instance().isPaused(),
                       Scheduler::instance().nodeCount());
     },
     [] {
         static Ptr<Node> kept; // outlives the reset: its actions must not
         kept = Node::create();
         kept->runAction(MoveBy::create(1, {1, 0}));
         Scheduler::instance().setPaused(true);
     }},
    {"event dispatcher", [] { return std::to_string(EventDispatcher::instance().isEnabled()); },
     [] { EventDispatcher::instance().setEnabled(false); }},
    {"application",
     [] {
         return format("%d %d %d", Application::instance() != nullptr,
                       Application::contextAttributes().depth, applicationInitRan());
     },
     [] {
         new Quiet; // the engine keeps it
         Application::setContextAttributes({8, 8, 8, 8, 16, 0});
         markApplicationInitRan();
     }},
    {"picture that failed to load",
     [] {
         setAssetSearchPath({scratch().string()});
         return std::to_string(
             linesDuring([] { TextureCache::instance().addImage("broken.png"); }));
     },
     [] {}},
    {"texture budget",
     [] {
         setAssetSearchPath({scratch().string()});
         TextureCache& cache = TextureCache::instance();
         bool loads = false;
         linesDuring([&] { loads = !cache.addImage("small.png")->empty(); });
         cache.removeAllTextures();
         return std::to_string(loads);
     },
     [] { TextureCache::instance().setBudgetBytes(1); }},
    {"particle description that failed",
     [] {
         setAssetSearchPath({scratch().string()});
         return std::to_string(linesDuring([] { ParticleSystem::create("broken.plist"); }));
     },
     [] {}},
    {"text texture",
     [] {
         Texture* t = textTexture(kSystemFont, 20, "state", {});
         const int holders = t->referenceCount(); // 2 when new: the pool's and the cache's
         AutoreleasePool::current().drain();
         return std::to_string(holders);
     },
     [] {}, kSystemFont},
    {"audio",
     [] {
         return format("%d %zu %g %g", recordingAudio() != nullptr,
                       recordingAudio() ? recordingAudio()->events().size() : 0,
                       double(backgroundMusicVolume()), double(effectsVolume()));
     },
     [] {
         setBackgroundMusicVolume(0.5f);
         setEffectsVolume(0.25f);
     }},
    {"host",
     [] {
         const int before = g_hostCalls;
         const int lines =
             linesDuring([] { findStaticMethod("org/example/Host", "absent", "()V"); });
         reportHostCall("present", "");
         return format("%d %d", lines, g_hostCalls - before);
     },
     [] {
         setHostObserver({[](const std::string&, const std::string&) { ++g_hostCalls; }, {}});
     }},
    {"settings store",
     [] {
         setWritableDirectory((scratch() / "writable").string());
         return std::to_string(settings().contains("unsaved"));
     },
     [] {
         setWritableDirectory((scratch() / "writable").string());
         settings().setInt("unsaved", 1);
     }},
    {"files",
     [] { return format("%zu %s", assetSearchPath().size(), writableDirectory().c_str()); },
     [] {
         setAssetSearchPath({scratch().string()});
         setWritableDirectory((scratch() / "writable").string());
     }},
    {"random source", [] { return format("%u %u", engine::random(), engine::random()); },
     [] { seedRandom(99); }},
    {"render threads", [] { return std::to_string(renderThreads()); },
     [] { setRenderThreads(renderThreads() == 1 ? 2 : 1); }},
    {"draw lists not yet run", [] { return std::to_string(pendingRenderCommands()); },
     [] {
         RenderTarget* rt = RenderTarget::create(4, 4);
         rt->beginWithClear(Color4{1, 2, 3, 4});
         rt->end();
     }},
    {"engine observer", [] { return std::to_string(bool(observer().sceneRun)); },
     [] { observer().sceneRun = [](Scene*) {}; }},
    {"misuse mode", [] { return std::to_string(int(misuseMode())); },
     [] {
         setMisuseMode(misuseMode() == MisuseMode::Abort ? MisuseMode::LogOnce : MisuseMode::Abort);
     }},
    {"log sink",
     [] {
         const int before = g_sinkLines;
         log("state", "where does this go?"); // on standard error when the sink is empty
         return std::to_string(g_sinkLines - before);
     },
     [] { setLogSink([](std::string_view, std::string_view) { ++g_sinkLines; }); }},
};

using State = test_support::FreshEngine;

// Each row: seen at the start, changed (by `change`, or by being used: a cache fills), then
// resetAll, then seen as at the start again.
TEST_F(State, ResetAllPutsEveryPieceBackAtItsStart) {
    scratch();
    for (const Piece& p : kPieces) {
        SCOPED_TRACE(p.name);
        if (p.needs && !fileExists(p.needs)) continue;
        resetAll();
        const std::string start = p.observe();
        p.change();
        EXPECT_NE(p.observe(), start) << "the row changes nothing";
        resetAll();
        EXPECT_EQ(p.observe(), start);
    }
}

// Whatever a run made, a reset leaves a context with no piece made: each is made anew, as a
// fresh process makes it, at its first use.
TEST_F(State, ResetAllLeavesAContextWithNothingMade) {
    scratch();
    for (const Piece& p : kPieces) {
        if (p.needs && !fileExists(p.needs)) continue;
        p.change();
        p.observe();
    }
    resetAll();
    Context& c = context();
#define EXPECT_NOT_MADE(Type, name) EXPECT_FALSE(c.name.made()) << #name;
    ENGINE_CONTEXT_PIECES(EXPECT_NOT_MADE)
#undef EXPECT_NOT_MADE
}

} // namespace
} // namespace core_test
