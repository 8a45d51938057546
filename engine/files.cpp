/*
 * Finds assets along a search path, reads whole files, and replaces files by way of a temporary
 * one and a rename. The search path, writable folder and sync function live in the engine context,
 * so a new context starts with the defaults. Non-empty folders are stored with a trailing '/',
 * which lets names simply be appended. Failures come back as return values, with a reason where
 * the signature has one.
 */
#include "engine/files.h"

#include "engine/context.h"
#include "engine/log.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace engine {
namespace fs = std::filesystem;

namespace {
// The system's temporary folder, with its separator.
std::string defaultWritableDir() {
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    std::string s = ec ? std::string("./") : p.string();
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}
} // namespace

namespace detail {
struct FilesState {
    std::vector<std::string> searchPath;
    std::string writableDir = defaultWritableDir();
    SyncFunction sync; // empty: fsync
};
ENGINE_CONTEXT_PIECE(FilesState)
} // namespace detail

namespace {

std::vector<std::string>& searchPath() {
    return context().files.get().searchPath;
}

std::string& writableDir() {
    return context().files.get().writableDir;
}

void fileLog(const std::string& line) {
    log("files", line);
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

SyncFunction& syncFunction() {
    return context().files.get().sync;
}

// A replacement must behave like fsync: 0 on success, otherwise errno set, because the callers
// read errno.
int syncFd(int fd) {
    const SyncFunction& sync = syncFunction();
    return sync ? sync(fd) : ::fsync(fd);
}

// The folder's entry for a renamed file reaches the disk. A folder that cannot be opened for
// reading, or whose file system cannot sync folders (EINVAL, ENOTSUP), cannot be synced, and that
// is no failed write; any other error is (EIO: the disk did not take it).
bool syncFolderOf(const std::string& path, std::string& reason) {
    std::string folder = fs::path(path).parent_path().string();
    // A bare name such as "a.txt" has no parent part; its folder is the working directory.
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = syncFd(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    // The text is taken before close(), which may change errno.
    if (!ok) reason = std::string("folder not synced: ") + std::strerror(errno);
    ::close(fd);
    return ok;
}

} // namespace

void setAssetSearchPath(std::vector<std::string> folders) {
    // An empty entry stays empty and so means the working directory; a '/' added to it would mean
    // the root.
    for (std::string& f : folders)
        if (!f.empty() && f.back() != '/') f += '/';
    searchPath() = std::move(folders);
}

const std::vector<std::string>& assetSearchPath() {
    return searchPath();
}

// The first folder holding the file wins: with "a/" and "b/", a/x.png hides b/x.png. An absolute
// path is returned without a check that it exists.
std::string fullPathForFile(const std::string& name) {
    if (name.empty()) return "";
    if (name.front() == '/') return name;
    for (const std::string& folder : searchPath()) {
        std::string candidate = folder + name;
        if (isRegularFile(candidate)) return candidate;
    }
    // Relative to the working directory as a last resort.
    if (isRegularFile(name)) return name;
    return "";
}

bool setWritableDirectory(const std::string& path) {
    if (path.empty()) {
        fileLog("writable directory: empty path");
        return false;
    }
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        fileLog("cannot create writable directory " + path);
        return false;
    }
    std::string dir = path;
    if (dir.back() != '/') dir += '/';
    // Stored only after the checks, so a failed call leaves the former folder in force.
    writableDir() = std::move(dir);
    return true;
}

const std::string& writableDirectory() {
    return writableDir();
}

void setSyncFunction(SyncFunction sync) {
    syncFunction() = std::move(sync);
}

bool fileExists(const std::string& path) {
    return isRegularFile(path);
}

bool removeFile(const std::string& path) {
    // Without this test fs::remove would also delete an empty folder.
    if (!isRegularFile(path)) return false;
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

bool readFile(const std::string& path, std::vector<unsigned char>& out) {
    std::string reason;
    return readFile(path, out, SIZE_MAX, reason);
}

bool readFile(const std::string& path, std::vector<unsigned char>& out, size_t maxBytes,
              std::string& reason) {
    out.clear();
    if (!isRegularFile(path)) {
        reason = pathExists(path) ? "not a regular file" : "no such file";
        return false;
    }
    std::error_code ec;
    // Refuses a file that is too large before any of it is read.
    if (uintmax_t size = fs::file_size(path, ec); !ec && size > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        reason = std::strerror(errno);
        return false;
    }
    bool ok = true;
    unsigned char buf[65536];
    for (;;) {
        size_t n = std::fread(buf, 1, sizeof buf, f);
        // `out` never exceeds maxBytes, so the subtraction cannot wrap, while out.size() + n could
        // when the limit is SIZE_MAX.
        if (n > maxBytes - out.size()) { // grew since the size check
            reason = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
        out.insert(out.end(), buf, buf + n);
        // A short read means the end or an error, and ferror tells which. A file of exactly 65536
        // bytes takes a second read that returns 0.
        if (n < sizeof buf) {
            ok = !std::ferror(f);
            if (!ok) reason = "read error";
            break;
        }
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

// A value that cannot be read keeps its default in FileStamp.
FileStamp fileStamp(const std::string& path) {
    std::error_code ec;
    FileStamp s;
    uintmax_t size = fs::file_size(path, ec);
    if (!ec) s.size = size;
    auto time = fs::last_write_time(path, ec);
    if (!ec) s.time = int64_t(time.time_since_epoch().count());
    return s;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    // The link itself is examined, so a dangling symlink counts as existing.
    return !path.empty() && fs::exists(fs::symlink_status(path, ec));
}

// The data goes to `temp` in full before the rename, so until then `path` keeps its old content.
// Both must be on one file system, or the rename fails.
bool replaceFile(const std::string& path, const std::string& temp, const void* data, size_t size,
                 bool sync, std::string& failedFile, std::string& reason) {
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        failedFile = temp;
        reason = std::strerror(errno);
        return false;
    }
    // The first error is the one to tell.
    int error = 0;
    auto check = [&error](bool done) {
        if (!done && error == 0) error = errno ? errno : EIO;
    };
    // Clears a stale errno, which `check` would otherwise report as the cause; a failure that sets
    // none becomes EIO.
    errno = 0;
    check(std::fwrite(data, 1, size, f) == size);
    if (sync) {
        // fsync sees only what has left the stdio buffer, so the flush comes first.
        check(std::fflush(f) == 0);
        if (error == 0) check(syncFd(fileno(f)) == 0);
    }
    // Closed even after an error, to free the handle; buffered data may fail to be written only
    // here.
    check(std::fclose(f) == 0);
    if (error == 0) check(std::rename(temp.c_str(), path.c_str()) == 0);
    if (error != 0) {
        failedFile = path;
        reason = std::strerror(error);
        std::remove(temp.c_str());
        return false;
    }
    // The rename is done by now: on false, `path` already has the new content, but it may not
    // survive a power loss.
    if (sync && !syncFolderOf(path, reason)) {
        failedFile = path;
        return false;
    }
    return true;
}

} // namespace engine
