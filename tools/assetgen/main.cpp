// nailspa_assetgen: writes the placeholder asset pack.
//
//   nailspa_assetgen --out DIR --font FILE.ttf --font-licence FILE [--only NAME]... [--jobs N]
//
// Every file of the name table is drawn, synthesised or copied into DIR. The output depends on
// nothing but the generator and the two font files, so runs give the same bytes.
#include "tools/assetgen/art.h"
#include "tools/assetgen/asset_names.h"
#include "tools/assetgen/audio.h"
#include "tools/assetgen/encode.h"
#include "tools/assetgen/particles.h"
#include "tools/assetgen/text.h"

#include "engine/thread_pool.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

using namespace assetgen;

namespace {

// The PNG encoder cuts its rows into pieces by its thread count: fixed, so that every machine
// writes the same bytes.
constexpr int kPngThreads = 4;

// An empty name set selects every asset, and a job count of zero or less lets main choose the
// number of threads.
struct Options {
    std::string out, font, licence;
    std::set<std::string> only;
    int jobs = 0;
};

// Arguments are read strictly as option and value pairs, so an option without a value fails the
// parse. Repeating --only adds names, while for the other options the last value wins. A --jobs
// value that is not a number becomes 0 through atoi and so means the automatic choice.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--out")
            o.out = v;
        else if (a == "--font")
            o.font = v;
        else if (a == "--font-licence")
            o.licence = v;
        else if (a == "--only")
            o.only.insert(v);
        else if (a == "--jobs")
            o.jobs = std::atoi(v.c_str());
        else
            return false;
    }
    return !o.out.empty() && !o.font.empty() && !o.licence.empty();
}

// Produces the bytes of one asset without writing them. On failure the comma expressions set the
// message and then yield false; main relies on that message to tell a build failure from a write
// failure.
bool build(const Asset& a, const Options& o, Bytes& data, std::string& error) {
    switch (a.kind) {
    case Kind::Png:
        return encodePng(drawPicture(a), data) || (error = "PNG encoding failed", false);
    case Kind::Jpg:
        return encodeJpeg(drawPicture(a), 90, pal::white, data) ||
               (error = "JPEG encoding failed", false);
    case Kind::Mp3:
        return encodeMp3(synthSound(a.a), kSoundRate, 64, data) ||
               (error = "MP3 encoding failed", false);
    case Kind::Plist: {
        const std::string text = particleDescription(a.a);
        data.assign(text.begin(), text.end());
        return true;
    }
    case Kind::Font:
        return readFile(o.font, data) || (error = "cannot read " + o.font, false);
    case Kind::Text:
        return readFile(o.licence, data) || (error = "cannot read " + o.licence, false);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s --out DIR --font FILE.ttf --font-licence FILE [--only NAME]... "
                     "[--jobs N]\n",
                     argv[0]);
        return 2;
    }
    // The error code overload does not throw. If the directory cannot be made, the failure shows
    // up later, for each file that cannot be written.
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    // Set before the workers start, so that every picture of the run is encoded under the same
    // setting.
    engine::setRenderThreads(kPngThreads);
    std::string error;
    // Loaded once on the main thread, ahead of the workers; a bad font ends the run before any
    // asset is written.
    if (!loadLabelFont(o.font, error)) {
        std::fprintf(stderr, "assetgen: %s\n", error.c_str());
        return 1;
    }

    std::vector<Asset> todo;
    for (Asset& a : assetTable())
        if (o.only.empty() || o.only.count(a.name)) todo.push_back(std::move(a));
    // An unknown name is only reported. The other selected assets are still built, and the exit
    // code does not change because of it.
    for (const std::string& name : o.only) {
        bool known = false;
        for (const Asset& a : todo) known = known || a.name == name;
        if (!known) std::fprintf(stderr, "assetgen: no asset named \"%s\"\n", name.c_str());
    }

    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    std::mutex logMutex;
    // Each worker takes the next index until the list is used up. The atomic increment hands every
    // index to exactly one thread, so the list needs no lock as long as it stays unchanged while
    // they run. A failed asset is logged and counted, and the worker goes on with the next.
    auto worker = [&] {
        for (size_t i; (i = next++) < todo.size();) {
            const Asset& a = todo[i];
            Bytes data;
            std::string why;
            if (!build(a, o, data, why) || !writeFile(o.out + "/" + a.name, data)) {
                // Keeps each message whole when several workers fail at once.
                std::lock_guard<std::mutex> lock(logMutex);
                std::fprintf(stderr, "assetgen: %s: %s\n", a.name.c_str(),
                             why.empty() ? "cannot write" : why.c_str());
                ++failures;
            }
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, and the clamp lifts that to
    // one: 0 gives 1, 2 gives 2, 16 gives 4. An explicit --jobs value has no upper limit.
    const int jobs =
        o.jobs > 0 ? o.jobs : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> pool;
    for (int k = 0; k < jobs; ++k) pool.emplace_back(worker);
    // The workers use main's locals by reference, so they must all end before the failure count is
    // judged and those locals go away.
    for (std::thread& t : pool) t.join();
    if (failures) return 1;
    std::printf("assetgen: %zu files in %s\n", todo.size(), o.out.c_str());
    return 0;
}
