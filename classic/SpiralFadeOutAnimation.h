#pragma once

#include "classic/AnimationHandler.h"

// The dot winds away along a random spiral, shrinking and fading.
class SpiralFadeOutAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
