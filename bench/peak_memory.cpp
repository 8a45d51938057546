// Runs one command and prints the most memory it held at once, as the system counts it (peak
// resident set, the figure a phone or a browser tab pays for), beside its wall time:
//
//   nailspa_peak NAME [--dir DIR] -- COMMAND [ARGS...]
//   memory NAME: peak 88.4 MB, 1.21 s
//
// DIR (created when missing) is the command's working directory. The command's own output goes
// to NAME.log in it, so that the line stays easy to find; a command that fails prints its status
// and the log's name instead, and the exit status is 1.
// Target (the bench_memory runs): a peak under 100 MB for the demo and for the 200 editor
// sessions alike, the sessions no higher than the demo (memory that grows with sessions leaks).
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace {

int usage() {
    std::fprintf(stderr, "usage: nailspa_peak NAME [--dir DIR] -- COMMAND [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    const std::string name = argv[1];
    std::filesystem::path dir = std::filesystem::current_path();
    int i = 2;
    if (std::strcmp(argv[i], "--dir") == 0) {
        if (i + 1 >= argc) return usage();
        dir = argv[i + 1];
        i += 2;
    }
    if (i >= argc || std::strcmp(argv[i], "--") != 0 || i + 1 >= argc) return usage();
    std::vector<char*> command(argv + i + 1, argv + argc);
    command.push_back(nullptr);

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    dir = std::filesystem::absolute(dir);
    const std::string log = (dir / (name + ".log")).string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // The child starts in DIR: chdir here, back afterwards (posix_spawn has no portable chdir).
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(dir, ec);
    if (ec) {
        std::fprintf(stderr, "memory %s: cannot enter %s: %s\n", name.c_str(), dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, command[0], &files, nullptr, command.data(), environ);
    std::filesystem::current_path(here, ec);
    posix_spawn_file_actions_destroy(&files);
    if (rc != 0) {
        std::fprintf(stderr, "memory %s: cannot start %s: %s\n", name.c_str(), command[0],
                     std::strerror(rc));
        return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::fprintf(stderr, "memory %s: lost %s: %s\n", name.c_str(), command[0],
                     std::strerror(errno));
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "memory %s: %s ended with %s %d; its output is in %s\n", name.c_str(),
                     command[0], WIFEXITED(status) ? "status" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), log.c_str());
        return 1;
    }
    // ru_maxrss is in kilobytes on Linux.
    std::printf("memory %s: peak %.1f MB, %.2f s\n", name.c_str(), double(usage.ru_maxrss) / 1024,
                seconds);
    return 0;
}
