/*
 * Runs queued closures one after another on a private GLib main loop, so that blocking D-Bus calls
 * stay off the callers' threads. post() counts a job in and attaches it as an idle source; the
 * loop runs it and counts it out. wait() and finish() compare the two counts under mutex_ and
 * sleep on changed_ until they meet.
 */
#include "platform/sdl/SessionWorker.h"

#include <chrono>

namespace tk::platform {

namespace {

struct Job {
    std::function<void()> run;
    std::function<void()> done;
};

// Returning G_SOURCE_REMOVE makes the idle source fire once; GLib then calls deleteJob, which
// frees the job.
gboolean runJob(gpointer data) {
    auto* job = static_cast<Job*>(data);
    job->run();
    job->done();
    return G_SOURCE_REMOVE;
}

void deleteJob(gpointer data) {
    delete static_cast<Job*>(data);
}

}  // namespace

SessionWorker::SessionWorker()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] { run(); });
}

SessionWorker::~SessionWorker() {
    finish(2);
    if (!detached_) {
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
}

void SessionWorker::run() {
    // Makes context_ the thread's default, so that signals a job subscribes to are delivered by
    // this loop.
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
}

GDBusConnection* SessionWorker::bus(GBusType type) {
    // Held for the process's life: a claim on the bus (the sensor's) lasts
    // as long as the connection that made it.
    static GDBusConnection* held[2] = {nullptr, nullptr};
    GDBusConnection*& bus = held[type == G_BUS_TYPE_SYSTEM ? 1 : 0];
    if (bus && !g_dbus_connection_is_closed(bus))
        return bus;
    // A closed connection is let go and asked for anew; a failed attempt leaves null in the slot,
    // so the next call tries again.
    if (bus)
        g_object_unref(bus);
    bus = g_bus_get_sync(type, nullptr, nullptr);
    if (bus)
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

void SessionWorker::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_)
            return;
        ++posted_;
    }
    auto* j = new Job{std::move(job), [this] {
                          std::lock_guard<std::mutex> lock(mutex_);
                          ++done_;
                          changed_.notify_all();
                      }};
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, runJob, j, deleteJob);
    g_source_attach(source, context_);
    g_source_unref(source);
}

void SessionWorker::wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Taken once, so jobs posted later do not prolong the wait: with 5 posted and 3 done, it
    // returns when done_ reaches 5.
    unsigned long target = posted_;
    changed_.wait(lock, [&] { return done_ >= target || finished_; });
}

void SessionWorker::finish(double timeout) {
    bool drained = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (finished_)
            return;
        unsigned long target = posted_;
        drained = changed_.wait_for(lock, std::chrono::duration<double>(timeout),
                                    [&] { return done_ >= target; });
        finished_ = true;
        changed_.notify_all();
    }
    g_main_loop_quit(loop_);
    // Joining after a timeout would block for as long as the stuck job does, so that thread is
    // detached instead.
    if (drained) {
        thread_.join();
    } else {
        detached_ = true;  // it keeps the loop and the context
        thread_.detach();
    }
}

}  // namespace tk::platform
