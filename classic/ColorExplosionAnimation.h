#pragma once

#include "classic/AnimationHandler.h"

// A white ring bursts out of the dot while the dot shrinks away. Needs the
// dot's parent view for the ring.
class ColorExplosionAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
