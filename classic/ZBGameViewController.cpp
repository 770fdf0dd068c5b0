#include "classic/ZBGameViewController.h"

#include <cstdint>

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "audio/QGSoundEngine.h"
#include "classic/ZBSLevelView.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/Application.h"
#include "toolkit/ui/NavigationController.h"
#include "toolkit/ui/View.h"

void ZBGameViewController::loadView() {
    auto view = std::make_shared<tk::View>(tk::Application::shared().screenBounds());
    // Shows only where no level view covers the screen.
    view->setBackgroundColor(Constants::randomColor());
    setView(view);

    homebutton_ = std::make_shared<QGHomeButton>(tk::Rect());
    homebutton_->setDelegate(std::static_pointer_cast<ZBGameViewController>(shared_from_this()));
    view->addSubview(homebutton_);

    shouldFadeIn_ = false;
}

void ZBGameViewController::viewWillAppear(bool animated) {
    tk::ViewController::viewWillAppear(animated);
    currentLevel_ = 0;
    next();
    AnalyticsManager::trackScreen("Classic Game Screen");
}

void ZBGameViewController::next() {
    // Truncated, so 3.9 from the slider caps at 3. Anything below 1 (or not
    // a number) means no cap: a negative value would otherwise hold the game
    // at a level of no dots, which can never end.
    double stored = tk::UserDefaults::standard().floatForKey("maxLevel");
    int32_t m = tk::clampedInt(stored, 0, INT32_MAX);
    if (m == 0 || currentLevel_ < m)
        ++currentLevel_;

    auto level = ZBSLevelView::create(view()->frame(), currentLevel_, shouldFadeIn_);
    shouldFadeIn_ = true;

    level->setDelegate(std::static_pointer_cast<ZBGameViewController>(shared_from_this()));
    view()->insertSubviewBelow(level, homebutton_.get());
}

void ZBGameViewController::goHome() {
    QGSoundEngine::playSwishSound();
    if (auto* nav = navigationController())
        nav->popToRootViewControllerAnimated(true);
}

bool ZBGameViewController::shouldAutorotateToInterfaceOrientation(
    tk::InterfaceOrientation orientation) const {
    return orientation == tk::InterfaceOrientation::Portrait;
}
