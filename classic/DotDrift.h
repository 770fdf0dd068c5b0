#pragma once

#include "toolkit/foundation/Geometry.h"

// One step of a dot drifting in a room (the level's bounds, origin 0, 0):
// its centre moves by `step`, then the first edge rule that holds flips one
// component of `movement`: left, top, right, bottom, each only for a dot
// moving out through that edge. Returns the new centre.
//
// After a bounce the dot is brought back inside the room. The flip alone
// returns it only when the step is shorter than the room: a longer one (a
// speed far past the settings' range, a long frame) would carry it beyond
// the far wall the next step, and on for good.
//
// A dot at least as wide (or tall) as the room, as the largest size makes on
// a phone, stays centred across that axis and no rule applies to it there:
// it would flip that component every step, the rules after it would never
// be reached, and the dot would drift off through the edge they guard.
tk::Point driftStep(tk::Point centre, tk::Size size, tk::Size room, tk::Point step,
                    tk::Point& movement);
