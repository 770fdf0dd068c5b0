#pragma once

#include <optional>
#include <string>

#include "toolkit/foundation/Color.h"

// Random colours, colour variants, a random number and a random swipe
// direction, shared by the screens and games. Stateless.
class Constants {
  public:
    // Each component one of 0.00 ... 0.99; opaque.
    static tk::Color randomColor();
    // Each component one of 0.50 ... 0.99; opaque.
    static tk::Color randomLightColor();
    // Each component one of 0.00 ... 0.79; opaque.
    static tk::Color randomDarkColor();
    // Red, green and blue 0.1 lighter or darker, within 0..1, alpha kept;
    // none for a colour with no RGB form.
    static std::optional<tk::Color> lighterColorForColor(const tk::Color& color);
    static std::optional<tk::Color> darkerColorForColor(const tk::Color& color);
    // In [min, max).
    static double randomNumberBetweenMin(double min, double max);
    // One of the swipe-direction codes 1, 2, 4, 8.
    static int randomDirection();
    // The localised word for a direction: "right", "left", "down", else "up".
    static std::string stringForDirection(int direction);
};
