#pragma once

#include <cstddef>
#include <memory>
#include <set>

#include "toolkit/foundation/URLSessionDataTask.h"

namespace tk {

class HTTPTransport;

// Fetches over HTTP and HTTPS on one worker thread (libcurl) and delivers every result
// on the main run loop. Safe by construction for outside input: only http and https are
// fetched, redirects are followed only to them (at most five, a POST staying a POST), a
// body over kMaxResponseBytes is cut off and fails (a request that needs no body reads
// none), and nothing is cached, so every request asks the server afresh whatever its
// cache policy.
class URLSession {
  public:
    static constexpr size_t kMaxResponseBytes = 4 * 1024 * 1024;

    static URLSession& shared();
    ~URLSession();
    URLSession(const URLSession&) = delete;
    URLSession& operator=(const URLSession&) = delete;

    // A suspended task; resume() starts it. The session keeps it until it completes, so a
    // caller need not hold it.
    std::shared_ptr<URLSessionDataTask> dataTask(URLRequest request,
                                                 URLSessionDataTask::Completion completion);

    // Blocks the main thread until every transfer has finished or `seconds` of real time
    // have passed, then runs the main loop's due work, so their completions have run.
    // For tests and the headless runner, whose clock does not wait for the network.
    bool waitForTransfers(double seconds);
    // Whether a task has started and not yet completed.
    bool hasTransfers() const { return !running_.empty(); }
    // Blocks until no transfer is in the worker's hands (their results are
    // posted to the main loop, not yet run) or `seconds` of real time have
    // passed; true when none is. The headless clock waits on it a frame at
    // a time.
    bool waitUntilTransfersIdle(double seconds);

  private:
    friend class URLSessionDataTask;
    URLSession();
    void start(const std::shared_ptr<URLSessionDataTask>& task);
    void finished(const URLSessionDataTask& task);

    std::unique_ptr<HTTPTransport> worker_;
    std::set<std::shared_ptr<URLSessionDataTask>> running_;
};

}  // namespace tk
