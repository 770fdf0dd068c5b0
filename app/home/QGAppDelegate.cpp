#include "app/home/QGAppDelegate.h"

#include <cstdlib>
#include <string>

#include "Shared/QGParentGate.h"
#include "app/AnalyticsManager.h"
#include "app/home/QGAppSetup.h"
#include "app/home/QGHomeViewController.h"
#include "audio/QGSoundEngine.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/services/RatingPrompt.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"
#include "toolkit/ui/Window.h"

TK_REGISTER_APPLICATION_DELEGATE(QGAppDelegate);

bool QGAppDelegate::didFinishLaunchingWithOptions(tk::Application& application) {
    // The defaults come first: the home background reads them as it is built.
    QGAppSetup::setupApp();
    // Primes audio output before any screen can ask for a sound.
    QGSoundEngine::shared();
    AnalyticsManager::setup();

    auto home = QGHomeViewController::create();

    rootNav = std::make_shared<tk::NavigationController>(home);
    rootNav->view()->setBackgroundColor(tk::Color::black());
    rootNav->setNavigationBarHidden(true);

    window = std::make_shared<tk::Window>(application.screenBounds());
    window->setBackgroundColor(tk::Color::black());
    window->setRootViewController(rootNav);
    window->makeKeyAndVisible();

    // The store id is numeric in the configuration; the prompt takes it as
    // decimal text.
    long long storeId =
        std::atoll(tk::Bundle::main().configurationValue("appStoreId").value_or("0").c_str());
    tk::RatingPrompt::shared().setAppID(std::to_string(storeId));
    return true;
}

// The desktop's child lock asks before it lets go: the same gate that keeps
// children out of the parents' area, over whatever is on screen.
void QGAppDelegate::applicationRequestsParentalCheck(tk::Application& /*application*/,
                                                     std::function<void()> passed) {
    if (!window)
        return;
    auto gate = QGParentGate::create(window->bounds());
    gate->setActionItem(std::move(passed));
    window->addSubview(gate);
}
