/*
 * Reads a float setting from the user defaults and returns it finite and within its range.
 */
#include "app/DotSetting.h"

#include <algorithm>
#include <cmath>

#include "toolkit/foundation/UserDefaults.h"

double DotSetting::read() const {
    double value = tk::UserDefaults::standard().floatForKey(key);
    // This comes before the clamp because NaN compares false with both bounds and would pass
    // straight through it.
    if (!std::isfinite(value))
        return firstRun;
    return std::clamp(value, double(minimum), double(maximum));
}
