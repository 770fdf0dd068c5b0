#pragma once

namespace tk {

// Checked preconditions: where a caller can misuse the toolkit (a view
// added under itself, a pop with nothing pushed, the main thread's objects
// used from another), the toolkit says so instead of going on silently.
//
//   if (!TK_CHECK(view != this, "a view cannot be its own subview"))
//       return;
//
// A failed check aborts, after its message on standard error, where
// misuse should stop the run: builds with sanitizers or assertions, and
// test programs (setChecksAbort). Anywhere else (the app as shipped) it
// logs its message once for that place and the caller goes on with the
// documented no-op. TK_CHECK is an expression: true when the condition held.
#define TK_CHECK(condition, message) \
    (static_cast<bool>(condition) ? true : (::tk::checkFailed(message, __FILE__, __LINE__), false))

// The thread that started the process: where the run loop, the views and
// every other main-thread object live.
#define TK_CHECK_MAIN_THREAD(what) \
    TK_CHECK(::tk::isMainThread(), what " is for the main thread only")

bool isMainThread();

// Whether a failed check stops the process; test programs turn it on.
bool checksAbort();
void setChecksAbort(bool abort);

// Reports a failed check (TK_CHECK's other half). Any thread.
void checkFailed(const char* message, const char* file, int line);

}  // namespace tk
