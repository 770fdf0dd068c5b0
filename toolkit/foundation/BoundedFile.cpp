#include "toolkit/foundation/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace tk {

namespace {

std::string tooLarge(size_t maxBytes) {
    return maxBytes >= (1u << 20) ? "it is larger than " + std::to_string(maxBytes >> 20) + " MB"
                                  : "it is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string timestampForFileName() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &tm);
    return buffer;
}

}  // namespace

FileReadResult readBoundedFile(const std::string& path, std::string& text, std::string& problem,
                               size_t maxBytes) {
    text.clear();
    problem.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT)
            return FileReadResult::Missing;
        problem = std::string("it cannot be read: ") + std::strerror(errno);
        return FileReadResult::Damaged;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        problem = std::string("it cannot be read: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "it is not a regular file";
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        problem = tooLarge(maxBytes);
    char buffer[65536];
    while (problem.empty()) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            problem = std::string("it cannot be read: ") + std::strerror(errno);
        if (n <= 0)
            break;
        if (text.size() + static_cast<size_t>(n) > maxBytes)
            problem = tooLarge(maxBytes);
        else
            text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (problem.empty())
        return FileReadResult::Read;
    text.clear();
    return FileReadResult::Damaged;
}

std::optional<std::string> setDamagedFileAside(const std::string& path, std::string& failure) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside = path + ".damaged-" + timestampForFileName();
    for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found; ++n)
        aside = path + ".damaged-" + timestampForFileName() + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (ec) {
        failure = ec.message();
        return std::nullopt;
    }
    return aside;
}

std::string damagedEntriesIgnored(size_t count) {
    return "has " + std::to_string(count) +
           (count == 1 ? " damaged entry, which was ignored"
                       : " damaged entries, which were ignored");
}

void reportDamagedFile(const std::string& what, const std::string& path, const std::string& problem,
                       size_t damagedEntries, const std::function<void(const std::string&)>& log) {
    std::string line = what + " " + path;
    if (problem.empty())
        line += ' ' + damagedEntriesIgnored(damagedEntries) + "; the rest is kept";
    else
        line += " is damaged (" + problem + ") and was ignored";
    std::string failure;
    if (auto aside = setDamagedFileAside(path, failure))
        line += "; the original is now " + *aside;
    else
        line += "; it could not be moved aside (" + failure + ")";
    log(line);
}

}  // namespace tk
