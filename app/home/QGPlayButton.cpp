/*
 * Shows a play icon on a disc and starts its pulse as soon as it is constructed.
 */
#include "app/home/QGPlayButton.h"

QGPlayButton::QGPlayButton(const tk::Rect& frame, const tk::Color& color)
    : tk::Button(frame), buttonColor_(color) {
    setBackgroundColor(tk::Color::clear());
    setBackgroundImage(tk::Image::named("assets/buttons/btn-large"), tk::kControlStateNormal);
    setImage(tk::Image::named("assets/icon-play"), tk::kControlStateNormal);
    imageView()->setContentMode(tk::ContentMode::ScaleAspectFit);
    // The triangle sits a little right of and above the disc's centre, where
    // it looks centred.
    double b = frame.width() * 0.25;
    // For a width of 80, b is 20 and c is 2.5: the insets are 17.5 at the top and right and 22.5
    // at the left and bottom.
    double c = b * 0.125;
    setImageEdgeInsets({b - c, b + c, b + c, b - c});
    scale();
}

void QGPlayButton::scale() {
    // Without the user-interaction option, a view under animation ignores taps, and this animation
    // does not end.
    tk::View::animate(1.0, 0,
                      tk::kAnimationOptionAllowUserInteraction | tk::kAnimationOptionRepeat |
                          tk::kAnimationOptionAutoreverse,
                      [this] { setTransform(tk::AffineTransform::makeScale(1.1, 1.1)); });
}
