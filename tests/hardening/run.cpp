#include "run.h"

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace hardening {

const char* const kToSpa = "wait 4.5\ntap 377 524\nwait 3.5\ndump end.txt\n";
const char* const kToDecoration = "wait 4.5\ntap 377 524\nwait 3.5\ntap 708 898\nwait 3.5\n";

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

Scratch::Scratch(const std::string& name) {
    dir_ = fs::path(::testing::TempDir()) /
           ("nailspa_hardening_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(assets());
    for (const auto& e : fs::directory_iterator(fs::path(NAILSPA_BINARY_DIR) / "assets"))
        fs::create_symlink(e.path(), assets() / e.path().filename());
}

Scratch::~Scratch() {
    if (!keep_ && !::testing::Test::HasFailure()) fs::remove_all(dir_);
}

fs::path Scratch::packFile(const std::string& name) {
    return fs::path(NAILSPA_BINARY_DIR) / "assets" / name;
}

void Scratch::replaceAsset(const std::string& name, const std::string& bytes) {
    fs::remove(assets() / name);
    writeText(assets() / name, bytes);
}

Outcome Scratch::run(std::vector<std::string> args) const {
    std::vector<std::string> argv = {fs::path(NAILSPA_BINARY_DIR) / "nailspa",
                                     "--headless",
                                     "--no-host",
                                     "--trace",
                                     "--assets",
                                     assets(),
                                     "--writable",
                                     writable()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::string out = path("stdout").string(), err = path("stderr").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Outcome r;
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = readText(out);
    r.err = readText(err);
    return r;
}

Outcome Scratch::play(const std::string& script, std::vector<std::string> args) const {
    writeText(path("play.script"), script);
    args.insert(args.begin(), {"--script", path("play.script").string()});
    return run(args);
}

} // namespace hardening
