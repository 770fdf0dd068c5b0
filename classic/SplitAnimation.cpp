/*
 * Scatters white discs from the dot's centre while the dot shrinks. The discs belong to the
 * parent, so they fly on for 0.6 seconds although the dot's completion comes after 0.1.
 */
#include "classic/SplitAnimation.h"

#include <cmath>
#include <numbers>

#include "classic/PopParticles.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/ui/View.h"

void SplitAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                        std::function<void()> completion) {
    tk::View* parent = pop_particles::parentOrComplete(*view, completion);
    if (!parent)
        return;
    tk::Point c = view->center();
    uint32_t n = 10 + tk::randomBelow(21);
    for (uint32_t i = 0; i < n; ++i) {
        auto particle = pop_particles::addWhiteDisc(*parent, c, 14);
        double a = tk::randomDouble(0, 2 * std::numbers::pi);
        // Drawing the distance evenly crowds the crumbs towards the centre: about half land within
        // 80 points, a quarter of the full area.
        double r = tk::randomDouble(0, 160);
        pop_particles::flyAndFade(particle, {c.x + r * std::cos(a), c.y + r * std::sin(a)}, 0.6);
    }
    pop_particles::shrinkAndFade(view, 0.01, 0.1, std::move(completion));
}
