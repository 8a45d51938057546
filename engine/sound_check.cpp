/*
 * Tells whether an MP3 file decodes by running it through libmpg123 to the end and discarding the
 * audio. soundDecodes() first looks in a map held by the context and decodes only when the path is
 * new or its stamp differs. Results travel as an error text, where empty means no error was found.
 */
#include "engine/sound_check.h"

#include "engine/context.h"
#include "engine/files.h"

#include <cctype>
#include <map>
#include <utility>

#if ENGINE_HAVE_MPG123
#include <mpg123.h>
#endif

namespace engine {
namespace {

// Only `s` is lowered, so `suffix` must be given in lower case: "A.MP3" matches ".mp3", but
// nothing matches ".MP3".
[[maybe_unused]] bool endsWith(const std::string& s, const char* suffix) {
    std::string t(suffix);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i])
            return false;
    return true;
}

#if ENGINE_HAVE_MPG123
// Decodes every frame; an MPEG stream that has none, or an error of the decoder, is broken.
std::string decodeMp3(const std::string& path) {
    // A function static, so the library is initialised once and the outcome holds for later calls.
    static const bool initialised = mpg123_init() == MPG123_OK;
    if (!initialised) return ""; // no decoder: nothing to say about the file
    int err = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &err);
    if (!h) return "";
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    std::string error;
    if (mpg123_open(h, path.c_str()) != MPG123_OK) {
        error = mpg123_strerror(h);
    } else {
        long frames = 0;
        for (;;) {
            off_t num = 0;
            unsigned char* audio = nullptr;
            size_t bytes = 0;
            int rc = mpg123_decode_frame(h, &num, &audio, &bytes);
            if (rc == MPG123_OK) {
                ++frames;
            } else if (rc == MPG123_DONE) {
                break;
            } else if (rc != MPG123_NEW_FORMAT) {
                // Copied into a string now, since the text comes from the handle, which is deleted
                // below.
                error = mpg123_strerror(h);
                break;
            }
        }
        // MPG123_NEW_FORMAT announces a format without counting as a frame, so a stream can reach
        // its end with no error and still have nothing to play.
        if (error.empty() && frames == 0) error = "no MPEG audio frames";
        mpg123_close(h);
    }
    mpg123_delete(h);
    return error;
}
#endif

} // namespace

namespace detail {
// What each file checked so far gave: path -> its stamp then, and the error ("" decodes).
struct SoundCheckState {
    std::map<std::string, std::pair<FileStamp, std::string>> known;
};
ENGINE_CONTEXT_PIECE(SoundCheckState)
} // namespace detail

namespace {
std::map<std::string, std::pair<FileStamp, std::string>>& checked() {
    return context().soundChecks.get().known;
}
} // namespace

bool soundDecodes(const std::string& path, std::string& error) {
    auto& known = checked();
    // Taken before decoding: if the file changes meanwhile, the stored stamp is the older one and
    // the next call checks again.
    FileStamp stamp = fileStamp(path);
    if (auto it = known.find(path); it != known.end() && it->second.first == stamp) {
        error = it->second.second;
        return error.empty();
    }
    error.clear();
#if ENGINE_HAVE_MPG123
    if (endsWith(path, ".mp3")) error = decodeMp3(path);
#endif
    // Failures are stored too, and a changed file overwrites its old entry, so a path has one
    // result.
    known[path] = {stamp, error};
    return error.empty();
}

} // namespace engine
