#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace tk {

class HTTPTransport;
class Timer;
struct TransferControl;
struct URLRequest;
struct URLSessionResult;

// What a reporting client is set up with. Made from the app's analytics
// identifier alone; the endpoint defaults to the build-time configuration's
// "analyticsEndpoint" (an empty endpoint sends nothing).
struct SignalClientConfiguration {
    explicit SignalClientConfiguration(std::string appID);

    std::string appID;
    std::string endpoint;
};

// The usage-signal reporting client. The app hands it named signals with
// text parameters and never waits: send() only queues (and, headless,
// reports a "signal" event). One worker thread keeps the queue in the data
// folder ("signals.json", at most kMaxQueuedSignals, the oldest dropped
// first), posts it in JSON batches and, while the service cannot be
// reached, tries again after a growing pause. Where the platform has no
// threads (Platform::signalDelivery), the main loop does the same work
// between frames, on the transport's asynchronous answers. A signal
// carries its name, its parameters, the app's version and its time:
// nothing that identifies the person or the device.
class SignalClient {
  public:
    using Parameters = std::map<std::string, std::string>;
    static constexpr size_t kMaxQueuedSignals = 1000;
    static constexpr size_t kMaxBatch = 100;
    static constexpr double kFirstRetryDelay = 1;
    static constexpr double kMaxRetryDelay = 300;
    // Real seconds a batch may take before it counts as failed.
    static constexpr double kTransferTimeout = 20;
    // Real seconds the app's end waits for the queue to go out.
    static constexpr double kShutdownGrace = 2;

    enum class Delivery {
        WorkerThread,
        MainLoop,  // for a platform without threads whose transport never blocks
    };

    static SignalClient& shared();
    // Takes effect at the next initialize().
    static void setDelivery(Delivery delivery);

    // Starts the worker on the current data folder; a second call starts
    // over with the new configuration.
    void initialize(const SignalClientConfiguration& configuration);
    // Fire and forget; cheap enough for the main thread.
    void send(const std::string& name, const Parameters& parameters = {});
    // Sends what is queued (for a bounded real time when the service is
    // up), keeps the rest in the file and stops the worker. Runs when the
    // app ends. From the main loop it cannot wait: all stays in the file.
    void shutdown();

    // For tests, each bounded by `seconds` of real time: until the worker
    // has nothing to do now (the queue is out, or it waits to try again),
    // and until the queue is out. Delivered from the main loop, they only
    // say whether that is so already: the loop must run for it to change.
    bool waitUntilIdle(double seconds);
    bool waitUntilDelivered(double seconds);
    size_t queuedCount();

    struct Signal {
        std::string name;
        Parameters parameters;
        double time;  // wall seconds since the reference date
    };
    // Reads a kept queue ("signals.json") into `queue`, counting in `damaged`
    // the entries that are not signals; false when the text is no queue at
    // all. Never throws.
    static bool readQueue(const std::string& text, std::deque<Signal>& queue, size_t& damaged);

  private:
    SignalClient() = default;
    void run();
    // Loads the kept queue; true when damaged signals in it were set aside.
    bool load();
    void save();
    // Moves what send() handed over into the queue; false when nothing came.
    bool takeInbox(std::unique_lock<std::mutex>& lock);
    void publish();
    // Nothing to do now: everything is out, or the worker waits to retry.
    // Under mutex_.
    bool idle() const;
    // Posts one batch; true when the service took it (or refused it for
    // good), false to try again later.
    bool post(size_t count);
    URLRequest batchRequest(size_t count) const;
    // Whether the service's answer to a batch of `count` settles it.
    bool settled(const URLSessionResult& result, size_t count) const;
    // Goes on with the queue from the main loop: starts the next batch
    // when none is out and no pause runs.
    void pump();
    void finishBatch(size_t count, bool done);
    bool running() const;

    std::string appID_;
    std::string endpoint_;
    std::string appVersion_;
    std::string path_;

    // Shared with the caller's thread, under mutex_: held only to hand a
    // signal over or to read the worker's state, so send() never waits on
    // a transfer or the file.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Signal> inbox_;
    size_t queued_ = 0;  // the worker's queue, as last published
    bool stopping_ = false;
    bool waitingToRetry_ = false;
    bool busy_ = false;
    std::shared_ptr<TransferControl> inFlight_;

    // The worker's own.
    std::deque<Signal> queue_;
    double retryDelay_ = kFirstRetryDelay;
    std::unique_ptr<HTTPTransport> transfers_;

    std::thread worker_;
    bool observing_ = false;

    // Delivered from the main loop: all of it on the main thread.
    Delivery delivery_ = Delivery::WorkerThread;
    bool pumping_ = false;
    // Tells a stale answer (of a client started over since) from the current.
    uint64_t generation_ = 0;
    std::shared_ptr<Timer> retryTimer_;
};

}  // namespace tk
