#include "toolkit/services/SignalClient.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Events.h"
#include "toolkit/foundation/HTTPTransferThread.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/NotificationCenter.h"
#include "toolkit/foundation/RunLoop.h"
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
    auto t = static_cast<std::time_t>(std::floor(wall + RunLoop::kReferenceDateOffset));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

}  // namespace

SignalClientConfiguration::SignalClientConfiguration(std::string id)
    : appID(std::move(id)),
      endpoint(Bundle::main().configurationValue("analyticsEndpoint").value_or("")) {}

SignalClient& SignalClient::shared() {
    static SignalClient* client = new SignalClient();
    return *client;
}

void SignalClient::initialize(const SignalClientConfiguration& configuration) {
    shutdown();
    appID_ = configuration.appID;
    endpoint_ = configuration.endpoint;
    appVersion_ = Bundle::main().infoValue("CFBundleShortVersionString").value_or("");
    path_ = (std::filesystem::path(UserDefaults::dataDirectory()) / kFileName).string();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
        stopping_ = false;
        waitingToRetry_ = false;
        retryDelay_ = kFirstRetryDelay;
        dirty_ = false;
    }
    if (!observing_) {
        observing_ = true;
        NotificationCenter::defaultCenter().addObserver(kApplicationWillTerminateNotification,
                                                        nullptr, [this](auto&) { shutdown(); });
    }
    // Without an endpoint nothing is ever sent, so nothing is kept either.
    if (endpoint_.empty())
        return;
    transfers_ = std::make_unique<HTTPTransferThread>(URLSession::kMaxResponseBytes);
    worker_ = std::thread([this] { run(); });
}

void SignalClient::send(const std::string& name, const Parameters& parameters) {
    if (hasEventSinks())
        emitEvent("signal", {{"name", name}, {"params", parameters}});
    if (!worker_.joinable())
        return;
    double time = RunLoop::main().wallTime();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({nextSequence_++, name, parameters, time});
        if (queue_.size() > kMaxQueuedSignals)
            queue_.pop_front();
        dirty_ = true;
    }
    wake_.notify_one();
}

void SignalClient::shutdown() {
    if (!worker_.joinable())
        return;
    {
        // Lets a reachable service take what is queued, for a moment.
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait_for(lock, seconds(kShutdownGrace),
                       [this] { return waitingToRetry_ || (queue_.empty() && !busy_); });
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
    transfers_.reset();
}

bool SignalClient::waitUntilIdle(double s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, seconds(s),
                          [this] { return waitingToRetry_ || (queue_.empty() && !busy_); });
}

bool SignalClient::waitUntilDelivered(double s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, seconds(s), [this] { return queue_.empty() && !busy_; });
}

size_t SignalClient::queuedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void SignalClient::run() {
    load();
    std::unique_lock<std::mutex> lock(mutex_);
    auto retryAt = Clock::now();
    for (;;) {
        if (dirty_) {
            lock.unlock();
            save();
            lock.lock();
        }
        if (stopping_)
            break;
        if (queue_.empty() || Clock::now() < retryAt) {
            idle_.notify_all();
            if (queue_.empty())
                wake_.wait(lock, [this] { return stopping_ || dirty_; });
            else
                wake_.wait_until(lock, retryAt, [this] { return stopping_ || dirty_; });
            if (!stopping_ && Clock::now() >= retryAt)
                waitingToRetry_ = false;
            continue;
        }
        std::deque<Signal> batch(queue_.begin(),
                                 queue_.begin() + long(std::min(queue_.size(), kMaxBatch)));
        busy_ = true;
        lock.unlock();
        bool done = post(batch);
        lock.lock();
        busy_ = false;
        if (done) {
            // The queue may have dropped some of the batch meanwhile.
            uint64_t last = batch.back().sequence;
            while (!queue_.empty() && queue_.front().sequence <= last)
                queue_.pop_front();
            dirty_ = true;
            retryDelay_ = kFirstRetryDelay;
        } else {
            retryAt =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(seconds(retryDelay_));
            retryDelay_ = std::min(retryDelay_ * 2, kMaxRetryDelay);
            waitingToRetry_ = true;
            idle_.notify_all();
        }
    }
    idle_.notify_all();
}

bool SignalClient::post(const std::deque<Signal>& batch) {
    auto url = URL::make(endpoint_);
    if (!url) {
        log("Analytics endpoint " + endpoint_ + " is not an address; signals are dropped");
        return true;
    }
    nlohmann::json signals = nlohmann::json::array();
    for (const auto& s : batch)
        signals.push_back({{"name", s.name},
                           {"parameters", s.parameters},
                           {"appVersion", appVersion_},
                           {"time", isoTime(s.time)}});
    URLRequest request(*url, URLRequestCachePolicy::ReloadIgnoringLocalCacheData, kTransferTimeout);
    request.httpMethod = "POST";
    request.setValue("application/json", "Content-Type");
    request.httpBody = nlohmann::json{{"appID", appID_}, {"signals", signals}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);

    std::mutex m;
    std::condition_variable cv;
    std::optional<URLSessionResult> result;
    auto control = std::make_shared<TransferControl>();
    transfers_->start(request, control, [&](URLSessionResult r) {
        std::lock_guard<std::mutex> guard(m);
        result = std::move(r);
        cv.notify_all();
    });
    std::unique_lock<std::mutex> wait(m);
    if (!cv.wait_for(wait, seconds(kTransferTimeout), [&] { return result.has_value(); })) {
        control->cancelled = true;
        transfers_->wake();
        cv.wait(wait, [&] { return result.has_value(); });
        return false;
    }
    if (result->error || !result->response)
        return false;
    int status = result->response->statusCode;
    if (status >= 200 && status < 300)
        return true;
    // A batch the service refuses for good would block the queue for ever.
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        log("Analytics service refused " + std::to_string(batch.size()) + " signals (" +
            std::to_string(status) + ")");
        return true;
    }
    return false;
}

void SignalClient::load() {
    auto text = readTextFile(path_);
    if (!text)
        return;
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) {
        log("Analytics queue " + path_ + " is damaged; starting a new one");
        return;
    }
    std::deque<Signal> kept;
    for (const auto& item : json) {
        if (!item.is_object() || !item.value("name", nlohmann::json()).is_string())
            continue;
        Signal s{0, item["name"], {}, item.value("time", 0.0)};
        if (auto p = item.find("parameters"); p != item.end() && p->is_object())
            for (auto it = p->begin(); it != p->end(); ++it)
                if (it.value().is_string())
                    s.parameters[it.key()] = it.value();
        kept.push_back(std::move(s));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // What was kept is older than anything sent since the start.
    while (!kept.empty() && kept.size() + queue_.size() > kMaxQueuedSignals)
        kept.pop_front();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        queue_.push_front(std::move(*it));
    uint64_t sequence = 1;
    for (auto& s : queue_)
        s.sequence = sequence++;
    nextSequence_ = sequence;
    dirty_ = true;
}

void SignalClient::save() {
    nlohmann::json json = nlohmann::json::array();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        dirty_ = false;
        for (const auto& s : queue_)
            json.push_back({{"name", s.name}, {"parameters", s.parameters}, {"time", s.time}});
    }
    std::string failure;
    if (!writeFileAtomically(path_, json.dump() + "\n", failure))
        log("Analytics queue " + path_ + " cannot be written (" + failure + ")");
}

}  // namespace tk
