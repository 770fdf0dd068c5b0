/*
 * Enlarges and fades the dot where it is, adding nothing to a parent and so needing none.
 */
#include "classic/PopAnimation.h"

#include "classic/PopParticles.h"
#include "toolkit/ui/View.h"

void PopAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                      std::function<void()> completion) {
    tk::View::animate(
        0.4,
        [&] {
            // Multiplies the present transform, so a scale the dot already has is kept.
            view->setTransform(view->transform().scaled(1.6, 1.6));
            view->setAlpha(0);
        },
        pop_particles::once(std::move(completion)));
}
