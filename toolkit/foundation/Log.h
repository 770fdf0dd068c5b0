#pragma once

#include <functional>
#include <string>

namespace tk {

// The log. Any thread: lines are written one at a time, each whole, to
// standard error and to the sink the platform set (the headless runner
// turns each line into a "log" event). The sink is called on the thread
// that logged, under the log's lock, so it must not log itself.

// Writes the text alone as one line.
void log(const std::string& text);
// Logs `text` only the first time it is asked with `key` (a missing file
// named once, however often it is looked for).
void logOnce(const std::string& key, const std::string& text);

using LogSink = std::function<void(const std::string&)>;
// Before any thread logs, or while none does (a platform's start and end).
void setLogSink(LogSink sink);
// Standard error is on by default; tests that expect noise may quieten it.
void setLogToStandardError(bool on);

}  // namespace tk
