#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/foundation/HTTPTransport.h"

namespace tk {

// The toolkit's own transport: one worker thread that runs every transfer through
// libcurl at once and hands each result to `deliver`, on the worker.
class HTTPTransferThread : public HTTPTransport {
  public:
    explicit HTTPTransferThread(size_t maxResponseBytes);
    ~HTTPTransferThread() override;
    HTTPTransferThread(const HTTPTransferThread&) = delete;
    HTTPTransferThread& operator=(const HTTPTransferThread&) = delete;

    void start(const URLRequest& request, std::shared_ptr<TransferControl> control,
               Deliver deliver) override;
    // Wakes the worker so it drops cancelled transfers at once.
    void wake() override;
    bool waitUntilIdle(double seconds) override;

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
