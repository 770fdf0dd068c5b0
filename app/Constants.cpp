/*
 * Makes random colours, lighter and darker variants, and random swipe directions with their
 * localised words. The three colour makers differ only in the function that turns a raw 32-bit
 * draw into a component.
 */
#include "app/Constants.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/SwipeDirection.h"

namespace {

// Three draws in the order red, blue, green, each made a component by `f`.
template <class F>
tk::Color colorFromDraws(F f) {
    // Separate statements fix the order of the draws; written as constructor arguments, they could
    // run in any order.
    double red = f(tk::random32());
    double blue = f(tk::random32());
    double green = f(tk::random32());
    return tk::Color(red, green, blue, 1.0);
}

}  // namespace

tk::Color Constants::randomColor() {
    return colorFromDraws([](uint32_t r) { return (r % 100) / 100.0; });
}

tk::Color Constants::randomLightColor() {
    // A draw of 149 leaves 49, which gives 0.49 + 0.5 = 0.99.
    return colorFromDraws([](uint32_t r) { return (r % 50) / 100.0 + 0.5; });
}

tk::Color Constants::randomDarkColor() {
    return colorFromDraws([](uint32_t r) { return (r % 80) / 100.0; });
}

std::optional<tk::Color> Constants::lighterColorForColor(const tk::Color& color) {
    double r, g, b, a;
    if (!color.getRed(&r, &g, &b, &a))
        return std::nullopt;
    // The cap keeps components in range: 0.95 becomes 1.0, not 1.05.
    return tk::Color(std::min(r + 0.1, 1.0), std::min(g + 0.1, 1.0), std::min(b + 0.1, 1.0), a);
}

std::optional<tk::Color> Constants::darkerColorForColor(const tk::Color& color) {
    double r, g, b, a;
    if (!color.getRed(&r, &g, &b, &a))
        return std::nullopt;
    return tk::Color(std::max(r - 0.1, 0.0), std::max(g - 0.1, 0.0), std::max(b - 0.1, 0.0), a);
}

double Constants::randomNumberBetweenMin(double min, double max) {
    return tk::randomDouble(min, max);
}

int Constants::randomDirection() {
    static const std::array<const char*, 4> directions = {"1", "2", "4", "8"};
    // A draw of 6 picks index 2, the text "4", and returns 4. Four divides the 32-bit range
    // evenly, so no direction is favoured.
    return std::atoi(directions[tk::random32() % directions.size()]);
}

std::string Constants::stringForDirection(int direction) {
    switch (direction) {
        case tk::SwipeDirection::right:
            return tk::localized("right");
        case tk::SwipeDirection::left:
            return tk::localized("left");
        case tk::SwipeDirection::down:
            return tk::localized("down");
        default:
            return tk::localized("up");
    }
}
