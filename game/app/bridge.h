// BridgeClass: the only place where the game calls the host activity. Each function looks up a
// static method of the class at AppActivityClassName and calls it on the game thread. A missing
// class or method does nothing (getAdScaleRatio then answers 1.0); the game never learns
// whether the host did what it was asked.
#pragma once

class BridgeClass {
public:
    BridgeClass() = delete;

    // Host "ShowFullScreenAd" ()V: shows an advertisement if one is ready; returns at once.
    static void ShowFullScreenAd();
    // Host "openURL" (Ljava/lang/String;)V: opens the address outside the game.
    static void openURL(const char* url);
    // Host "saveToGallery" (Ljava/lang/String;)V: adds the picture file at `path` to the gallery.
    static void saveToGallery(const char* path);
    // Host "getAdScaleRatio" ()F: the vertical scale that leaves room for the banner. An answer
    // outside [0.5, 1] (a banner never takes more than half the screen) or not finite is taken
    // as 1.0, with one log line.
    static float getAdScaleRatio();
    // Forgets the last answers of getAdScaleRatio, so the next one is reported and, if odd,
    // logged again (resetGameState, game/app/globals.h).
    static void forgetAnswers();
};
