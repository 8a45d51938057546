/*
 * Centres one picture and arms a one-shot timer whose callback swaps scenes.
 */
#include "game/app/splash_screen.h"

#include "game/app/asset_catalog.h"
#include "game/app/helpers.h"
#include "game/screens/main_screen.h"

void SplashScreen::build() {
    engine::Size design = windowDesignSize();
    createSprite(this, assets::splash::kPicture, {design.width / 2, design.height / 2}, 0, 1, 1);
    scheduleOnce([this](float) { Replace(); }, "Replace", kSplashSeconds);
}

void SplashScreen::Replace() {
    // The title scene is created only now, not while the splash is built.
    engine::Director::instance().replaceScene(MainScreen::createScene());
}
