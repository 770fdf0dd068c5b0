/*
 * Queues named signals, keeps them in a JSON file and posts them in batches to a configured
 * endpoint. Two drivers share the queue, file and request code: run() on a worker thread, which
 * blocks in post(), and pump() on the main loop, which starts a transfer and goes on in
 * finishBatch(). With the worker, send() touches only inbox_ under mutex_, takeInbox() moves the
 * signals to queue_, and publish() exposes the count and wakes waiters. initialize() must come
 * before send(), which queues nothing while neither driver runs. A batch that settled() does not
 * accept stays queued for a retry after a doubling pause.
 */
#include "toolkit/services/SignalClient.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/HTTPTransport.h"
#include "toolkit/foundation/JSONFields.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/Threads.h"
#include "toolkit/foundation/URLSession.h"
#include "toolkit/foundation/UserDefaults.h"

namespace tk {

namespace {

constexpr const char* kFileName = "signals.json";

using Clock = std::chrono::steady_clock;

std::chrono::duration<double> seconds(double s) {
    return std::chrono::duration<double>(s);
}

// "2025-01-01T00:00:00Z" from seconds since the reference date.
std::string isoTime(double wall) {
    // Rounds down to a whole second; a bare cast would round negative values towards zero instead.
    auto t = static_cast<std::time_t>(std::floor(wall + RunLoop::kReferenceDateOffset));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

// The log's sinks live on the main thread.
void logOnMainThread(const std::string& text) {
    // The lambda holds its own copy of the text, because it runs after the caller's string may be
    // gone.
    RunLoop::main().post([text] { log(text); });
}

// Whether the endpoint is an address; when not, nothing can be sent and the
// batch is dropped.
bool endpointIsAddress(const std::string& endpoint) {
    if (URL::make(endpoint))
        return true;
    logOnMainThread("Analytics endpoint " + endpoint + " is not an address; signals are dropped");
    return false;
}

}  // namespace

SignalClientConfiguration::SignalClientConfiguration(std::string id)
    : appID(std::move(id)),
      endpoint(Bundle::main().configurationValue("analyticsEndpoint").value_or("")) {}

SignalClient& SignalClient::shared() {
    // Never deleted, so no destructor meets a thread that is still joinable at exit, which would
    // terminate the process.
    static SignalClient* client = new SignalClient();
    // Its worker stops; its observer went with the notification centre's reset.
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        client->shutdown();
        // Lets the next initialize() register its observer again.
        client->observing_ = false;
    });
    return *client;
}

void SignalClient::setDelivery(Delivery delivery) {
    shared().delivery_ = delivery;
}

bool SignalClient::running() const {
    // When initialize() ends up without a transport, both parts are false and send() drops its
    // signals.
    return worker_.joinable() || pumping_;
}

void SignalClient::initialize(const SignalClientConfiguration& configuration) {
    // Ends an earlier run first. With no worker left, the fields below can be written without
    // mutex_, and worker_ can be assigned: assigning to a joinable thread terminates the program.
    shutdown();
    appID_ = configuration.appID;
    endpoint_ = configuration.endpoint;
    appVersion_ = Bundle::main().infoValue("CFBundleShortVersionString").value_or("");
    path_ = (std::filesystem::path(UserDefaults::dataDirectory()) / kFileName).string();
    inbox_.clear();
    queue_.clear();
    queued_ = 0;
    stopping_ = false;
    waitingToRetry_ = false;
    busy_ = true;  // until the kept queue is loaded
    retryDelay_ = kFirstRetryDelay;
    if (!observing_) {
        observing_ = true;
        NotificationCenter::defaultCenter().addObserver(kApplicationWillTerminateNotification,
                                                        nullptr, [this](auto&) { shutdown(); });
    }
    bool onMainLoop = delivery_ == Delivery::MainLoop;
    // Without an endpoint nothing is ever sent, so nothing is kept either;
    // nor without a thread for the worker or a transport.
    if (!endpoint_.empty() && (kThreadsAvailable || onMainLoop))
        transfers_ = HTTPTransport::make(URLSession::kMaxResponseBytes);
    // The client stays off without a transport. Clearing busy_ lets the waiting calls return at
    // once instead of at their time limit.
    if (!transfers_) {
        busy_ = false;
        return;
    }
    if (!onMainLoop) {
        // Started only after the fields above are set, because run() reads several of them without
        // the lock.
        worker_ = std::thread([this] { run(); });
        return;
    }
    pumping_ = true;
    // Callbacks left from an earlier run hold an older number and return when they compare it with
    // this one.
    ++generation_;
    if (load())
        save();
    publish();
    // The first batch starts from a later turn of the loop, not inside initialize(). A shutdown()
    // or restart in between changes the number, and this pump is skipped.
    RunLoop::main().async([this, generation = generation_] {
        if (generation == generation_)
            pump();
    });
}

void SignalClient::send(const std::string& name, const Parameters& parameters) {
    // Comes before the running() check, so event sinks see a signal even when the client is off.
    if (hasEventSinks())
        emitEvent("signal", {{"name", name}, {"params", parameters}});
    if (!running())
        return;
    // Stamped at the call, so a signal delivered much later still carries the time it was sent by
    // the app.
    Signal signal{name, parameters, RunLoop::main().wallTime()};
    if (pumping_) {
        queue_.push_back(std::move(signal));
        if (queue_.size() > kMaxQueuedSignals)
            queue_.pop_front();
        // Written before pump() starts a transfer, so a signal whose transfer is cut short is in
        // the file at the next start.
        save();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            publish();
        }
        pump();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inbox_.push_back(std::move(signal));
        // Bounded even while the worker is stuck in a slow transfer.
        if (inbox_.size() > kMaxQueuedSignals)
            inbox_.pop_front();
    }
    // Notified after the lock is released, so the worker does not wake only to wait for mutex_.
    wake_.notify_one();
}

void SignalClient::shutdown() {
    if (pumping_) {
        // The main loop cannot wait for the service: what is not out stays
        // in the file for the next start.
        pumping_ = false;
        // Makes a late transfer answer, or a first pump still waiting in the loop, return without
        // touching the queue.
        ++generation_;
        if (retryTimer_)
            retryTimer_->invalidate();
        retryTimer_.reset();
        if (inFlight_) {
            inFlight_->cancelled = true;
            transfers_->wake();
            inFlight_.reset();
        }
        transfers_.reset();
        return;
    }
    // Covers a second call and a client never started: join() on a thread that is not joinable
    // would throw.
    if (!worker_.joinable())
        return;
    {
        // Lets a reachable service take what is queued, for a moment.
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns early once idle() holds. That includes a pause before a retry, so a client
        // already waiting to try again does not use up the 2 s.
        idle_.wait_for(lock, seconds(kShutdownGrace), [this] { return idle(); });
        // Set under the same lock under which post() tests it and stores inFlight_. Either post()
        // sees the stop and starts nothing, or its transfer is visible here and gets cancelled.
        stopping_ = true;
        // A slow service must not hold the app's end.
        if (inFlight_) {
            inFlight_->cancelled = true;
            transfers_->wake();
        }
    }
    wake_.notify_all();
    worker_.join();
    // The worker uses transfers_ without a lock, so the transport may go only after the join.
    transfers_.reset();
}

bool SignalClient::idle() const {
    return !busy_ && inbox_.empty() && (queued_ == 0 || waitingToRetry_);
}

bool SignalClient::waitUntilIdle(double s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, seconds(s), [this] { return idle(); });
}

bool SignalClient::waitUntilDelivered(double s) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Stricter than idle(): a pause before a retry does not count, so while the service stays
    // unreachable this runs to its limit and returns false.
    return idle_.wait_for(lock, seconds(s),
                          [this] { return !busy_ && inbox_.empty() && queued_ == 0; });
}

size_t SignalClient::queuedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each part is bounded on its own, so the sum can pass the limit: 900 queued and 300 in the
    // inbox give 1000, the number left once takeInbox() has merged them.
    return std::min(queued_ + inbox_.size(), kMaxQueuedSignals);
}

// Entered and left with the lock held, but releases it in between. State read before the call,
// such as stopping_, may have changed when it returns.
bool SignalClient::takeInbox(std::unique_lock<std::mutex>& lock) {
    if (inbox_.empty())
        return false;
    std::deque<Signal> incoming;
    // The swap is quick under the lock and leaves inbox_ empty for send() to fill again.
    incoming.swap(inbox_);
    // Counted as queued from the moment they leave the inbox, so a caller
    // never sees them in neither place.
    queued_ = std::min(queued_ + incoming.size(), kMaxQueuedSignals);
    // Keeps idle() false while the signals are between the two queues, until publish() clears it.
    busy_ = true;
    // Counted as queued while they move over.
    queued_ = std::min(queue_.size() + incoming.size(), kMaxQueuedSignals);
    lock.unlock();
    for (auto& signal : incoming)
        queue_.push_back(std::move(signal));
    // With 990 queued and 30 incoming, the queue reaches 1020 and loses its 20 oldest signals.
    while (queue_.size() > kMaxQueuedSignals)
        queue_.pop_front();
    lock.lock();
    return true;
}

void SignalClient::publish() {
    // Other threads must not read queue_ itself in worker mode, so its size is copied for them.
    // Worker-mode callers hold mutex_.
    queued_ = queue_.size();
    busy_ = false;
    idle_.notify_all();
}

// Each turn saves a changed queue, publishes its size, then either sleeps or posts one batch. The
// lock is given up for file writes, transfers and the move in takeInbox(). While the worker lives,
// queue_ belongs to this thread alone, which is why it is used without the lock there.
void SignalClient::run() {
    // A damaged queue was set aside: what was kept is written back.
    bool dirty = load();
    std::unique_lock<std::mutex> lock(mutex_);
    dirty = takeInbox(lock) || dirty;
    // Already reached at the first test, so a queue kept from the last run is posted without a
    // pause.
    auto retryAt = Clock::now();
    for (;;) {
        // The write is tried before publish() clears busy_, so waiters are not released ahead of
        // it.
        if (dirty) {
            lock.unlock();
            save();
            lock.lock();
            dirty = false;
        }
        publish();
        // Tested after the save, so signals taken over in the last turn are written before the
        // worker ends.
        if (stopping_)
            break;
        if (queue_.empty() || Clock::now() < retryAt) {
            // New signals end a retry pause's sleep too. They are saved on the next turn but not
            // posted, since retryAt still lies ahead.
            auto woken = [this] { return stopping_ || !inbox_.empty(); };
            if (queue_.empty())
                wake_.wait(lock, woken);
            else
                wake_.wait_until(lock, retryAt, woken);
            // A wake for new signals leaves the flag set until the pause is over, so idle() goes
            // on counting the pause as idle.
            if (Clock::now() >= retryAt)
                waitingToRetry_ = false;
            dirty = takeInbox(lock);
            continue;
        }
        // A queue of 250 signals goes out as batches of 100, 100 and 50.
        size_t count = std::min(queue_.size(), kMaxBatch);
        busy_ = true;
        lock.unlock();
        bool done = post(count);
        if (done) {
            // The first count entries are still the ones posted: signals sent during the transfer
            // went to inbox_, not to queue_.
            queue_.erase(queue_.begin(), queue_.begin() + long(count));
            retryDelay_ = kFirstRetryDelay;
            dirty = true;
        } else {
            retryAt =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds(retryDelay_));
            // The pause just set used the value before doubling, so failures in a row wait 1, 2, 4
            // and so on up to 256 s, then 300 s each time.
            retryDelay_ = std::min(retryDelay_ * 2, kMaxRetryDelay);
        }
        lock.lock();
        queued_ = queue_.size();
        waitingToRetry_ = !done;
        dirty = takeInbox(lock) || dirty;
    }
}

URLRequest SignalClient::batchRequest(size_t count) const {
    nlohmann::json signals = nlohmann::json::array();
    for (size_t i = 0; i < count; ++i) {
        const Signal& s = queue_[i];
        // The version is that of the running app, even for signals loaded from the file, because
        // save() does not store one.
        signals.push_back({{"name", s.name},
                           {"parameters", s.parameters},
                           {"appVersion", appVersion_},
                           {"time", isoTime(s.time)}});
    }
    // Dereferenced without a test, because post() and pump() check the endpoint with
    // endpointIsAddress() before they call this.
    URLRequest request(*URL::make(endpoint_), URLRequestCachePolicy::ReloadIgnoringLocalCacheData,
                       kTransferTimeout);
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    // Only the status says whether the batch was taken.
    request.needsBody = false;
    // Invalid UTF-8 in a name or parameter is replaced; the default handler would throw instead.
    request.httpBody = nlohmann::json{{"appID", appID_}, {"signals", signals}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    return request;
}

bool SignalClient::settled(const URLSessionResult& result, size_t count) const {
    if (result.error || !result.response)
        return false;
    // A status of 204 settles the batch, 404 settles it with a log line, and 408, 429 or 503 keep
    // it queued for another try.
    int status = result.response->statusCode;
    if (status >= 200 && status < 300)
        return true;
    // A batch the service refuses for good would block the queue for ever.
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        logOnMainThread("Analytics service refused " + std::to_string(count) + " signals (" +
                        std::to_string(status) + ")");
        return true;
    }
    return false;
}

bool SignalClient::post(size_t count) {
    if (!endpointIsAddress(endpoint_))
        return true;
    URLRequest request = batchRequest(count);
    // The answer callback refers to these locals, so post() must not return before it has run.
    // That is why the timeout path cancels the transfer and then waits again without a limit.
    std::mutex m;
    std::condition_variable cv;
    std::optional<URLSessionResult> result;
    auto control = std::make_shared<TransferControl>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return false;
        inFlight_ = control;
    }
    transfers_->start(request, control, [&](URLSessionResult r) {
        // Held through the notification: otherwise the waiting thread could see the result, return
        // and destroy cv before notify_all() is called on it.
        std::lock_guard<std::mutex> guard(m);
        result = std::move(r);
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> wait(m);
        if (!cv.wait_for(wait, seconds(kTransferTimeout), [&] { return result.has_value(); })) {
            control->cancelled = true;
            transfers_->wake();
            cv.wait(wait, [&] { return result.has_value(); });
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inFlight_.reset();
    }
    return settled(*result, count);
}

void SignalClient::pump() {
    // send(), finishBatch() and the retry timer call in without checking first; these tests turn a
    // call at the wrong moment into a no-op, so batches do not overlap.
    if (!pumping_ || inFlight_ || queue_.empty() || waitingToRetry_)
        return;
    size_t count = std::min(queue_.size(), kMaxBatch);
    if (!endpointIsAddress(endpoint_)) {
        // finishBatch() calls pump() again, so a bad endpoint empties the queue by recursion: 10
        // batches for a full queue of 1000.
        finishBatch(count, true);
        return;
    }
    auto control = std::make_shared<TransferControl>();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        inFlight_ = control;
        busy_ = true;
    }
    // A transport may answer on a thread of its own: the answer is taken
    // on the main loop all the same.
    transfers_->start(batchRequest(count), control,
                      [this, count, generation = generation_](URLSessionResult result) {
                          RunLoop::main().post([this, count, generation, result] {
                              // Tested on the main loop, before the answer can touch the queue of
                              // a run started since.
                              if (generation != generation_)
                                  return;
                              // Must be cleared before finishBatch(), whose closing pump() would
                              // otherwise return at once and leave the next batch unsent.
                              inFlight_.reset();
                              finishBatch(count, settled(result, count));
                          });
                      });
}

void SignalClient::finishBatch(size_t count, bool done) {
    if (done) {
        queue_.erase(queue_.begin(), queue_.begin() + long(count));
        retryDelay_ = kFirstRetryDelay;
        save();
    } else {
        // Holds back the closing pump() below. The timer clears it, and the next try again takes
        // its batch from the front of the queue.
        waitingToRetry_ = true;
        retryTimer_ = RunLoop::main().scheduleTimer(retryDelay_, false, [this](Timer&) {
            waitingToRetry_ = false;
            pump();
        });
        retryDelay_ = std::min(retryDelay_ * 2, kMaxRetryDelay);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        publish();
    }
    pump();
}

bool SignalClient::readQueue(const std::string& text, std::deque<Signal>& queue, size_t& damaged) {
    // With exceptions turned off, unreadable text gives a discarded value, which fails the array
    // test below.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_array())
        return false;
    for (const auto& item : json) {
        auto name = jsonText(item, "name");
        auto time = jsonNumber(item, "time");
        const auto* parameters = jsonField(item, "parameters");
        if (!name || !time || !std::isfinite(*time) || !parameters || !parameters->is_object()) {
            ++damaged;
            continue;
        }
        Signal signal{*name, {}, *time};
        // One parameter that is not text rejects the whole signal, not just that parameter: a text
        // "a" beside a number "b" counts as one damaged entry.
        bool allText = true;
        for (auto it = parameters->begin(); allText && it != parameters->end(); ++it) {
            allText = it.value().is_string();
            if (allText)
                signal.parameters[it.key()] = it.value().get<std::string>();
        }
        if (allText)
            queue.push_back(std::move(signal));
        else
            ++damaged;
    }
    return true;
}

bool SignalClient::load() {
    std::string text, problem;
    auto read = readBoundedFile(path_, text, problem);
    if (read == FileReadResult::Missing)
        return false;
    size_t damaged = 0;
    if (read == FileReadResult::Read && !readQueue(text, queue_, damaged))
        problem = "it is not a queue of signals";
    // An overlong file loses its oldest signals here; that alone does not make load() return true.
    while (queue_.size() > kMaxQueuedSignals)
        queue_.pop_front();
    if (problem.empty() && damaged == 0)
        return false;
    reportDamagedFile("Analytics queue", path_, problem, damaged, logOnMainThread);
    return true;
}

// Rewrites the whole file from queue_, so it must run on the thread that owns the queue. The time
// is kept as a plain number, as readQueue() expects, not as the text sent to the service.
void SignalClient::save() {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& s : queue_)
        json.push_back({{"name", s.name}, {"parameters", s.parameters}, {"time", s.time}});
    std::string failure;
    if (!writeFileAtomically(
            path_, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
            failure))
        logOnMainThread("Analytics queue " + path_ + " cannot be written (" + failure + ")");
    else if (pumping_)
        UserDefaults::noteFileWritten();
}

}  // namespace tk
