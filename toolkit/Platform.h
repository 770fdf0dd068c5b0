#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/HTTPTransport.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/SystemServices.h"
#include "toolkit/media/SongDecoder.h"
#include "toolkit/services/SignalClient.h"
#include "toolkit/services/UserNotificationCenter.h"
#include "toolkit/web/NativePageHost.h"

namespace tk {

// What a platform gives the toolkit: the one seam between them. Each
// platform (platform/sdl, platform/headless, platform/web, ...) fills one
// of these in its own folder and hands it to the shared start-up sequence
// (platform/Startup.h), which installs every piece in one order and
// launches the app. An empty piece leaves the toolkit's own default.
//
// Besides what is listed here a platform drives the app: it sets the
// screen (Application::setScreen) before the start and whenever it
// changes, hands touches to the key window, and runs
// RunLoop::main().runFrame once a frame; its accelerometer readings go to
// Accelerometer::shared() (deliverReading, or deliverShake for a shake),
// from a sensor it reads while `accelerometerListening` says so.
struct Platform {
    // --- the clock ---
    enum class Clock {
        Real,     // the monotonic system clock; `wake` ends a sleep early
        Virtual,  // moves only when the platform says (headless runs)
    };
    Clock clock = Clock::Real;
    // A virtual clock's wall time at zero, so dates in a run repeat too.
    double wallTimeAtZero = 0;
    // Called from any thread when work is posted to the main run loop while
    // it may be asleep.
    std::function<void()> wake;

    // --- storage ---
    // Where the settings store and the notification state live; empty for
    // the store's own default.
    std::string dataDirectory;
    // Called after each write of the store, on the main thread: a platform
    // whose files are a copy of other storage (the browser's) persists them.
    std::function<void()> persist;
    // The resources folder; empty for the one built in.
    std::string resourcePath;
    // The user's languages, most wanted first ("de_DE.UTF-8", "pt-BR"); the
    // texts show in the first the resources translate to, else in English.
    std::vector<std::string> preferredLanguages;
    // Resources brought onto the device only when first needed
    // (OnDemandResources): each such file's full path and the pack it comes
    // in, and how a pack is fetched; empty when every resource is here.
    std::map<std::string, std::string> onDemandFiles;
    OnDemandResources::Fetch fetchOnDemand;
    // Seeds the random source; none leaves it unseeded.
    std::optional<uint64_t> seed;

    // --- audio ---
    enum class Audio {
        Mixer,      // the sound card through SDL_mixer
        Recording,  // nothing heard; what plays is recorded for tests
    };
    Audio audio = Audio::Mixer;
    // The output stays closed until the first sound or the user's first
    // gesture, however the app primes it: a browser keeps audio silent until
    // a gesture, and opening it sooner only lengthens the start.
    bool audioWaitsForGesture = false;
    // Decodes long sounds; empty for the mixer's own worker thread.
    mixer::SongDecoder::Factory songDecoder;

    // --- system services: opening URLs, mail handlers, system prompts ---
    std::shared_ptr<SystemServices> systemServices;

    // --- local notifications ---
    // Asks the user for permission; empty for the toolkit's own alert.
    UserNotificationCenter::AuthorizationPrompt notificationPrompt;
    // Shows a delivered notification; empty shows none.
    UserNotificationCenter::Presenter notificationPresenter;
    // Keeps the pending requests outside the process (the desktop session's
    // timers), so they are shown while the app is closed; empty for none.
    UserNotificationCenter::Scheduler notificationScheduler;

    // --- the accelerometer source ---
    // Told when the games start (true) and stop (false) listening to the
    // accelerometer, so the platform reads its sensor only then; empty for a
    // platform whose readings come from elsewhere (a key, a script).
    std::function<void(bool listening)> accelerometerListening;

    // --- the network ---
    // Makes the transport HTTP transfers run on; empty for the toolkit's own
    // (libcurl on a worker thread).
    HTTPTransport::Factory httpTransport;
    // Where the usage signals are sent from: a worker thread of their own,
    // or, on a platform without threads whose transport answers
    // asynchronously (the browser's fetch), the main loop.
    SignalClient::Delivery signalDelivery = SignalClient::Delivery::WorkerThread;

    // --- web pages ---
    // Shows pages in the platform's own HTML engine, over the app's drawing
    // (the browser's frames); empty for the toolkit's own layout engine.
    NativePageHost::Factory nativePageHost;

    // --- the log ---
    // Takes each line; empty for none. Lines may come from any thread.
    LogSink logSink;
    bool logToStandardError = true;
};

}  // namespace tk
