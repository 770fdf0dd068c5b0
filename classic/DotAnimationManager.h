#pragma once

#include <memory>
#include <vector>

#include "classic/AnimationHandler.h"

// The six pop animations, in the order of the dot's sectors: colour
// explosion, split, explosion, spiral fade-out, pop, fall off screen.
class DotAnimationManager {
  public:
    // The handler at position index mod 6; made on the first request and
    // shared by every pop.
    static std::shared_ptr<AnimationHandler> animationFor(int index);

  private:
    static const std::vector<std::shared_ptr<AnimationHandler>>& handlers();
};
