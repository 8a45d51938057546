/*
 * Starts a program with posix_spawnp, blocks until it ends, and returns its status with both
 * output streams. The streams go through files, not pipes, so a child that prints a lot cannot
 * stall on a full pipe. Captured output can then be split into timed events.
 */
#include "child_process.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace test_support {

namespace fs = std::filesystem;

ChildOutcome runChild(std::vector<std::string> argv, const fs::path& dir) {
    // These pointers borrow argv's own buffers, so argv must stay unchanged until the spawn.
    std::vector<char*> cargv;
    for (std::string& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // The child opens these paths after changing folder, so dir must be absolute.
    const std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str()); // relative files land in dir
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ChildOutcome r;
    const int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "cannot start " + argv[0];
        return r;
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    // A child killed by signal 9 yields 137.
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    r.out = readText(out);
    r.err = readText(err);
    return r;
}

std::string readText(const fs::path& p) {
    // A file that cannot be opened reads as empty text.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

std::vector<TraceLine> traceLines(const std::string& out) {
    std::vector<TraceLine> lines;
    std::istringstream in(out);
    for (std::string s; std::getline(in, s);) {
        double time = 0;
        int used = 0;
        // %n is not counted in sscanf's result; "0.5 tap" sets used to 4, leaving "tap".
        if (std::sscanf(s.c_str(), "%lf %n", &time, &used) == 1 && used > 0)
            lines.push_back({time, s.substr(size_t(used))});
    }
    return lines;
}

} // namespace test_support
