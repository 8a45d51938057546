#include "game/app/game_application.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "game/app/globals.h"
#include "game/app/layout.h"
#include "game/app/splash_screen.h"

// Called once by the engine's start-up code with the host's JNI environment, or nullptr when
// the game runs without a host (the engine has taken the environment for its host calls
// already). The engine keeps the application; its reset deletes it.
void engine::applicationInitHook(void* jniEnv) {
    engine::debugLog("main", jniEnv ? "application init, with host" : "application init, no host");
    new GameApplication();
}

GameApplication::~GameApplication() {
    resetGameState();
}

void GameApplication::initContextAttributes() {
    engine::ContextAttributes attributes;
    attributes.red = attributes.green = attributes.blue = attributes.alpha = 8;
    attributes.depth = 24;
    attributes.stencil = 8;
    setContextAttributes(attributes);
}

bool GameApplication::applicationDidFinishLaunching() {
    engine::Director& director = engine::Director::instance();
    if (!director.view()) director.setView(engine::View::create(kViewName));
    isIphone5 = true;
    startWithSoundOn();
    director.setDisplayStats(false);
    director.setProjection(engine::Projection::TwoD);
    director.setAnimationInterval(kFrameInterval);
    engine::Size design = windowDesignSize();
    director.view()->setDesignResolution(design.width, design.height,
                                         engine::ResolutionPolicy::ExactFit);
    engine::settings().setFloat(kAdScaleRatioKey, 1.0f);
    engine::settings().flush();
    director.runScene(SplashScreen::createScene());
    return true;
}

// Music is not saved, so a launch always starts with sound on, also when the process lived
// through an earlier launch in which the player switched it off.
void GameApplication::startWithSoundOn() {
    Music = 1;
    if (engine::backgroundMusicVolume() != kFullVolume)
        engine::setBackgroundMusicVolume(kFullVolume);
    if (engine::effectsVolume() != kFullVolume) engine::setEffectsVolume(kFullVolume);
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::instance().pause();
    engine::setBackgroundMusicVolume(kMutedVolume);
    engine::setEffectsVolume(kMutedVolume);
}

void GameApplication::applicationWillEnterForeground() {
    engine::Director::instance().resume();
    if (Music == 1) {
        engine::setBackgroundMusicVolume(kFullVolume);
        engine::setEffectsVolume(kFullVolume);
    }
}
