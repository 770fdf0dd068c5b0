#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/foundation/Random.h"

// A random whole offset in [0, room): the room left for a dot or hole along
// one axis. Room below one point (a large dot on a small screen) leaves the
// single offset 0, so the piece sits at the edge instead of dividing by
// zero or a negative.
inline double randomOffsetWithinRoom(double room) {
    uint32_t k = room >= 1 ? static_cast<uint32_t>(std::min(room, 4.0e9)) : 1;
    return static_cast<double>(tk::random32() % k);
}
