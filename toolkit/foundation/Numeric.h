#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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

// One more than a stored counter, staying at the top once there: a counter
// read back from a file can hold any value, and going past the top is
// undefined.
constexpr int64_t saturatingIncrement(int64_t v) {
    return v == std::numeric_limits<int64_t>::max() ? v : v + 1;
}

}  // namespace tk
