#pragma once

namespace tk {

// The system vibration (the platform's system sound 4095): one short buzz on
// a device's haptic motor where there is one, nothing otherwise. Always
// reported as a "vibrate" event.
void vibrate();

namespace haptics {
// Rumbles the first haptic device, opened on first use; false when there is
// none (or the recording back end is in use, where no device is touched).
bool rumble(float strength, unsigned milliseconds);
}  // namespace haptics

}  // namespace tk
