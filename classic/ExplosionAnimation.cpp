#include "classic/ExplosionAnimation.h"

#include <cmath>
#include <numbers>

#include "classic/PopParticles.h"
#include "toolkit/ui/View.h"

void ExplosionAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                            std::function<void()> completion) {
    tk::View* parent = pop_particles::parentOrComplete(*view, completion);
    if (!parent)
        return;
    tk::Point c = view->center();
    // Twenty sparks in 30-degree steps: the last eight retrace the first
    // eight rays, which makes the burst look uneven on purpose.
    for (int i = 0; i < 20; ++i) {
        double angle = i * std::numbers::pi / 6;
        auto spark = pop_particles::addWhiteDisc(*parent, c, 10);
        pop_particles::flyAndFade(spark, {c.x + 100 * std::cos(angle), c.y + 100 * std::sin(angle)},
                                  0.6);
    }
    pop_particles::shrinkAndFade(view, 0.1, 0.3, std::move(completion));
}
