/*
 * Writes each text to standard error, flushed at once, and then to the one installed sink; setting
 * a sink replaces the previous one, and an empty sink is skipped.
 */
#include "toolkit/foundation/Log.h"

#include <cstdio>
#include <set>

namespace tk {

namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
bool& toStandardError() {
    static bool on = true;
    return on;
}
}  // namespace

void log(const std::string& text) {
    if (toStandardError()) {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    if (sink())
        sink()(text);
}

void logOnce(const std::string& key, const std::string& text) {
    // Keys are kept until the process ends, so a repeated key stays silent even with different
    // text.
    static std::set<std::string> logged;
    if (logged.insert(key).second)
        log(text);
}

void setLogSink(LogSink s) {
    sink() = std::move(s);
}
void setLogToStandardError(bool on) {
    toStandardError() = on;
}

}  // namespace tk
