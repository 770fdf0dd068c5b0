#pragma once

#include <map>
#include <memory>
#include <vector>

#include "toolkit/ui/Application.h"
#include "toolkit/ui/Touch.h"

namespace tk {

class Window;

// Turns the platform's finger changes into touches: hit-tests each new
// finger once, at first contact, then hands every change first to the
// gesture recognisers of the hit view and its ancestors (deepest first) and
// then to the hit view itself.
class TouchDispatcher {
  public:
    static TouchDispatcher& shared();

    void dispatch(const std::shared_ptr<Window>& window, const std::vector<TouchInput>& changes);
    // Forgets every finger (the app ended).
    void reset();
    // The touches' views get touchesCancelled for them and hear nothing
    // more of them; used when a gesture takes its touches.
    void cancelTouchesForViews(const TouchSet& touches);
    // Ends every finger down on `view` or inside it, as a platform does when
    // a view leaves the window or its screen is covered: the recognisers
    // following each finger and its view get touchesCancelled, and nothing
    // more of that finger is delivered. Fingers lifting in the delivery
    // under way are left to finish.
    void cancelTouchesInView(const View& view);
    size_t activeTouchCount() const { return active_.size(); }

  private:
    TouchDispatcher() = default;
    void flushCancels(const Event& event);
    Event currentOrNewEvent() const;
    // The touch leaves the recognisers following it; those left with nothing
    // to follow start over once they finished.
    static void releaseFromRecognizers(const std::shared_ptr<Touch>& touch);
    // Holds a new finger back from its view if a recogniser following it
    // asks to, until the delay passes.
    void holdFromViewIfAsked(const std::shared_ptr<Touch>& touch);
    void releaseHeld(const std::shared_ptr<Touch>& touch);

    std::map<int, std::shared_ptr<Touch>> active_;
    TouchSet pendingCancels_;
    const Event* currentEvent_ = nullptr;
};

}  // namespace tk
