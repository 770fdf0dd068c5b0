#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tk {

class RunLoop;

// A one-shot or repeating timer on the main run loop. The loop keeps a valid
// timer alive; invalidate() stops it for good.
class Timer {
  public:
    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }

  private:
    friend class RunLoop;
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    double fireDate_ = 0;
    uint64_t seq_ = 0;
    std::function<void(Timer&)> fire_;
};

// A callback once per display frame, until invalidated.
class DisplayLink {
  public:
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    void setPaused(bool paused) { paused_ = paused; }
    bool isPaused() const { return paused_; }
    // The time of the frame being prepared and the time since the last one.
    double timestamp() const { return timestamp_; }
    double duration() const { return duration_; }

  private:
    friend class RunLoop;
    bool valid_ = true;
    bool paused_ = false;
    double timestamp_ = 0;
    double duration_ = 0;
    std::function<void(DisplayLink&)> callback_;
};

// The main run loop: the one clock of the app, its timers, delayed calls,
// deferred calls and display frames. Everything but post() is main-thread
// only.
//
// Order within one pass: every timer firing and delayed or deferred call
// that is due runs in due-time order, ties in the order they were scheduled.
// Work scheduled while a pass runs goes to a later pass, even when it is due
// at once, and anything cancelled or invalidated during a pass does not run.
// A display frame first runs passes until nothing more is due, then the
// frame observers in their order (animations, display links, layout, render).
class RunLoop {
  public:
    static constexpr double kFrameInterval = 1.0 / 60.0;
    // Seconds from 1970-01-01 to the reference date 2001-01-01 (UTC).
    static constexpr double kReferenceDateOffset = 978307200.0;

    // Frame observer orders used by the toolkit itself.
    enum FramePhase : int {
        kAnimationPhase = 100,
        kDisplayLinkPhase = 200,
        kLayoutPhase = 300,
        kRenderPhase = 400,
    };

    static RunLoop& main();

    // Monotonic seconds since the clock started.
    double now() const;
    // Wall-clock seconds since the reference date.
    double wallTime() const;

    // The headless clock: starts at 0 and moves only through advance().
    void useVirtualClock(double wallTimeAtZero);
    void useRealClock();
    // Virtual clock: the wall clock jumps on by `seconds` at once while the
    // monotonic clock stays, as when a device's date is set forward.
    void moveWallClock(double seconds);

    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats,
                                         std::function<void(Timer&)> fire);

    // Calls fn after delay seconds unless the owner is gone by then or
    // cancelPerforms(owner) came first.
    template <class T>
    void perform(const std::shared_ptr<T>& owner, double delay, std::function<void()> fn) {
        performWithOwner(std::weak_ptr<const void>(owner), owner.get(), delay, std::move(fn));
    }
    template <class T>
    void perform(const std::weak_ptr<T>& owner, double delay, std::function<void()> fn) {
        auto strong = owner.lock();
        if (!strong)
            return;
        perform(strong, delay, std::move(fn));
    }
    void cancelPerforms(const void* owner);

    // Calls fn on a later pass of the main loop.
    void async(std::function<void()> fn);
    // Thread-safe: hands fn from any thread to the main loop.
    void post(std::function<void()> fn);
    // Called (on the posting thread) after each post, so a sleeping real loop
    // can wake.
    void setWakeHandler(std::function<void()> wake);

    std::shared_ptr<DisplayLink> addDisplayLink(std::function<void(DisplayLink&)> callback);

    using FrameObserver = std::function<void(double timestamp, double duration)>;
    // `hasWork`, when given, tells whether the next frame would change
    // anything for this observer (an animation under way); without it the
    // observer only acts on what a timer or a call changed.
    int addFrameObserver(int order, FrameObserver observer, std::function<bool()> hasWork = {});
    void removeFrameObserver(int id);

    // Runs passes until nothing due at the current time remains.
    void runDue();
    // One display frame at the current time.
    void runFrame(double duration);
    // Virtual clock: moves time on frame by frame at 60 Hz, running each
    // timer and delayed call at its own due time on the way.
    void advance(double seconds);
    // The same, but while no frame has work (no running display link, no
    // observer with work) the clock jumps over the frames to the next due
    // item, so a long wait on a still screen costs only what is due in it.
    void advanceSkippingIdleFrames(double seconds);
    // A display link runs or a frame observer has work.
    bool needsFrames() const;
    bool hasRunningDisplayLinks() const;
    // The earliest due time of anything scheduled, or infinity.
    double nextDueTime() const;

    // Drops every timer, delayed and deferred call and display link; the
    // clock and the frame observers stay. For tests and relaunch.
    void reset();

  private:
    RunLoop();
    friend class Timer;

    struct Key {
        double due;
        uint64_t seq;
        friend bool operator<(const Key& a, const Key& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        }
    };
    struct Item {
        std::shared_ptr<Timer> timer;
        std::function<void()> call;
        std::weak_ptr<const void> owner;
        const void* ownerKey = nullptr;
        bool owned = false;
    };

    void performWithOwner(std::weak_ptr<const void> owner, const void* key, double delay,
                          std::function<void()> fn);
    uint64_t schedule(double due, Item item);
    void removeTimer(const Timer& timer);
    void drainPosted();
    // One pass over what is due by `limit`; false when nothing ran.
    bool runPass(double limit);
    void runPassesUntil(double limit);
    void advanceBy(double seconds, bool skipIdleFrames);
    void setNow(double t);

    bool virtual_ = false;
    double virtualNow_ = 0;
    double wallAtZero_ = 0;
    double realStart_ = 0;
    uint64_t nextSeq_ = 1;
    std::map<Key, Item> items_;
    std::vector<std::shared_ptr<DisplayLink>> displayLinks_;
    struct Observer {
        int id;
        int order;
        FrameObserver fn;
        std::function<bool()> hasWork;
    };
    std::vector<Observer> observers_;
    int nextObserverId_ = 1;
    double lastFrame_ = -1;

    std::mutex postedMutex_;
    std::vector<std::function<void()>> posted_;
    std::function<void()> wake_;
};

}  // namespace tk
