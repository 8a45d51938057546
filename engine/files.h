// File service: the asset search path, the writable directory and small file operations.
// Pictures, sounds, fonts and particle descriptions are all found through fullPathForFile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Folders searched, in order, for relative file names (the asset folder first).
void setAssetSearchPath(std::vector<std::string> folders);
const std::vector<std::string>& assetSearchPath();
// An absolute path is returned as it is; a relative name is looked up in the search path.
// Returns "" when the file is found nowhere.
std::string fullPathForFile(const std::string& name);

// The writable directory always ends with '/'; setting it creates it if missing. Until it is
// set it is the system's temporary folder.
// Returns false (and logs) when it cannot be created.
bool setWritableDirectory(const std::string& path);
const std::string& writableDirectory();

bool fileExists(const std::string& path);
bool removeFile(const std::string& path); // false when absent or not removable
// Whole file into memory; false when unreadable.
bool readFile(const std::string& path, std::vector<unsigned char>& out);
// The same for files from outside: false with `reason` set when `path` is not a regular file
// (a directory, FIFO or device, also behind a symbolic link), is unreadable or holds more than
// `maxBytes` (checked before reading and while reading, so /dev/zero-like files stop early).
bool readFile(const std::string& path, std::vector<unsigned char>& out, size_t maxBytes,
              std::string& reason);
// True when something (of any kind, even a dangling link) is at `path`.
bool pathExists(const std::string& path);

// Size and modification time of a file: caches that remember a file which failed to load try it
// again once its stamp changed.
struct FileStamp {
    uintmax_t size = UINTMAX_MAX; // UINTMAX_MAX when unknown
    int64_t time = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// Writes `size` bytes to `path` in full or not at all: into `temp` beside it, then renamed over
// it, so readers see the old file or the new one. `sync` makes it last through a power cut: the
// temporary's bytes reach the disk before the rename (else the new name can end up on an empty
// file) and the folder after it (else the rename itself can be lost); a failed sync fails the
// write. On failure the temporary is gone, `failedFile` is `temp` when it could not be opened
// (else `path`) and `reason` says why.
bool replaceFile(const std::string& path, const std::string& temp, const void* data, size_t size,
                 bool sync, std::string& failedFile, std::string& reason);

// The call that sends an open file's or folder's data to the disk: fsync unless replaced. Tests
// replace it to see what is synced when, or to make it fail (it returns -1 with errno set);
// nullptr, or a new engine context, puts fsync back.
using SyncFunction = std::function<int(int fd)>;
void setSyncFunction(SyncFunction sync);

} // namespace engine
