#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <gio/gio.h>

namespace tk::platform {

// The one thread that talks to the desktop session over D-Bus (the
// notification service, the user's systemd, the motion sensor's proxy):
// those calls may be slow or hang on a busy bus, so none runs on the main
// thread. Jobs run one at a time, in the order posted, on the thread's own
// GLib main context, which also delivers the D-Bus signals its jobs
// subscribed to. A job hands results back through RunLoop::main().post.
// post() and finish() may be called from any thread but the worker's.
class SessionWorker {
  public:
    SessionWorker();
    // Finishes (below) with a short wait.
    ~SessionWorker();
    SessionWorker(const SessionWorker&) = delete;
    SessionWorker& operator=(const SessionWorker&) = delete;

    void post(std::function<void()> job);
    // Waits until every job posted so far has run (a test's step).
    void wait();
    // Lets the jobs already posted run, for up to `timeout` seconds, then
    // stops the thread; a thread still stuck in a call is left to the
    // process's end. Later posts are dropped.
    void finish(double timeout);
    // The process's shared connection to the session or the system bus,
    // made on first use (nothing when there is none); unlike GLib's default,
    // the process goes on when the bus goes away. For the worker's jobs.
    static GDBusConnection* bus(GBusType type);

  private:
    void run();

    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned long posted_ = 0, done_ = 0;
    bool finished_ = false;
    bool detached_ = false;
};

}  // namespace tk::platform
