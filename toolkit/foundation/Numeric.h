#pragma once

#include <cmath>

namespace tk {

// A double as an int within [lo, hi], with NaN as lo: converting a value
// outside int's range straight to int is undefined, and stored or computed
// values can be anything.
constexpr int clampedInt(double v, int lo, int hi) {
    if (!(v > lo))
        return lo;
    if (v >= hi)
        return hi;
    return int(v);
}

}  // namespace tk
