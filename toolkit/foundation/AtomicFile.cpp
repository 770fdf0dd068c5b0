#include "toolkit/foundation/AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "toolkit/foundation/BoundedFile.h"

namespace tk {

namespace {

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may accept fewer bytes than asked: if 4096 of 10000 go out, the next pass starts
        // at byte 4096 with 5904 left.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& data, std::string& failure) {
    namespace fs = std::filesystem;
    std::string directory = fs::path(path).parent_path().string();
    std::error_code ec;
    if (!directory.empty())
        fs::create_directories(directory, ec);
    // Being in the same folder keeps the temporary on the target's file system, which rename
    // needs.
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        failure = std::strerror(errno);
        return false;
    }
    // The flush comes before the rename, so the new name never points at data still unwritten.
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    if (!ok)
        failure = std::strerror(errno);
    // A close error is recorded only if nothing failed earlier, so the first reason is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = std::strerror(errno);
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself must reach the disk for the new state to stick.
    int dirFd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

std::optional<std::string> readTextFile(const std::string& path) {
    std::string text, problem;
    if (readBoundedFile(path, text, problem) != FileReadResult::Read)
        return std::nullopt;
    return text;
}

FileLock::FileLock(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        return;
    int rc = 0;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace tk
