/*
 * Holds the steps the pop handlers are built from. A handler that needs a parent asks
 * parentOrComplete first, then adds pieces that animate and remove themselves, and passes its
 * completion to the animation of the dot itself.
 */
#include "classic/PopParticles.h"

#include "toolkit/ui/View.h"

namespace pop_particles {

std::shared_ptr<tk::View> addWhiteDisc(tk::View& parent, tk::Point center, double diameter) {
    double r = diameter / 2;
    auto disc =
        std::make_shared<tk::View>(tk::Rect(center.x - r, center.y - r, diameter, diameter));
    disc->setBackgroundColor(tk::Color::white());
    // Half the side as corner radius turns the square view into a disc.
    disc->layer().setCornerRadius(r);
    parent.addSubview(disc);
    return disc;
}

void flyAndFade(const std::shared_ptr<tk::View>& particle, tk::Point target, double duration) {
    tk::View::animate(
        duration,
        [&] {
            particle->setCenter(target);
            particle->setAlpha(0);
        },
        removeWhenDone(particle));
}

void shrinkAndFade(const std::shared_ptr<tk::View>& view, double scale, double duration,
                   std::function<void()> completion) {
    tk::View::animate(
        duration,
        [&] {
            // Replaces any transform the view had, so the final size depends on `scale` alone.
            view->setTransform(tk::AffineTransform::makeScale(scale, scale));
            view->setAlpha(0);
        },
        once(std::move(completion)));
}

std::function<void(bool)> removeWhenDone(const std::shared_ptr<tk::View>& piece) {
    // The weak reference leaves ownership with the parent, and the flag is ignored, so the piece
    // goes whatever the animation reports.
    return [weak = std::weak_ptr<tk::View>(piece)](bool) {
        if (auto p = weak.lock())
            p->removeFromSuperview();
    };
}

tk::View* parentOrComplete(tk::View& view, const std::function<void()>& completion) {
    tk::View* parent = view.superview();
    // The completion has been used up when null comes back, so the caller must return without
    // passing it on.
    if (!parent && completion)
        completion();
    return parent;
}

std::function<void(bool)> once(std::function<void()> completion) {
    // Keeps no count of its own: the completion runs each time the returned function is called. An
    // empty completion is allowed.
    return [completion = std::move(completion)](bool) {
        if (completion)
            completion();
    };
}

}  // namespace pop_particles
