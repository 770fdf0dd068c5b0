#pragma once

#include "classic/AnimationHandler.h"

// The dot shrinks to nothing and 10 to 30 white crumbs fly off to random
// points. Needs the dot's parent view for the crumbs.
class SplitAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
