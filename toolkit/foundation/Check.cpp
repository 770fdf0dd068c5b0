/*
 * Decides what a failed precondition does: abort the process after printing a message, or log it
 * and let the caller carry on. The choice starts from how the program was built and can be
 * switched while it runs, through an atomic that any thread may read. The starting thread's id is
 * captured during static initialisation, and later main-thread questions compare against it.
 */
#include "toolkit/foundation/Check.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "toolkit/foundation/Log.h"

namespace tk {

namespace {

// Static initialisation runs on the thread that starts the process.
const std::thread::id kMainThread = std::this_thread::get_id();

constexpr bool builtToStop() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return true;
#endif
#endif
#ifndef NDEBUG
    return true;
#else
    return false;
#endif
}

std::atomic<bool>& abortOnFailure() {
    static std::atomic<bool> abort{builtToStop()};
    return abort;
}

}  // namespace

bool isMainThread() {
    return std::this_thread::get_id() == kMainThread;
}

bool checksAbort() {
    return abortOnFailure().load();
}

void setChecksAbort(bool abort) {
    abortOnFailure() = abort;
}

void checkFailed(const char* message, const char* file, int line) {
    std::string where = std::string(file) + ":" + std::to_string(line);
    if (checksAbort()) {
        std::fprintf(stderr, "%s: check failed: %s\n", where.c_str(), message);
        std::fflush(stderr);
        std::abort();
    }
    // File and line form the key, so a check that fails in a loop is logged once while one on
    // another line still gets its own message.
    logOnce("check:" + where, "Check failed (" + where + "): " + message);
}

}  // namespace tk
