#pragma once

#include <functional>
#include <memory>

namespace tk {
class Timer;
}

namespace tk::platform {

// Keeps a child at the keyboard inside the game. While locked every key is
// ignored, except that holding Escape for kHoldSeconds calls `onHeld` (which
// asks for an adult's check); only passing that check unlocks.
class ChildLock {
  public:
    static constexpr double kHoldSeconds = 3;

    explicit ChildLock(std::function<void()> onHeld) : onHeld_(std::move(onHeld)) {}
    ~ChildLock();

    bool isLocked() const { return locked_; }
    void lock();
    void unlock();

    // A press (not a key repeat) starts a hold; letting go ends it.
    void escapeDown();
    void escapeUp();

  private:
    std::function<void()> onHeld_;
    bool locked_ = false;
    std::shared_ptr<Timer> hold_;
};

}  // namespace tk::platform
