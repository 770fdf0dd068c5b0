/*
 * Times an Escape hold with a one-shot timer while locked. The timer's callback captures a bare
 * `this`, so the destructor must cancel a running hold.
 */
#include "platform/sdl/ChildLock.h"

#include "toolkit/foundation/RunLoop.h"

namespace tk::platform {

ChildLock::~ChildLock() {
    escapeUp();
}

void ChildLock::lock() {
    locked_ = true;
}

void ChildLock::unlock() {
    locked_ = false;
    escapeUp();
}

void ChildLock::escapeDown() {
    // A new press restarts the count.
    escapeUp();
    if (locked_)
        hold_ = RunLoop::main().scheduleTimer(kHoldSeconds, false, [this](Timer&) {
            if (locked_ && onHeld_)
                onHeld_();
        });
}

void ChildLock::escapeUp() {
    if (hold_)
        hold_->invalidate();
    hold_.reset();
}

}  // namespace tk::platform
