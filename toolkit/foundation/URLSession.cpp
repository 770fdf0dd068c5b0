#include "toolkit/foundation/URLSession.h"

#include "toolkit/foundation/HTTPTransport.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"

namespace tk {

namespace {

// A cancelled transfer ends at once; a stuck one is not waited for long.
constexpr double kResetWaitSeconds = 5;

}  // namespace

URLSession& URLSession::shared() {
    // The run loop is made first so that it outlives the worker that posts to it.
    RunLoop::main();
    static URLSession session;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        // What an earlier test left running ends; its completions find no task.
        for (auto& task : std::set(session.running_))
            task->cancel();
        session.waitUntilTransfersIdle(kResetWaitSeconds);
        session.running_.clear();
    });
    return session;
}

URLSession::URLSession() : worker_(HTTPTransport::make(kMaxResponseBytes)) {}

URLSession::~URLSession() = default;

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(
    URLRequest request, URLSessionDataTask::Completion completion) {
    return std::make_shared<URLSessionDataTask>(*this, std::move(request), std::move(completion));
}

bool URLSession::waitForTransfers(double seconds) {
    // Taken before the due work runs, so a completion that starts another fetch does not change
    // the answer.
    bool idle = waitUntilTransfersIdle(seconds);
    RunLoop::main().runDue();
    return idle;
}

bool URLSession::waitUntilTransfersIdle(double seconds) {
    return !worker_ || worker_->waitUntilIdle(seconds);
}

void URLSession::start(const std::shared_ptr<URLSessionDataTask>& task) {
    running_.insert(task);
    std::weak_ptr<URLSessionDataTask> weak = task;
    auto deliver = [weak](URLSessionResult result) {
        RunLoop::main().post([weak, result = std::move(result)]() mutable {
            if (auto task = weak.lock())
                task->complete(std::move(result));
        });
    };
    if (!worker_) {
        deliver({{}, {}, URLError{URLErrorCode::CannotConnect, "no network in this build"}});
        return;
    }
    worker_->start(task->request_, task->control_, std::move(deliver));
}

void URLSession::finished(const URLSessionDataTask& task) {
    std::erase_if(running_, [&](const auto& t) { return t.get() == &task; });
}

}  // namespace tk
