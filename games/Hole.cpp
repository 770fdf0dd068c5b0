/*
 * Builds a finished hole in one call: it is sized, centred at random, given its two round layers
 * and faded in over half a second.
 */
#include "games/Hole.h"

#include <cmath>

#include "games/DotPlacement.h"

std::shared_ptr<Hole> Hole::create(tk::Rect frame, tk::Rect bounds) {
    auto hole = std::make_shared<Hole>(
        tk::Rect(frame.x(), frame.y(), frame.width() + 5, frame.height() + 5));
    hole->boundsSize_ = bounds;
    hole->setAlpha(0);
    hole->setBackgroundColor(tk::Color::clear());

    double w = hole->frame().width();
    double h = hole->frame().height();
    // setCenter replaces the frame's origin, so only its size matters. A 95-wide frame gives w =
    // 100, and bounds 400 wide leave a room of 290.
    double x = std::trunc(w / 2 + randomOffsetWithinRoom(bounds.width() - w - 10));
    double y = std::trunc(h / 2 + randomOffsetWithinRoom(bounds.height() - h - 10));
    hole->setCenter({x, y});
    hole->setClipsToBounds(false);

    // The rim sits w / 20 higher than the disc, 5 points at w = 100. That strip lies outside the
    // hole's bounds, hence no clipping.
    auto rim = std::make_shared<QGPassThroughView>(tk::Rect(0, -w / 20, w, h));
    rim->setBackgroundColor(tk::Color::black().withAlpha(0.3));
    rim->layer().setCornerRadius(w / 2);
    hole->addSubview(rim);

    auto disc = std::make_shared<QGPassThroughView>(tk::Rect(0, 0, w, h));
    disc->setBackgroundColor(tk::Color::black());
    disc->layer().setCornerRadius(w / 2);
    hole->addSubview(disc);

    tk::View::animate(0.5, 0, tk::kAnimationOptionAllowUserInteraction, [&] { hole->setAlpha(1); });
    return hole;
}
