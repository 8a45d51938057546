// Settings store: a file that loads is saved, loaded again and saved again to the same text.
#include "engine/files.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "harnesses.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzz {

namespace {

std::filesystem::path& scratchDir() {
    static std::filesystem::path dir;
    return dir;
}

// The store's file, in a folder of this process that is removed at exit.
std::string scratchFile() {
    static const std::string path = [] {
        // Memory-backed where there is one: every flush syncs its file.
        std::error_code ec;
        auto base = std::filesystem::is_directory("/dev/shm", ec)
                        ? std::filesystem::path("/dev/shm")
                        : std::filesystem::temp_directory_path();
        scratchDir() = base / ("nailspa_fuzz_settings_" + std::to_string(::getpid()));
        std::filesystem::create_directories(scratchDir());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchDir(), ignored);
        });
        return (scratchDir() / "settings.xml").string();
    }();
    return path;
}

std::string fileText(const std::string& path) {
    std::vector<unsigned char> bytes;
    engine::readFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

void settings(const uint8_t* data, size_t size) {
    engine::setLogSink([](std::string_view, std::string_view) {}); // corrupt files log
    const std::string path = scratchFile();
    std::string failed, reason;
    FUZZ_CHECK("settings",
               engine::replaceFile(path, path + ".tmp", data, size, false, failed, reason));
    engine::Settings first(path);
    if (!first.load()) {
        FUZZ_CHECK("settings", first.size() == 0);
        return;
    }
    FUZZ_CHECK("settings", first.flush());
    const std::string saved = fileText(path);
    engine::Settings second(path);
    FUZZ_CHECK("settings", second.load());
    FUZZ_CHECK("settings", second.size() == first.size());
    FUZZ_CHECK("settings", second.flush());
    FUZZ_CHECK("settings", fileText(path) == saved);
}

} // namespace fuzz
