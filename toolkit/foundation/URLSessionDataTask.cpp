/*
 * Drives one fetch through Suspended, Running and Completed. Refusal, timeout and cancellation all
 * end in complete(), whose state check lets only the first of them count. Stopping a transfer
 * means setting the flag in the shared control block and waking the worker, without waiting for
 * it.
 */
#include "toolkit/foundation/URLSessionDataTask.h"

#include "toolkit/foundation/HTTPTransport.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/URLSession.h"

namespace tk {

URLSessionDataTask::URLSessionDataTask(URLSession& session, URLRequest request,
                                       Completion completion)
    : session_(session),
      request_(std::move(request)),
      completion_(std::move(completion)),
      control_(std::make_shared<TransferControl>()) {}

URLSessionDataTask::~URLSessionDataTask() {
    control_->cancelled = true;
    if (timeout_)
        timeout_->invalidate();
}

void URLSessionDataTask::setOwner(std::weak_ptr<const void> owner) {
    if (state_ != State::Suspended)
        return;
    control_->owner = std::move(owner);
    control_->hasOwner = true;
}

void URLSessionDataTask::resume() {
    if (state_ != State::Suspended)
        return;
    state_ = State::Running;
    auto self = shared_from_this();
    if (!request_.url.isWeb()) {
        // Refused before any byte leaves, but still answered later, as every task is.
        session_.running_.insert(self);
        // running_ is what keeps the task alive until the refusal is delivered, since start() is
        // bypassed and this capture is weak.
        std::weak_ptr<URLSessionDataTask> weak = self;
        RunLoop::main().async([weak] {
            if (auto task = weak.lock())
                task->complete({{},
                                {},
                                URLError{URLErrorCode::UnsupportedURL,
                                         "only http and https addresses are fetched"}});
        });
        return;
    }
    std::weak_ptr<URLSessionDataTask> weak = self;
    timeout_ = RunLoop::main().scheduleTimer(request_.timeoutInterval, false, [weak](Timer&) {
        if (auto task = weak.lock()) {
            // The worker is told to stop but not waited for; a later complete() call returns at
            // its state check.
            task->control_->cancelled = true;
            task->session_.worker_->wake();
            task->complete({{}, {}, URLError{URLErrorCode::TimedOut, "the request timed out"}});
        }
    });
    session_.start(self);
}

void URLSessionDataTask::cancel() {
    if (state_ == State::Completed)
        return;
    control_->cancelled = true;
    if (state_ == State::Running)
        session_.worker_->wake();
    // Cleared first, because complete() would otherwise run it. Cancelling a suspended task
    // completes it too, so a later resume() does nothing.
    completion_ = nullptr;
    complete({{}, {}, URLError{URLErrorCode::Cancelled, "cancelled"}});
}

void URLSessionDataTask::complete(URLSessionResult result) {
    if (state_ == State::Completed)
        return;
    state_ = State::Completed;
    if (timeout_)
        timeout_->invalidate();
    // finished() may release the session's reference, so this one keeps the members valid until
    // the completion returns.
    auto keepAlive = shared_from_this();
    session_.finished(*this);
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion && !(control_->hasOwner && control_->owner.expired()))
        completion(result);
}

}  // namespace tk
