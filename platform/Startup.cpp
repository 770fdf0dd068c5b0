/*
 * Hands a platform's parts to the toolkit's shared objects, then launches the app by the name of
 * its delegate class. The first function only passes on settings and callbacks; the second asks
 * the shared application to launch and turns a refusal into a message. They run in that order, so
 * the app starts with its clock, storage and services already in place.
 */
#include "platform/Startup.h"

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/Random.h"
#include "toolkit/foundation/RunLoop.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/media/Accelerometer.h"
#include "toolkit/media/AudioSystem.h"
#include "toolkit/ui/Application.h"

namespace tk::platform {

void installPlatform(const Platform& platform) {
    // First, so that every line logged while the services start (a damaged
    // notification state) reaches the platform's log.
    setLogSink(platform.logSink);
    setLogToStandardError(platform.logToStandardError);

    auto& loop = RunLoop::main();
    if (platform.clock == Platform::Clock::Virtual) {
        loop.useVirtualClock(platform.wallTimeAtZero);
        loop.reset();
    } else {
        loop.useRealClock();
    }
    loop.setWakeHandler(platform.wake);

    // An empty path or an unset observer leaves the toolkit's present setting alone; the calls
    // without a condition pass on whatever the platform holds.
    if (!platform.dataDirectory.empty())
        UserDefaults::setDataDirectory(platform.dataDirectory);
    if (platform.persist)
        UserDefaults::setWriteObserver(platform.persist);
    if (!platform.resourcePath.empty())
        Bundle::main().setResourcePath(platform.resourcePath);
    OnDemandResources::install(platform.onDemandFiles, platform.fetchOnDemand);
    Bundle::main().setPreferredLanguages(platform.preferredLanguages);
    // The seed is optional rather than zero for none, so 0 is a seed like the others.
    if (platform.seed)
        setRandomSource(makeSeededRandom(*platform.seed));

    if (platform.audio == Platform::Audio::Recording)
        AudioSystem::useRecordingBackend();
    else
        AudioSystem::useMixerBackend();
    if (platform.audioWaitsForGesture)
        AudioSystem::waitForGestureBeforePriming();
    mixer::SongDecoder::setFactory(platform.songDecoder);

    SystemServices::setShared(platform.systemServices);

    // The prompt, presenter and scheduler go in before start(), which loads the saved state and
    // may already need them.
    auto& notifications = UserNotificationCenter::current();
    notifications.setAuthorizationPrompt(platform.notificationPrompt);
    notifications.setPresenter(platform.notificationPresenter);
    notifications.setScheduler(platform.notificationScheduler);
    notifications.start();
    Accelerometer::shared().setListeningHandler(platform.accelerometerListening);

    HTTPTransport::setFactory(platform.httpTransport);
    SignalClient::setDelivery(platform.signalDelivery);
    NativePageHost::setFactory(platform.nativePageHost);
}

bool launchApp(const std::string& delegateClassName, std::ostream& err) {
    if (Application::shared().launch(delegateClassName))
        return true;
    err << "zimble: no application delegate class named " << delegateClassName << "\n";
    return false;
}

}  // namespace tk::platform
