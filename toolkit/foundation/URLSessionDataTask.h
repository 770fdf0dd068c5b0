#pragma once

#include <functional>
#include <memory>

#include "toolkit/foundation/URLRequest.h"

namespace tk {

class Timer;
class URLSession;
struct TransferControl;

// One fetch. Created suspended by URLSession::dataTask; resume() starts it. The
// completion runs once, on the main run loop (never inside resume()), unless the task is
// cancelled first or its owner is gone: then it never runs.
class URLSessionDataTask : public std::enable_shared_from_this<URLSessionDataTask> {
  public:
    using Completion = std::function<void(const URLSessionResult&)>;
    enum class State { Suspended, Running, Completed };

    URLSessionDataTask(URLSession& session, URLRequest request, Completion completion);
    ~URLSessionDataTask();
    URLSessionDataTask(const URLSessionDataTask&) = delete;
    URLSessionDataTask& operator=(const URLSessionDataTask&) = delete;

    void resume();
    void cancel();
    // Ties the task to an object: once that object is gone, the transfer stops and the
    // completion never runs (a screen that closes takes its loads with it).
    void setOwner(std::weak_ptr<const void> owner);

    State state() const { return state_; }

  private:
    friend class URLSession;
    void complete(URLSessionResult result);

    URLSession& session_;
    URLRequest request_;
    Completion completion_;
    State state_ = State::Suspended;
    std::shared_ptr<TransferControl> control_;
    std::shared_ptr<Timer> timeout_;
};

}  // namespace tk
