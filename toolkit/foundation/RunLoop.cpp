/*
 * Keeps timers, delayed calls and deferred calls in one map sorted by due time and sequence
 * number, and runs them in passes against either the steady clock or a virtual one. A pass first
 * takes in what was posted, then runs the entries due by a limit, and passes repeat until nothing
 * is due or a cap is met. A frame runs such passes and then the observers, one of which, added by
 * the constructor, drives the display links. With the virtual clock, time moves from frame to
 * frame, stopping at the due times in between.
 */
#include "toolkit/foundation/RunLoop.h"

#include "toolkit/foundation/Check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double systemReferenceSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() -
           RunLoop::kReferenceDateOffset;
}

// A self-scheduling chain of deferred calls must not hold one frame for ever.
constexpr int kMaxPassesPerStep = 10000;

}  // namespace

void Timer::invalidate() {
    if (!valid_)
        return;
    // Cleared first, so a second call returns early. A repeating timer is already queued again
    // when its callback runs, so invalidating it there takes out the next firing.
    valid_ = false;
    RunLoop::main().removeTimer(*this);
}

RunLoop& RunLoop::main() {
    static RunLoop loop;
    [[maybe_unused]] static bool resets = addResetForTesting([] {
        loop.reset();
        loop.useRealClock();
        loop.wake_ = nullptr;
    });
    return loop;
}

RunLoop::RunLoop() : realStart_(steadySeconds()) {
    wallAtZero_ = systemReferenceSeconds();
    // One observer serves all links, so they run between the animation and layout phases. The copy
    // it walks keeps each link alive through its own callback.
    addFrameObserver(kDisplayLinkPhase, [this](double timestamp, double duration) {
        // Links added by a callback start with the next frame.
        auto links = displayLinks_;
        for (auto& link : links) {
            if (!link->valid_ || link->paused_)
                continue;
            link->timestamp_ = timestamp;
            link->duration_ = duration;
            link->callback_(*link);
        }
        // Invalidating a link only clears its flag; the loop lets go of it here, after the
        // callbacks.
        std::erase_if(displayLinks_, [](const auto& l) { return !l->valid_; });
    });
}

double RunLoop::now() const {
    return virtual_ ? virtualNow_ : steadySeconds() - realStart_;
}

double RunLoop::wallTime() const {
    // The system date is read only when the real clock starts; from then on wall time advances
    // with the steady clock.
    return wallAtZero_ + now();
}

void RunLoop::useVirtualClock(double wallTimeAtZero) {
    virtual_ = true;
    virtualNow_ = 0;
    wallAtZero_ = wallTimeAtZero;
    lastFrame_ = -1;
}

void RunLoop::moveWallClock(double seconds) {
    if (virtual_)
        wallAtZero_ += seconds;
}

void RunLoop::useRealClock() {
    virtual_ = false;
    realStart_ = steadySeconds();
    wallAtZero_ = systemReferenceSeconds();
    lastFrame_ = -1;
}

void RunLoop::setNow(double t) {
    // Time never runs backwards: with the clock at 1.2, an item due at 1.0 still runs at 1.2. The
    // real clock ignores this call.
    if (virtual_)
        virtualNow_ = std::max(virtualNow_, t);
}

uint64_t RunLoop::schedule(double due, Item item) {
    // The sequence number makes each key unique, so items due at the same instant are all kept, in
    // the order they were scheduled.
    uint64_t seq = nextSeq_++;
    items_.emplace(Key{due, seq}, std::move(item));
    return seq;
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats,
                                              std::function<void(Timer&)> fire) {
    TK_CHECK_MAIN_THREAD("RunLoop::scheduleTimer");
    auto timer = std::make_shared<Timer>();
    // A repeating timer of no interval would fire on every pass for ever.
    timer->interval_ = repeats ? std::max(interval, 1e-4) : std::max(interval, 0.0);
    timer->repeats_ = repeats;
    timer->fire_ = std::move(fire);
    timer->fireDate_ = now() + timer->interval_;
    Item item;
    item.timer = timer;
    timer->seq_ = schedule(timer->fireDate_, std::move(item));
    return timer;
}

void RunLoop::removeTimer(const Timer& timer) {
    // Works only while fireDate_ and seq_ match the queued key, so both must change together
    // whenever a timer is queued. Erases nothing if the entry has already been taken out to fire.
    items_.erase(Key{timer.fireDate_, timer.seq_});
}

void RunLoop::performWithOwner(std::weak_ptr<const void> owner, const void* key, double delay,
                               std::function<void()> fn) {
    TK_CHECK_MAIN_THREAD("RunLoop::perform");
    Item item;
    item.call = std::move(fn);
    item.owner = std::move(owner);
    item.ownerKey = key;
    // Tells an owned call from a plain one: the empty owner of an async() call also reads as
    // expired, and without this flag such a call would be dropped.
    item.owned = true;
    schedule(now() + std::max(delay, 0.0), std::move(item));
}

void RunLoop::cancelPerforms(const void* owner) {
    TK_CHECK_MAIN_THREAD("RunLoop::cancelPerforms");
    std::erase_if(items_, [owner](const auto& entry) {
        return entry.second.owned && entry.second.ownerKey == owner;
    });
}

void RunLoop::async(std::function<void()> fn) {
    TK_CHECK_MAIN_THREAD("RunLoop::async (post is for other threads)");
    Item item;
    item.call = std::move(fn);
    schedule(now(), std::move(item));
}

void RunLoop::post(std::function<void()> fn) {
    std::function<void()> wake;
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(std::move(fn));
        // Copied under the lock but called after it is released, so a handler that posts or sets
        // another handler does not deadlock on the mutex.
        wake = wake_;
    }
    if (wake)
        wake();
}

void RunLoop::setWakeHandler(std::function<void()> wake) {
    std::lock_guard lock(postedMutex_);
    wake_ = std::move(wake);
}

void RunLoop::drainPosted() {
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postedMutex_);
        posted.swap(posted_);
    }
    // Each posted call gets a due time of now and a fresh sequence number, so posting order holds
    // among them.
    for (auto& fn : posted)
        async(std::move(fn));
}

std::shared_ptr<DisplayLink> RunLoop::addDisplayLink(std::function<void(DisplayLink&)> callback) {
    TK_CHECK_MAIN_THREAD("RunLoop::addDisplayLink");
    auto link = std::make_shared<DisplayLink>();
    link->callback_ = std::move(callback);
    displayLinks_.push_back(link);
    return link;
}

int RunLoop::addFrameObserver(int order, FrameObserver observer, std::function<bool()> hasWork) {
    TK_CHECK_MAIN_THREAD("RunLoop::addFrameObserver");
    int id = nextObserverId_++;
    // upper_bound places a new observer after those of equal order, so they run in the order they
    // were added.
    auto at = std::upper_bound(observers_.begin(), observers_.end(), order,
                               [](int o, const Observer& obs) { return o < obs.order; });
    observers_.insert(at, Observer{id, order, std::move(observer), std::move(hasWork)});
    return id;
}

void RunLoop::removeFrameObserver(int id) {
    std::erase_if(observers_, [id](const Observer& o) { return o.id == id; });
}

bool RunLoop::runPass(double limit) {
    drainPosted();
    // The keys are listed before anything runs; work scheduled by these items is not in the list
    // and waits for a later pass.
    std::vector<Key> due;
    for (const auto& [key, item] : items_) {
        if (key.due > limit)
            break;
        due.push_back(key);
    }
    for (const Key& key : due) {
        auto it = items_.find(key);
        if (it == items_.end())
            continue;  // cancelled by an earlier item of this pass
        Item item = std::move(it->second);
        // Out of the map before it runs, so the callback can schedule or cancel freely; the local
        // item keeps the timer alive meanwhile.
        items_.erase(it);
        setNow(key.due);
        if (item.timer) {
            auto timer = item.timer;
            if (timer->repeats_) {
                double next = timer->fireDate_ + timer->interval_;
                // A late timer skips the firings it missed, as a real one does.
                if (next <= now()) {
                    // Lands on the first multiple strictly after now. With interval 0.5, a firing
                    // due at 1.0 but run at 2.2 gives next 1.5, then ceil(1.4) = 2 intervals more,
                    // so 2.5. The small term moves an exact hit on to the following multiple.
                    next += std::ceil((now() - next) / timer->interval_ + 1e-9) * timer->interval_;
                }
                timer->fireDate_ = next;
                Item again;
                again.timer = timer;
                timer->seq_ = schedule(next, std::move(again));
            } else {
                // A one-shot timer already reads as invalid inside its own callback.
                timer->valid_ = false;
            }
            timer->fire_(*timer);
        } else if (!item.owned || !item.owner.expired()) {
            item.call();
        }
    }
    return !due.empty();
}

void RunLoop::runPassesUntil(double limit) {
    for (int i = 0; i < kMaxPassesPerStep; ++i) {
        bool pending;
        {
            std::lock_guard lock(postedMutex_);
            pending = !posted_.empty();
        }
        // Posted calls are not in the map yet, so they are checked separately. When the pass cap
        // is reached, the rest stays queued for a later call.
        if (!pending && (items_.empty() || items_.begin()->first.due > limit))
            return;
        runPass(limit);
    }
}

void RunLoop::runDue() {
    TK_CHECK_MAIN_THREAD("RunLoop::runDue");
    runPassesUntil(now());
}

void RunLoop::runFrame(double duration) {
    TK_CHECK_MAIN_THREAD("RunLoop::runFrame");
    runDue();
    double timestamp = now();
    // A copy, since an observer may add or remove others while it runs; one added now starts with
    // the next frame.
    auto observers = observers_;
    for (auto& o : observers) {
        // One removed by an earlier observer of this frame stays silent.
        bool present = std::any_of(observers_.begin(), observers_.end(),
                                   [&](const Observer& x) { return x.id == o.id; });
        if (present)
            o.fn(timestamp, duration);
    }
    lastFrame_ = timestamp;
}

void RunLoop::advance(double seconds) {
    advanceBy(seconds, false);
}

void RunLoop::advanceSkippingIdleFrames(double seconds) {
    advanceBy(seconds, true);
}

bool RunLoop::hasRunningDisplayLinks() const {
    for (const auto& link : displayLinks_)
        if (link->valid_ && !link->paused_)
            return true;
    return false;
}

bool RunLoop::needsFrames() const {
    if (hasRunningDisplayLinks())
        return true;
    return std::any_of(observers_.begin(), observers_.end(),
                       [](const Observer& o) { return o.hasWork && o.hasWork(); });
}

void RunLoop::advanceBy(double seconds, bool skipIdleFrames) {
    // The real clock cannot be moved, so there only due work runs. The negated test also sends NaN
    // this way.
    if (!virtual_ || !(seconds > 0)) {
        runDue();
        return;
    }
    const double target = virtualNow_ + seconds;
    bool ranFrame = false;
    for (;;) {
        // The next frame boundary after now: at 2/60 the index is 3. The small term keeps a time
        // rounded just under a boundary from repeating that frame.
        double frameIndex = std::floor(virtualNow_ / kFrameInterval + 1e-6) + 1;
        double nextFrame = frameIndex * kFrameInterval;
        if (nextFrame > target + 1e-9)
            break;
        // Checked once a frame ran, so what the last change set up (layout,
        // an animation just added) has had its frame.
        if (skipIdleFrames && ranFrame && !needsFrames()) {
            // Up to the last frame before the next due item; from there on
            // the frames run as in advance(), and that item at its time.
            double due = std::min(nextDueTime(), target);
            // For an item due at 1.0 this is frame 59, so the clock jumps to 59/60 and frame 60
            // runs next, with the item. The jump must pass nextFrame, or the loop would make no
            // progress.
            double lastIdle = (std::ceil(due / kFrameInterval - 1e-6) - 1) * kFrameInterval;
            if (lastIdle > nextFrame) {
                virtualNow_ = lastIdle;
                continue;
            }
        }
        runPassesUntil(nextFrame);
        // Passes move the clock only to the due times they meet, so it is brought up to the frame
        // here.
        virtualNow_ = std::max(virtualNow_, nextFrame);
        runFrame(kFrameInterval);
        ranFrame = true;
    }
    // Covers the part of a frame left before the target; no frame runs for it.
    runPassesUntil(target);
    virtualNow_ = std::max(virtualNow_, target);
}

double RunLoop::nextDueTime() const {
    return items_.empty() ? std::numeric_limits<double>::infinity() : items_.begin()->first.due;
}

void RunLoop::reset() {
    // Their holders must see that they will not fire again.
    for (auto& [key, item] : items_) {
        // Only the flag is set: invalidate() would erase from the map being walked.
        if (item.timer)
            item.timer->valid_ = false;
    }
    for (auto& link : displayLinks_)
        link->valid_ = false;
    // Dropped work frees what it holds, whose clean-up may schedule or post
    // again: that lands in the emptied loop, not in the containers being
    // destroyed (nor under the lock).
    auto items = std::move(items_);
    auto links = std::move(displayLinks_);
    // A moved-from container need not be empty, so both are cleared before the old contents are
    // destroyed.
    items_.clear();
    displayLinks_.clear();
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard lock(postedMutex_);
        posted.swap(posted_);
    }
}

}  // namespace tk
