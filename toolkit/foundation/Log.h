#pragma once

#include <functional>
#include <string>

namespace tk {

// Writes the text alone as one line to standard error, and to every sink the
// platform added (the headless runner turns each line into a "log" event).
void log(const std::string& text);
// Logs `text` only the first time it is asked with `key` (a missing file
// named once, however often it is looked for). Main thread only.
void logOnce(const std::string& key, const std::string& text);

using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);
// Standard error is on by default; tests that expect noise may quieten it.
void setLogToStandardError(bool on);

}  // namespace tk
