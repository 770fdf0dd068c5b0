#pragma once

#include <functional>
#include <memory>

namespace tk {
class View;
}

// One way of making a popped dot disappear. A handler keeps no state between
// calls, so one instance serves every pop.
class AnimationHandler {
  public:
    virtual ~AnimationHandler() = default;
    // Animates `view` and calls `completion` exactly once, when the view's own
    // animation has ended (at once when the handler needs a parent view and
    // `view` has none).
    virtual void performAnimationOn(const std::shared_ptr<tk::View>& view,
                                    std::function<void()> completion) = 0;
};
