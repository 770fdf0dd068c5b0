/*
 * Emits the event before trying the motor, so the report does not depend on a device being found.
 */
#include "toolkit/media/Vibration.h"

#include <SDL.h>

#include <algorithm>

#include "toolkit/foundation/Events.h"
#include "toolkit/media/AudioSystem.h"

namespace tk {

namespace haptics {

bool rumble(float strength, unsigned milliseconds) {
    if (AudioSystem::backend() == AudioSystem::Backend::Recording)
        return false;
    // The search runs once, on the first call to get this far, and its result is kept, a null
    // included.
    static SDL_Haptic* device = [] {
        SDL_Haptic* found = nullptr;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0 && SDL_NumHaptics() > 0) {
            found = SDL_HapticOpen(0);
            // A device that cannot rumble is closed and counts as none.
            if (found && SDL_HapticRumbleInit(found) != 0) {
                SDL_HapticClose(found);
                found = nullptr;
            }
        }
        return found;
    }();
    if (!device)
        return false;
    return SDL_HapticRumblePlay(device, std::clamp(strength, 0.0f, 1.0f), milliseconds) == 0;
}

}  // namespace haptics

void vibrate() {
    emitEvent("vibrate");
    haptics::rumble(1.0f, 400);
}

}  // namespace tk
