#pragma once

#include <optional>

#include "toolkit/foundation/Color.h"

namespace tk {

class View;

// The system tint: what buttons, sliders and bar items are drawn in unless
// told otherwise.
inline constexpr Color kSystemBlue{0.0, 0.478, 1.0};

// A view that may carry a tint of its own, which its subviews inherit.
class TintColorProviding {
  public:
    virtual ~TintColorProviding() = default;
    virtual std::optional<Color> tintColor() const = 0;
};

// The tint a view draws in: its own, else the nearest ancestor's (a control,
// an image view, a navigation bar given one), else the system tint.
Color inheritedTintColor(const View& view);

}  // namespace tk
