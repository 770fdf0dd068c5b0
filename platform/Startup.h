#pragma once

#include <iostream>
#include <string>

#include "toolkit/Platform.h"

namespace tk::platform {

// The start-up every platform shares, in two steps so a platform may hook
// itself in between (the headless runner's event lines).
//
// Installs the platform's pieces in the toolkit, in this order: the clock,
// storage, resources and language, the random seed, the audio back end and
// song decoder, the system services, local notifications (which then load
// their state), the accelerometer source, the HTTP transport, the web page
// host, the log. Before launch, on the main thread.
void installPlatform(const Platform& platform);
// Launches the app by its delegate's class; false, with a message on `err`,
// when no class has the name.
bool launchApp(const std::string& delegateClassName, std::ostream& err = std::cerr);

}  // namespace tk::platform
