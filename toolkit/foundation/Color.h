#pragma once

#include <optional>
#include <string>

namespace tk {

// An RGBA colour with components in 0..1. A colour may also be a pattern or
// otherwise have no RGB form, in which case getRed() fails, as the app's
// colour helpers expect of their toolkit.
class Color {
  public:
    constexpr Color() = default;
    constexpr Color(double r, double g, double b, double a = 1.0)
        : r_(r), g_(g), b_(b), a_(a), rgb_(true) {}

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color white(double w, double a) { return {w, w, w, a}; }
    // The system's text colours: primary text, and secondary text (a
    // translucent grey over whatever is below).
    static constexpr Color label() { return {0, 0, 0, 1}; }
    static constexpr Color secondaryLabel() { return {0.235, 0.235, 0.263, 0.6}; }
    static Color withoutRGB() {
        Color c;
        c.rgb_ = false;
        return c;
    }
    // A colour of the catalogue (resources/colors.json), or none.
    static std::optional<Color> named(const std::string& name);

    // Reads the components; false (and nothing written) when the colour has
    // no RGB form.
    bool getRed(double* red, double* green, double* blue, double* alpha) const;

    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    bool hasRGB() const { return rgb_; }
    Color withAlpha(double a) const { return rgb_ ? Color(r_, g_, b_, a) : *this; }
    // Straight interpolation between two colours, t in 0..1.
    static Color lerp(const Color& from, const Color& to, double t);

    friend bool operator==(const Color&, const Color&) = default;

  private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    bool rgb_ = true;
};

}  // namespace tk
