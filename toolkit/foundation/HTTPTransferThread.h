#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/foundation/URLRequest.h"

namespace tk {

// What the main thread and the worker share about one transfer.
struct TransferControl {
    std::atomic<bool> cancelled{false};
    // Set before the transfer starts; a copy of its own, so the worker may test it.
    std::weak_ptr<const void> owner;
    bool hasOwner = false;

    bool abandoned() const { return cancelled.load() || (hasOwner && owner.expired()); }
};

// The one worker thread behind URLSession: runs every transfer through libcurl at once
// and hands each result to `deliver`, on the worker; a cancelled transfer or one whose
// owner is gone is stopped and delivered as Cancelled.
class HTTPTransferThread {
  public:
    using Deliver = std::function<void(URLSessionResult)>;

    explicit HTTPTransferThread(size_t maxResponseBytes);
    ~HTTPTransferThread();
    HTTPTransferThread(const HTTPTransferThread&) = delete;
    HTTPTransferThread& operator=(const HTTPTransferThread&) = delete;

    void start(const URLRequest& request, std::shared_ptr<TransferControl> control,
               Deliver deliver);
    // Wakes the worker so it drops cancelled transfers at once.
    void wake();
    // Blocks until no transfer is running or `seconds` of real time have passed;
    // true when none is running.
    bool waitUntilIdle(double seconds);

    struct Transfer;

  private:
    void run();
    void finish(Transfer& transfer, int curlCode);

    const size_t maxResponseBytes_;
    std::mutex mutex_;
    std::condition_variable idle_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    size_t running_ = 0;  // incoming and active, under mutex_
    bool stopping_ = false;
    void* multi_ = nullptr;
    std::thread thread_;
};

}  // namespace tk
