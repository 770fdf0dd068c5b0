#pragma once

#include "toolkit/foundation/Geometry.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

// How the app's portrait screen sits in a window of any size. The app is
// laid out for a phone or a tablet screen, chosen by the window's shape;
// that screen is scaled to fill the window as far as its aspect allows and
// centred, the rest of the window left black.
struct ScreenFit {
    Size points;  // the app's screen
    UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone;
    double scale = 1;  // window pixels per app point
    Point origin;      // the screen's top left, in window pixels

    // The layout for a window of this many pixels (at `pixelsPerPoint` of
    // the desktop's own) when the app starts.
    static ScreenFit choose(Size pixels, double pixelsPerPoint);
    // The same app screen refitted to a window of a new size.
    ScreenFit refit(Size pixels) const;

    Point toScreen(Point windowPixel) const;
    bool contains(Point windowPixel) const;
};

}  // namespace tk::platform
