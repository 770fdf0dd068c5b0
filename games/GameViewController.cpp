#include "games/GameViewController.h"

#include <cmath>

#include "app/AnalyticsManager.h"
#include "app/Constants.h"
#include "app/QGHomeButton.h"
#include "games/CollectorLevelView.h"
#include "toolkit/foundation/UserDefaults.h"
#include "toolkit/ui/View.h"

void GameViewController::loadView() {
    QuibboGamesGameViewController::loadView();
    homeButton_ = std::make_shared<QGHomeButton>();
    homeButton_->setDelegate(std::static_pointer_cast<GameViewController>(shared_from_this()));
    view()->addSubview(homeButton_);
    firstLevel_ = true;
    currentLevel_ = 0;
    next();
    view()->setBackgroundColor(Constants::randomColor());
}

void GameViewController::viewWillAppear(bool animated) {
    AnalyticsManager::trackScreen("Collector Game Screen");
    QuibboGamesGameViewController::viewWillAppear(animated);
}

void GameViewController::viewWillDisappear(bool animated) {
    auto& defaults = tk::UserDefaults::standard();
    defaults.setInteger(dotCount_, "dotCount");
    defaults.synchronize();
    QuibboGamesGameViewController::viewWillDisappear(animated);
}

void GameViewController::next() {
    // With a whole-number cap m the level stops rising at m - 1. A cap of 1
    // (or one that is not a number) would hold it at 0, a level without
    // dots that never ends, so it never goes below 1.
    double m = tk::UserDefaults::standard().floatForKey("maxLevel");
    if (m < 1 || currentLevel_ + 1.0 < m)
        ++currentLevel_;
    if (currentLevel_ < 1)
        currentLevel_ = 1;

    auto level = CollectorLevelView::create(view()->frame(), currentLevel_);
    level->setDelegate(std::static_pointer_cast<GameViewController>(shared_from_this()));
    level->setAlpha(firstLevel_ ? 1 : 0);
    firstLevel_ = false;

    view()->addSubview(level);
    view()->bringSubviewToFront(homeButton_.get());

    // Once the new level is opaque the ones under it can no longer be seen:
    // they go, with their timers and any dots still due.
    std::weak_ptr<CollectorLevelView> weak = level;
    tk::View::animate(
        0.5, 0, tk::kAnimationOptionAllowUserInteraction, [&] { level->setAlpha(1); },
        [weak](bool) {
            auto top = weak.lock();
            if (!top || !top->superview())
                return;
            auto siblings = top->superview()->subviews();
            for (auto& v : siblings) {
                if (v == top)
                    break;
                if (dynamic_cast<CollectorLevelView*>(v.get()))
                    v->removeFromSuperview();
            }
        });
}
