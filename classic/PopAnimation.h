#pragma once

#include "classic/AnimationHandler.h"

// The dot swells to 1.6 times its size and fades.
class PopAnimation : public AnimationHandler {
  public:
    void performAnimationOn(const std::shared_ptr<tk::View>& view,
                            std::function<void()> completion) override;
};
