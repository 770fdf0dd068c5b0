#include "platform/sdl/ScreenFit.h"

#include <algorithm>
#include <cmath>

namespace tk::platform {

namespace {

// The app's screens are portrait, from a tall phone (390 x 844) to a
// squarish tablet (3 : 4). A window outside that range is letterboxed.
constexpr double kTallest = 390.0 / 844.0;
constexpr double kSquarest = 3.0 / 4.0;
// Windows narrower than this (width over height), or less wide than a
// tablet in the desktop's points, get the phone layout.
constexpr double kPhoneBelow = 0.58;
constexpr double kTabletFrom = 600;
constexpr double kPhoneWidth = 390;
constexpr double kTabletWidth = 820;

}  // namespace

ScreenFit ScreenFit::choose(Size pixels, double pixelsPerPoint) {
    ScreenFit fit;
    if (pixels.width <= 0 || pixels.height <= 0)
        pixels = {kPhoneWidth, kPhoneWidth / kTallest};
    double aspect = std::clamp(pixels.width / pixels.height, kTallest, kSquarest);
    bool phone = pixels.width / pixels.height < kPhoneBelow ||
                 pixels.width / std::max(pixelsPerPoint, 1e-3) < kTabletFrom;
    fit.idiom = phone ? UserInterfaceIdiom::Phone : UserInterfaceIdiom::Pad;
    double width = phone ? kPhoneWidth : kTabletWidth;
    // Whole points keep the layout's arithmetic on the grid it was made for.
    fit.points = {width, std::round(width / aspect)};
    return fit.refit(pixels);
}

ScreenFit ScreenFit::refit(Size pixels) const {
    ScreenFit fit = *this;
    if (pixels.width <= 0 || pixels.height <= 0 || points.width <= 0 || points.height <= 0)
        return fit;
    fit.scale = std::min(pixels.width / points.width, pixels.height / points.height);
    fit.origin = {std::round((pixels.width - points.width * fit.scale) / 2),
                  std::round((pixels.height - points.height * fit.scale) / 2)};
    return fit;
}

Point ScreenFit::toScreen(Point windowPixel) const {
    return {(windowPixel.x - origin.x) / scale, (windowPixel.y - origin.y) / scale};
}

bool ScreenFit::contains(Point windowPixel) const {
    Point p = toScreen(windowPixel);
    return p.x >= 0 && p.y >= 0 && p.x < points.width && p.y < points.height;
}

}  // namespace tk::platform
