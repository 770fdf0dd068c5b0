#pragma once

#include <optional>
#include <string>

namespace tk {

// Replaces the file at `path` with `data` so that a crash leaves either the
// old or the new complete file: a temporary file beside it is written,
// flushed and renamed over it, and the rename is flushed too. The folder is
// made when missing. False on failure, with the reason in `failure`.
bool writeFileAtomically(const std::string& path, const std::string& data, std::string& failure);

// While it lives, holds an exclusive lock (flock) on the file at `path`,
// made with its folder when missing: processes that read, change and write
// one state file take turns through it. The lock file is not the state file,
// which each atomic write replaces. Where it cannot be made, nothing is held.
class FileLock {
  public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool isHeld() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The whole file, or nothing when it cannot be read or is no bounded
// regular file (readBoundedFile).
std::optional<std::string> readTextFile(const std::string& path);

}  // namespace tk
