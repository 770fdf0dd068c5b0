/*
 * Turns a dot's sector number into one of six shared handlers. The order of the list is the
 * mapping itself, so moving an entry changes which side of a dot starts which animation.
 */
#include "classic/DotAnimationManager.h"

#include "classic/ColorExplosionAnimation.h"
#include "classic/ExplosionAnimation.h"
#include "classic/FallOffScreenAnimation.h"
#include "classic/PopAnimation.h"
#include "classic/SpiralFadeOutAnimation.h"
#include "classic/SplitAnimation.h"

const std::vector<std::shared_ptr<AnimationHandler>>& DotAnimationManager::handlers() {
    static const std::vector<std::shared_ptr<AnimationHandler>> list = {
        std::make_shared<ColorExplosionAnimation>(),
        std::make_shared<SplitAnimation>(),
        std::make_shared<ExplosionAnimation>(),
        std::make_shared<SpiralFadeOutAnimation>(),
        std::make_shared<PopAnimation>(),
        std::make_shared<FallOffScreenAnimation>(),
    };
    return list;
}

std::shared_ptr<AnimationHandler> DotAnimationManager::animationFor(int index) {
    const auto& list = handlers();
    // A negative index (never sent by a dot) still lands inside the list.
    int n = static_cast<int>(list.size());
    // The remainder keeps the sign of index, hence the second step: -1 gives -1, then 5, and 5 % 6
    // is 5.
    return list[static_cast<size_t>(((index % n) + n) % n)];
}
