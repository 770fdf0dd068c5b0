#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "toolkit/foundation/UserDefaults.h"

// A float setting as the games use it: a stored NaN reads as `lo` and the
// value is held within [lo, hi], so a damaged store can neither stop a game
// nor send its geometry past what the screen can hold.
inline double gameSetting(const std::string& key, double lo, double hi) {
    double v = tk::UserDefaults::standard().floatForKey(key);
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

// Sides and widths in points, and the speed factor (negative acts as 0).
inline double dotSizeSetting() {
    return gameSetting("dotSize", 0, 4000);
}
inline double dotBorderSetting() {
    return gameSetting("DOT_BORDER_SIZE", 0, 4000);
}
inline double dotSpeedSetting() {
    return gameSetting("dotSpeed", 0, 1000);
}
