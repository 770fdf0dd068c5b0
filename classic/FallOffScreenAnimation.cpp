/*
 * Slides the dot to a point below its parent while it fades, then runs the completion. The parent
 * only supplies the height of the fall.
 */
#include "classic/FallOffScreenAnimation.h"

#include "classic/PopParticles.h"
#include "toolkit/ui/View.h"

void FallOffScreenAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                                std::function<void()> completion) {
    tk::View* parent = pop_particles::parentOrComplete(*view, completion);
    if (!parent)
        return;
    // Set outside the animated block, so the fade starts from 0.8.
    view->setAlpha(0.8);
    tk::Point c = view->center();
    // With a parent 800 high and a dot of 100 the target is 900, which leaves the dot's top at
    // 850; from a centre at 300 the fall takes 1 second.
    double target = parent->bounds().height() + view->bounds().height();
    // Duration proportional to the remaining fall keeps every dot at the
    // same 600 points a second.
    double duration = (target - c.y) / 600;
    tk::View::animate(
        duration, 0, tk::kAnimationOptionCurveLinear,
        [&] {
            view->setCenter({c.x, target});
            view->setAlpha(0);
        },
        pop_particles::once(std::move(completion)));
}
