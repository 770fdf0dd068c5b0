#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/foundation/RunLoop.h"

using tk::RunLoop;

namespace {

class RunLoopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        loop.reset();
        // now() starts at 0 while wallTime() starts at 1000, which lets a test tell the two apart.
        loop.useVirtualClock(1000);
    }
    void TearDown() override { loop.reset(); }

    RunLoop& loop = RunLoop::main();
    std::vector<std::string> calls;
    // Delayed calls are tied to an owner and die with it; this one lives as long as the fixture.
    std::shared_ptr<int> owner = std::make_shared<int>(0);
};

}  // namespace

TEST_F(RunLoopTest, DueWorkRunsInDueTimeOrderTiesInSchedulingOrder) {
    loop.perform(owner, 0.3, [&] { calls.push_back("perform 0.3"); });
    loop.scheduleTimer(0.1, false, [&](tk::Timer&) { calls.push_back("timer 0.1"); });
    loop.perform(owner, 0.1, [&] { calls.push_back("perform 0.1"); });
    loop.async([&] { calls.push_back("async"); });
    loop.perform(owner, 0, [&] { calls.push_back("perform 0"); });

    loop.runDue();
    EXPECT_EQ(calls, (std::vector<std::string>{"async", "perform 0"}));
    // Both fall due inside one frame; each still runs at its own time.
    loop.advance(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"async", "perform 0", "timer 0.1", "perform 0.1",
                                               "perform 0.3"}));
}

TEST_F(RunLoopTest, EachCallSeesItsOwnDueTime) {
    std::vector<double> times;
    // 0.025 lies between the frames at 1/60 and 2/60, yet its callback must read 0.025 and not a
    // frame's time.
    for (double delay : {0.025, 0.5, 1.0 / 60})
        loop.perform(owner, delay, [&] { times.push_back(loop.now()); });
    loop.advance(1);
    EXPECT_EQ(times, (std::vector<double>{1.0 / 60, 0.025, 0.5}));
    EXPECT_DOUBLE_EQ(loop.now(), 1);
    EXPECT_DOUBLE_EQ(loop.wallTime(), 1001);
}

TEST_F(RunLoopTest, WorkAddedDuringAPassWaitsForTheNextPass) {
    // a and b are due together. What a adds is due at that same moment, but b belongs to the pass
    // already running and goes first; the added work then follows within the same advance.
    loop.perform(owner, 1, [&] {
        calls.push_back("a");
        loop.async([&] { calls.push_back("async from a"); });
        loop.perform(owner, 0, [&] { calls.push_back("perform 0 from a"); });
        loop.scheduleTimer(0, false, [&](tk::Timer&) { calls.push_back("timer 0 from a"); });
    });
    loop.perform(owner, 1, [&] { calls.push_back("b"); });
    loop.advance(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "async from a", "perform 0 from a",
                                               "timer 0 from a"}));
}

TEST_F(RunLoopTest, CancelledOrInvalidatedDuringAPassDoesNotRun) {
    auto victim = std::make_shared<int>(0);
    // Captured by reference and filled in below, before the clock moves.
    std::shared_ptr<tk::Timer> timer;
    loop.perform(owner, 1, [&] {
        calls.push_back("a");
        loop.cancelPerforms(victim.get());
        timer->invalidate();
    });
    loop.perform(victim, 1, [&] { calls.push_back("victim"); });
    timer = loop.scheduleTimer(1, true, [&](tk::Timer&) { calls.push_back("timer"); });
    loop.perform(owner, 1, [&] { calls.push_back("b"); });
    // Three seconds would give the repeating timer further turns if invalidating it only skipped
    // the current one.
    loop.advance(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, DelayedCallsDieWithTheirOwnerOrByCancel) {
    auto gone = std::make_shared<int>(0);
    auto kept = std::make_shared<int>(0);
    loop.perform(gone, 0.2, [&] { calls.push_back("gone"); });
    loop.perform(kept, 0.2, [&] { calls.push_back("kept"); });
    loop.perform(kept, 0.3, [&] { calls.push_back("cancelled"); });
    std::weak_ptr<int> weakKept = kept;
    // A weak pointer names the same owner, so cancelling by kept's address removes this call too.
    loop.perform(weakKept, 0.4, [&] { calls.push_back("weak"); });
    // Drops the only strong reference; a scheduled call doesn't keep its owner alive.
    gone.reset();
    loop.advance(0.25);
    loop.cancelPerforms(kept.get());
    loop.advance(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"kept"}));

    std::weak_ptr<int> expired;
    loop.perform(expired, 0, [&] { calls.push_back("never"); });
    loop.advance(1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RunLoopTest, TimersRepeatUntilInvalidated) {
    std::vector<double> fired;
    auto repeating = loop.scheduleTimer(0.25, true, [&](tk::Timer& t) {
        fired.push_back(loop.now());
        if (fired.size() == 3)
            t.invalidate();
    });
    auto once = loop.scheduleTimer(0.1, false, [&](tk::Timer&) { calls.push_back("once"); });
    EXPECT_TRUE(once->isValid());
    loop.advance(2);
    // Multiples of 0.25 are exact in binary, so the times can be compared for equality. The third
    // call invalidates the timer from inside itself, and no fourth follows.
    EXPECT_EQ(fired, (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_FALSE(repeating->isValid());
    EXPECT_EQ(calls, (std::vector<std::string>{"once"}));
    EXPECT_FALSE(once->isValid());
}

TEST_F(RunLoopTest, ResetStopsTimersAndTheyKnowIt) {
    auto timer = loop.scheduleTimer(1, true, [&](tk::Timer&) { calls.push_back("timer"); });
    auto link = loop.addDisplayLink([&](tk::DisplayLink&) { calls.push_back("link"); });
    loop.reset();
    loop.advance(2);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(link->isValid());
}

// What a reset drops is freed, and freeing it may schedule and post more.
TEST_F(RunLoopTest, WorkFreedByAResetMaySchedule) {
    struct Cleanup {
        RunLoop& loop;
        std::vector<std::string>& calls;
        ~Cleanup() {
            // The capture binds to the fixture's vector rather than to this Cleanup, which is gone
            // by the time the block runs.
            loop.async([&c = calls] { c.push_back("async"); });
            loop.post([&c = calls] { c.push_back("post"); });
        }
    };
    for (int i = 0; i < 20; ++i) {
        // A shared_ptr keeps the lambda copyable, and copies share one Cleanup, so its destructor
        // runs once for each block.
        loop.async([held = std::make_shared<Cleanup>(loop, calls)] {});
        loop.post([held = std::make_shared<Cleanup>(loop, calls)] {});
    }
    // Freeing the 20 async and 20 posted blocks runs 40 destructors, each adding one async and one
    // post. Those must survive the reset and run in the next pass.
    loop.reset();
    loop.runDue();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "async"), 40);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "post"), 40);
}

TEST_F(RunLoopTest, AdvanceStepsDisplayFramesAt60Hz) {
    std::vector<double> stamps;
    auto link = loop.addDisplayLink([&](tk::DisplayLink& l) {
        EXPECT_DOUBLE_EQ(l.duration(), RunLoop::kFrameInterval);
        stamps.push_back(l.timestamp());
    });
    loop.advance(0.5);
    ASSERT_EQ(stamps.size(), 30u);
    EXPECT_NEAR(stamps.front(), 1.0 / 60, 1e-12);
    EXPECT_NEAR(stamps.back(), 0.5, 1e-12);
    // Odd steps keep to the same grid rather than restarting it.
    loop.advance(0.01);
    // 0.51 falls short of frame 31 at about 0.5167; 0.52 passes it, so the two steps give one
    // frame.
    loop.advance(0.01);
    EXPECT_EQ(stamps.size(), 31u);
    EXPECT_NEAR(stamps.back(), 31.0 / 60, 1e-12);

    link->setPaused(true);
    loop.advance(0.5);
    EXPECT_EQ(stamps.size(), 31u);
    link->setPaused(false);
    link->invalidate();
    loop.advance(0.5);
    EXPECT_EQ(stamps.size(), 31u);
}

TEST_F(RunLoopTest, AnIdleWaitJumpsOverFramesToWhatIsDue) {
    int frames = 0;
    bool animating = false;
    // The last callback tells the loop whether this observer needs every frame; while it returns
    // false, the wait may jump ahead.
    int observer = loop.addFrameObserver(
        RunLoop::kAnimationPhase, [&](double, double) { ++frames; }, [&] { return animating; });
    std::vector<double> fired;
    loop.perform(owner, 100.005, [&] {
        fired.push_back(loop.now());
        animating = true;  // an animation starts: every frame runs again
        loop.perform(owner, 1, [&] { animating = false; });
    });
    loop.advanceSkippingIdleFrames(1000);
    EXPECT_NEAR(loop.now(), 1000, 1e-9);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_NEAR(fired[0], 100.005, 1e-9);
    // The first frame, one before and the one after the call, the second of
    // animation, and the last before the end.
    EXPECT_GE(frames, 60);
    // Stepping through the whole 1000 s would count 60000 frames.
    EXPECT_LE(frames, 70);

    // A running display link keeps every frame.
    frames = 0;
    auto link = loop.addDisplayLink([](tk::DisplayLink&) {});
    loop.advanceSkippingIdleFrames(10);
    EXPECT_EQ(frames, 600);
    link->invalidate();
    // The observer's callbacks refer to this test's locals, so it is removed before they go.
    loop.removeFrameObserver(observer);
}

TEST_F(RunLoopTest, DisplayLinksAddedOrInvalidatedInAFrame) {
    std::shared_ptr<tk::DisplayLink> second, added;
    auto first = loop.addDisplayLink([&](tk::DisplayLink& self) {
        calls.push_back("first");
        // second comes later in the same frame but must not get its call.
        second->invalidate();
        if (!added)
            added = loop.addDisplayLink([&](tk::DisplayLink&) { calls.push_back("added"); });
        self.invalidate();
    });
    second = loop.addDisplayLink([&](tk::DisplayLink&) { calls.push_back("second"); });
    // Two frames: first runs in one, and added, which joined too late for it, runs in the next.
    loop.advance(2.0 / 60);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(RunLoopTest, FrameRunsDueWorkThenObserversInOrder) {
    int late = 0;
    // Registered as layout, render, animation, yet called by phase: animation, then layout, which
    // removes render before its turn.
    int early = loop.addFrameObserver(RunLoop::kLayoutPhase, [&](double, double) {
        calls.push_back("layout");
        loop.removeFrameObserver(late);
    });
    late = loop.addFrameObserver(RunLoop::kRenderPhase,
                                 [&](double, double) { calls.push_back("render"); });
    int anim = loop.addFrameObserver(RunLoop::kAnimationPhase,
                                     [&](double, double) { calls.push_back("animation"); });
    loop.async([&] { calls.push_back("async"); });
    loop.runFrame(RunLoop::kFrameInterval);
    loop.removeFrameObserver(early);
    loop.removeFrameObserver(anim);
    EXPECT_EQ(calls, (std::vector<std::string>{"async", "animation", "layout"}));
}

TEST_F(RunLoopTest, PostHandsWorkFromOtherThreads) {
    std::vector<std::thread> threads;
    // A plain int is enough: the posted blocks run in runDue on this thread, after the joins, and
    // not on the posting threads.
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 100; ++j)
                loop.post([&] { ++count; });
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(count, 0);
    loop.runDue();
    EXPECT_EQ(count, 400);
}

// Only post() may come from another thread; the rest of the loop is the main
// thread's, and a worker reaching for it stops a test program.
TEST_F(RunLoopTest, OtherThreadsMayOnlyPost) {
    auto fromWorker = [](std::function<void()> call) { std::thread(std::move(call)).join(); };
    EXPECT_DEATH(fromWorker([this] { loop.async([] {}); }), "main thread only");
    EXPECT_DEATH(fromWorker([this] { loop.scheduleTimer(1, false, [](tk::Timer&) {}); }),
                 "main thread only");
    EXPECT_DEATH(fromWorker([this] { loop.runDue(); }), "main thread only");
    fromWorker([this] { loop.post([this] { calls.push_back("posted"); }); });
    loop.runDue();
    EXPECT_EQ(calls, std::vector<std::string>{"posted"});
}
