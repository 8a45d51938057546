// No window platform: headless runs only, sound recorded.
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/platform/platform.h"

namespace engine::platform {

std::unique_ptr<Platform> createWindow() {
    return nullptr;
}

bool installAudio() {
    log("audio", "no sound in this build; sound is recorded, not played");
    setAudioBackend(nullptr);
    return false;
}

} // namespace engine::platform
