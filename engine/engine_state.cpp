#include "engine/engine_state.h"

#include "engine/application.h"
#include "engine/audio.h"
#include "engine/check.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/host.h"
#include "engine/input.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/observer.h"
#include "engine/particles.h"
#include "engine/random.h"
#include "engine/ref.h"
#include "engine/render_target.h"
#include "engine/scheduler.h"
#include "engine/settings.h"
#include "engine/sound_check.h"
#include "engine/texture.h"
#include "engine/thread_pool.h"

namespace engine {

// The order of engine_state.h's list.
void resetAll() {
    if (ENGINE_MISUSE(Director::instance().isStepping(),
                      "cannot reset the engine during a frame step (frame %llu): the scenes and "
                      "the scheduler are in use; call resetAll() between frames, after "
                      "Director::step() returns",
                      static_cast<unsigned long long>(Director::instance().frameCount())))
        return;
    Director::instance().reset();
    resetApplication();
    Scheduler::instance().reset();
    EventDispatcher::instance().reset();
    resetOrderOfArrival();
    resetRenderer();
    resetText();
    clearParticleDescriptionCache();
    TextureCache::instance().reset();
    forgetSoundChecks();
    resetAudio();
    resetHost();
    resetSettings();
    resetFiles();
    resetRandom();
    resetRenderThreads();
    observer() = {};
    resetMisuseChecks();
    setLogSink({});
    AutoreleasePool::current().drain();
}

} // namespace engine
