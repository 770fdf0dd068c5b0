/*
 * Adds a ring to the dot's parent and lets it grow and fade while the dot shrinks. The two
 * animations are independent: the completion follows the dot's, after 0.1 seconds, and the ring
 * takes itself out after 0.8.
 */
#include "classic/ColorExplosionAnimation.h"

#include "classic/PopParticles.h"
#include "toolkit/ui/View.h"

void ColorExplosionAnimation::performAnimationOn(const std::shared_ptr<tk::View>& view,
                                                 std::function<void()> completion) {
    tk::View* parent = pop_particles::parentOrComplete(*view, completion);
    if (!parent)
        return;
    tk::Point c = view->center();
    // A 20-point square with corner radius 10 is a circle; scaled by 10 it ends 200 points across.
    auto ring = std::make_shared<tk::View>(tk::Rect(c.x - 10, c.y - 10, 20, 20));
    ring->setBackgroundColor(tk::Color::clear());
    ring->layer().setBorderColor(tk::Color::white());
    ring->layer().setBorderWidth(2);
    ring->layer().setCornerRadius(10);
    ring->setAlpha(1);
    parent->addSubview(ring);

    tk::View::animate(
        0.8,
        [&] {
            ring->setTransform(tk::AffineTransform::makeScale(10, 10));
            ring->setAlpha(0);
        },
        pop_particles::removeWhenDone(ring));

    pop_particles::shrinkAndFade(view, 0.1, 0.1, std::move(completion));
}
