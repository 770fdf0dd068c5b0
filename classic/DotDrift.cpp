/*
 * Moves a centre by one step, reverses the velocity at an edge and pulls the dot back inside the
 * room.
 */
#include "classic/DotDrift.h"

#include <algorithm>

tk::Point driftStep(tk::Point centre, tk::Size size, tk::Size room, tk::Point step,
                    tk::Point& movement) {
    bool wide = size.width >= room.width;
    bool tall = size.height >= room.height;
    tk::Point c{wide ? room.width / 2 : centre.x + step.x,
                tall ? room.height / 2 : centre.y + step.y};
    double minX = c.x - size.width / 2, maxX = c.x + size.width / 2;
    double minY = c.y - size.height / 2, maxY = c.y + size.height / 2;
    // The sign test keeps a dot already heading inwards from being flipped again. With width 100,
    // a centre at 52 and a step of -5, minX is -3: movement.x turns positive and the centre is
    // clamped to 50.
    if (!wide && minX < 0 && movement.x < 0)
        movement.x = -movement.x;
    else if (!tall && minY < 0 && movement.y < 0)
        movement.y = -movement.y;
    else if (!wide && maxX > room.width && movement.x > 0)
        movement.x = -movement.x;
    else if (!tall && maxY > room.height && movement.y > 0)
        movement.y = -movement.y;
    else
        return c;
    // std::clamp needs its low bound not above the high one, which holds only for a dot narrower
    // than the room.
    if (!wide)
        c.x = std::clamp(c.x, size.width / 2, room.width - size.width / 2);
    if (!tall)
        c.y = std::clamp(c.y, size.height / 2, room.height - size.height / 2);
    return c;
}
