#pragma once

#include "classic/AnimationHandler.h"

// Twenty white sparks fly out along twelve rays while the dot shrinks away.
// Needs the dot's parent view for the sparks.
class ExplosionAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
