// SDL2_mixer audio back end: real playback of MP3 (and whatever else SDL2_mixer decodes).
#pragma once

#include "engine/audio.h"

#include <memory>
#include <string>

namespace engine::platform {

// Opens the default audio device. Returns nullptr and fills `error` when no device can be
// opened. The back end closes the device when destroyed.
std::unique_ptr<AudioBackend> createSdlAudio(std::string& error);

// Installs the SDL2_mixer back end as the global one; without an audio device installs the
// recording back end instead, with one log line. Returns true when real sound is on.
bool installSdlAudioOrRecording();

} // namespace engine::platform
