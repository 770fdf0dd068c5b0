/*
 * Runs two animations on the dot together: a keyframe path for its position, and shrinkAndFade for
 * scale and alpha. Only the second carries the completion, and no parent is needed.
 */
#include "classic/SpiralFadeOutAnimation.h"

#include <cmath>
#include <numbers>

#include "classic/PopParticles.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/render/Path.h"
#include "toolkit/ui/Animation.h"
#include "toolkit/ui/View.h"

void SpiralFadeOutAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                                std::function<void()> completion) {
    tk::Point c = view->center();
    bool clockwise = tk::randomBelow(2) == 0;
    double radius = tk::randomDouble(50, 150);
    int n = 10 + static_cast<int>(tk::randomBelow(21));
    double step = radius / n;

    tk::render::Path path;
    path.moveTo(c);
    for (int i = 0; i < n; ++i) {
        // Each point turns 36 degrees further, so ten make a full turn. With radius 100 and n 20
        // the step is 5, and the last point, i = 19, lies 95 from the centre.
        double t = i * 0.2 * std::numbers::pi;
        if (!clockwise)
            t = -t;
        path.lineTo({c.x + step * i * std::cos(t), c.y + step * i * std::sin(t)});
    }
    auto spiral = tk::KeyframeAnimation::animationWithKeyPath("position");
    spiral->path = std::move(path);
    // Matches the duration of shrinkAndFade below, so that the completion does not come before the
    // path ends.
    spiral->duration = 1.0;
    spiral->timingFunction = tk::TimingFunction::easeInEaseOut();
    view->layer().addAnimation(spiral, "spiral");

    pop_particles::shrinkAndFade(view, 0.1, 1.0, std::move(completion));
}
