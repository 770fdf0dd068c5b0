#pragma once

#include <string>

#include "platform/Options.h"

namespace tk::platform {

// Runs the app in a resizable, high-DPI-aware SDL window at the display's
// rate until the window is closed. Touch screens give real fingers; the
// mouse is one finger, or two side by side while Shift is held; S shakes.
// Returns the process's exit status.
int runWindow(const Options& options, const std::string& delegateClassName);

}  // namespace tk::platform
