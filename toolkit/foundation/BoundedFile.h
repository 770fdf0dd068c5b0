#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tk {

// Far above what any file the app keeps or ships holds; a larger one is
// damaged.
constexpr size_t kMaxFileBytes = 4 << 20;

enum class FileReadResult { Read, Missing, Damaged };

// Reads a whole file the app keeps or ships, trusting nothing about it: only
// a regular file is read (a FIFO would block the start, a device would never
// end), it is opened without blocking, and it is read up to `maxBytes` (the
// cap holds for a file that grows while it is read). Missing when there is
// no file (a dangling link included); Damaged, with what is wrong in
// `problem` ("it is not a regular file"), for anything else that is not read.
FileReadResult readBoundedFile(const std::string& path, std::string& text, std::string& problem,
                               size_t maxBytes = kMaxFileBytes);

// Moves a damaged file (or whatever is in its place) aside beside it, as
// PATH.damaged-TIMESTAMP, so that nothing in it is lost and the app can write
// a sound one. The new path, or nothing with the reason in `failure`.
std::optional<std::string> setDamagedFileAside(const std::string& path, std::string& failure);

// "has 2 damaged entries, which were ignored", for a log line about a file.
std::string damagedEntriesIgnored(size_t count);

// For a file the app keeps (`what` names it: "Notification state"): sets the
// damaged file aside and says so in one line through `log`. `problem` says
// why the whole file is unusable; when it is empty, `damagedEntries` of its
// entries were (the rest was kept).
void reportDamagedFile(const std::string& what, const std::string& path, const std::string& problem,
                       size_t damagedEntries, const std::function<void(const std::string&)>& log);

}  // namespace tk
