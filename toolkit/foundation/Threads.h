#pragma once

namespace tk {

// Whether this build can start threads. The browser build runs on the
// page's one thread: threads there need memory shared between workers,
// which a page gets only from a server that sends cross-origin isolation
// headers, and the app must run from any static server. Work meant for a
// background thread then runs on the main run loop instead.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kThreadsAvailable = false;
#else
inline constexpr bool kThreadsAvailable = true;
#endif

}  // namespace tk
