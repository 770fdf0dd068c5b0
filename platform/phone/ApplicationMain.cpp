// The template for a new platform: a phone, through SDL's mobile back ends.
// Not built yet: CMakeLists.txt lists it among ZIMBLE_OTHER_PLATFORMS until a
// preset for the phone's toolchain exists.
//
// A platform is one folder like this. Its entry fills in the platform
// contract (toolkit/Platform.h) with what this platform has, leaves the rest
// to the toolkit's defaults, and calls the shared start-up
// (platform/Startup.h). From then on it drives the app: it keeps the screen
// size current, hands touches to the key window, delivers the sensor's
// readings and runs a frame each display refresh. platform/sdl (the desktop
// window) is the nearest working example.

#include <SDL.h>

#include "platform/Startup.h"
#include "toolkit/ui/Application.h"

namespace tk {

int ApplicationMain(int, char**, const char*, const char* delegateClassName) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_SENSOR) != 0)
        return 1;
    Platform pieces;
    // The app's own folder, which the phone keeps across launches.
    if (char* folder = SDL_GetPrefPath("Quibbo", "Zimble")) {
        pieces.dataDirectory = folder;
        SDL_free(folder);
    }
    // To give here: pieces.wake (an SDL user event, as the desktop window
    // does), pieces.systemServices (SDL_OpenURL opens links), the phone's
    // own notifications (notificationPrompt, notificationPresenter and
    // notificationScheduler, so reminders come while the app is closed),
    // accelerometerListening (SDL's sensor, opened while the games listen),
    // and a transport, page engine or song decoder where the phone's beat
    // the toolkit's own.
    platform::installPlatform(pieces);

    // To do here: open a full-screen window, then
    //   Application::shared().setScreen(points, scale, idiom) from its size,
    // and launch; then loop: SDL's touch events to Application's touches,
    // SDL_SENSORUPDATE to Accelerometer::shared().deliverReading, and
    // RunLoop::main().runFrame(duration) then draw, each refresh.
    return platform::launchApp(delegateClassName ? delegateClassName : "") ? 0 : 1;
}

}  // namespace tk
