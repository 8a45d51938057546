// Sound file check for back ends that play nothing (headless runs): decodes a file once so that
// a broken sound is logged there as it would be with a real audio device.
#pragma once

#include <string>

namespace engine {

// True when the file at `path` decodes (MP3 through libmpg123; other formats and builds without
// libmpg123 are only checked for being readable). Otherwise false with `error` set. Results are
// kept by path and file stamp, so each file is decoded once.
bool soundDecodes(const std::string& path, std::string& error);

} // namespace engine
