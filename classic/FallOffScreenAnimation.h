#pragma once

#include "classic/AnimationHandler.h"

// The dot drops straight down out of its parent at 600 points a second.
class FallOffScreenAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
