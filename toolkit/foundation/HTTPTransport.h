#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "toolkit/foundation/URLRequest.h"

namespace tk {

// What the main thread and the transport share about one transfer.
struct TransferControl {
    std::atomic<bool> cancelled{false};
    // Set before the transfer starts; a copy of its own, so the worker may test it.
    std::weak_ptr<const void> owner;
    bool hasOwner = false;

    bool abandoned() const { return cancelled.load() || (hasOwner && owner.expired()); }
};

// Runs HTTP transfers for URLSession and the usage-signal client. Which
// transport runs them is the platform's choice (Platform::httpTransport);
// the toolkit's own is HTTPTransferThread, libcurl on one worker thread,
// where the build has libcurl. A cancelled transfer or one whose owner is
// gone is stopped and delivered as Cancelled.
//
// Threads: start, wake and waitUntilIdle are called from the thread that
// owns the transport; `deliver` runs on the transport's own thread (the
// worker, or the main thread where the platform answers there).
class HTTPTransport {
  public:
    using Deliver = std::function<void(URLSessionResult)>;
    using Factory = std::function<std::unique_ptr<HTTPTransport>(size_t maxResponseBytes)>;

    // A transport of the kind in use, for responses of at most
    // `maxResponseBytes`. Null when the build has none and no platform gave one.
    static std::unique_ptr<HTTPTransport> make(size_t maxResponseBytes);
    // For transports made from now on; null puts the toolkit's own back.
    static void setFactory(Factory factory);

    virtual ~HTTPTransport() = default;

    virtual void start(const URLRequest& request, std::shared_ptr<TransferControl> control,
                       Deliver deliver) = 0;
    // Drops cancelled transfers at once.
    virtual void wake() = 0;
    // Blocks until no transfer is running or `seconds` of real time have passed;
    // true when none is running.
    virtual bool waitUntilIdle(double seconds) = 0;
};

}  // namespace tk
