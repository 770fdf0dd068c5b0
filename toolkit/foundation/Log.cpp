/*
 * Writes each line of text to standard error and hands it to a sink when one is set. The entry
 * points share one state object and take its lock before touching it; the writing itself happens
 * under that lock, which keeps lines from different threads apart.
 */
#include "toolkit/foundation/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {

struct LogState {
    std::mutex mutex;
    LogSink sink;
    bool toStandardError = true;
    std::set<std::string> logged;  // logOnce's keys
};

LogState& state() {
    static LogState s;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        std::lock_guard lock(s.mutex);
        s.sink = nullptr;
        s.toStandardError = true;
        s.logged.clear();
    });
    return s;
}

// Call with s.mutex held: it reads the flag and the sink without locking.
void write(LogState& s, const std::string& text) {
    if (s.toStandardError) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    if (s.sink)
        s.sink(text);
}

}  // namespace

void log(const std::string& text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    write(s, text);
}

void logOnce(const std::string& key, const std::string& text) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // insert reports true only for a key not yet in the set, so a repeated key writes nothing even
    // when its text differs.
    if (s.logged.insert(key).second)
        write(s, text);
}

void setLogSink(LogSink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sink = std::move(sink);
}

void setLogToStandardError(bool on) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.toStandardError = on;
}

}  // namespace tk
